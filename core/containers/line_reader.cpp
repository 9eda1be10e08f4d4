#include "core/containers/line_reader.h"

void rg_TovrinDouRuYiHangLei::Begin(const Text& separator)
{
    UseSeparatorList = 0;
    const Text crLf = QStringLiteral("\r\n");
    if (!separator.isEmpty() && separator != crLf)
        Separator = separator;
    else if (Content.contains(crLf))
        Separator = crLf;
    else if (Content.contains(QLatin1Char('\r')))
        Separator = QStringLiteral("\r");
    else
        Separator = QStringLiteral("\n");
    SeparatorLength = int32_t(Separator.size());
    Position = 0;
    LastIndex = int32_t(Content.size()) - 1;
}

void rg_TovrinDouRuYiHangLei::ReadLine(Text& line, Text* lineSeparator)
{
    if (Position > LastIndex) {
        line.clear();
        return;
    }
    // Begin never leaves the separator empty, but a reader loaded from a
    // stream may carry one; searching for it would hand out the same empty
    // line forever, so the rest of the text is then the last line.
    qsizetype end = Separator.isEmpty() ? -1 : Content.indexOf(Separator, Position);
    if (lineSeparator)
        *lineSeparator = Separator;
    if (end < 0) {
        end = Content.size();
        if (lineSeparator)
            lineSeparator->clear();
    }
    LineEnd = int32_t(end);
    line = Content.mid(Position, end - Position);
    Position = LineEnd + SeparatorLength;
}

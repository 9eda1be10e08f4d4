// The line calculator: arithmetic typed into the plain editor is evaluated
// when "=" or Enter is typed, or on request for the selected lines, and the
// result is written after the expression.
#include "app/mainwindow/main_window.h"

#include "core/texts/dates.h"
#include "core/texts/number_texts.h"
#include "platform/virtual_keys.h"
#include "platform/window_helpers.h"

#include <algorithm>

namespace {

using Sci = QsciScintillaBase;

// Typed lines this long are left alone before any evaluation.
constexpr int32_t TypedLineLimit = 10000;

Text LineBreakText(int32_t lineEndMode)
{
    switch (std::clamp(lineEndMode, 0, 2)) {
    case 1:
        return QStringLiteral("\n");
    case 2:
        return QStringLiteral("\r");
    default:
        return QStringLiteral("\r\n");
    }
}

int32_t EnterCharacter(int32_t lineEndMode)
{
    return std::clamp(lineEndMode, 0, 2) == 2 ? 13 : 10;
}

bool IsLeadingBlank(QChar c)
{
    return c.unicode() < 0x21 || c.unicode() == 0x3000;
}

Text WithoutLeadingBlanks(const Text& text)
{
    qsizetype i = 0;
    while (i < text.size() && IsLeadingBlank(text[i]))
        ++i;
    return text.mid(i);
}

// Full-width equals signs made plain, then the text before the first "=".
Text ExpressionPart(Text text)
{
    text.replace(QChar(0xFF1D), QLatin1Char('='));
    const qsizetype equals = text.indexOf(QLatin1Char('='));
    return equals < 0 ? text : text.left(equals);
}

// The result line: expression "=" rounded value, and the full value in
// brackets when rounding changed it. The value is written with the decimals
// it holds (2 when rounded, the evaluator's 10 otherwise): 15 decimals would
// show the binary error of most results ("36.799999999999997" for 36.8).
Text ResultText(const Text& expression, double value)
{
    const double rounded = RoundToTwoDecimals(value);
    Text result = expression + QLatin1Char('=') + FormatNumberFixed(rounded, rounded == value ? 10 : 2);
    if (rounded != value)
        result += QLatin1Char('(') + FormatNumberFixed(value, 10) + QLatin1Char(')');
    return result;
}

} // namespace

int32_t rg_ZhuChuangKouLei::OnPlainEditorCharAdded(QObject* sender, int32_t character)
{
    if (sender == &PlainEditor && (character == 10 || character == 13 || character == '=')
        && CalculateButton.Checked)
        CalculateTypedLine(character);
    return 0;
}

int32_t rg_ZhuChuangKouLei::OnPlainEditorKeyDown(QObject* sender, int32_t key)
{
    if (sender == &PlainEditor && key == 13) {
        const long caret = PlainEditor.Call(Sci::SCI_GETCURRENTPOS);
        const long line = PlainEditor.Call(Sci::SCI_LINEFROMPOSITION, caret);
        EnterAtLineStart = caret == PlainEditor.Call(Sci::SCI_POSITIONFROMLINE, line) ? 1 : 0;
    }
    return 0;
}

void rg_ZhuChuangKouLei::CalculateTypedLine(int32_t character)
{
    if (!PlainEditor.HasWindow())
        return;
    const bool equalsPath = character == '=' && CalcMenu.IsItemChecked(MenuCommand::ComputeOnEquals);
    if (!equalsPath) {
        if (!CalcMenu.IsItemChecked(MenuCommand::ComputeOnEnter) || character != EnterCharacter(LineEndMode))
            return;
        if (CalcMenu.IsItemChecked(MenuCommand::CtrlEnterSkipsCompute) && IsKeyDown(VirtualKey::Control))
            return;
        if (EnterAtLineStart)
            return;
    }

    const int32_t line = PlainEditor.GetCurrentLine();
    if (!equalsPath && line < 1)
        return;
    Text expression;
    Text rest;
    if (equalsPath) {
        expression = PlainEditor.text(line);
    } else {
        rest = PlainEditor.text(line);
        expression = PlainEditor.text(line - 1) + rest;
    }
    if (expression.size() >= TypedLineLimit)
        return;
    expression = ExpressionPart(expression);
    const double value = Calculator.Evaluate(expression);
    if (value == CalcErrorValue)
        return;

    Text result = ResultText(expression, value);
    if (!equalsPath && WithoutLeadingBlanks(rest).isEmpty()
        && !CalcMenu.IsItemChecked(MenuCommand::NoNewLineOnEnter))
        result += LineBreakText(LineEndMode);

    const long start = PlainEditor.Call(Sci::SCI_POSITIONFROMLINE, equalsPath ? line : line - 1);
    const long end = PlainEditor.Call(Sci::SCI_GETLINEENDPOSITION, line);
    // Only the part that differs is replaced: each change of a long note
    // costs the editor time, and most results only add text at the caret.
    const QByteArray old = PlainEditor.text(int(start), int(end)).toUtf8();
    const QByteArray now = result.toUtf8();
    qsizetype head = 0;
    while (head < old.size() && head < now.size() && old[head] == now[head])
        ++head;
    qsizetype tail = 0;
    while (tail < old.size() - head && tail < now.size() - head
        && old[old.size() - 1 - tail] == now[now.size() - 1 - tail])
        ++tail;
    // Never split a UTF-8 sequence (a head of all of the new text splits none).
    while (head > 0 && head < now.size() && (uchar(now[head]) & 0xC0) == 0x80)
        --head;
    while (tail > 0 && (uchar(now[now.size() - tail]) & 0xC0) == 0x80)
        --tail;
    PlainEditor.Call(Sci::SCI_SETSELECTIONSTART, start + long(head));
    PlainEditor.Call(Sci::SCI_SETSELECTIONEND, end - long(tail));
    PlainEditor.replaceSelectedText(Text::fromUtf8(now.mid(head, now.size() - head - tail)));
    const long caret = start + long(now.size());
    PlainEditor.Call(Sci::SCI_SETSEL, caret, caret);
}

void rg_ZhuChuangKouLei::CalculateSelectedLines()
{
    if (!PlainEditor.HasWindow())
        return;
    const Text lineBreak = LineBreakText(LineEndMode);
    const bool noSelection = PlainEditor.Call(Sci::SCI_GETSELECTIONEMPTY) != 0;
    TextArray items;
    TextArray breaks; // the line break after each item but the last
    if (noSelection) {
        Text line = PlainEditor.text(PlainEditor.GetCurrentLine());
        while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        line = WithoutLeadingBlanks(line);
        if (line.isEmpty())
            return;
        items.append(line);
    } else {
        // Lines are split at the line-break text, and also at the other
        // breaks a note can hold (pasted or typed text), each kept as it was.
        const Text selected = PlainEditor.selectedText();
        qsizetype from = 0;
        for (qsizetype i = 0; i < selected.size(); ++i) {
            const QChar c = selected[i];
            if (c != u'\r' && c != u'\n')
                continue;
            const qsizetype breakLength = selected.mid(i, lineBreak.size()) == lineBreak ? lineBreak.size()
                : (c == u'\r' && i + 1 < selected.size() && selected[i + 1] == u'\n')    ? 2
                                                                                         : 1;
            items.append(selected.mid(from, i - from));
            breaks.append(selected.mid(i, breakLength));
            i += breakLength - 1;
            from = i + 1;
        }
        items.append(selected.mid(from));
    }

    Text output;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0)
            output += i - 1 < breaks.size() ? breaks[i - 1] : lineBreak;
        Text expression = ExpressionPart(items[i]);
        const double value = Calculator.Evaluate(expression);
        output += value == CalcErrorValue ? items[i] : ResultText(expression, value);
    }

    if (noSelection) {
        const long line = PlainEditor.GetCurrentLine();
        PlainEditor.Call(Sci::SCI_SETSELECTIONSTART, PlainEditor.Call(Sci::SCI_POSITIONFROMLINE, line));
        PlainEditor.Call(Sci::SCI_SETSELECTIONEND, PlainEditor.Call(Sci::SCI_GETLINEENDPOSITION, line));
        PlainEditor.replaceSelectedText(output);
        return;
    }
    const long start = PlainEditor.Call(Sci::SCI_GETSELECTIONSTART);
    PlainEditor.replaceSelectedText(output);
    PlainEditor.Call(Sci::SCI_SETSELECTIONSTART, start);
    PlainEditor.Call(Sci::SCI_SETSELECTIONEND, start + long(output.toUtf8().size()));
}

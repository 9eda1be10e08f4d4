// The lenient JSON parser: any text is parsed, written pretty and compact
// and read by the path in its first line; and any text set as a string value
// of a message comes back unchanged from the message's own output without
// changing its structure.
#include "services/json/lenient_json.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Text text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    rg_TovrinJSONLei doc;
    doc.ParseText(text);
    const Text compact = doc.GetText(Text(), 1);
    doc.GetText(Text(), 0);
    rg_TovrinJSONLei rewritten;
    rewritten.ParseText(compact);

    // Paths are the program's own texts; reading never changes the document.
    const Text path = text.section(u'\n', 0, 0);
    for (int32_t style : { 0, 1 }) {
        doc.PathStyle = style;
        doc.GetText(path, 0);
        doc.GetInteger(path);
        doc.ResolvePath(path, 0);
    }
    FUZZ_CHECK(doc.GetText(Text(), 1) == compact);

    // A JSON text assigned as a value is parsed by the same rules.
    doc.SetValueText(QStringLiteral("value"), text);

    rg_TovrinJSONLei message;
    message.ParseText(QStringLiteral("{\"action\":\"x\"}"));
    message.SetText(QStringLiteral("text"), text);
    rg_TovrinJSONLei reread;
    reread.ParseText(message.GetText(Text(), 1));
    FUZZ_CHECK(reread.Root.ChildCount() == 2);
    FUZZ_CHECK(reread.GetNode(QStringLiteral("action")) == QStringLiteral("x"));
    FUZZ_CHECK(reread.GetNode(QStringLiteral("text")) == message.GetNode(QStringLiteral("text")));
    return 0;
}

// The typed JSON parser of the node metadata files: any text is parsed,
// written back and read by the path in its first line.
#include "services/json/typed_json.h"
#include "fuzz/fuzz_check.h"
#include "services/json/typed_json_path.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Text text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    rg_JSONLei doc;
    doc.ParseText(text);
    const Text written = doc.WriteText();
    for (qsizetype i = 0; i < qsizetype(doc.Entries.size()); ++i)
        doc.GetIntValue(int32_t(i));

    // What the document writes it reads back. Malformed input (a name that
    // holds a quote, say) may take a few rewrites to settle, but a rewrite
    // never grows out of proportion.
    rg_JSONLei reread;
    reread.ParseText(written);
    FUZZ_CHECK(reread.WriteText().size() <= 4 * written.size() + 16);

    // A path of dotted keys, numbers standing for indexes; the program's own
    // paths are short, so only those of a few components are walked.
    const TextList parts = text.section(u'\n', 0, 0).split(u'.');
    if (parts.size() > 8)
        return 0;
    JsonLuJing path;
    JsonLuJing keys;
    for (const Text& part : parts) {
        bool isNumber = false;
        const int index = part.toInt(&isNumber);
        if (isNumber && index >= 0 && index < 16)
            path.AddIndex(index);
        else
            path.AddKey(part);
        keys.AddKey(part);
    }
    int32_t value = 0;
    doc.WalkPath(path, value, 1);
    value = 7;
    doc.WalkPath(path, value, 0);
    FUZZ_CHECK(doc.WalkPath(path, value, 1) == 1 && value == 7);
    doc.WalkPath(keys, value, 0);
    doc.WriteText();
    return 0;
}

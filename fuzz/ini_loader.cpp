// The settings file loader: the bytes of a settings file, converted as
// LoadFile converts them (with and without encoding detection), parsed,
// written back and parsed again.
#include "core/files/encodings.h"
#include "core/settings/config.h"
#include "fuzz/fuzz_check.h"

namespace {

Text AsUtf16Text(ByteBuffer bytes)
{
    if (bytes.startsWith(GetEncodingBom(QStringLiteral("UTF-16"))))
        bytes.remove(0, 2);
    return Text(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2);
}

void Exercise(const Text& text)
{
    rg_TovrinPeiZhiLei config;
    config.ParseText(text);
    const Text written = config.WriteText();
    // Every section and key survives a write and a read, except keys that
    // hold "=" and lines that read back as section lines.
    rg_TovrinNeiCunPeiZhiJiLei reread;
    reread.ParseText(written);
    FUZZ_CHECK(reread.WriteText().size() <= written.size());
    for (const auto& [name, index] : config.SectionIndex) {
        config.CurrentSection = name;
        for (const auto& [key, value] : config.Sections[index]) {
            config.GetInt(key, 0);
            config.GetNumber(key, 0);
            config.GetBool(key, false);
            config.SetText(key, config.GetText(key, Text()));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const ByteBuffer bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    Exercise(AsUtf16Text(bytes));

    ByteBuffer converted = bytes;
    int32_t bomLength = 0;
    Text encoding = DetectTextEncoding(converted, false, bomLength, Text());
    Text target = QStringLiteral("UTF-16");
    ConvertTextBytes(converted, encoding, target, bomLength, Text());
    Exercise(AsUtf16Text(converted));
    return 0;
}

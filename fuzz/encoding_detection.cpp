// Encoding detection and conversion of any bytes.
#include "core/files/encodings.h"
#include "fuzz/fuzz_check.h"
#include "platform/codepage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const ByteBuffer bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (bool sniff : { false, true }) {
        int32_t bomLength = 0;
        Text encoding = DetectTextEncoding(bytes, sniff, bomLength, Text());
        FUZZ_CHECK(!encoding.isEmpty());
        // The mark must also fit the input: a single byte cannot hold a mark of two or three.
        FUZZ_CHECK(bomLength >= 0 && bomLength <= 3 && bomLength <= bytes.size());
        // Conversion works in place, so each pass starts from a fresh copy of the input.
        ByteBuffer converted = bytes;
        Text target = QStringLiteral("UTF-16");
        ConvertTextBytes(converted, encoding, target, bomLength, Text());
        const ByteBuffer trimmed = TrimTextBytes(converted);
        FUZZ_CHECK(trimmed.size() <= converted.size());
    }
    // The result is dropped here and in the similar calls below; they only have to return without
    // a crash.
    LooksLikeUtf8(bytes);
    SniffHtmlCharset(AnsiBytesToText(bytes));
    ByteBuffer swapped = bytes;
    SwapUtf16ByteOrder(swapped);
    // The size must hold for an odd number of bytes too: 5 bytes stay 5.
    FUZZ_CHECK(swapped.size() == bytes.size());
    Utf16BytesToUtf8(bytes);
    Utf8BytesToAnsi(bytes);
    // The one-pass decoders agree with decoding to text.
    auto utf16 = [](const Text& text) {
        // Sizes are in bytes, two for each UTF-16 unit, so 3 units give 6.
        const ByteBuffer b(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        return b.isEmpty() ? EmptyPresentBytes() : b;
    };
    FUZZ_CHECK(Utf8BytesToUtf16(bytes) == utf16(CharsetBytesToText(bytes, QStringLiteral("UTF-8"))));
    FUZZ_CHECK(AnsiBytesToUtf16(bytes) == utf16(AnsiBytesToText(bytes)));
    return 0;
}

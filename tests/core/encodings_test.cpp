#include <gtest/gtest.h>

#include "core/files/encodings.h"

namespace {

ByteBuffer Utf16(const Text& text)
{
    return ByteBuffer(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

} // namespace

TEST(TrimTextBytes, DropsBlankUnitsAtBothEnds)
{
    struct Case {
        ByteBuffer input;
        ByteBuffer expected;
    } cases[] = {
        { Utf16(u"\u3000 \ta b\u00A0\r\n"_qs), Utf16(u"a b"_qs) },
        { Utf16(u"\u3000 \u00A0"_qs), ByteBuffer() },
        { Utf16(QString::fromUtf16(u"\0x\0", 3)), Utf16(QString::fromUtf16(u"\0x\0", 3)) }, // U+0000 is not blank
        { Utf16(u"中"_qs), Utf16(u"中"_qs) },
        { Utf16(u"\u2000x"_qs), Utf16(u"\u2000x"_qs) },
        { ByteBuffer(), ByteBuffer() },
        { ByteBuffer("x", 1), ByteBuffer() },
    };
    for (const Case& c : cases) {
        const ByteBuffer trimmed = TrimTextBytes(c.input);
        EXPECT_EQ(trimmed, c.expected) << c.input.toHex().constData();
        EXPECT_FALSE(IsAbsent(trimmed));
    }
}

/*
 * Checks a reader that hands out a text one line at a time. The caller sets Content, calls Begin
 * with a separator or with an empty text to have one detected, then alternates HasMoreLines and
 * ReadLine. Position, LineEnd and LastIndex are zero-based indexes into Content that carry the
 * state between calls, which is why a streamed reader can go on where it stopped.
 */
#include <gtest/gtest.h>

#include "core/containers/line_reader.h"

namespace {

// Reads every line the way the settings parser does.
TextArray ReadAll(rg_TovrinDouRuYiHangLei& reader, const Text& content, const Text& separator = Text())
{
    // Content must be in place before Begin, which looks through it for the separator and takes
    // LastIndex from its length.
    reader.Content = content;
    reader.Begin(separator);
    TextArray lines;
    while (reader.HasMoreLines()) {
        Text line;
        reader.ReadLine(line);
        lines.append(line);
    }
    return lines;
}

} // namespace

TEST(LineReader, OneSeparatorIsChosenForTheWholeText)
{
    // Detection prefers "\r\n" anywhere in the text, then "\r", then "\n", which is also the
    // choice for an empty text. The order of appearance does not count: "一\r二\r\n三" splits at
    // "\r\n" and keeps the earlier "\r" inside the first line. A separator at the very end adds no
    // empty line.
    struct Case {
        const char16_t* content;
        const char16_t* separator;
        TextArray lines;
    } cases[] = {
        { u"", u"\n", {} },
        { u"a\r\nb\nc", u"\r\n", { u"a"_qs, u"b\nc"_qs } },
        { u"a\rb\nc", u"\r", { u"a"_qs, u"b\nc"_qs } },
        { u"x\n", u"\n", { u"x"_qs } },
        { u"x\n\ny", u"\n", { u"x"_qs, u""_qs, u"y"_qs } },
        { u"a\r\n\r\nb\r\n", u"\r\n", { u"a"_qs, u""_qs, u"b"_qs } },
        { u"一\r二\r\n三", u"\r\n", { u"一\r二"_qs, u"三"_qs } },
    };
    for (const Case& c : cases) {
        rg_TovrinDouRuYiHangLei reader;
        const Text content = QString::fromUtf16(c.content);
        EXPECT_EQ(ReadAll(reader, content), c.lines) << content.toStdString();
        EXPECT_EQ(reader.Separator, QString::fromUtf16(c.separator));
        // For an empty text this is -1, so there is no line to read from the start.
        EXPECT_EQ(reader.LastIndex, content.size() - 1);
    }
}

TEST(LineReader, PositionAfterATrailingSeparator)
{
    rg_TovrinDouRuYiHangLei reader;
    EXPECT_EQ(ReadAll(reader, u"x\n"_qs), TextArray { u"x"_qs });
    // Position 2 lies one past LastIndex 1, which ends the reading. LineEnd is the index of the
    // separator that closed the line.
    EXPECT_EQ(reader.Position, 2);
    EXPECT_EQ(reader.LastIndex, 1);
    EXPECT_EQ(reader.LineEnd, 1);
}

TEST(LineReader, GivenSeparatorAndSeparatorOutput)
{
    rg_TovrinDouRuYiHangLei reader;
    reader.Content = u"a;b"_qs;
    reader.Begin(u";"_qs);
    Text line, separator;
    reader.ReadLine(line, &separator);
    EXPECT_EQ(line, u"a"_qs);
    EXPECT_EQ(separator, u";"_qs);
    reader.ReadLine(line, &separator);
    EXPECT_EQ(line, u"b"_qs);
    EXPECT_TRUE(separator.isEmpty());
    // The last line has no separator, so LineEnd is the length of the text and the separator
    // output is emptied.
    EXPECT_EQ(reader.LineEnd, 3);
    EXPECT_FALSE(reader.HasMoreLines());

    // Reading past the end yields an empty line and changes nothing else.
    const int32_t position = reader.Position;
    separator = u"keep"_qs;
    reader.ReadLine(line, &separator);
    EXPECT_TRUE(line.isEmpty());
    EXPECT_EQ(separator, u"keep"_qs);
    EXPECT_EQ(reader.Position, position);

    // Begin again restarts from the first line with detection.
    reader.Begin(Text());
    // "a;b" has no line break, so detection falls back to "\n" and the semicolon is ordinary text
    // now.
    EXPECT_EQ(reader.Separator, u"\n"_qs);
    reader.ReadLine(line);
    EXPECT_EQ(line, u"a;b"_qs);
}

TEST(LineReader, ObjectProtocol)
{
    rg_TovrinDouRuYiHangLei reader;
    reader.Content = u"甲\r\n乙"_qs;
    reader.Begin(Text());
    // The list is filled to be streamed and compared; ReadLine below still splits at "\r\n".
    reader.SeparatorList = { u"x"_qs };
    Text line;
    reader.ReadLine(line);

    ByteStream stream;
    reader.SaveToStream(stream);
    rg_TovrinDouRuYiHangLei back;
    ByteStream input(stream.Bytes());
    back.LoadFromStream(input);
    EXPECT_EQ(input.Status(), ByteStream::StatusOk);
    // "甲" and the two separator characters take indexes 0 to 2, so the next line starts at 3. The
    // loaded reader reads on from there without another Begin.
    EXPECT_EQ(back.Position, 3);
    EXPECT_EQ(back.Content, reader.Content);
    EXPECT_EQ(back.Separator, u"\r\n"_qs);
    EXPECT_EQ(back.SeparatorList, reader.SeparatorList);
    back.ReadLine(line);
    EXPECT_EQ(line, u"乙"_qs);

    auto copy = std::static_pointer_cast<rg_TovrinDouRuYiHangLei>(reader.Clone());
    EXPECT_EQ(copy->Position, reader.Position);
    EXPECT_FALSE(copy->IsEqual(reader)); // the separator list compares by identity
    EXPECT_TRUE(reader.IsEqual(reader));
    EXPECT_STREQ(reader.ClassName(), "rg_TovrinDouRuYiHangLei");

    // A short read keeps the fields that were not reached.
    ByteStream shortInput(stream.Bytes().left(6));
    rg_TovrinDouRuYiHangLei partial;
    // Six bytes hold one whole int32, which becomes Position, and half of the next value. The 9
    // shows that LineEnd was not overwritten.
    partial.LineEnd = 9;
    partial.LoadFromStream(shortInput);
    EXPECT_EQ(shortInput.Status(), ByteStream::StatusShortRead);
    EXPECT_EQ(partial.Position, 3);
    EXPECT_EQ(partial.LineEnd, 9);
}

TEST(LineReader, EmptySeparatorFromAStreamEndsInsteadOfLooping)
{
    rg_TovrinDouRuYiHangLei reader;
    reader.Content = u"a\nb"_qs;
    // Begin is skipped to leave Separator empty, so LastIndex is set by hand: length 3 minus 1. An
    // empty separator would match at once without moving forward; the reader has to take the whole
    // rest as one line instead.
    reader.LastIndex = 2;
    Text line;
    reader.ReadLine(line);
    EXPECT_EQ(line, u"a\nb"_qs);
    EXPECT_FALSE(reader.HasMoreLines());
}

/*
 * Exercises a settings store of sections, keys and text values, from typed access down to the
 * bytes on disk. Typed calls work on the section named by CurrentSection, so it has to be set
 * first, also after loading. Saving writes sorted lines as UTF-16LE behind a byte order mark, and
 * LoadFile or ParseText turns such lines back into sections. A digest of the contents decides
 * whether SaveFile writes at all, so several tests put other bytes into the file and look whether
 * they survive. The last test repeats the number round trip under a locale with a decimal comma.
 */
#include <gtest/gtest.h>

#include <clocale>

#include <QFile>
#include <QFileInfo>

#include "core/settings/config.h"
#include "platform/files.h"
#include "tests/support/temp_folder.h"
#include "tests/support/utf16_bytes.h"

namespace {

// Gives the bytes a saved file should hold: the mark FF FE, then the text as UTF-16LE.
ByteBuffer SettingsBytes(const Text& text)
{
    return QByteArray::fromHex("FFFE") + Utf16Bytes(text);
}

// GoogleTest builds a new fixture object for each test, so files left by one test can't be seen by
// the next.
class SettingsFile : public ::testing::Test {
protected:
    Text PathOf(const char* name) const { return folder_.ProgramPathOf(QString::fromUtf8(name)); }
    TempFolder folder_;
};

} // namespace

TEST_F(SettingsFile, WritesTheExactForm)
{
    const Text path = PathOf("软件配置.ini");
    rg_TovrinPeiZhiLei config;
    config.CurrentSection = u"主界面"_qs;
    config.SetNumber(u"宽度"_qs, 1024.5);
    config.SetBool(u"托盘"_qs, true);
    config.SetBool(u"置顶"_qs, false);
    config.SetText(u"说明"_qs, u"第一行\r\n第二行"_qs);
    config.SetInt(u"Z"_qs, -3);
    config.CurrentSection = u"a"_qs;
    // This is too small to be kept and is expected as "zero=0" in the file.
    config.SetNumber(u"zero"_qs, 0.0000004);
    config.SetNumber(u"big"_qs, 1e20);
    config.CurrentSection = u"B"_qs;
    config.SetText(u"k"_qs, u"x=y"_qs);
    config.CurrentSection = Text();
    config.SetText(Text(), u"empty key"_qs);
    config.SetValue(u"没有键"_qs, u"k"_qs, u"v"_qs);
    config.Sections[config.SectionIndex[u"没有键"_qs]].clear(); // a section without keys is left out
    ASSERT_TRUE(config.SaveFile(path));

    // Sections and keys come out in the order of their UTF-16 code units, not in the order they
    // were set: the empty name, then B (0x42), a (0x61) and the Chinese name. The CR LF inside a
    // value becomes U+001E, because a real line break would split the value over two lines when
    // read back.
    const Text expected
        = u"[]\r\n=empty key\r\n"
          u"[B]\r\nk=x=y\r\n"
          u"[a]\r\nbig=1E+20\r\nzero=0\r\n"
          u"[主界面]\r\nZ=-3\r\n宽度=1024.5\r\n托盘=真\r\n置顶=假\r\n说明=第一行\u001E第二行\r\n"_qs;
    EXPECT_EQ(ReadWholeFile(path), SettingsBytes(expected));
    EXPECT_EQ(config.WriteText(), expected);
    // The digest covers the text as UTF-16 without the leading mark, so it is not the hash of the
    // whole file.
    EXPECT_EQ(config.ContentDigest, Sha1HexText(Utf16Bytes(expected)));
    EXPECT_TRUE(config.FilePath.isEmpty()); // SaveFile never changes it

    // Read back, every value is what was stored.
    rg_TovrinPeiZhiLei back;
    EXPECT_TRUE(back.LoadFile(path, false));
    back.CurrentSection = u"主界面"_qs;
    EXPECT_EQ(back.GetNumber(u"宽度"_qs, 0), 1024.5);
    EXPECT_TRUE(back.GetBool(u"托盘"_qs, false));
    EXPECT_FALSE(back.GetBool(u"置顶"_qs, true));
    EXPECT_EQ(back.GetText(u"说明"_qs, Text()), u"第一行\r\n第二行"_qs);
    EXPECT_EQ(back.GetInt(u"Z"_qs, 0), -3);
    // The line is split at its first "=", so the value may contain more of them.
    EXPECT_EQ(back.GetValue(u"B"_qs, u"k"_qs, Text()), u"x=y"_qs);
    EXPECT_EQ(back.SectionIndex.count(u"没有键"_qs), 0u);
}

TEST_F(SettingsFile, SavesOnlyWhenTheContentsChanged)
{
    const Text path = PathOf("a.ini");
    // The text is already in the form WriteText gives, with sorted names and CR LF. Otherwise the
    // digest taken on loading would differ from that of the text to be saved, and the first save
    // would write.
    const ByteBuffer canonical = SettingsBytes(u"[s]\r\nk=v\r\n"_qs);
    ASSERT_TRUE(WriteFileAtomic(path, canonical));
    rg_TovrinNeiCunPeiZhiJiLei set;
    EXPECT_TRUE(set.LoadFile(path, false));
    EXPECT_EQ(set.FilePath, path);

    // A file changed behind the set's back shows whether anything was written.
    const ByteBuffer marker = QByteArray("untouched");
    ASSERT_TRUE(WriteFileAtomic(path, marker));
    EXPECT_TRUE(set.SaveFile(Text()));
    EXPECT_TRUE(set.SaveFile(PathOf("elsewhere.ini"))); // the path plays no part in the test
    EXPECT_EQ(ReadWholeFile(path), marker);
    EXPECT_FALSE(FileExists(PathOf("elsewhere.ini")));

    set.SetValue(u"s"_qs, u"k"_qs, u"w"_qs);
    // An empty path stands for FilePath, which LoadFile has set.
    EXPECT_TRUE(set.SaveFile(Text()));
    EXPECT_EQ(ReadWholeFile(path), SettingsBytes(u"[s]\r\nk=w\r\n"_qs));
    ASSERT_TRUE(WriteFileAtomic(path, marker));
    EXPECT_TRUE(set.SaveFile(Text())); // the second save writes nothing
    EXPECT_EQ(ReadWholeFile(path), marker);

    // Setting the same value again is no change either.
    set.SetValue(u"s"_qs, u"k"_qs, u"w"_qs);
    EXPECT_TRUE(set.SaveFile(Text()));
    EXPECT_EQ(ReadWholeFile(path), marker);

    // After ClearSections the file holds the mark alone.
    set.ClearSections();
    EXPECT_TRUE(set.SaveFile(Text()));
    EXPECT_EQ(ReadWholeFile(path), QByteArray::fromHex("FFFE"));
}

TEST_F(SettingsFile, MissingFilesAndFailedWrites)
{
    rg_TovrinNeiCunPeiZhiJiLei set;
    const Text missing = PathOf("missing.ini");
    EXPECT_TRUE(set.LoadFile(missing, false));
    // This is the SHA-1 of zero bytes. A file that doesn't exist loads successfully as an empty
    // set, so saving it unchanged finds equal digests and creates nothing.
    EXPECT_EQ(set.ContentDigest, u"da39a3ee5e6b4b0d3255bfef95601890afd80709"_qs);
    EXPECT_TRUE(set.SaveFile(Text()));
    EXPECT_FALSE(FileExists(missing)); // nothing set, nothing created

    // A failed write reports failure and leaves the digest, so the next save
    // writes the same contents.
    set.SetValue(u"s"_qs, u"k"_qs, u"v"_qs);
    const Text unreachable = PathOf("no-such-folder\\a.ini");
    EXPECT_FALSE(set.SaveFile(unreachable));
    // Had the first failure stored the new digest, this call would see no change and return true
    // without writing.
    EXPECT_FALSE(set.SaveFile(unreachable));
    EXPECT_TRUE(set.SaveFile(Text()));
    EXPECT_EQ(ReadWholeFile(missing), SettingsBytes(u"[s]\r\nk=v\r\n"_qs));

    rg_TovrinNeiCunPeiZhiJiLei nowhere;
    nowhere.SetValue(u"s"_qs, u"k"_qs, u"v"_qs);
    // No path is passed and none was set by loading, so there is nowhere to write the changed
    // contents.
    EXPECT_FALSE(nowhere.SaveFile(Text()));
}

TEST_F(SettingsFile, ALinkInPlaceOfTheFileIsNeverWrittenThroughNorReadWhenItLeadsOut)
{
    // A second temporary folder gives a link target outside the folder of the settings file; the
    // other link stays within its own folder.
    TempFolder outside;
    const Text target = outside.ProgramPathOf(u"settings.ini"_qs);
    const ByteBuffer outsideBytes = SettingsBytes(u"[s]\r\nk=outside\r\n"_qs);
    ASSERT_TRUE(WriteFileAtomic(target, outsideBytes));
    const Text inside = PathOf("other.ini");
    ASSERT_TRUE(WriteFileAtomic(inside, SettingsBytes(u"[s]\r\nk=inside\r\n"_qs)));
    const Text linkOut = PathOf("out.ini");
    const Text linkIn = PathOf("in.ini");
    ASSERT_TRUE(QFile::link(ToNativePath(target), ToNativePath(linkOut)));
    ASSERT_TRUE(QFile::link(ToNativePath(inside), ToNativePath(linkIn)));

    rg_TovrinNeiCunPeiZhiJiLei set;
    EXPECT_TRUE(set.LoadFile(linkOut, false));
    // Loading reports success, yet the default comes back: contents behind a link leading out are
    // treated as if there were none.
    EXPECT_EQ(set.GetValue(u"s"_qs, u"k"_qs, u"-"_qs), u"-"_qs);
    set.SetValue(u"s"_qs, u"k"_qs, u"new"_qs);
    EXPECT_FALSE(set.SaveFile(Text()));
    EXPECT_EQ(ReadWholeFile(target), outsideBytes);

    EXPECT_TRUE(set.LoadFile(linkIn, false));
    // A link that stays inside the folder is followed for reading, unlike the one above. Saving is
    // refused in both cases.
    EXPECT_EQ(set.GetValue(u"s"_qs, u"k"_qs, u"-"_qs), u"inside"_qs);
    set.SetValue(u"s"_qs, u"k"_qs, u"new"_qs);
    EXPECT_FALSE(set.SaveFile(Text()));
    EXPECT_EQ(ReadWholeFile(inside), SettingsBytes(u"[s]\r\nk=inside\r\n"_qs));
    // The refused save has not put a regular file in place of the link either.
    EXPECT_TRUE(QFileInfo(ToNativePath(linkIn)).isSymLink());
}

TEST_F(SettingsFile, ReadsLinesAsTheyCome)
{
    rg_TovrinNeiCunPeiZhiJiLei set;
    // The first line stands before any section header and is dropped. A second [a] continues the
    // earlier section, so k ends as 2. The lines "[x" and ";x" are neither headers nor pairs and
    // are skipped, and the section stays the same after them.
    set.ParseText(u"ignored=before\r\n[a]\r\nk=1\r\n\r\n key = value \r\n[b]\r\na=b=c\r\n=x\r\n;x\r\n;a=b\r\n"
                  u"[a]\r\nk=2\r\n[]\r\nempty=section\r\n[x\r\n[c]\r\nlf=one\ntwo\r\n[B]\r\nq=1"_qs);
    EXPECT_EQ(set.Sections.size(), 5); // a, b, "", c, B
    EXPECT_EQ(set.GetValue(u"a"_qs, u"k"_qs, Text()), u"2"_qs);
    // Blanks around key and value belong to them, so a lookup of "key" without blanks would not
    // find this entry.
    EXPECT_EQ(set.GetValue(u"a"_qs, u" key "_qs, Text()), u" value "_qs);
    EXPECT_EQ(set.GetValue(u"b"_qs, u"a"_qs, Text()), u"b=c"_qs);
    // The line "=x" stores its value under the empty key.
    EXPECT_EQ(set.GetValue(u"b"_qs, Text(), Text()), u"x"_qs);
    // A semicolon does not start a comment if the line has a "=": ";a=b" is the key ";a" with
    // value "b".
    EXPECT_EQ(set.GetValue(u"b"_qs, u";a"_qs, Text()), u"b"_qs);
    EXPECT_EQ(set.GetValue(u"b"_qs, u";x"_qs, u"none"_qs), u"none"_qs);
    EXPECT_EQ(set.GetValue(Text(), u"empty"_qs, Text()), u"section"_qs);
    EXPECT_EQ(set.GetValue(u"c"_qs, u"lf"_qs, Text()), u"one\ntwo"_qs); // a lone LF stays in its line
    EXPECT_EQ(set.GetValue(u"a"_qs, u"ignored"_qs, u"d"_qs), u"d"_qs);
    EXPECT_EQ(set.GetValue(u"a"_qs, u"missing"_qs, u"d"_qs), u"d"_qs);
    EXPECT_EQ(set.Sections[set.SectionIndex[u"a"_qs]].size(), 2u); // GetValue created nothing
    EXPECT_TRUE(set.WriteText().startsWith(u"[]\r\nempty=section\r\n[B]\r\nq=1\r\n[a]\r\n"_qs));
    EXPECT_TRUE(set.WriteText().contains(u"lf=one\ntwo\r\n"_qs));

    // Texts that split at CR or LF alone.
    rg_TovrinNeiCunPeiZhiJiLei lf;
    lf.ParseText(u"[s]\nk=v\n"_qs);
    EXPECT_EQ(lf.GetValue(u"s"_qs, u"k"_qs, Text()), u"v"_qs);
    rg_TovrinNeiCunPeiZhiJiLei mixed; // a CR anywhere makes CR the separator
    // Splitting at CR gives "[s]\nk=v" and "w\n". The first piece does not end in "]", so it is no
    // header, and no section is open to take it as a pair.
    mixed.ParseText(u"[s]\nk=v\rw\n"_qs);
    EXPECT_TRUE(mixed.Sections.isEmpty());
    rg_TovrinNeiCunPeiZhiJiLei cr;
    cr.ParseText(u"[s]\rk=v\nw\r"_qs);
    EXPECT_EQ(cr.GetValue(u"s"_qs, u"k"_qs, Text()), u"v\nw"_qs);

    // A key beginning with "[" whose value ends with "]" comes back as a section.
    rg_TovrinNeiCunPeiZhiJiLei odd;
    // The pair is written as the line "[k=v]", which has the shape of a header, so the text does
    // not survive a round trip as a pair.
    odd.SetValue(u"s"_qs, u"[k"_qs, u"v]"_qs);
    rg_TovrinNeiCunPeiZhiJiLei reread;
    reread.ParseText(odd.WriteText());
    EXPECT_EQ(reread.SectionIndex.count(u"k=v"_qs), 1u);
}

TEST_F(SettingsFile, CanonicalFilesStayAndOthersAreRewritten)
{
    const Text path = PathOf("b.ini");
    ASSERT_TRUE(WriteFileAtomic(path, SettingsBytes(u"; comment\r\n[b]\r\nk=1\r\n[a]\r\nk=2\r\n"_qs)));
    rg_TovrinNeiCunPeiZhiJiLei set;
    set.LoadFile(path, false);
    // Nothing was set, but the text read has a comment and its sections out of order, so its
    // digest differs from that of the sorted text and the file is rewritten. The comment is lost
    // in this.
    EXPECT_TRUE(set.SaveFile(Text()));
    EXPECT_EQ(ReadWholeFile(path), SettingsBytes(u"[a]\r\nk=2\r\n[b]\r\nk=1\r\n"_qs));
}

TEST_F(SettingsFile, DetectedEncodings)
{
    const Text path = PathOf("utf8.ini");
    // These bytes carry no mark, so the second argument of LoadFile, which turns detection on, is
    // needed to read them as UTF-8.
    const ByteBuffer utf8 = u"[界面]\r\n字体=微软雅黑, 11, 0, 0, 0, 0, 0\r\n"_qs.toUtf8();
    ASSERT_TRUE(WriteFileAtomic(path, utf8));
    rg_TovrinPeiZhiLei config;
    config.LoadFile(path, true);
    config.CurrentSection = u"界面"_qs;
    EXPECT_EQ(config.GetText(u"字体"_qs, Text()), u"微软雅黑, 11, 0, 0, 0, 0, 0"_qs);
    // The hash is taken over the decoded text as UTF-16, not over the file's bytes, so a different
    // encoding alone doesn't count as a change.
    EXPECT_EQ(config.ContentDigest, Sha1HexText(Utf16Bytes(QString::fromUtf8(utf8))));
    EXPECT_TRUE(config.SaveFile(Text()));
    EXPECT_EQ(ReadWholeFile(path), utf8); // unchanged contents: the UTF-8 file stays
    config.SetInt(u"大小"_qs, 12);
    EXPECT_TRUE(config.SaveFile(Text()));
    // A real change converts the file to UTF-16LE with the mark. The new key comes first because 大
    // (U+5927) sorts before 字 (U+5B57).
    EXPECT_EQ(ReadWholeFile(path),
        SettingsBytes(QString::fromUtf8(utf8).replace(u"[界面]\r\n"_qs, u"[界面]\r\n大小=12\r\n"_qs)));

    // Without detection the bytes are taken as UTF-16LE, mark or not.
    ASSERT_TRUE(WriteFileAtomic(path, Utf16Bytes(u"[s]\r\nk=v\r\n"_qs)));
    rg_TovrinNeiCunPeiZhiJiLei plain;
    plain.LoadFile(path, false);
    EXPECT_EQ(plain.GetValue(u"s"_qs, u"k"_qs, Text()), u"v"_qs);
}

TEST(SettingsDigest, Sha1Texts)
{
    EXPECT_EQ(Sha1HexText(QByteArray("abc")), u"a9993e364706816aba3e25717850c26c9cd0d89d"_qs);
    // SHA-1 gives 20 bytes, which make 40 hex digits, here in upper case while Sha1HexText uses
    // lower case. A length of 16 with the same id, or the id 0x8003, gives an empty text.
    EXPECT_EQ(
        HashBytesToHexText(QByteArray("abc"), 0x8004, 20), u"A9993E364706816ABA3E25717850C26C9CD0D89D"_qs);
    EXPECT_EQ(HashBytesToHexText(QByteArray("abc"), 0x8004, 16), Text());
    EXPECT_EQ(HashBytesToHexText(QByteArray("abc"), 0x8003, 16), Text());
}

TEST(SettingsObject, StreamCopyAndEquality)
{
    rg_TovrinPeiZhiLei config;
    config.FilePath = u"C:\\软件配置.ini"_qs;
    // The digest is streamed as a plain field, so any text will do here; it need not match the
    // sections.
    config.ContentDigest = u"abc"_qs;
    config.ReservedInt = 7;
    config.CurrentSection = u"主界面"_qs;
    config.ExtraInt = -1;
    config.SetText(u"k"_qs, u"v"_qs);

    ByteStream stream;
    config.SaveToStream(stream);
    rg_TovrinPeiZhiLei back;
    ByteStream input(stream.Bytes());
    back.LoadFromStream(input);
    EXPECT_EQ(input.Status(), ByteStream::StatusOk);
    EXPECT_EQ(back.ContentDigest, u"abc"_qs);
    EXPECT_EQ(back.FilePath, config.FilePath);
    EXPECT_EQ(back.ReservedInt, 7);
    EXPECT_EQ(back.CurrentSection, u"主界面"_qs);
    EXPECT_EQ(back.ExtraInt, -1);
    EXPECT_TRUE(back.Sections.isEmpty()); // sections are not streamed

    // Two bytes fewer than one whole record must show up in the stream's status, as LoadFromStream
    // is called here without looking at a result.
    ByteStream shortInput(stream.Bytes().left(stream.Bytes().size() - 2));
    rg_TovrinPeiZhiLei partial;
    partial.LoadFromStream(shortInput);
    EXPECT_EQ(shortInput.Status(), ByteStream::StatusShortRead);

    auto copy = std::static_pointer_cast<rg_TovrinPeiZhiLei>(config.Clone());
    EXPECT_EQ(copy->GetText(u"k"_qs, Text()), u"v"_qs);
    // Changing the clone must leave the original's sections alone; shared section data would fail
    // the next check.
    copy->SetText(u"k"_qs, u"changed"_qs);
    EXPECT_EQ(config.GetText(u"k"_qs, Text()), u"v"_qs); // a deep copy
    EXPECT_FALSE(copy->IsEqual(config));
    EXPECT_TRUE(config.IsEqual(config));
    EXPECT_TRUE(config.IsKindOf<rg_TovrinNeiCunPeiZhiJiLei>());

    config.Destroy();
    EXPECT_TRUE(config.Sections.isEmpty());
    EXPECT_TRUE(config.CurrentSection.isEmpty());
}

TEST(Config, TypedValues)
{
    rg_TovrinPeiZhiLei config;
    config.CurrentSection = u"s"_qs;
    // The default is rounded as well: 0.0000001 comes back as 0, while 1234567.891 keeps its
    // digits.
    EXPECT_EQ(config.GetNumber(u"n"_qs, 0.0000001), 0);
    EXPECT_EQ(config.GetNumber(u"n"_qs, 0.1), 0.1);
    EXPECT_EQ(config.GetNumber(u"n"_qs, 1234567.891), 1234567.891);

    // Pairs of a number and its stored text. In double, 0.1 + 0.2 is slightly more than 0.3, and
    // the short form hides this. The value 0.000001 still becomes "0", without a sign for the
    // negative one, while 0.0000015 is kept in exponent form.
    struct Stored {
        double value;
        const char* text;
    } numbers[] = { { 0.1 + 0.2, "0.3" }, { 1.5, "1.5" }, { 100000, "100000" }, { 1e20, "1E+20" },
        { 0.0000015, "1.5E-06" }, { -0.000001, "0" }, { 0.000001, "0" }, { -2.5, "-2.5" } };
    for (const Stored& n : numbers) {
        config.SetNumber(u"n"_qs, n.value);
        EXPECT_EQ(config.GetValue(u"s"_qs, u"n"_qs, Text()), QString::fromLatin1(n.text));
    }

    // Pairs of stored text and the integer read from it. Hex digits count only if the text starts
    // with 0x or 0X, so " 0x10" is read as decimal and stops after the 0. 0xFFFFFFFF becomes -1 as
    // a signed 32-bit number, whereas a decimal that is too large stops at 2147483647. The default
    // 5 never appears because the key exists.
    struct Int {
        const char16_t* text;
        int32_t value;
    } ints[] = { { u"0x1F", 31 }, { u"0XFFFFFFFF", -1 }, { u"0x", 0 }, { u" 0x10", 0 }, { u"12abc", 12 },
        { u"-7", -7 }, { u"99999999999", 2147483647 }, { u"0x1ffffffff", -1 } };
    for (const Int& i : ints) {
        config.SetValue(u"s"_qs, u"i"_qs, QString::fromUtf16(i.text));
        EXPECT_EQ(config.GetInt(u"i"_qs, 5), i.value) << QString::fromUtf16(i.text).toStdString();
    }
    EXPECT_EQ(config.GetInt(u"missing"_qs, -42), -42);
    // Written as a subtraction because 2147483648 does not fit in a 32-bit int.
    config.SetInt(u"i"_qs, -2147483647 - 1);
    EXPECT_EQ(config.GetValue(u"s"_qs, u"i"_qs, Text()), u"-2147483648"_qs);

    // The key exists, so the default true is not used; a text other than exactly 真 reads as false,
    // even with just a blank added.
    for (const Text& text : { u"true"_qs, u"1"_qs, u" 真"_qs, u"真 "_qs }) {
        config.SetValue(u"s"_qs, u"b"_qs, text);
        EXPECT_FALSE(config.GetBool(u"b"_qs, true));
    }
    config.SetValue(u"s"_qs, u"b"_qs, u"真"_qs);
    EXPECT_TRUE(config.GetBool(u"b"_qs, false));
    EXPECT_TRUE(config.GetBool(u"missing"_qs, true));
    EXPECT_FALSE(config.GetBool(u"missing"_qs, false));

    // The pair CR LF is exchanged for U+001E, while a lone CR or LF is stored as it is.
    config.SetText(u"t"_qs, u"a\r\nb\rc\nd"_qs);
    EXPECT_EQ(config.GetValue(u"s"_qs, u"t"_qs, Text()), u"a\u001Eb\rc\nd"_qs);
    EXPECT_EQ(config.GetText(u"t"_qs, Text()), u"a\r\nb\rc\nd"_qs);
    // A default text goes through the same exchange back to CR LF as a stored one.
    EXPECT_EQ(config.GetText(u"missing"_qs, u"x\u001Ey"_qs), u"x\r\ny"_qs);

    config.SetText(u"t"_qs, u"first"_qs);
    config.SetText(u"t"_qs, u"last"_qs);
    EXPECT_EQ(config.GetText(u"t"_qs, Text()), u"last"_qs);
    config.CurrentSection = u"new"_qs;
    config.SetBool(u"b"_qs, true);
    EXPECT_EQ(config.SectionIndex[u"new"_qs], config.Sections.size() - 1); // appended at the end
}

namespace {

// A C locale whose decimal separator is ",", as on many user machines.
class ConfigUnderCommaLocale : public ::testing::Test {
protected:
    // setlocale returns null for a locale that isn't installed, so the names are tried until one
    // is accepted.
    void SetUp() override
    {
        for (const char* name : { "de_DE.UTF-8", "fr_FR.UTF-8", "de_DE" }) {
            if (std::setlocale(LC_NUMERIC, name))
                break;
        }
        // A fatal failure in SetUp keeps the test body from running, so the test can't pass under
        // a locale with a point.
        ASSERT_STREQ(std::localeconv()->decimal_point, ",") << "no locale with a decimal comma is installed";
    }
    // The locale belongs to the whole process; without this, later tests would run with the comma
    // too.
    void TearDown() override { std::setlocale(LC_NUMERIC, "C"); }
};

} // namespace

TEST_F(ConfigUnderCommaLocale, NumbersKeepThePoint)
{
    TempFolder folder;
    const Text path = folder.ProgramPathOf(u"软件配置.ini"_qs);
    rg_TovrinPeiZhiLei config;
    config.CurrentSection = u"主窗口"_qs;
    config.SetNumber(u"比例"_qs, 1.5);
    config.SetNumber(u"小"_qs, 0.0000015);
    config.SetInt(u"宽"_qs, 800);
    ASSERT_TRUE(config.SaveFile(path));
    // Formatting that follows the C locale would give "1,5" here.
    EXPECT_EQ(ReadWholeFile(path), SettingsBytes(u"[主窗口]\r\n宽=800\r\n小=1.5E-06\r\n比例=1.5\r\n"_qs));

    rg_TovrinPeiZhiLei back;
    back.LoadFile(path, false);
    back.CurrentSection = u"主窗口"_qs;
    // Parsing that follows the C locale would stop at the point and give 1.
    EXPECT_EQ(back.GetNumber(u"比例"_qs, 0), 1.5);
    EXPECT_EQ(back.GetNumber(u"小"_qs, 0), 0.0000015);
    EXPECT_EQ(back.GetNumber(u"missing"_qs, 2.25), 2.25);
    EXPECT_EQ(back.GetInt(u"宽"_qs, 0), 800);
}

/*
 * Checks the tolerant JSON document by parsing a text, reading or changing it through paths, and
 * comparing what is written back. ParseText reports 2 for an object, 3 for an array and 0 when no
 * container was found. Names and values are stored as written, quotes and escapes included;
 * GetNode decodes them and the setters encode. GetNode and the setters create the steps a path
 * lacks, whereas GetText and GetInteger leave the tree alone.
 */
#include <gtest/gtest.h>

#include "services/json/lenient_json.h"

namespace {

Text Compact(rg_TovrinJSONLei& doc)
{
    // The empty path means the root; 1 asks for the compact form and 0 for the indented one.
    return doc.GetText(Text(), 1);
}

const rg_TovrinJSONJieDian* Child(const rg_TovrinJSONJieDian& node, int index)
{
    return node.ChildAt(index);
}

} // namespace

TEST(LenientJsonParse, AcceptsWhateverItCanPlace)
{
    // Empty places vanish from a list, so [1,,2,] has two items, but a named member without a
    // value stays. At the end of an unclosed text a quoted value is kept while a bare one is lost.
    // Containers that follow each other at the top level share one root.
    struct Case {
        const char16_t* source;
        int32_t kind;
        const char16_t* compact; // the whole document written back compactly
    } cases[] = {
        { u"", 2, u"{}" }, { u"{\"a\":1,\"b\":\"x\"}", 2, u"{\"a\":1,\"b\":\"x\"}" },
        { u"[1, 2]", 3, u"[1,2]" }, { u"[1,,2,]", 3, u"[1,2]" }, { u"{,}", 2, u"{}" },
        { u"{a:1}", 2, u"{a:1}" }, { u"{'a':'b'}", 2, u"{'a':'b'}" },
        { u"{\"a\":\"b\\\"c\"}", 2, u"{\"a\":\"b\\\"c\"}" },
        { u"{\"a\" 1}", 2, u"{:\"a\"}" }, // a key literal that no value follows
        { u"{\"t\":12:30}", 2, u"{:30}" }, // the key is dropped at the second colon
        { u"{\"a\":1,\"a\":2}", 2, u"{\"a\":1,\"a\":2}" }, { u"{\"a\":1}{\"b\":2}", 2, u"{\"a\":1,\"b\":2}" },
        { u"]{\"a\":1}", 2, u"{\"a\":1}" },
        { u"{\"a\":1", 2, u"{}" }, // a raw value still waiting at the end is dropped
        { u"{\"a\":\"x\"", 2, u"{\"a\":\"x\"}" }, { u"{\"a\": ,\"b\":1}", 2, u"{\"a\":,\"b\":1}" },
        { u"[[1,2],[3]]", 3, u"[[1,2],[3]]" },
        { u"{\"a\":{\"b\":[true, null , 1e5]},\"c\":'it\"s'}", 2,
            u"{\"a\":{\"b\":[true,null,1e5]},\"c\":'it\"s'}" },
        { u"{\"k\":tr ue}", 2, u"{\"k\":tr ue}" },
        { u"{\"a\":1\\,2}", 2, u"{\"a\":1\\,2}" }, // a backslash hides the comma and stays
        { u"{\"名\":\"值\"}", 2, u"{\"名\":\"值\"}" },
        { u"{\"a\":[1,2}", 2, u"{\"a\":[1,2]}" }, // any closing bracket ends a container
    };
    for (const Case& c : cases) {
        rg_TovrinJSONLei doc;
        const Text source = QString::fromUtf16(c.source);
        // Checked apart from the written text, which comes out as {} both for an empty text and
        // for an object that lost its only member.
        EXPECT_EQ(doc.ParseText(source), c.kind) << source.toStdString();
        EXPECT_EQ(Compact(doc), QString::fromUtf16(c.compact)) << source.toStdString();
    }
}

TEST(LenientJsonParse, NodesHoldNamesAndValuesAsWritten)
{
    rg_TovrinJSONLei doc;
    ASSERT_EQ(doc.ParseText(u"{\"a\":1,\"b\":\"x\",c :  12.50 }"_qs), 2);
    // The root's name is set by the parser and has no quotes, unlike names taken from quoted keys.
    EXPECT_EQ(doc.Root.GetName(), u"JSON"_qs);
    ASSERT_EQ(doc.Root.ChildCount(), 3);
    const rg_TovrinJSONJieDian* a = Child(doc.Root, 0);
    EXPECT_EQ(a->GetName(), u"\"a\""_qs);
    EXPECT_EQ(a->GetRawValue(), u"1"_qs);
    EXPECT_EQ(a->Kind, JsonRawScalar);
    const rg_TovrinJSONJieDian* b = Child(doc.Root, 1);
    EXPECT_EQ(b->GetRawValue(), u"\"x\""_qs);
    EXPECT_EQ(b->Kind, JsonString);
    // The length counts UTF-16 bytes with the quotes: three characters, six bytes.
    EXPECT_EQ(b->NameByteLength, 6);
    const rg_TovrinJSONJieDian* c = Child(doc.Root, 2);
    EXPECT_EQ(c->GetName(), u"c"_qs);
    // Blanks around a value go, but the number stays text, so its last zero survives.
    EXPECT_EQ(c->GetRawValue(), u"12.50"_qs);
    EXPECT_EQ(a->ParentHandle, doc.Root.Handle());

    // With 1 as the second argument the parser leaves the parent handles at 0, at every depth
    // checked here.
    rg_TovrinJSONLei unlinked;
    unlinked.ParseText(u"{\"a\":{\"b\":1}}"_qs, 1);
    EXPECT_EQ(Child(unlinked.Root, 0)->ParentHandle, 0);
    EXPECT_EQ(Child(*Child(unlinked.Root, 0), 0)->ParentHandle, 0);
}

TEST(LenientJsonParse, TextsWithoutBracketsGiveAnEmptyRoot)
{
    for (const Text& source : { u"\"abc\""_qs, u"123"_qs, u"}"_qs }) {
        rg_TovrinJSONLei doc;
        // Fills the document first, so that a failed parse has to clear the old tree. An empty
        // text is not such a failure: it gives an empty object.
        doc.ParseText(u"[1]"_qs);
        EXPECT_EQ(doc.ParseText(source), 0);
        EXPECT_EQ(doc.Root.ChildCount(), 0);
        EXPECT_EQ(doc.Root.Kind, JsonRawScalar);
    }
}

TEST(LenientJsonParse, DeepNestingStopsCleanly)
{
    rg_TovrinJSONLei doc;
    // Far deeper than the limit: the parser has to drop the inner levels and still report the
    // outer array.
    const Text deep = Text(100000, u'[') + Text(100000, u']');
    EXPECT_EQ(doc.ParseText(deep), 3);
    // Starts at 1 because the root counts as a level; the loop then follows first children down to
    // the innermost array kept.
    int depth = 1;
    for (const rg_TovrinJSONJieDian* node = &doc.Root; node->ChildCount() > 0; node = Child(*node, 0))
        ++depth;
    EXPECT_EQ(depth, rg_TovrinJSONLei::MaxNestingDepth);
    EXPECT_FALSE(Compact(doc).isEmpty()); // writing the bounded tree back works

    // The deepest texts the program writes itself read back whole.
    const Text allowed
        = Text(rg_TovrinJSONLei::MaxNestingDepth, u'[') + Text(rg_TovrinJSONLei::MaxNestingDepth, u']');
    // Exactly at the limit nothing may be lost, which catches a bound that is one too low.
    doc.ParseText(allowed);
    EXPECT_EQ(Compact(doc), allowed);
}

TEST(LenientJsonWrite, PrettyAndCompactForms)
{
    rg_TovrinJSONLei doc;
    doc.ParseText(u"{\"a\":1,\"b\":{\"c\":2}}"_qs);
    // A container that is a member's value starts on a line of its own, at the indent of its name.
    // Lines end in CR LF whatever the platform.
    EXPECT_EQ(doc.GetText(Text(), 0), u"{\r\n  \"a\":1,\r\n  \"b\":\r\n  {\r\n    \"c\":2\r\n  }\r\n}"_qs);
    EXPECT_EQ(doc.GetText(Text(), 1), u"{\"a\":1,\"b\":{\"c\":2}}"_qs);
    // A part of the tree is written as if it were a root: without its name and indented from zero.
    EXPECT_EQ(doc.GetText(u"b"_qs, 0), u"{\r\n  \"c\":2\r\n}"_qs);

    doc.ParseText(u"{}"_qs);
    // An empty container keeps an empty line between its brackets.
    EXPECT_EQ(doc.GetText(Text(), 0), u"{\r\n\r\n}"_qs);

    doc.ParseText(u"[[1,{\"x\":[]}],\"s\"]"_qs);
    EXPECT_EQ(doc.GetText(Text(), 0),
        u"[\r\n  [\r\n    1,\r\n    {\r\n      \"x\":\r\n      [\r\n\r\n      ]\r\n    }\r\n  ],\r\n  \"s\"\r\n]"_qs);
}

TEST(LenientJsonWrite, LanguagePackRoundTripsCharacterForCharacter)
{
    const Text pack
        = u"{\r\n  \"主界面\":\r\n  {\r\n    \"标题\":\"笔记\\u4E2D\\n\",\r\n    \"大小\":1.50\r\n  },\r\n"
          u"  \"列表\":\r\n  [\r\n    'a',\r\n    true\r\n  ]\r\n}"_qs;
    rg_TovrinJSONLei doc;
    ASSERT_EQ(doc.ParseText(pack), 2);
    EXPECT_EQ(doc.GetText(Text(), 0), pack);
    rg_TovrinJSONLei again;
    // Goes through the compact form as well: dropping the layout must lose nothing else.
    again.ParseText(doc.GetText(Text(), 1));
    EXPECT_EQ(again.GetText(Text(), 0), pack);
}

TEST(LenientJsonPaths, DottedPaths)
{
    // Holds what paths find hard: a name with a dot in it, a name used twice, and numbers in
    // quotes, in hex and with a fraction.
    const Text source
        = u"{\"a\":{\"b\":[10,\"x\"]},\"size.max\":7,\"k\":1,\"k\":2,\"s\":\"12\",\"h\":0x1F,\"f\":12.7}"_qs;
    rg_TovrinJSONLei doc;
    doc.ParseText(source);
    // Occurrences count from 0, so k->1 is the second k and k->2 finds nothing. The dot inside a
    // name is written as its character code between # signs, as in size#46#max. Blanks are
    // ignored, indexes may be hex, and an empty step as in a..b finds nothing.
    struct Case {
        const char16_t* path;
        const char16_t* text;
    } cases[] = {
        { u"a.b[1]", u"x" },
        { u"a.b.[0]", u"10" },
        { u"a.b[2]", u"" },
        { u"size#46#max", u"7" },
        { u"k", u"1" },
        { u"k->1", u"2" },
        { u"k->2", u"" },
        { u" a . b [ 0 ] ", u"10" },
        { u"//.a.b[0]", u"10" },
        { u"//a.b[0]", u"10" },
        { u"a.b[0x1]", u"x" },
        { u"a..b", u"" },
        { u"a.b", u"[10,\"x\"]" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(doc.GetText(QString::fromUtf16(c.path), 1), QString::fromUtf16(c.text))
            << QString::fromUtf16(c.path).toStdString();
    EXPECT_EQ(doc.GetInteger(u"a.b[0]"_qs), 10);
    EXPECT_EQ(doc.GetInteger(u"a.b[0x1]"_qs), 0); // the string x reads as no number
    // Numbers are read from the text without its quotes; the fraction of 12.7 is cut off, not
    // rounded, and a missing member gives 0.
    EXPECT_EQ(doc.GetInteger(u"s"_qs), 12);
    EXPECT_EQ(doc.GetInteger(u"h"_qs), 31);
    EXPECT_EQ(doc.GetInteger(u"f"_qs), 12);
    EXPECT_EQ(doc.GetInteger(u"missing"_qs), 0);
    // The second argument 0 forbids creating: the result is the node's handle, or 0 when a step is
    // missing.
    EXPECT_EQ(doc.ResolvePath(u"a.b"_qs, 0), Child(*Child(doc.Root, 0), 0)->Handle());
    EXPECT_EQ(doc.ResolvePath(u"a.nothing"_qs, 0), 0);
    EXPECT_EQ(doc.ResolvePath(Text(), 0), doc.Root.Handle());
    EXPECT_EQ(Compact(doc), source); // reading created nothing
}

TEST(LenientJsonPaths, SlashPaths)
{
    rg_TovrinJSONLei doc;
    doc.ParseText(u"{\"a\":{\"b\":[10,\"x\"],\"01\":\"key\"}}"_qs);
    // Switches this document to slash paths, where an index is a plain step without brackets.
    doc.PathStyle = 1;
    EXPECT_EQ(doc.GetText(u"a/b/1"_qs, 1), u"x"_qs);
    // A slash in front changes nothing, and neither does one at the end, as checked below.
    EXPECT_EQ(doc.GetText(u"/a/b/0"_qs, 1), u"10"_qs);
    EXPECT_EQ(doc.GetText(u"a/01"_qs, 1), u"key"_qs); // 01 is a key, not an index
    EXPECT_EQ(doc.GetText(u"a/b/01"_qs, 1), Text());
    EXPECT_EQ(doc.GetText(u"a/b/"_qs, 1), u"[10,\"x\"]"_qs);
    // The numeric step makes c an array, and the places before index 2 are filled with empty
    // strings.
    doc.SetText(u"a/c/2"_qs, u"v"_qs);
    EXPECT_EQ(doc.GetText(u"a/c"_qs, 1), u"[\"\",\"\",\"v\"]"_qs);
}

TEST(LenientJsonPaths, BasePathAndBaseNode)
{
    rg_TovrinJSONLei doc;
    doc.ParseText(u"{\"a\":{\"b\":[10,\"x\"]}}"_qs);
    doc.BasePath = u"a"_qs;
    EXPECT_EQ(doc.GetText(u"b[1]"_qs, 1), u"x"_qs);
    // Cleared so that only the base node decides where the next path starts.
    doc.BasePath.clear();
    doc.BaseNode = doc.ResolvePath(u"a.b"_qs, 0);
    EXPECT_EQ(doc.GetText(u"[0]"_qs, 1), u"10"_qs);
    doc.ParseText(u"{\"z\":1}"_qs);
    // Parsing replaces the nodes, so a handle kept from the old tree must not remain as the base.
    EXPECT_EQ(doc.BaseNode, 0);
    EXPECT_EQ(doc.GetText(u"z"_qs, 1), u"1"_qs);
}

TEST(LenientJsonSet, SettersCreateMissingSteps)
{
    rg_TovrinJSONLei doc;
    // Parsing an empty text leaves an empty object as the root, which the setters can then fill.
    doc.ParseText(Text());
    doc.SetText(u"x.y"_qs, u"say \"hi\"\r\n中"_qs);
    // The CR LF pair is stored as the single escape \n, and GetNode turns it back into CR LF.
    // GetText gives the stored form, only without the quotes around it.
    EXPECT_EQ(Compact(doc), u"{\"x\":{\"y\":\"say \\\"hi\\\"\\n中\"}}"_qs);
    EXPECT_EQ(doc.GetText(u"x.y"_qs, 1), u"say \\\"hi\\\"\\n中"_qs);
    EXPECT_EQ(doc.GetNode(u"x.y"_qs), u"say \"hi\"\r\n中"_qs);

    // A value that starts with a bracket, even after blanks, is placed as JSON, and a quoted one
    // keeps its quotes. The rest becomes a string, so 42 is written as "42".
    struct Case {
        const char16_t* value;
        const char16_t* compact;
    } cases[] = {
        { u"42", u"{\"n\":\"42\"}" },
        { u"[1,2]", u"{\"n\":[1,2]}" },
        { u"", u"{\"n\":\"\"}" },
        { u"  {\"a\":{\"b\":1}}", u"{\"n\":{\"a\":{\"b\":1}}}" },
        { u"'q'", u"{\"n\":'q'}" },
        // Plain text is escaped: a quote cannot add members to a message.
        { u"x\",\"evil\":\"1", u"{\"n\":\"x\\\",\\\"evil\\\":\\\"1\"}" },
        { u"a\\b", u"{\"n\":\"a\\\\b\"}" },
    };
    for (const Case& c : cases) {
        rg_TovrinJSONLei d;
        d.ParseText(Text());
        d.SetValueText(u"n"_qs, QString::fromUtf16(c.value));
        EXPECT_EQ(Compact(d), QString::fromUtf16(c.compact)) << QString::fromUtf16(c.value).toStdString();
    }

    rg_TovrinJSONLei message;
    message.ParseText(u"{\"action\":\"selectLocalImage\"}"_qs);
    // The value contains the very characters that would end the string and add a second action.
    // They have to come back as part of the path, with two members in the object.
    message.SetValueText(u"path"_qs, u"editor/filedata/a\",\"action\":\"x.png"_qs);
    rg_TovrinJSONLei reread;
    reread.ParseText(Compact(message));
    EXPECT_EQ(reread.Root.ChildCount(), 2);
    EXPECT_EQ(reread.GetNode(u"action"_qs), u"selectLocalImage"_qs);
    EXPECT_EQ(reread.GetNode(u"path"_qs), u"editor/filedata/a\",\"action\":\"x.png"_qs);

    rg_TovrinJSONLei list;
    list.ParseText(Text());
    list.SetValueText(u"list[2]"_qs, u"v"_qs);
    EXPECT_EQ(Compact(list), u"{\"list\":[\"\",\"\",\"v\"]}"_qs);
    // The filler items need a parent too, not only the one that was asked for.
    const rg_TovrinJSONJieDian* created = Child(*Child(list.Root, 0), 0);
    EXPECT_EQ(created->ParentHandle, Child(list.Root, 0)->Handle());
    list.SetValueText(u"list[1]"_qs, u"{\"in\":[1]}"_qs);
    // Nodes parsed from a value's text have to point to their place in this tree: the parent of
    // "in" is item 1 of the list.
    EXPECT_EQ(
        Child(*Child(*Child(list.Root, 0), 1), 0)->ParentHandle, Child(*Child(list.Root, 0), 1)->Handle());

    rg_TovrinJSONLei repeated;
    repeated.ParseText(u"{\"k\":1}"_qs);
    // Only occurrence 0 exists, so occurrence 1 is created empty to make room for occurrence 2.
    repeated.SetText(u"k->2"_qs, u"third"_qs);
    EXPECT_EQ(Compact(repeated), u"{\"k\":1,\"k\":\"\",\"k\":\"third\"}"_qs);
    repeated.SetText(u"k->-1"_qs, u"last"_qs); // a negative occurrence hands out the last member
    EXPECT_EQ(Compact(repeated), u"{\"k\":1,\"k\":\"\",\"k\":\"last\"}"_qs);

    rg_TovrinJSONLei scalarRoot;
    scalarRoot.ParseText(u"{\"v\":5}"_qs);
    scalarRoot.SetText(u"v.w"_qs, u"deeper"_qs); // a scalar becomes an object
    EXPECT_EQ(Compact(scalarRoot), u"{\"v\":{\"w\":\"deeper\"}}"_qs);
}

TEST(LenientJsonSet, GetNodeCreatesTheMissingPath)
{
    rg_TovrinJSONLei doc;
    doc.ParseText(u"{\"s\":\"a\\u4E2D\\\\b\"}"_qs);
    EXPECT_EQ(doc.GetNode(u"s"_qs), u"a中\\b"_qs);
    EXPECT_EQ(doc.GetNode(u"p.q"_qs), Text());
    // Reading p.q created both steps, with an empty string at the end. The escapes of s are
    // untouched, as decoding works on a copy of the value.
    EXPECT_EQ(Compact(doc), u"{\"s\":\"a\\u4E2D\\\\b\",\"p\":{\"q\":\"\"}}"_qs);
}

TEST(LenientJsonSet, TheNullNodeIsNeverWritten)
{
    rg_TovrinJSONLei doc;
    doc.ParseText(u"{\"a\":1}"_qs);
    EXPECT_EQ(doc.ResolvePath(u"missing.deeper"_qs, 0), 0);
    EXPECT_TRUE(NullJsonNode.NullMark);
    // With the null node as the base, creation has nowhere to go: resolving gives 0 even when
    // asked to create.
    doc.BaseNode = NullJsonNode.Handle();
    EXPECT_EQ(doc.ResolvePath(u"x"_qs, 1), 0);
    doc.SetText(u"x"_qs, u"v"_qs);
    doc.SetValueText(u"x"_qs, u"[1]"_qs);
    EXPECT_EQ(doc.GetNode(u"x"_qs), Text());
    // The null node is a global, so anything written to it would still be there for later lookups.
    EXPECT_EQ(NullJsonNode.ChildCount(), 0);
    EXPECT_TRUE(NullJsonNode.NameAndValue.isEmpty());
    EXPECT_EQ(NullJsonNode.Kind, JsonRawScalar);
}

TEST(LenientJsonObject, CopyStreamAndReset)
{
    rg_TovrinJSONLei doc;
    doc.ParseText(u"{\"a\":{\"b\":[1,2]}}"_qs);
    doc.PathStyle = 1;
    doc.BasePath = u"a"_qs;
    rg_TovrinJSONLei copy;
    copy.CopyFrom(doc);
    EXPECT_EQ(copy.PathStyle, 1);
    EXPECT_EQ(copy.BasePath, u"a"_qs);
    // The path is b/0 and not a/b/0 because the base path was copied too.
    copy.SetText(u"b/0"_qs, u"changed"_qs);
    EXPECT_EQ(doc.GetText(u"b/0"_qs, 1), u"1"_qs); // a deep copy
    // The parent handles are copied as they stand, so in the copy this one still names the node in
    // the source document.
    EXPECT_EQ(Child(*Child(copy.Root, 0), 0)->ParentHandle, Child(doc.Root, 0)->Handle());
    // Equality is identity for documents too, as the next line confirms.
    EXPECT_FALSE(copy.IsEqual(doc));
    EXPECT_TRUE(doc.IsEqual(doc));

    // A node's stream holds the node alone.
    ByteStream stream;
    const rg_TovrinJSONJieDian* a = Child(doc.Root, 0);
    a->SaveToStream(stream);
    // The parent handle's bytes are taken from the node, since their value cannot be written down
    // beforehand.
    EXPECT_EQ(stream.Bytes(),
        QByteArray::fromHex("02000000") + QByteArray(reinterpret_cast<const char*>(&a->ParentHandle), 8)
            + QByteArray::fromHex("06000000"
                                  "06000000"
                                  "220061002200"));
    rg_TovrinJSONJieDian back;
    ByteStream input(stream.Bytes());
    back.LoadFromStream(input);
    EXPECT_EQ(back.GetName(), u"\"a\""_qs);
    EXPECT_EQ(back.Kind, JsonObject);
    // The node had a child when it was saved, but children are not part of the stream.
    EXPECT_EQ(back.ChildCount(), 0);

    ByteStream docStream;
    doc.SaveToStream(docStream);
    rg_TovrinJSONLei docBack;
    ByteStream docInput(docStream.Bytes());
    docBack.LoadFromStream(docInput);
    EXPECT_EQ(docInput.Status(), ByteStream::StatusOk);
    EXPECT_EQ(docBack.Root.GetName(), u"JSON"_qs);
    EXPECT_EQ(docBack.PathStyle, 1);
    EXPECT_EQ(docBack.BasePath, u"a"_qs);
    // A stream cut after ten bytes must report the short read in its status.
    ByteStream shortInput(docStream.Bytes().left(10));
    docBack.LoadFromStream(shortInput);
    EXPECT_EQ(shortInput.Status(), ByteStream::StatusShortRead);

    doc.Destroy();
    EXPECT_EQ(doc.Root.ChildCount(), 0);
    // Destroy takes the root's name as well, whereas a parsed document has one.
    EXPECT_TRUE(doc.Root.GetName().isEmpty());
    EXPECT_EQ(doc.PathStyle, 0);
    EXPECT_STREQ(doc.ClassName(), "rg_TovrinJSONLei");
}

TEST(LenientJsonObject, NameAndValueStorage)
{
    // Name and value share one block of bytes, split by NameByteLength. Setting either has to keep
    // the other, in whichever order they are set.
    rg_TovrinJSONJieDian node;
    node.SetRawValue(u"v"_qs);
    node.SetName(u"名"_qs);
    EXPECT_EQ(node.GetName(), u"名"_qs);
    EXPECT_EQ(node.GetRawValue(), u"v"_qs);
    node.SetName(Text());
    EXPECT_EQ(node.NameByteLength, 0);
    EXPECT_EQ(node.GetRawValue(), u"v"_qs);
    node.SetName(u"ab"_qs);
    node.SetRawValue(Text());
    // Two UTF-16 characters of name and no value make four bytes.
    EXPECT_EQ(node.NameAndValue.size(), 4);
    // A damaged name length from a stream never reads past the bytes.
    node.NameByteLength = 99;
    // The length is cut to the four bytes present, so all of them count as the name and none is
    // left for the value.
    EXPECT_EQ(node.GetName(), u"ab"_qs);
    EXPECT_EQ(node.GetRawValue(), Text());
}

TEST(LenientJsonParse, ManyTopLevelContainersReadInOnePass)
{
    rg_TovrinJSONLei doc;
    // Long enough that work repeated over the rest of the text for each container would show as a
    // very slow test.
    const Text many = u"[1]"_qs.repeated(50000) + u"{\"last\":2}"_qs;
    // The kind reported is that of the last container here, although all those before it are
    // arrays.
    EXPECT_EQ(doc.ParseText(many), 2);
    // Each [1] adds its item straight to the root, and the object adds one member: 50000 and 1.
    EXPECT_EQ(doc.Root.ChildCount(), 50001);
    EXPECT_EQ(doc.GetInteger(u"last"_qs), 2);
}

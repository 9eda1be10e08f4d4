/*
 * Checks a JSON document that is stored as one flat list of entries instead of a tree. ParseText
 * fills the list in pre-order, each entry carrying its type, depth, name, value and child count,
 * and WriteText turns the list, or the part under one entry, back into text. SetValue and WalkPath
 * edit the same list in place, so depths, child counts and TopCount have to stay in step with each
 * other after an edit. The last test feeds random texts and random paths through parsing, writing
 * and editing, and checks those rules directly.
 */
#include <gtest/gtest.h>

#include "services/json/typed_json.h"
#include "services/json/typed_json_path.h"

#include <random>

namespace {

// Entry number -1 stands for the root, so this parses a text and writes the whole document in its
// normal form. A text already in that form must come back unchanged, which later tests use as a
// check of written output.
Text Rewritten(const Text& text)
{
    rg_JSONLei document;
    document.ParseText(text);
    return document.WriteText(-1);
}

} // namespace

TEST(TypedJson, ParseAndWriteBack)
{
    struct Case {
        const char* name;
        Text text;
        Text expected;
    };
    // The 150 nested arrays are more than the parser keeps: 100 levels come back and the inner 50
    // vanish. The member b after them shows that the brackets of the dropped levels are still
    // paired off, since otherwise b would end up inside an array or be lost.
    const Text deep = "{\"a\":" + Text(150, '[') + Text(150, ']') + ",\"b\":1}";
    // The number cases follow the stored type. 9007199254740993 is 2^53 + 1, which a double cannot
    // hold, so it comes back exact only because integers are stored as integers.
    // 12345678901234567890 is above the 64-bit limit of 9223372036854775807, so it becomes a
    // double and is written rounded to 15 digits. A double with a whole value loses its fraction,
    // as 1.0 gives 1, and 0.0000001 is written as 0.
    const Case cases[] = {
        { "node metadata", "{\"类型\":0,\"选择起始位置\":5,\"选择结束位置\":9}",
            "{\"类型\":0,\"选择起始位置\":5,\"选择结束位置\":9}" },
        { "metadata before any selection", "{\"类型\":2}", "{\"类型\":2}" },
        { "single quotes escape double quotes", "{'a':'say \"hi\"','b':'x\\\"y'}",
            "{\"a\":\"say \\\"hi\\\"\",\"b\":\"x\\\"y\"}" },
        { "bare keys and words", "{a:b, c : 1.5 , d:true, e:null, f:false}",
            "{\"a\":\"b\",\"c\":1.5,\"d\":true,\"e\":null,\"f\":false}" },
        { "integers", "[1,2,3]", "[1,2,3]" },
        { "a whole double is an integer", "[1.0]", "[1]" },
        { "exponent with a fraction", "[2.5e0]", "[2.5]" },
        { "exponent read as a number", "[1e3, -2E2, 1.5e1]", "[1000,-200,15]" },
        { "hexadecimal", "{\"a\":0x1F,\"b\":0XfF}", "{\"a\":31,\"b\":255}" },
        { "largest integer keeps every digit", "[9223372036854775807,-9223372036854775808,9007199254740993]",
            "[9223372036854775807,-9223372036854775808,9007199254740993]" },
        { "too large for an integer", "[12345678901234567890]", "[1.23456789012346E+19]" },
        { "tiny double", "{\"a\":0.0000001,\"b\":-0.5}", "{\"a\":0,\"b\":-0.5}" },
        { "double that needs many decimals", "[0.1234567890123456]", "[0.1234567890123456]" },
        { "value never arrived", "{\"a\":}", "{\"a\":0}" },
        { "nested", "{\"a\":{\"b\":[1,{\"c\":2}]},\"d\":3}", "{\"a\":{\"b\":[1,{\"c\":2}]},\"d\":3}" },
        { "empty containers", "{\"a\":[],\"b\":{},\"c\":[[],[1]]}", "{\"a\":[],\"b\":{},\"c\":[[],[1]]}" },
        { "empty array root", "[]", "[]" },
        { "empty text", "", "{}" },
        { "no container", "abc, 1", "{}" },
        { "strings hold brackets, commas and escaped quotes", "{\"s\":\"x},y\\\"]z\"}",
            "{\"s\":\"x},y\\\"]z\"}" },
        { "escaped backslash before a quote", "{\"a\":\"b\\\\\",\"c\":1}", "{\"a\":\"b\\\\\",\"c\":1}" },
        { "blanks around", "  \r\n{ \"a\" : \"b\" }\r\n", "{\"a\":\"b\"}" },
        { "full-width blanks around a bare value", "{\"a\":\u30001\u3000}", "{\"a\":1}" },
        { "Chinese bare texts", "{名字:张三}", "{\"名字\":\"张三\"}" },
        { "unterminated string", "{\"a\":\"b", "{\"a\":0}" },
        { "stray bracket before the root", "]}{\"a\":1}", "{\"a\":1}" },
        { "text after the root is not read", "{\"a\":1}{\"b\":2}", "{\"a\":1}" },
        { "mismatched brackets close what is open", "{\"a\":[1}", "{\"a\":[1]}" },
        { "nesting beyond the limit is dropped", deep,
            "{\"a\":" + Text(100, '[') + Text(100, ']') + ",\"b\":1}" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Rewritten(c.text), c.expected) << c.name;
}

TEST(TypedJson, EntriesOfAParsedText)
{
    rg_JSONLei document;
    // The text mixes quoted, bare and single-quoted forms on purpose; the entries must not show
    // which form was used.
    document.ParseText("{\"a\":{\"b\":[1,{\"c\":2}]},\"d\":3,e:'t',f:2.5}");
    EXPECT_EQ(document.RootIsArray, 0);
    EXPECT_EQ(document.TopCount, 4);
    struct Expected {
        int32_t type, depth;
        const char* name;
        int32_t childCount;
    };
    // One row per entry, in the order the text names them. A child has its parent's depth plus one
    // and follows the parent directly, so b at depth 1 owns the entries at depth 2 up to d.
    // ChildCount holds direct children only: b counts 2, although c also lies beneath it. Array
    // elements have an empty name.
    const Expected expected[] = {
        { 5, 0, "a", 1 },
        { 6, 1, "b", 2 },
        { 8, 2, "", 0 },
        { 5, 2, "", 1 },
        { 8, 3, "c", 0 },
        { 8, 0, "d", 0 },
        { 1, 0, "e", 0 },
        { 2, 0, "f", 0 },
    };
    // This has to stop the test on a mismatch, because the loop below indexes the entries by the
    // length of the expected table.
    ASSERT_EQ(document.Entries.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(document.Entries[i].Type, expected[i].type) << i;
        EXPECT_EQ(document.Entries[i].Depth, expected[i].depth) << i;
        EXPECT_EQ(document.Entries[i].Name, expected[i].name) << i;
        EXPECT_EQ(document.Entries[i].ChildCount, expected[i].childCount) << i;
    }
    EXPECT_EQ(document.Entries[6].ValueText, "t");
    EXPECT_EQ(document.Entries[7].DoubleValue, 2.5);

    // Writing from an entry gives its value without its name, and stops where the depth falls back
    // to that of the entry, so d is not included.
    EXPECT_EQ(document.WriteText(0), "{\"b\":[1,{\"c\":2}]}");
    EXPECT_EQ(document.WriteText(1), "[1,{\"c\":2}]");
    EXPECT_EQ(document.WriteText(5), "{}"); // a plain value has no members
    // An index past the end is answered like a plain value, with an empty object.
    EXPECT_EQ(document.WriteText(99), "{}");

    // Parsing again replaces everything.
    document.ParseText("[7]");
    // The four top entries of the first text must not be counted again, so TopCount is 1 and not
    // 5.
    EXPECT_EQ(document.TopCount, 1);
    EXPECT_EQ(document.RootIsArray, 1);
    ASSERT_EQ(document.Entries.size(), 1u);
}

TEST(TypedJson, GetIntValueConvertsFromTheType)
{
    struct Case {
        Text value;
        int32_t expected;
    };
    // Texts are read as far as they form a number, with leading blanks skipped and hexadecimal
    // accepted. Doubles lose their fraction towards zero, so -2.9 gives -2, and values out of
    // range stop at the 32-bit limits. Integers wrap instead: 3000000000 - 4294967296 =
    // -1294967296. Objects and arrays give their number of direct children.
    const Case cases[] = {
        { "\"2\"", 2 },
        { "\" 12abc\"", 12 },
        { "\"0x10\"", 16 },
        { "\"abc\"", 0 },
        { "\"99999999999\"", 2147483647 },
        { "true", 1 },
        { "false", 0 },
        { "null", 0 },
        { "2.9", 2 },
        { "-2.9", -2 },
        { "1e20", 2147483647 },
        { "-1e20", -2147483647 - 1 },
        { "3000000000", -1294967296 }, // an integer keeps its low 32 bits
        { "{\"x\":1,\"y\":2}", 2 },
        { "[1,2,3]", 3 },
    };
    for (const Case& c : cases) {
        rg_JSONLei document;
        document.ParseText("{\"k\":" + c.value + "}");
        EXPECT_EQ(document.GetIntValue(0), c.expected) << c.value.toStdString();
    }

    rg_JSONLei raw;
    raw.ParseText("{\"a\":2.9,\"b\":7}");
    // With conversion off, the double 2.9 reads as 0 while the stored integer 7 is still returned.
    // Indexes on either side of the list give 0 as well.
    raw.ConvertOnRead = 0;
    EXPECT_EQ(raw.GetIntValue(0), 0);
    EXPECT_EQ(raw.GetIntValue(1), 7);
    EXPECT_EQ(raw.GetIntValue(-1), 0);
    EXPECT_EQ(raw.GetIntValue(2), 0);
}

TEST(TypedJson, SetValueStoresInTheTypesSlot)
{
    rg_JSONLei document;
    // This parses to 11 entries, because h brings x and its one element along. At first i sits at
    // index 10; it moves to 8 only once the call on index 7 has removed those two, so the last two
    // calls below depend on their order.
    document.ParseText("{\"a\":0,\"b\":0,\"c\":0,\"d\":0,\"e\":0,\"f\":0,\"g\":0,\"h\":{\"x\":[1]},\"i\":0}");
    // The low 16 bits are kept: 70000 - 65536 = 4464. The next line keeps 8 bits with the sign, so
    // 200 becomes 200 - 256 = -56.
    document.SetValue(0, 10, 70000); // int16, sign-extended
    document.SetValue(1, 11, 200);
    // For type 3 a value other than zero counts as true, so the 5 is written as true.
    document.SetValue(2, 3, 5);
    document.SetValue(3, 1, "文本");
    document.SetValue(4, 12, 1.5);
    document.SetValue(5, 2, 0.25);
    document.SetValue(6, 4);
    document.SetValue(7, 7, -3); // a plain value drops the members
    // The value 2^40 = 1099511627776 does not fit in 32 bits, so it shows that this type keeps the
    // wide integer.
    document.SetValue(8, 8, qlonglong(1) << 40);
    EXPECT_EQ(document.Entries[0].IntValue, 4464);
    EXPECT_EQ(document.Entries[1].IntValue, -56);
    EXPECT_EQ(document.WriteText(),
        "{\"a\":4464,\"b\":-56,\"c\":true,\"d\":\"文本\",\"e\":1.5,\"f\":0.25,\"g\":null,\"h\":-3,"
        "\"i\":1099511627776}");
    EXPECT_EQ(document.Entries.size(), 9u);
    EXPECT_EQ(document.GetIntValue(0), 4464);
    EXPECT_EQ(document.GetIntValue(4), 1);

    // A sub-document replaces an entry's members one level deeper.
    rg_JSONLei sub;
    sub.ParseText("[1,{\"z\":2}]");
    // With type -1 the entry takes the kind of the sub-document's root, here an array. The three
    // entries of the sub-document are inserted behind entry 0, so 9 + 3 = 12 is returned, the new
    // size of the list. Their depths rise by one, which puts z at depth 2.
    EXPECT_EQ(document.SetValue(0, -1, QVariant(), &sub), 12);
    EXPECT_EQ(document.Entries[0].ChildCount, 2);
    EXPECT_EQ(document.Entries[3].Depth, 2);
    EXPECT_EQ(document.WriteText(0), "[1,{\"z\":2}]");
    EXPECT_EQ(document.SetValue(0, 5), 9); // no sub-document: the members go
    EXPECT_EQ(document.WriteText(0), "{}");
    // The nine entries are added beneath entry 0 of the same nine, giving 18. Source and target
    // are one list here, so the content has to be taken before the list starts to grow.
    EXPECT_EQ(document.SetValue(0, 5, QVariant(), &document), 18); // itself, as it was before
    EXPECT_EQ(document.Entries[0].ChildCount, 9);

    // Dropping the members must remove all nine descendants, not just the direct children, and set
    // the count back to 0 with them.
    document.RemoveChildren(0);
    EXPECT_EQ(document.Entries.size(), 9u);
    EXPECT_EQ(document.Entries[0].ChildCount, 0);
}

TEST(TypedJson, ObjectProtocol)
{
    rg_JSONJian entry;
    entry.Type = 2;
    entry.Depth = 1;
    entry.Name = "a";
    entry.ValueText = "";
    entry.IntValue = -2;
    entry.DoubleValue = 0.5;
    entry.FloatValue = 1;
    entry.ChildCount = 3;
    ByteStream stream;
    entry.SaveToStream(stream);
    // Numbers are little-endian and follow the order in which the fields were set above. The name
    // a is a byte count of 2, one 16-bit unit and a closing zero; the empty text is a zero count
    // with nothing behind it. The integer takes eight bytes, the double eight and the float four.
    EXPECT_EQ(stream.Bytes().toHex(),
        QByteArray("02000000"
                   "01000000"
                   "0200000061000000"
                   "00000000"
                   "feffffffffffffff"
                   "000000000000e03f"
                   "0000803f"
                   "03000000"));
    rg_JSONJian loaded;
    ByteStream in(stream.Bytes());
    loaded.LoadFromStream(in);
    EXPECT_TRUE(loaded.IsEqual(entry));
    // The two additions stand on either side of the tolerance: the first moves the value by half
    // of it, the second by ten times as much.
    loaded.DoubleValue += 0.0000005;
    EXPECT_TRUE(loaded.IsEqual(entry)); // within 0.000001
    loaded.DoubleValue += 0.00001;
    EXPECT_FALSE(loaded.IsEqual(entry));
    // Ten bytes hold type and depth and then only half of the byte count of the name.
    ByteStream shortStream(stream.Bytes().left(10));
    rg_JSONJian partial;
    partial.LoadFromStream(shortStream);
    EXPECT_EQ(shortStream.Status(), ByteStream::StatusShortRead);

    rg_JSONLei document;
    document.ParseText("{\"a\":[1,2]}");
    auto clone = std::static_pointer_cast<rg_JSONLei>(document.Clone());
    EXPECT_TRUE(clone->IsEqual(document));
    // Entry 1 is the first array element. Changing it in the clone must leave the text of the
    // original as it was, so the entries cannot be shared.
    clone->Entries[1].IntValue = 5;
    EXPECT_FALSE(clone->IsEqual(document));
    EXPECT_EQ(document.WriteText(), "{\"a\":[1,2]}");
    rg_JSONLei arrayRoot;
    // Neither document has entries, so the kind of the root alone has to make them unequal.
    arrayRoot.RootIsArray = 1;
    EXPECT_FALSE(arrayRoot.IsEqual(rg_JSONLei()));

    ByteStream documentStream;
    document.ConvertOnRead = 0;
    document.SaveToStream(documentStream);
    // The stream holds two 32-bit numbers. The entries are not part of it, although this document
    // has three of them.
    EXPECT_EQ(documentStream.Bytes().toHex(),
        QByteArray("01000000"
                   "00000000"));
}

TEST(TypedJsonPath, SettingOneKeyOfNodeMetadata)
{
    struct Case {
        const char* name;
        Text text, key;
        int32_t value;
        Text expected;
    };
    // The expected texts show where the value lands. An existing member is replaced in its place,
    // a new one goes behind the last, and a value of another kind gives way together with what is
    // beneath it. A root of the wrong kind loses its content, so [1,2] becomes an object with only
    // the new key.
    const Case cases[] = {
        { "empty text", "", "类型", 1, "{\"类型\":1}" },
        { "member keeps its place", "{\"类型\":0,\"选择起始位置\":5,\"选择结束位置\":9}", "选择起始位置", 7,
            "{\"类型\":0,\"选择起始位置\":7,\"选择结束位置\":9}" },
        { "new member goes last", "{\"类型\":2}", "选择结束位置", 3, "{\"类型\":2,\"选择结束位置\":3}" },
        { "array root becomes an object", "[1,2]", "a", 5, "{\"a\":5}" },
        { "object value replaced", "{\"a\":{\"b\":1}}", "a", 5, "{\"a\":5}" },
        { "text value replaced", "{\"a\":\"x\"}", "a", -5, "{\"a\":-5}" },
        { "keys compare exactly", "{\"type\":1}", "Type", 2, "{\"type\":1,\"Type\":2}" },
    };
    for (const Case& c : cases) {
        rg_JSONLei document;
        // Without this condition the first case would test a parsed empty text; as it stands, the
        // path is set in a document that was never given one.
        if (!c.text.isEmpty())
            document.ParseText(c.text);
        JsonLuJing path;
        path.AddKey(c.key);
        // A variable is needed because WalkPath takes its value from here when the last argument
        // is 0 and stores the result here when it is 1.
        int32_t value = c.value;
        EXPECT_EQ(document.WalkPath(path, value, 0), 1) << c.name;
        EXPECT_EQ(document.WriteText(-1), c.expected) << c.name;
    }
}

TEST(TypedJsonPath, ReadingOneKey)
{
    struct Case {
        Text text;
        int32_t result, value;
    };
    // A found value is converted as GetIntValue does it, so the text 2, true and 2.9 all succeed.
    // The key is looked up only at the level the path names: the one nested beneath a does not
    // count.
    const Case cases[] = {
        { "{\"类型\":\"2\"}", 1, 2 },
        { "{\"类型\":true}", 1, 1 },
        { "{\"类型\":2.9}", 1, 2 },
        { "{\"类型\":1,\"选择起始位置\":12}", 1, 1 },
        { "{}", 0, 77 },
        { "{\"a\":{\"类型\":1}}", 0, 77 },
        { "[1]", 0, 77 },
    };
    for (const Case& c : cases) {
        rg_JSONLei document;
        document.ParseText(c.text);
        JsonLuJing path;
        path.AddKey("类型");
        // 77 appears in none of the texts, so finding it afterwards proves that a failed read left
        // the variable alone.
        int32_t value = 77;
        EXPECT_EQ(document.WalkPath(path, value, 1), c.result) << c.text.toStdString();
        EXPECT_EQ(value, c.value) << c.text.toStdString();
        EXPECT_EQ(document.WriteText(), Rewritten(c.text)) << "reading changes nothing";
    }
}

TEST(TypedJsonPath, LongerPaths)
{
    struct Step {
        bool isKey;
        const char* key;
        int32_t index;
    };
    struct Case {
        const char* name;
        Text text;
        std::vector<Step> steps;
        int32_t value;
        Text expected;
    };
    const Text nested = "{\"a\":{\"b\":[1,{\"c\":2}]},\"d\":3}";
    // On writing, each component decides what kind of container its parent must be: a key needs an
    // object, an index needs an array. A parent of another kind is turned into the needed one and
    // loses its old content. An index past the end is reached by adding zeros, so index 2 in a new
    // array gives [0,0,5]. Index -1 adds one element behind the last.
    const Case cases[] = {
        { "creates containers and fills elements", "",
            { { true, "a", 0 }, { true, "b", 0 }, { false, "", 2 } }, 5, "{\"a\":{\"b\":[0,0,5]}}" },
        { "appends with index -1", "{\"a\":[1]}", { { true, "a", 0 }, { false, "", -1 } }, 5,
            "{\"a\":[1,5]}" },
        { "deep member", nested, { { true, "a", 0 }, { true, "b", 0 }, { false, "", 1 }, { true, "c", 0 } },
            9, "{\"a\":{\"b\":[1,{\"c\":9}]},\"d\":3}" },
        { "new member after the container's last descendant", nested, { { true, "a", 0 }, { true, "x", 0 } },
            4, "{\"a\":{\"b\":[1,{\"c\":2}],\"x\":4},\"d\":3}" },
        { "array turned into an object", "{\"a\":[1,2]}", { { true, "a", 0 }, { true, "k", 0 } }, 3,
            "{\"a\":{\"k\":3}}" },
        { "object turned into an array", "{\"a\":{\"k\":1}}", { { true, "a", 0 }, { false, "", 0 } }, 7,
            "{\"a\":[7]}" },
        { "plain value turned into an object", "{\"a\":5,\"z\":1}", { { true, "a", 0 }, { true, "b", 0 } }, 1,
            "{\"a\":{\"b\":1},\"z\":1}" },
        { "object root becomes an array", "{\"a\":1}", { { false, "", 1 } }, 6, "[0,6]" },
        { "existing element in an array root", "[1,2,3]", { { false, "", 1 } }, 6, "[1,6,3]" },
    };
    for (const Case& c : cases) {
        rg_JSONLei document;
        document.ParseText(c.text);
        JsonLuJing path;
        for (const Step& s : c.steps) {
            if (s.isKey)
                path.AddKey(s.key);
            else
                path.AddIndex(s.index);
        }
        int32_t value = c.value;
        EXPECT_EQ(document.WalkPath(path, value, 0), 1) << c.name;
        EXPECT_EQ(document.WriteText(), c.expected) << c.name;

        // Reading the same path back gives the value (index -1 names no
        // element to read); the text parses to the same document.
        int32_t read = 0;
        // Only the last component is tested, since no case uses -1 earlier in its path.
        const bool appends = !c.steps.back().isKey && c.steps.back().index < 0;
        EXPECT_EQ(document.WalkPath(path, read, 1), appends ? 0 : 1) << c.name;
        EXPECT_EQ(read, appends ? 0 : c.value) << c.name;
        EXPECT_EQ(Rewritten(c.expected), c.expected) << c.name;
    }

    rg_JSONLei document;
    document.ParseText(nested);
    JsonLuJing missing;
    missing.AddKey("a");
    missing.AddKey("b");
    // The array in b has two elements, so index 5 does not exist. Reading must neither fill it up,
    // as writing would, nor touch the variable.
    missing.AddIndex(5);
    int32_t value = 1;
    EXPECT_EQ(document.WalkPath(missing, value, 1), 0);
    EXPECT_EQ(value, 1);
    JsonLuJing empty;
    // A path without components names no place to store the value, so even writing reports 0 and
    // the document stays as it was.
    EXPECT_EQ(document.WalkPath(empty, value, 0), 0);
    EXPECT_EQ(document.WriteText(), nested);
}

TEST(TypedJsonPath, PathObject)
{
    JsonLuJing path;
    // This text is what GetKeyText gives for a component that is an index and for a component
    // number out of range.
    path.EmptyKey = "-";
    path.AddKey("k");
    path.AddIndex(3);
    path.AddKey("m");
    EXPECT_EQ(path.ComponentCount, 3);
    EXPECT_EQ(path.WalkCount, 3);
    EXPECT_EQ(path.GetKeyText(0), "k");
    EXPECT_EQ(path.GetKeyText(1), "-");
    EXPECT_EQ(path.GetKeyText(2), "m");
    EXPECT_EQ(path.GetKeyText(100), "-");
    EXPECT_EQ(path.GetKeyText(-1), "-");
    // A slot is the place within the list of the component's own kind, not within the path. The
    // path is key, index, key, so m is component 2 but only the second key, which makes its slot
    // 1.
    EXPECT_EQ(path.Slots[2], 1);

    ByteStream stream;
    path.SaveToStream(stream);
    const QByteArray bytes = stream.Bytes();
    // The two blocks of 400 bytes are 100 four-byte numbers each, written in full however short
    // the path is. The first holds the kinds, here 1, 2, 1 with 1 for a key and 2 for an index.
    // The second starts at byte 408 and holds the slots 0, 0, 1.
    ASSERT_EQ(bytes.size(), 8 + 400 + 400 + 4 + 4 + 8);
    EXPECT_EQ(bytes.left(20).toHex(),
        QByteArray("0100000003000000"
                   "010000000200000001000000"));
    EXPECT_EQ(bytes.mid(408, 12).toHex(), QByteArray("000000000000000001000000"));
    EXPECT_EQ(bytes.right(16).toHex(),
        QByteArray("03000000"
                   "03000000"
                   "020000002d000000"));

    JsonLuJing loaded;
    ByteStream in(bytes);
    loaded.LoadFromStream(in);
    EXPECT_FALSE(in.Failed());
    EXPECT_EQ(loaded.Kinds, path.Kinds);
    EXPECT_EQ(loaded.IndexValues, IntArray({ 3 }));
    EXPECT_TRUE(loaded.KeyTexts.isEmpty()); // key texts are not streamed
    // The cut at 300 bytes falls inside the block of kinds.
    ByteStream shortStream(bytes.left(300));
    JsonLuJing partial;
    partial.LoadFromStream(shortStream);
    EXPECT_EQ(shortStream.Status(), ByteStream::StatusShortRead);

    auto copy = std::static_pointer_cast<JsonLuJing>(path.Clone());
    EXPECT_EQ(copy->KeyTexts, path.KeyTexts);
    EXPECT_FALSE(copy->IsEqual(path));
    EXPECT_TRUE(path.IsEqual(path));

    JsonLuJing full;
    // A path holds at most 100 components. The five keys beyond that must leave the list of key
    // texts alone too, or the slots and texts would no longer agree.
    for (int i = 0; i < 105; ++i)
        full.AddKey("k");
    EXPECT_EQ(full.ComponentCount, 100);
    EXPECT_EQ(full.KeyTexts.size(), 100);
}

namespace {

// Checks that the entries are in pre-order with counts that match: what the
// writer and the path walk rely on.
::testing::AssertionResult WellFormed(const rg_JSONLei& document)
{
    const auto& entries = document.Entries;
    int32_t top = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const rg_JSONJian& entry = entries[i];
        if (entry.Depth == 0)
            ++top;
        const bool container = entry.Type == rg_JSONJian::TypeObject || entry.Type == rg_JSONJian::TypeArray;
        if (i > 0) {
            const rg_JSONJian& before = entries[i - 1];
            const bool beforeIsContainer
                = before.Type == rg_JSONJian::TypeObject || before.Type == rg_JSONJian::TypeArray;
            // Going down is possible by one level at a time, and only directly after an object or
            // array. Going back up may skip several levels at once, so a smaller depth needs no
            // check.
            if (entry.Depth > before.Depth + (beforeIsContainer ? 1 : 0))
                return ::testing::AssertionFailure() << "entry " << i << " is too deep";
        } else if (entry.Depth != 0) {
            return ::testing::AssertionFailure() << "the first entry is not at depth 0";
        }
        int32_t children = 0;
        // The descendants of an entry are the unbroken run of deeper entries behind it; the first
        // one at the same depth or above ends the run. Only those exactly one level deeper are
        // counted as children.
        for (size_t k = i + 1; k < entries.size() && entries[k].Depth > entry.Depth; ++k)
            children += entries[k].Depth == entry.Depth + 1 ? 1 : 0;
        if (children != entry.ChildCount || (!container && children != 0))
            return ::testing::AssertionFailure()
                << "entry " << i << " counts " << entry.ChildCount << " of " << children << " children";
    }
    if (top != document.TopCount)
        return ::testing::AssertionFailure() << "TopCount " << document.TopCount << " of " << top;
    return ::testing::AssertionSuccess();
}

// Whether a name or text holds a double quote that no backslash escapes: a
// bare name can take in quoted runs of a malformed text, and output escapes
// nothing, so such a document does not read back as written.
bool HoldsOpenQuote(const rg_JSONLei& document)
{
    auto open = [](const Text& text) {
        // A backslash escapes the next character only if it is not escaped itself. With two
        // backslashes before a quote, the first sets the flag and the second clears it, so the
        // quote counts as open.
        bool escaped = false;
        for (QChar c : text) {
            if (c == QLatin1Char('"') && !escaped)
                return true;
            escaped = c == QLatin1Char('\\') && !escaped;
        }
        return escaped; // a trailing backslash escapes the closing quote
    };
    for (const rg_JSONJian& entry : document.Entries) {
        if (open(entry.Name) || (entry.Type == rg_JSONJian::TypeText && open(entry.ValueText)))
            return true;
    }
    return false;
}

} // namespace

TEST(TypedJson, ArbitraryTextsGiveWellFormedDocumentsThatWriteStably)
{
    // Made of structure characters, both kinds of quotes, blanks and the pieces of numbers and
    // words, so that short random texts often come close to valid JSON.
    const Text alphabet = "{}[]:,\"'\\ 0123456789-.exab中\u3000";
    // The fixed seed makes each run produce the same texts, so a failure can be repeated.
    std::mt19937 random(20261212);
    int stableCount = 0;
    for (int round = 0; round < 3000; ++round) {
        Text text;
        const int length = int(random() % 60);
        for (int i = 0; i < length; ++i)
            text += alphabet[qsizetype(random() % alphabet.size())];
        if (round % 3 == 0)
            text.prepend(QLatin1Char('{'));
        rg_JSONLei document;
        document.ParseText(text);
        ASSERT_TRUE(WellFormed(document)) << text.toStdString();
        // Decided before the path is set, and still valid afterwards: the keys added below are
        // only a or b and the value is a number, so setting it brings in no new quote.
        const bool stable = !HoldsOpenQuote(document);
        stableCount += stable ? 1 : 0;
        const Text written = document.WriteText();
        if (stable) {
            ASSERT_EQ(Rewritten(written).toStdString(), written.toStdString()) << text.toStdString();
        }

        // Setting a random path keeps the document well formed and readable.
        JsonLuJing path;
        const int components = 1 + int(random() % 3);
        for (int c = 0; c < components; ++c) {
            if (random() % 2)
                path.AddKey(Text(QChar(u'a' + int(random() % 2))));
            else
                path.AddIndex(int(random() % 3) - 1);
        }
        int32_t value = int32_t(random() % 100);
        // The path has at least one component, so setting it must succeed whatever the parser made
        // of the text.
        ASSERT_EQ(document.WalkPath(path, value, 0), 1) << text.toStdString();
        ASSERT_TRUE(WellFormed(document)) << text.toStdString();
        const Text after = document.WriteText();
        if (stable) {
            ASSERT_EQ(Rewritten(after).toStdString(), after.toStdString()) << text.toStdString();
        }
    }
    EXPECT_GT(stableCount, 2000); // the write-back check is not vacuous
}

#pragma once
// The lenient JSON document of the language packs and the editor pages'
// messages. Every scalar is held exactly as the source spells it (names and
// strings with their quotes and escape sequences, numbers and words as
// written), so a document that is read and written back keeps every value
// character for character. Nodes are addressed by dotted paths (a.b[2],
// "#46#" for a dot inside a key) or by slash paths (a/b/2); setters create
// the missing steps; output is pretty (CR LF, two blanks per level) or compact.
#include "platform/mutex.h"
#include "platform/object_protocol.h"

// The kinds of a node (held in a 32-bit field).
enum JsonNodeKind : int32_t {
    JsonRawScalar = 0, // a number, true, false, null or any other run of characters
    JsonString = 1, // a string literal with its quotes and escapes
    JsonObject = 2, // members are the children
    JsonArray = 3, // elements are the children
};

class rg_TovrinJSONJieDian : public PlatformObject {
    PLATFORM_CLASS(rg_TovrinJSONJieDian, PlatformObject)
public:
    int32_t Kind = JsonRawScalar;
    int64_t ParentHandle = 0; // the node whose Children hold this one; 0 for a root
    int32_t NameByteLength = 0; // bytes at the start of NameAndValue that form the name
    ByteBuffer NameAndValue; // name, then value text, both UTF-16LE without terminators
    ObjectArray Children; // rg_TovrinJSONJieDianKanTao holders, owned
    bool NullMark = false; // set only on NullJsonNode; not streamed

    void DescribeFields(FieldList& f) override
    {
        Base::DescribeFields(f);
        f.Add("Kind", Kind)
            .Add("ParentHandle", ParentHandle)
            .Add("NameByteLength", NameByteLength)
            .Add("NameAndValue", NameAndValue)
            .Add("Children", Children)
            .AddUnstreamed("NullMark", NullMark);
    }

    int64_t Handle() const { return reinterpret_cast<int64_t>(this); }
    static rg_TovrinJSONJieDian* FromHandle(int64_t handle)
    {
        return reinterpret_cast<rg_TovrinJSONJieDian*>(handle);
    }

    // The name (the first NameByteLength bytes) and the value text (the rest).
    Text GetName() const;
    Text GetRawValue() const;
    void SetName(const Text& name);
    void SetRawValue(const Text& value);

    // Appends a holder with an empty node and returns its index.
    int32_t AddChild();
    qsizetype ChildCount() const { return Children.size(); }
    rg_TovrinJSONJieDian* ChildAt(qsizetype index) const;
    // Sets every descendant's ParentHandle to its parent.
    void LinkParents();

    // The node as text: a raw value as written, a string without its outer
    // quotes (escapes stay), a container serialised (compact != 0: no blanks
    // and no line breaks).
    Text ToText(int32_t compact) const;
    // Sets the node from a JSON text, keeping its name.
    void AssignJsonText(const Text& text);
    // Makes the node a string holding the text, escaped.
    void AssignQuotedText(const Text& text);
    // The node for one path component; in create mode the missing children
    // are made, otherwise a miss gives NullJsonNode.
    rg_TovrinJSONJieDian* FindChild(const Text& component, int32_t create);

    void WriteChildren(Text& out, int32_t depth, int32_t compact) const;
    // Adds the characters of the names and scalar values of the subtree.
    void CountTextChars(qsizetype& count) const;
};

// Holds one node so that nodes can live in an object array.
class rg_TovrinJSONJieDianKanTao : public PlatformObject {
    PLATFORM_CLASS(rg_TovrinJSONJieDianKanTao, PlatformObject)
public:
    rg_TovrinJSONJieDian Node;

    void DescribeFields(FieldList& f) override
    {
        Base::DescribeFields(f);
        f.Add("Node", Node);
    }
};

class rg_TovrinJSONLei : public PlatformObject {
    PLATFORM_CLASS(rg_TovrinJSONLei, PlatformObject)
public:
    // Deeper nesting stops the parse: the members completed so far stay. The
    // program's own texts are a few levels deep.
    static constexpr int32_t MaxNestingDepth = 512;

    rg_TovrinJSONJieDian Root;
    int32_t PathStyle = 0; // 0: dotted paths; otherwise slash paths
    int64_t BaseNode = 0; // where path walks start; 0: at Root, with BasePath before every path
    Text BasePath;

    void DescribeFields(FieldList& f) override
    {
        Base::DescribeFields(f);
        f.Add("Root", Root).Add("PathStyle", PathStyle).Add("BaseNode", BaseNode).Add("BasePath", BasePath);
    }

    // Replaces the tree by the parsed text and returns the root's kind: 2 or 3
    // for an object or an array (the last top-level container decides), 0 when
    // the text holds no "{" or "[". An empty text reads as "{}". With link 0
    // every node gets its ParentHandle.
    int32_t ParseText(const Text& text, int32_t link = 0);
    void CopyFrom(const rg_TovrinJSONLei& other) { AssignFrom(other); }
    void Destroy() { Reset(); }

    // The handle of the node at the path, 0 when there is none; with create
    // != 0 every missing step is made.
    int64_t ResolvePath(const Text& path, int32_t create);
    // The node at the path as text (see ToText); empty when it is missing. The
    // empty path gives the whole document.
    Text GetText(const Text& path, int32_t compact);
    // Sets the node at the path (created when missing) from a JSON text; a
    // text that is neither a container nor a string literal becomes a string.
    void SetValueText(const Text& path, const Text& jsonText);
    // Sets the node at the path (created when missing) to a string holding
    // the text.
    void SetText(const Text& path, const Text& text);
    // The node's compact text with its script escapes undone; a missing path
    // is created first.
    Text GetNode(const Text& path);
    // The node's compact text read as an integer ("0x" hexadecimal or a
    // decimal prefix); 0 when missing.
    int32_t GetInteger(const Text& path);

    TextArray SplitPath(const Text& path) const;
    int64_t WalkNodes(rg_TovrinJSONJieDian* start, const TextArray& components, int32_t create) const;

private:
    qsizetype ParseContainer(const Text& text, qsizetype start, rg_TovrinJSONJieDian& node, int32_t depth);
};

// The node that path access hands out for a missing path, and its lock.
extern rg_TovrinJSONJieDian NullJsonNode;
extern Mutex NullJsonNodeLock;

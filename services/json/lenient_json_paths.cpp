// Path access and serialisation of the lenient JSON document.
#include "core/texts/escaping.h"
#include "platform/number_text.h"
#include "services/json/lenient_json.h"

namespace {

const Text CrLf = QStringLiteral("\r\n");
// Raw values of strings keep their quotes, so a node without content holds these two characters
// and still serialises as a valid member.
const Text EmptyStringLiteral = QStringLiteral("\"\"");

// Blanks of path components and assigned texts: U+0001 to U+0020 and U+3000.
bool IsPathBlank(QChar c)
{
    return (c.unicode() >= 1 && c.unicode() <= 0x20) || c.unicode() == 0x3000;
}

Text TrimPathBlanks(const Text& text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && IsPathBlank(text[from]))
        ++from;
    while (to > from && IsPathBlank(text[to - 1]))
        --to;
    return text.mid(from, to - from);
}

Text TrimLeadingPathBlanks(const Text& text)
{
    qsizetype from = 0;
    while (from < text.size() && IsPathBlank(text[from]))
        ++from;
    return text.mid(from);
}

// "0x" hexadecimal, otherwise a decimal prefix (0 when there is none).
int32_t ReadPathInteger(const Text& text)
{
    // FindChild passes the rest of an index with its closing bracket, such as "2]"; the decimal
    // prefix ends before the bracket and gives 2.
    return HasHexPrefix(text) ? ParseHexInt(text) : TextToInt(text);
}

bool IsQuote(QChar c)
{
    return c == u'"' || c == u'\'';
}

Text StripOuterQuotes(const Text& value)
{
    // Only the opening quote is tested, so the closing one must be the last character: "ab" with
    // its quotes gives ab.
    if (!value.isEmpty() && IsQuote(value[0]))
        return value.mid(1, value.size() - 2);
    return value;
}

bool JsonNameMatches(const Text& name, const Text& key)
{
    // A stored name usually carries its quotes. They are taken off, with blanks right after the
    // opening one, so a member written as " id" is found under the key id. An unquoted name must
    // equal the key exactly.
    if (!name.isEmpty() && IsQuote(name[0]))
        return TrimLeadingPathBlanks(name.mid(1, name.size() - 2)) == key;
    return name == key;
}

// Splits at one separator, trimming every part; empty parts remain, but a
// trailing separator adds none and the empty path has no parts.
TextArray SplitAndTrim(const Text& path, QChar separator)
{
    TextArray parts;
    if (path.isEmpty())
        return parts;
    const QList<QStringView> pieces = QStringView(path).split(separator);
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        // The test looks at the untrimmed piece. "a.b." gives a and b, while "a. " gives a and an
        // empty part. The path "." still yields one empty part, because its first piece is
        // appended before the last one is dropped.
        if (i == pieces.size() - 1 && pieces[i].isEmpty() && i > 0)
            break;
        parts.append(TrimPathBlanks(pieces[i].toString()));
    }
    return parts;
}

// A miss hands out the shared null node, emptied and marked once.
rg_TovrinJSONJieDian* PreparedNullNode()
{
    // The lock covers the test and the reset together, so two threads that miss at the same moment
    // cannot both empty the node. The pointer is used after the lock is gone, hence callers may
    // only read through it.
    MutexLocker lock(NullJsonNodeLock);
    if (!NullJsonNode.NullMark) {
        NullJsonNode.Reset();
        NullJsonNode.NullMark = true;
    }
    return &NullJsonNode;
}

void AppendIndent(Text& out, int32_t depth)
{
    out.append(Text(2 * depth, u' '));
}

} // namespace

// A string asked for directly loses its outer quotes but keeps its escapes, while the same string
// inside a container is written by WriteChildren with its quotes. A container writes its own
// brackets here and leaves the members to WriteChildren, starting at depth 1.
Text rg_TovrinJSONJieDian::ToText(int32_t compact) const
{
    if (Kind == JsonString)
        return StripOuterQuotes(GetRawValue());
    if (Kind != JsonObject && Kind != JsonArray)
        return GetRawValue();
    qsizetype count = 0;
    // This first pass over the subtree only sizes the buffer; a poor estimate costs a reallocation
    // and leaves the output unchanged.
    CountTextChars(count);
    Text out;
    out.reserve(count + 4 * Children.size() + 8); // names, values and the punctuation around them
    out += Kind == JsonObject ? u'{' : u'[';
    if (!compact)
        out += CrLf;
    WriteChildren(out, 1, compact);
    if (!compact)
        out += CrLf;
    out += Kind == JsonObject ? u'}' : u']';
    return out;
}

// Names and values go out exactly as stored, so both must already be valid JSON. Only an object
// writes names; an array skips any its children still carry, for instance after FindChild turned
// an object into an array. The break stands before a child, not after it, so the caller adds the
// one ahead of the closing bracket.
void rg_TovrinJSONJieDian::WriteChildren(Text& out, int32_t depth, int32_t compact) const
{
    const bool named = Kind == JsonObject;
    for (qsizetype i = 0; i < Children.size(); ++i) {
        const rg_TovrinJSONJieDian* child = ChildAt(i);
        if (!compact) {
            if (i > 0)
                out += CrLf;
            AppendIndent(out, depth);
        }
        if (child->Kind == JsonObject || child->Kind == JsonArray) {
            if (named) {
                out += child->GetName();
                out += u':';
                // In the indented form the opening bracket gets its own line below the name, at
                // the name's indent.
                if (!compact) {
                    out += CrLf;
                    AppendIndent(out, depth);
                }
            }
            out += child->Kind == JsonObject ? u'{' : u'[';
            if (!compact)
                out += CrLf;
            child->WriteChildren(out, depth + 1, compact);
            if (!compact) {
                out += CrLf;
                AppendIndent(out, depth);
            }
            out += child->Kind == JsonObject ? u'}' : u']';
        } else {
            if (named) {
                out += child->GetName();
                out += u':';
            }
            out += child->GetRawValue();
        }
        if (i + 1 < Children.size())
            out += u',';
    }
}

void rg_TovrinJSONJieDian::CountTextChars(qsizetype& count) const
{
    // Adds to count without resetting it, so the first caller must pass 0.
    count += NameAndValue.size() / 2;
    for (qsizetype i = 0; i < Children.size(); ++i)
        ChildAt(i)->CountTextChars(count);
}

// The first character that is not blank decides the kind. A bracket starts a parse, a quote takes
// the text as it stands, and anything else becomes a string: 12 is stored as "12" with quotes, not
// as a number. The old children go in every case.
void rg_TovrinJSONJieDian::AssignJsonText(const Text& source)
{
    const Text text = TrimLeadingPathBlanks(source);
    Children.clear();
    if (text.isEmpty()) {
        SetRawValue(EmptyStringLiteral);
        Kind = JsonString;
    } else if (text[0] == u'{' || text[0] == u'[') {
        // A container's text is built from Children, so no raw value may remain beside them.
        SetRawValue(Text());
        rg_TovrinJSONLei parsed;
        Kind = parsed.ParseText(text, 1);
        // The children were built under the root of the local document, which ends with this
        // block, so LinkParents has to run once they have moved here.
        Children = std::move(parsed.Root.Children);
        LinkParents();
    } else if (IsQuote(text[0])) {
        SetRawValue(text);
        Kind = JsonString;
    } else {
        // Plain text is escaped like SetText's, so that a quote inside it
        // cannot end the string and change the structure of the document.
        SetRawValue(u'"' + EscapeText(text, 0, 1) + u'"');
        Kind = JsonString;
    }
}

void rg_TovrinJSONJieDian::AssignQuotedText(const Text& text)
{
    // With the quote put in front, AssignJsonText takes its quoted branch whatever the text holds.
    // So {} stays a string, and leading blanks, which plain text would lose there, survive.
    AssignJsonText(u'"' + EscapeText(text, 0, 1) + u'"');
}

// Takes one path component: [n] picks a child by position, also in an object, and name or name->n
// picks the member of that name with n earlier namesakes. A miss gives the shared null node when
// create is 0; otherwise the missing children are appended and this node changes kind to fit.
rg_TovrinJSONJieDian* rg_TovrinJSONJieDian::FindChild(const Text& component, int32_t create)
{
    if (component.size() >= 2 && component.startsWith(u'[') && component.endsWith(u']')) {
        const int32_t index = ReadPathInteger(component.mid(1));
        if (index >= 0 && index < Children.size())
            return ChildAt(index);
        if (!create)
            return PreparedNullNode();
        // A negative position cannot be created, so the walk stays on this node.
        if (index < 0)
            return this;
        // Gaps are filled with empty strings. With one child present, [3] adds three, at positions
        // 1 to 3.
        while (Children.size() <= index) {
            rg_TovrinJSONJieDian* child = ChildAt(AddChild());
            child->SetRawValue(EmptyStringLiteral);
            child->Kind = JsonString;
            child->ParentHandle = Handle();
        }
        Kind = JsonArray;
        SetRawValue(Text());
        return ChildAt(index);
    }

    Text key = component;
    int32_t occurrence = 0;
    const qsizetype arrow = component.indexOf(QStringLiteral("->"));
    if (arrow >= 0) {
        key = component.left(arrow);
        // Occurrences count from 0, so item->2 means the third member named item, and a plain name
        // means the first.
        occurrence = ReadPathInteger(TrimLeadingPathBlanks(component.mid(arrow + 2)));
    }
    int32_t matches = 0;
    for (qsizetype i = 0; i < Children.size(); ++i) {
        rg_TovrinJSONJieDian* child = ChildAt(i);
        if (JsonNameMatches(child->GetName(), key)) {
            if (matches == occurrence)
                return child;
            ++matches;
        }
    }
    if (!create)
        return PreparedNullNode();
    Kind = JsonObject;
    SetRawValue(Text());
    if (occurrence < 0) // nothing to append: the last member, or the node itself
        return Children.isEmpty() ? this : ChildAt(Children.size() - 1);
    rg_TovrinJSONJieDian* child = this;
    // Adds as many namesakes as are missing. With one item present, item->2 appends two and
    // returns the second. The loop runs at least once, since more matches than occurrence would
    // have returned above.
    for (int32_t n = matches; n <= occurrence; ++n) {
        child = ChildAt(AddChild());
        // The name is stored with quotes, the form that JsonNameMatches strips and WriteChildren
        // copies out.
        child->SetName(u'"' + key + u'"');
        child->SetRawValue(EmptyStringLiteral);
        child->Kind = JsonString;
        child->ParentHandle = Handle();
    }
    return child;
}

TextArray rg_TovrinJSONLei::SplitPath(const Text& path) const
{
    TextArray components;
    if (PathStyle == 0) {
        // list[2] and a[1][2] become list.[2] and a.[1].[2].
        Text dotted;
        dotted.reserve(path.size() + 8);
        for (qsizetype i = 0; i < path.size(); ++i) {
            // A bracket at the start, after a dot or after a backslash gets no extra dot; a second
            // dot would produce an empty component.
            if (path[i] == u'[' && i > 0 && path[i - 1] != u'.' && path[i - 1] != u'\\')
                dotted += u'.';
            dotted += path[i];
        }
        components = SplitAndTrim(dotted, u'.');
        // Replaced only after the split, so a#46#b.c gives the two components a.b and c.
        for (Text& component : components)
            component.replace(QStringLiteral("#46#"), QStringLiteral("."));
        // A leading // is dropped only when more components follow: //a.b gives a and b, while //a
        // alone keeps its slashes.
        if (components.size() >= 2 && components[0].startsWith(QStringLiteral("//"))) {
            if (components[0] == QStringLiteral("//"))
                components.removeFirst();
            else
                components[0].remove(0, 2);
        }
        return components;
    }
    components = SplitAndTrim(path, u'/');
    if (!components.isEmpty() && components[0].isEmpty())
        components.removeFirst();
    for (Text& component : components) {
        // Only a number in its plain spelling becomes an index: 2 turns into [2], but 007 reads as
        // 7, differs from its text and stays a name.
        if (!component.isEmpty() && Text::number(ReadPathInteger(component)) == component)
            component = u'[' + component + u']';
    }
    return components;
}

int64_t rg_TovrinJSONLei::WalkNodes(
    rg_TovrinJSONJieDian* start, const TextArray& components, int32_t create) const
{
    rg_TovrinJSONJieDian* node = start;
    for (const Text& component : components) {
        // Tested before each step, because FindChild with create set would otherwise add children
        // to the shared null node.
        if (node->NullMark)
            return 0;
        node = node->FindChild(component, create);
    }
    return node->NullMark ? 0 : node->Handle();
}

// BaseNode wins over BasePath, and the path then starts at that node. BasePath is joined as text
// before splitting: base a and path b[1] walk a, b and [1]. An empty path resolves to the base
// itself, as the trailing separator adds no part.
int64_t rg_TovrinJSONLei::ResolvePath(const Text& path, int32_t create)
{
    rg_TovrinJSONJieDian* start = &Root;
    Text fullPath = path;
    if (BaseNode != 0)
        start = rg_TovrinJSONJieDian::FromHandle(BaseNode);
    else if (!BasePath.isEmpty())
        fullPath = BasePath + (PathStyle == 0 ? u'.' : u'/') + path;
    return WalkNodes(start, SplitPath(fullPath), create);
}

Text rg_TovrinJSONLei::GetText(const Text& path, int32_t compact)
{
    // A missing path and an empty string both come back as empty text.
    const int64_t handle = ResolvePath(path, 0);
    return handle == 0 ? Text() : rg_TovrinJSONJieDian::FromHandle(handle)->ToText(compact);
}

// A setter whose walk yields no node (it started at the null node) does
// nothing: the shared null node is never written.
void rg_TovrinJSONLei::SetValueText(const Text& path, const Text& jsonText)
{
    if (const int64_t handle = ResolvePath(path, 1))
        rg_TovrinJSONJieDian::FromHandle(handle)->AssignJsonText(jsonText);
}

void rg_TovrinJSONLei::SetText(const Text& path, const Text& text)
{
    if (const int64_t handle = ResolvePath(path, 1))
        rg_TovrinJSONJieDian::FromHandle(handle)->AssignQuotedText(text);
}

Text rg_TovrinJSONLei::GetNode(const Text& path)
{
    // Resolves with create set, so a path that is not there is added to the document as an empty
    // string.
    const int64_t handle = ResolvePath(path, 1);
    if (handle == 0)
        return Text();
    Text compact = rg_TovrinJSONJieDian::FromHandle(handle)->ToText(1);
    return UnescapeScriptText(compact, 1);
}

int32_t rg_TovrinJSONLei::GetInteger(const Text& path)
{
    const int64_t handle = ResolvePath(path, 0);
    const rg_TovrinJSONJieDian* node
        = handle == 0 ? PreparedNullNode() : rg_TovrinJSONJieDian::FromHandle(handle);
    // Works on the text form without quotes, so the string "0x1F" gives 31 and "12abc" gives 12;
    // an object or array starts with a bracket and gives 0.
    return ReadPathInteger(node->ToText(1));
}

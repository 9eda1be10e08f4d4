/*
 * Parses lenient JSON into a tree of nodes and gives access to a node's name and value. A node
 * keeps both in one UTF-16LE buffer, with NameByteLength as the border between them, so the
 * accessors cut and join that buffer. ParseText runs ParseContainer over the text until no opening
 * bracket is left, and ParseContainer calls itself for nested containers, each call returning
 * where the next scan goes on. Parent handles are filled in afterwards, when the tree is complete.
 */
#include "services/json/lenient_json.h"

#include "core/files/encodings.h"

#include <algorithm>
#include <bit>

// TextBytes and BytesText copy code units as they lie in memory, without swapping bytes.
static_assert(std::endian::native == std::endian::little, "node texts are stored as UTF-16LE");

rg_TovrinJSONJieDian NullJsonNode;
Mutex NullJsonNodeLock;

namespace {

ByteBuffer TextBytes(const Text& text)
{
    return ByteBuffer(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

Text BytesText(const char* data, qsizetype byteCount)
{
    return Text(reinterpret_cast<const QChar*>(data), byteCount / 2);
}

// A token between two delimiters without blanks at either end.
Text TrimmedToken(const Text& text, qsizetype from, qsizetype to)
{
    // Both ends are inclusive, so two adjacent delimiters give to = from - 1 and an empty token.
    if (to < from)
        return Text();
    const ByteBuffer trimmed = TrimTextBytes(TextBytes(text.mid(from, to - from + 1)));
    return BytesText(trimmed.constData(), trimmed.size());
}

bool IsClosing(QChar c)
{
    return c == u'}' || c == u']';
}

// A name length from a stream may break the invariants; never read past the
// bytes or split a code unit.
qsizetype NameBytes(const rg_TovrinJSONJieDian& node)
{
    // With 6 bytes in the buffer, a length of 9 becomes 6, 5 becomes 4 and -2 becomes 0.
    const qsizetype length = std::clamp<qsizetype>(node.NameByteLength, 0, node.NameAndValue.size());
    return length & ~qsizetype(1);
}

} // namespace

Text rg_TovrinJSONJieDian::GetName() const
{
    return BytesText(NameAndValue.constData(), NameBytes(*this));
}

Text rg_TovrinJSONJieDian::GetRawValue() const
{
    const qsizetype nameBytes = NameBytes(*this);
    return BytesText(NameAndValue.constData() + nameBytes, NameAndValue.size() - nameBytes);
}

void rg_TovrinJSONJieDian::SetName(const Text& name)
{
    // The value must be cut out with the old length before the buffer changes. Renaming "ab" to
    // "abc" with the value "1" turns 4 + 2 bytes into 6 + 2.
    const ByteBuffer value = NameAndValue.mid(NameBytes(*this));
    NameAndValue = TextBytes(name) + value;
    NameByteLength = int32_t(name.size() * 2);
}

void rg_TovrinJSONJieDian::SetRawValue(const Text& value)
{
    NameAndValue = NameAndValue.left(NameBytes(*this)) + TextBytes(value);
    NameByteLength = int32_t(NameBytes(*this));
}

int32_t rg_TovrinJSONJieDian::AddChild()
{
    // The holder is allocated on its own, so a node's address, which also serves as its handle,
    // stays the same when the array grows. ParentHandle stays 0 until LinkParents runs.
    Children.append(std::make_shared<rg_TovrinJSONJieDianKanTao>());
    return int32_t(Children.size() - 1);
}

rg_TovrinJSONJieDian* rg_TovrinJSONJieDian::ChildAt(qsizetype index) const
{
    // Neither the index nor the holder's type is checked. The node remains owned by Children.
    return &static_cast<rg_TovrinJSONJieDianKanTao*>(Children[index].get())->Node;
}

void rg_TovrinJSONJieDian::LinkParents()
{
    for (qsizetype i = 0; i < Children.size(); ++i) {
        rg_TovrinJSONJieDian* child = ChildAt(i);
        child->ParentHandle = Handle();
        if (!child->Children.isEmpty())
            child->LinkParents();
    }
}

int32_t rg_TovrinJSONLei::ParseText(const Text& source, int32_t link)
{
    const Text text = source.isEmpty() ? QStringLiteral("{}") : source;
    Root.Reset();
    Root.SetName(QStringLiteral("JSON"));
    // The next "{" and "[" are searched again only once the scan has passed
    // them, so many top-level containers cost one pass over the text.
    constexpr qsizetype None = -2;
    qsizetype last = -1;
    auto refresh = [&text, &last](qsizetype& position, QChar bracket) {
        if (position != None && position <= last) {
            position = text.indexOf(bracket, last + 1);
            if (position < 0)
                position = None;
        }
    };
    // -1 means not searched yet: as last also starts at -1, refresh looks for both brackets in the
    // first round. None is -2 to stay distinct from that.
    qsizetype nextObject = -1;
    qsizetype nextArray = -1;
    while (true) {
        refresh(nextObject, u'{');
        refresh(nextArray, u'[');
        if (nextObject == None && nextArray == None)
            break;
        // Top-level containers share Root: {"a":1}[2] leaves the children a and 2 and makes Root
        // an array.
        last = ParseContainer(text, last, Root, 1);
    }
    if (link != 1)
        Root.LinkParents();
    BasePath.clear();
    // A base node kept from the earlier tree would be an address in nodes that have been replaced.
    BaseNode = 0;
    return Root.Kind;
}

// Fills one container into node, scanning from start + 1, and returns where it
// stopped: the closing bracket, or the last position examined when the text
// ran out. Text that cannot be placed is skipped; nothing is rejected.
qsizetype rg_TovrinJSONLei::ParseContainer(
    const Text& text, qsizetype start, rg_TovrinJSONJieDian& node, int32_t depth)
{
    enum class StringState { None, Open, Closed };
    // The mark is the last delimiter passed, after which a bare token begins; -1 means that the
    // opening bracket is still to come. The quoteStart position stays set after the closing quote
    // until the next delimiter, which is how the delimiter cases know that a literal came before
    // them.
    qsizetype mark = -1;
    qsizetype quoteStart = -1;
    QChar quoteChar;
    StringState stringState = StringState::None;
    bool keyPending = false;
    Text keyText;
    bool afterContainer = false;
    bool tokenDone = false;
    bool stringEnded = false;

    const qsizetype size = text.size();
    qsizetype examined = start;
    // Children are added in source order with no search for the name, so {"a":1,"a":2} gives two
    // members.
    auto append = [&node](const Text& name, const Text& value, int32_t kind) {
        rg_TovrinJSONJieDian* child = node.ChildAt(node.AddChild());
        child->SetName(name);
        child->SetRawValue(value);
        child->Kind = kind;
    };

    qsizetype i = start + 1;
    while (i < size) {
        const QChar c = text[i];
        const qsizetype previous = i - 1;
        examined = i;
        if (c == u'\\') {
            i += 2; // the next position is skipped unseen, inside a literal or not
            continue;
        }
        if (c == u'{' || c == u'[') {
            if (stringState == StringState::Open) {
                ++i;
                continue;
            }
            if (mark == -1) {
                node.Kind = c == u'{' ? JsonObject : JsonArray;
                mark = i;
                ++i;
                continue;
            }
            if (depth >= MaxNestingDepth)
                return size - 1; // too deep: stop the whole parse here
            rg_TovrinJSONJieDian* child = node.ChildAt(node.AddChild());
            if (keyPending) {
                child->SetName(keyText);
                keyPending = false;
            }
            // Starting from the position before the bracket lets the child's call meet the bracket
            // itself and set its kind.
            const qsizetype end = ParseContainer(text, previous, *child, depth + 1);
            examined = end;
            i = end + 1;
            afterContainer = true;
            continue;
        }
        if (mark == -1) {
            // A stray closing bracket ends this call, and ParseText goes on behind it.
            if (IsClosing(c))
                return i;
            ++i;
            continue;
        }
        if (c == u'"' || c == u'\'') {
            if (quoteStart == -1) {
                quoteStart = i;
                quoteChar = c;
                stringState = StringState::Open;
            } else if (c == quoteChar) {
                stringState = StringState::Closed;
                const Text literal = text.mid(quoteStart, i - quoteStart + 1);
                // Whether a first literal is a name or an element shows at the next delimiter, so
                // it is held in keyText. With a key already pending, the literal is that key's
                // value.
                if (!keyPending) {
                    keyText = literal;
                    keyPending = true;
                } else {
                    append(keyText, literal, JsonString);
                    keyPending = false;
                }
            }
            ++i;
            continue;
        }
        if (stringState == StringState::Open || (c != u',' && c != u':' && !IsClosing(c))) {
            ++i;
            continue;
        }

        // A delimiter: the first matching case decides whether the token step
        // (below) runs directly or after the delimiter bookkeeping.
        bool tokenStepNow = false;
        if (c == u':') {
            // After a quoted name the value begins behind the colon. Without a pending key the
            // mark stays, so that the token step can read the unquoted name before the colon.
            if (keyPending)
                mark = i;
        } else if (afterContainer) {
            if (!keyPending)
                mark = i;
        } else if (keyPending && quoteStart != -1) {
            append(Text(), keyText, JsonString); // a literal that no value followed
            keyPending = false;
            mark = i;
        } else if (keyPending) {
            // A bare value follows its key, as the 1 in {"a":1}; the token step stores it.
            tokenStepNow = true;
        } else if (quoteStart != -1) {
            mark = i;
        } else {
            if (mark < previous) {
                const Text token = TrimmedToken(text, mark + 1, previous);
                if (!token.isEmpty())
                    append(Text(), token, JsonRawScalar);
            }
            tokenDone = true;
            mark = i;
        }

        if (!tokenStepNow) {
            if (quoteStart != -1) {
                quoteStart = -1;
                stringState = StringState::None;
                // A comma or colon after a literal needs nothing more. A closing bracket has to
                // reach the return below, and stringEnded keeps the token step from reading the
                // literal again.
                if (!IsClosing(c)) {
                    ++i;
                    continue;
                }
                stringEnded = true;
            }
            if (afterContainer) {
                afterContainer = false;
                if (IsClosing(c))
                    return i;
                ++i;
                continue;
            }
        }

        // The token step.
        if (stringEnded) {
            stringEnded = false;
        } else if (tokenDone) {
            tokenDone = false;
        } else if (!keyPending) {
            // Reached at the colon after an unquoted name: {a:1} makes "a" the pending key here,
            // and the closing bracket then stores the 1.
            keyText = TrimmedToken(text, mark + 1, previous);
            keyPending = true;
            mark = i;
        } else {
            keyPending = false;
            // With nothing between the delimiters, as in {"a":}, no member is added.
            if (mark + 1 <= previous)
                append(keyText, TrimmedToken(text, mark + 1, previous), JsonRawScalar);
            mark = i;
        }
        if (IsClosing(c))
            return i;
        ++i;
    }
    // A value is stored when its delimiter or closing quote comes, so {"a":1,"b":2 without the
    // bracket keeps a and drops b.
    return examined;
}

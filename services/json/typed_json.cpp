/*
 * Turns lenient JSON text into a flat list of typed entries, and compares, edits, reads and writes
 * that list. Parser walks the text once, creating entries as keys, values and brackets turn up,
 * and ReadBareValue picks the type of unquoted values. No entry points to its parent: Depth,
 * ChildCount and the order of the list alone carry the tree, and WriteText rebuilds the brackets
 * from them. Every edit must therefore keep descendants directly behind their container, one level
 * deeper, with matching counts.
 */
#include "services/json/typed_json.h"

#include "core/texts/escaping.h"
#include "core/texts/number_texts.h"
#include "core/texts/text_split.h"
#include "platform/number_text.h"

#include <cmath>
#include <limits>

namespace {

bool NearlyEqual(double a, double b)
{
    // The tolerance is absolute, so 0.0000001 equals 0.0000002. NaN equals nothing, itself
    // included.
    return std::fabs(a - b) <= 0.000001;
}

// A double converted to an integer type, clamped to its range (NaN gives 0).
template <typename T> T ClampToInteger(double value)
{
    // Comes first because NaN fails both range tests below and would reach the cast, which is
    // undefined for it.
    if (std::isnan(value))
        return 0;
    if (value <= double(std::numeric_limits<T>::min()))
        return std::numeric_limits<T>::min();
    // The largest int64 has no exact double and rounds up to 2^63, one past the range. The test
    // must therefore be >=, or that value would reach the cast.
    if (value >= double(std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    return T(value);
}

// Reads a bare value into entry.
void ReadBareValue(const Text& text, rg_JSONJian& entry)
{
    // The text must not be empty; FinishBareValue filters that case out.
    const QChar first = text[0];
    if ((first >= QLatin1Char('0') && first <= QLatin1Char('9')) || first == QLatin1Char('-')) {
        const double number = TextToDouble(text);
        // True for whole numbers within the int64 range. 1.5 comes back as 1 and differs, 1e30 is
        // clamped and differs, so both become doubles, while 1e3 becomes an integer.
        if (number == double(ClampToInteger<int64_t>(number))) {
            entry.Type = rg_JSONJian::TypeInt64;
            if (HasHexPrefix(text)) {
                entry.IntValue = ParseHexInt64(text);
            } else {
                // The digits themselves keep every digit of a large integer;
                // a number written with a point or an exponent ("1e3") is
                // taken by its value.
                const int64_t digits = TextToInt64(text);
                // 9007199254740993 has the double 9007199254740992, but its digits round to that
                // same double and are kept. For 1e3 the digits do not match 1000, so the value is
                // used.
                entry.IntValue = double(digits) == number ? digits : ClampToInteger<int64_t>(number);
            }
        } else {
            entry.Type = rg_JSONJian::TypeDouble;
            entry.DoubleValue = number;
        }
    } else if (text == QLatin1String("true") || text == QLatin1String("false")) {
        // The comparison is case-sensitive, so True ends up as text, and so does +5, which starts
        // with neither a digit nor a minus.
        entry.Type = rg_JSONJian::TypeBool;
        entry.IntValue = text == QLatin1String("true") ? 1 : 0;
    } else if (text == QLatin1String("null")) {
        entry.Type = rg_JSONJian::TypeNull;
    } else {
        entry.Type = rg_JSONJian::TypeText;
        entry.ValueText = text;
    }
}

// One pass of the lenient reader over a text.
class Parser {
public:
    Parser(rg_JSONLei& document, const Text& text)
        : doc_(document)
        , text_(text)
    {
    }

    void Run()
    {
        // Text that ends early leaves what was stored so far. {"a":1 without its bracket yields an
        // entry a of TypeNone, because a bare value is only taken at the comma or bracket behind
        // it.
        for (qsizetype i = 0; i < text_.size() && !finished_; ++i)
            Step(i, text_[i]);
    }

private:
    // The order of the tests matters: escapes come before quotes, quotes before brackets, and
    // skipping before any structure. That way an escaped quote does not end a string, and a
    // bracket inside a string does not count.
    void Step(qsizetype i, QChar c)
    {
        if (c == QLatin1Char('\\')) {
            // Toggling lets two backslashes cancel out, so a quote after them closes the string.
            // After a single one, the next character is passed over.
            escaped_ = !escaped_;
            return;
        }
        if (escaped_) {
            escaped_ = false;
            return;
        }
        if (inString_) {
            // The other kind of quote is ordinary content, as the apostrophe in "it's".
            if (c == quote_)
                CloseString(i);
            return;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            inString_ = true;
            quote_ = c;
            stringStart_ = i;
            return;
        }
        if (skipDepth_ > 0) {
            SkipTooDeep(i, c);
            return;
        }
        const bool opens = c == QLatin1Char('{') || c == QLatin1Char('[');
        const bool closes = c == QLatin1Char('}') || c == QLatin1Char(']');
        if (depth_ < 0) {
            if (opens) {
                doc_.RootIsArray = c == QLatin1Char('[') ? 1 : 0;
                depth_ = 0;
                lastStructural_ = i;
            }
            return; // before the root opens nothing else counts
        }
        if (opens) {
            OpenContainer(i, c == QLatin1Char('[') ? rg_JSONJian::TypeArray : rg_JSONJian::TypeObject);
        } else if (c == QLatin1Char(':')) {
            // A quoted key has already made its entry in CloseString. Only an unquoted key, as in
            // {ab:1}, gets its entry here, named by the text before the colon.
            if (!InArray() && !keyPending_) {
                last_ = NewEntry();
                doc_.Entries[last_].Name = BareTextBefore(i);
                keyPending_ = true;
            }
            lastStructural_ = i;
        } else if (c == QLatin1Char(',') || closes) {
            // If a string has closed since the last structural character, the value is already
            // stored. In [1,"a"] the comma takes the bare 1, while at the bracket the quote is
            // newer and nothing is read.
            if (lastCloseQuote_ < lastStructural_)
                FinishBareValue(BareTextBefore(i));
            // Either closing bracket ends the innermost container; the kinds are not matched.
            if (closes)
                CloseContainer();
            lastStructural_ = i;
            keyPending_ = false;
        }
    }

    bool InArray() const
    {
        // The root has no entry, so its kind comes from the document. Deeper down, open_ holds
        // exactly depth_ indices and cannot be empty.
        if (depth_ == 0)
            return doc_.RootIsArray != 0;
        return doc_.Entries[open_.back()].Type == rg_JSONJian::TypeArray;
    }

    Text BareTextBefore(qsizetype i) const
    {
        // In {ab:12} the colon yields ab and the closing bracket 12, since each structural
        // character moves the start of the next stretch.
        return TrimSplitBlanks(text_.mid(lastStructural_ + 1, i - lastStructural_ - 1));
    }

    // A new entry at the current depth, counted by its container.
    qsizetype NewEntry()
    {
        // The container is counted up as soon as the entry exists, so the counts hold even when no
        // value follows. depth_ must still be the container's level here.
        rg_JSONJian entry;
        entry.Depth = depth_;
        doc_.Entries.push_back(entry);
        if (depth_ == 0)
            ++doc_.TopCount;
        else
            ++doc_.Entries[open_.back()].ChildCount;
        // An index is returned, not a reference, because the next push_back may move the entries.
        return qsizetype(doc_.Entries.size()) - 1;
    }

    // The place decides what a string is: an element in an array, the value when a key is waiting,
    // otherwise the key of a new member. The content is stored without decoding escapes.
    void CloseString(qsizetype i)
    {
        inString_ = false;
        // Strings ahead of the root or within a dropped container are tracked only so that their
        // brackets do not count.
        if (depth_ < 0 || skipDepth_ > 0)
            return;
        lastCloseQuote_ = i;
        Text content;
        CopyTextRun(text_, int32_t(stringStart_ + 1), int32_t(i - stringStart_ - 1), content,
            quote_ == QLatin1Char('\'') ? 1 : 0);
        if (InArray()) {
            last_ = NewEntry();
            doc_.Entries[last_].Type = rg_JSONJian::TypeText;
            doc_.Entries[last_].ValueText = content;
        } else if (keyPending_) {
            doc_.Entries[last_].Type = rg_JSONJian::TypeText;
            doc_.Entries[last_].ValueText = content;
            keyPending_ = false;
        } else {
            last_ = NewEntry();
            doc_.Entries[last_].Name = content;
            keyPending_ = true;
        }
    }

    // The new entry must be made before open_ and depth_ change, since NewEntry uses them for the
    // parent's count and the depth. An object member without a colon, as in {a{}}, takes its name
    // from the text before the bracket.
    void OpenContainer(qsizetype i, int32_t type)
    {
        // The root is not in open_, so 100 containers may be open below it and the next one is
        // dropped. A key already read for it stays as an entry of TypeNone.
        if (int(open_.size()) >= rg_JSONLei::MaxNesting) {
            // Deeper containers are dropped whole, up to their closing bracket.
            skipDepth_ = 1;
            return;
        }
        if (InArray()) {
            last_ = NewEntry();
        } else if (!keyPending_) {
            const Text name = BareTextBefore(i);
            last_ = NewEntry();
            doc_.Entries[last_].Name = name;
        }
        doc_.Entries[last_].Type = type;
        open_.push_back(last_);
        ++depth_;
        lastStructural_ = i;
        // Otherwise the first string of a nested object would be taken for a value instead of a
        // key.
        keyPending_ = false;
    }

    void CloseContainer()
    {
        // open_ is empty when the root itself closes; depth_ then falls to -1 and ends the run.
        if (!open_.empty())
            open_.pop_back();
        --depth_;
        if (depth_ < 0)
            finished_ = true; // the root has closed; nothing after it is read
    }

    void SkipTooDeep(qsizetype i, QChar c)
    {
        if (c == QLatin1Char('{') || c == QLatin1Char('['))
            ++skipDepth_;
        else if (c == QLatin1Char('}') || c == QLatin1Char(']'))
            --skipDepth_;
        if (skipDepth_ == 0)
            lastStructural_ = i; // the dropped container leaves no bare text behind
    }

    void FinishBareValue(const Text& bare)
    {
        // Empty stretches arise from doubled or trailing commas and behind a closed container;
        // they make no entry, so [1,,2] has two elements.
        if (bare.isEmpty())
            return;
        // In an object without a waiting key, as in {abc}, the value goes into an entry with an
        // empty name.
        if (InArray() || !keyPending_)
            last_ = NewEntry();
        ReadBareValue(bare, doc_.Entries[last_]);
    }

    rg_JSONLei& doc_;
    const Text& text_;
    bool escaped_ = false;
    bool inString_ = false;
    QChar quote_;
    qsizetype stringStart_ = 0;
    // -1 until the root opens and again once it has closed, 0 directly inside the root.
    int depth_ = -1;
    std::vector<qsizetype> open_; // container entries open below the root
    int skipDepth_ = 0; // containers open beyond the nesting limit
    // Position of the last bracket, comma or colon that counted; bare text starts right behind it.
    qsizetype lastStructural_ = -1;
    qsizetype lastCloseQuote_ = -1;
    // Set while an object member has its key but not yet its value.
    bool keyPending_ = false;
    qsizetype last_ = -1; // the last entry made or named
    bool finished_ = false;
};

// A container gets only its opening bracket; WriteText adds the closing one once the descendants
// are out.
void WriteValue(const rg_JSONJian& entry, Text& out)
{
    switch (entry.Type) {
    case rg_JSONJian::TypeText:
        out += QLatin1Char('"');
        // Written without escaping, so ValueText has to be in escaped form already, as the parser
        // leaves it.
        out += entry.ValueText;
        out += QLatin1Char('"');
        break;
    case rg_JSONJian::TypeDouble: {
        const double v = entry.DoubleValue;
        out += NeedsMoreThan13Decimals(v) ? NumberToText(v) : FormatNumberG15(v);
        break;
    }
    case rg_JSONJian::TypeBool:
        out += entry.IntValue >= 1 ? QLatin1String("true") : QLatin1String("false");
        break;
    case rg_JSONJian::TypeNull:
        out += QLatin1String("null");
        break;
    case rg_JSONJian::TypeObject:
        out += QLatin1Char('{');
        break;
    case rg_JSONJian::TypeArray:
        out += QLatin1Char('[');
        break;
    case rg_JSONJian::TypeInt32:
        out += Text::number(int32_t(entry.IntValue));
        break;
    case rg_JSONJian::TypeInt16:
        out += Text::number(int16_t(entry.IntValue));
        break;
    case rg_JSONJian::TypeInt8:
        // The narrow types write only their own low bits: an int8 entry holding 300 comes out as
        // 44.
        out += Text::number(int8_t(entry.IntValue));
        break;
    case rg_JSONJian::TypeFloat:
        if (std::fabs(entry.FloatValue) <= 0.000001)
            out += QLatin1Char('0');
        else
            out += FormatDoubleG(entry.FloatValue, 8);
        break;
    default:
        // Also reached by TypeNone, so a member whose value did not arrive is written as 0, the
        // default of IntValue.
        out += Text::number(qlonglong(entry.IntValue));
        break;
    }
}

} // namespace

bool rg_JSONJian::IsEqual(const PlatformObject& other) const
{
    if (this == &other)
        return true;
    // The class names must match before the cast below may be made.
    if (std::strcmp(ClassName(), other.ClassName()) != 0)
        return false;
    const auto& o = static_cast<const rg_JSONJian&>(other);
    // Every slot counts, not just the one Type uses. Entries with the same visible value differ if
    // one still holds an old text from before SetValue changed its type.
    return ObjectFlags == o.ObjectFlags && ObjectTag == o.ObjectTag && Type == o.Type && Depth == o.Depth
        && Name == o.Name && ValueText == o.ValueText && IntValue == o.IntValue && ChildCount == o.ChildCount
        && NearlyEqual(DoubleValue, o.DoubleValue) && NearlyEqual(FloatValue, o.FloatValue);
}

bool rg_JSONLei::IsEqual(const PlatformObject& other) const
{
    if (this == &other)
        return true;
    if (std::strcmp(ClassName(), other.ClassName()) != 0)
        return false;
    const auto& o = static_cast<const rg_JSONLei&>(other);
    if (RootIsArray != o.RootIsArray || TopCount != o.TopCount || ConvertOnRead != o.ConvertOnRead
        || Entries.size() != o.Entries.size())
        return false;
    for (size_t i = 0; i < Entries.size(); ++i) {
        if (!Entries[i].IsEqual(o.Entries[i]))
            return false;
    }
    return true;
}

bool rg_JSONLei::AssignFrom(const PlatformObject& other)
{
    if (!PlatformObject::AssignFrom(other))
        return false;
    // Entries is not among the described fields, so it is copied separately, after the base class
    // has accepted the source.
    Entries = static_cast<const rg_JSONLei&>(other).Entries;
    return true;
}

void rg_JSONLei::ParseText(const Text& text)
{
    // NewEntry only counts upwards, so the old entries and count must go first. The text must not
    // be a reference into Entries, since it is read after they are cleared. Without an opening
    // bracket the list stays empty.
    Entries.clear();
    TopCount = 0;
    Parser(*this, text).Run();
}

Text rg_JSONLei::WriteText(int32_t start) const
{
    bool startIsArray = RootIsArray != 0;
    int32_t count = TopCount;
    if (start >= 0) {
        // An index past the end gives an empty object, as does a plain entry without children.
        if (size_t(start) >= Entries.size())
            return QStringLiteral("{}");
        startIsArray = Entries[start].Type == rg_JSONJian::TypeArray;
        count = Entries[start].ChildCount;
    }
    Text out;
    out.reserve(qsizetype(Entries.size()) * 17);
    out += startIsArray ? QLatin1Char('[') : QLatin1Char('{');

    struct Open {
        int32_t depth; // of the container's entry; the start container lies below every entry
        bool isArray;
        bool hasElements;
    };
    std::vector<Open> open { { std::numeric_limits<int32_t>::min(), startIsArray, false } };
    // Writes the bracket that fits the innermost open container and takes it off the stack.
    auto closeInnermost = [&] {
        out += open.back().isArray ? QLatin1Char(']') : QLatin1Char('}');
        open.pop_back();
    };

    const size_t first = size_t(start + 1);
    // Without the count test, an empty container would take its next sibling for its first child.
    if (first < Entries.size() && count >= 1) {
        const int32_t baseDepth = Entries[first].Depth;
        // Ends at the first entry shallower than the first child, which already lies outside the
        // start container.
        for (size_t i = first; i < Entries.size() && Entries[i].Depth >= baseDepth; ++i) {
            const rg_JSONJian& entry = Entries[i];
            // A drop in depth is the only sign that containers have ended. In {"a":{"b":1},"c":2}
            // the depths are 0, 1, 0: at c, the open a has depth 0 as well and is closed before
            // the comma is written.
            while (open.size() > 1 && open.back().depth >= entry.Depth)
                closeInnermost();
            Open& container = open.back();
            if (container.hasElements)
                out += QLatin1Char(',');
            container.hasElements = true;
            if (!container.isArray) {
                out += QLatin1Char('"');
                out += entry.Name;
                out += QLatin1String("\":");
            }
            WriteValue(entry, out);
            // The push may move the stack, so the reference container must not be used after it.
            if (entry.Type == rg_JSONJian::TypeObject || entry.Type == rg_JSONJian::TypeArray)
                open.push_back({ entry.Depth, entry.Type == rg_JSONJian::TypeArray, false });
        }
    }
    while (!open.empty())
        closeInnermost();
    return out;
}

int32_t rg_JSONLei::GetIntValue(int32_t index) const
{
    if (index < 0 || size_t(index) >= Entries.size())
        return 0;
    const rg_JSONJian& entry = Entries[index];
    // Skips conversion by type, so a text or double entry gives whatever its IntValue slot holds.
    if (ConvertOnRead == 0)
        return int32_t(entry.IntValue);
    switch (entry.Type) {
    case rg_JSONJian::TypeText:
        return HasHexPrefix(entry.ValueText) ? ParseHexInt(entry.ValueText) : TextToInt(entry.ValueText);
    case rg_JSONJian::TypeDouble:
        // Cuts off the fraction and clamps: 2.9 gives 2 and 1e12 gives 2147483647.
        return ClampToInteger<int32_t>(entry.DoubleValue);
    case rg_JSONJian::TypeBool:
        return entry.IntValue > 0 ? 1 : 0;
    case rg_JSONJian::TypeNull:
        return 0;
    case rg_JSONJian::TypeObject:
    case rg_JSONJian::TypeArray:
        // Objects and arrays answer with the number of their direct children.
        return entry.ChildCount;
    case rg_JSONJian::TypeInt16:
        return int16_t(entry.IntValue);
    case rg_JSONJian::TypeInt8:
        return int8_t(entry.IntValue);
    case rg_JSONJian::TypeFloat:
        return ClampToInteger<int32_t>(entry.FloatValue);
    default:
        // Larger integers are cut to 32 bits rather than clamped, so 4294967297 gives 1.
        return int32_t(entry.IntValue);
    }
}

// Relies on descendants standing directly behind their entry with greater depth. For depths 0, 1,
// 2, 1, 0 and index 0 the result is 4; an entry without descendants gives index + 1.
qsizetype rg_JSONLei::DescendantsEnd(qsizetype index) const
{
    const int32_t depth = Entries[index].Depth;
    qsizetype end = index + 1;
    while (end < qsizetype(Entries.size()) && Entries[end].Depth > depth)
        ++end;
    return end;
}

int32_t& rg_JSONLei::ChildCountOf(qsizetype index)
{
    // The reference lasts only until Entries grows or shrinks.
    return index < 0 ? TopCount : Entries[index].ChildCount;
}

void rg_JSONLei::RemoveChildren(int32_t index)
{
    if (index < 0 || size_t(index) >= Entries.size())
        return;
    const qsizetype end = DescendantsEnd(index);
    // Counts of nested containers vanish with their entries, and those of ancestors stay right
    // because the entry itself remains.
    if (end > index + 1)
        Entries.erase(Entries.begin() + index + 1, Entries.begin() + end);
    Entries[index].ChildCount = 0;
}

int32_t rg_JSONLei::SetValue(
    int32_t index, int32_t type, const QVariant& value, const rg_JSONLei* subDocument)
{
    if (index < 0 || size_t(index) >= Entries.size())
        return int32_t(Entries.size());
    const bool container = type == -1 || type == rg_JSONJian::TypeObject || type == rg_JSONJian::TypeArray
        || type > rg_JSONJian::TypeFloat;
    // Copied first: the sub-document may be this document.
    std::vector<rg_JSONJian> inserted;
    if (container && subDocument != nullptr)
        inserted = subDocument->Entries;
    const int64_t subIsArray = subDocument != nullptr ? subDocument->RootIsArray : 0;
    const int32_t subTopCount = subDocument != nullptr ? subDocument->TopCount : 0;
    RemoveChildren(index);
    // Taken after the erase and not to be used after the insert below, which may move all entries.
    rg_JSONJian& entry = Entries[index];
    if (container) {
        if (subDocument == nullptr) {
            entry.Type = type == -1 ? rg_JSONJian::TypeObject : type;
            return int32_t(Entries.size());
        }
        // An explicit type overrides the kind of the sub-document's root; only -1 adopts it.
        entry.Type = type != -1 ? type : subIsArray != 0 ? rg_JSONJian::TypeArray : rg_JSONJian::TypeObject;
        const int32_t depth = entry.Depth;
        entry.ChildCount = subTopCount;
        // Top entries of the sub-document have depth 0, so below an entry of depth 1 they land at
        // 2 and the rest shifts alike. Together with the copied count this keeps the tree
        // consistent for DescendantsEnd and WriteText.
        for (rg_JSONJian& child : inserted)
            child.Depth += depth + 1;
        Entries.insert(Entries.begin() + index + 1, inserted.begin(), inserted.end());
        return int32_t(Entries.size());
    }
    // From here only the slot of the new type is written; the others keep their former content.
    entry.Type = type;
    switch (type) {
    case rg_JSONJian::TypeText:
        entry.ValueText = value.toString();
        break;
    case rg_JSONJian::TypeDouble:
        entry.DoubleValue = value.toDouble();
        break;
    case rg_JSONJian::TypeBool:
        // Goes through double so that 0.5 counts as true; an integer conversion could lose the
        // fraction.
        entry.IntValue = value.toDouble() != 0 ? 1 : 0;
        break;
    case rg_JSONJian::TypeNull:
        entry.ValueText.clear();
        break;
    case rg_JSONJian::TypeInt32:
        entry.IntValue = int32_t(value.toLongLong());
        break;
    case rg_JSONJian::TypeInt16:
        entry.IntValue = int16_t(value.toLongLong());
        break;
    case rg_JSONJian::TypeInt8:
        // Stored already narrowed and sign-extended, so 200 is kept as -56.
        entry.IntValue = int8_t(value.toLongLong());
        break;
    case rg_JSONJian::TypeFloat:
        entry.FloatValue = value.toFloat();
        break;
    default:
        entry.IntValue = value.toLongLong();
        break;
    }
    // The count may have dropped, since a former container lost its descendants above; indices
    // behind the entry have then shifted.
    return int32_t(Entries.size());
}

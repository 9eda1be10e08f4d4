/*
 * Replaces regular-expression matches in a text, with the $-references of the replacement expanded
 * for each match. One class holds the library handle, the options and the pattern under a lock;
 * the other creates it on demand, shares it with its copies and configures it in Compile, which
 * has to come before Replace. The pattern goes to the library only when a replacement runs, so a
 * pattern that does not compile shows up there as an empty text, not in Compile.
 */
#include "services/patterns/vbscript_regexp.h"

namespace {

// Expands the $-references of a replacement for one match.
Text ExpandReplacement(const Text& replacement, const Text& source, DeelxMatch match, int32_t start,
    int32_t end, int32_t captures)
{
    Text out;
    const qsizetype n = replacement.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = replacement[i];
        if (c != u'$' || i + 1 >= n) {
            out += c;
            continue;
        }
        const QChar next = replacement[i + 1];
        if (next == u'$') {
            out += u'$';
            ++i;
        } else if (next == u'&') {
            out += DeelxTool_GetMatchText(match);
            ++i;
        } else if (next == u'`') {
            out += source.left(start);
            ++i;
        } else if (next == u'\'') {
            out += source.mid(end);
            ++i;
        } else if (next.isDigit() && next.unicode() < 0x80) {
            // Two digits when they name a group, else one.
            const int one = next.unicode() - u'0';
            const bool hasSecond
                = i + 2 < n && replacement[i + 2].unicode() >= u'0' && replacement[i + 2].unicode() <= u'9';
            const int two = hasSecond ? one * 10 + (replacement[i + 2].unicode() - u'0') : 0;
            // With 3 groups, "$12" fails this test and gives group 1 followed by a plain "2"; with
            // 12 groups it gives group 12. "$01" gives group 1.
            if (hasSecond && two >= 1 && two <= captures) {
                out += DeelxTool_GetGrounpText(match, two);
                i += 2;
            } else if (one >= 1 && one <= captures) {
                out += DeelxTool_GetGrounpText(match, one);
                ++i;
            } else {
                // Only the "$" is written and i stays, so the next round copies the digit: "$0"
                // comes out unchanged.
                out += c;
            }
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

RegExpAutomationObject::RegExpAutomationObject()
    : handle_(DeelxTool_Create())
{
}

RegExpAutomationObject::~RegExpAutomationObject()
{
    DeelxTool_Destory(handle_);
}

void RegExpAutomationObject::SetIgnoreCase(bool value)
{
    std::lock_guard<std::mutex> hold(lock_);
    ignoreCase_ = value;
}

void RegExpAutomationObject::SetMultiline(bool value)
{
    std::lock_guard<std::mutex> hold(lock_);
    multiline_ = value;
}

void RegExpAutomationObject::SetGlobal(bool value)
{
    std::lock_guard<std::mutex> hold(lock_);
    global_ = value;
}

void RegExpAutomationObject::SetPattern(const Text& pattern)
{
    std::lock_guard<std::mutex> hold(lock_);
    pattern_ = pattern;
}

std::optional<Text> RegExpAutomationObject::Replace(const Text& source, const Text& replacement)
{
    std::lock_guard<std::mutex> hold(lock_);
    const int32_t flags = (ignoreCase_ ? DeelxFlagIgnoreCase : 0) | (multiline_ ? DeelxFlagMultiLine : 0);
    DeelxMatch match = DeelxTool_Match(handle_, source, pattern_, flags);
    // The count includes the whole match as group 0, so a pattern that compiled has at least 1 and
    // its captures number one less.
    const int32_t groups = DeelxTool_GetGroupCount(handle_);
    if (groups == 0)
        return std::nullopt; // the pattern did not compile
    Text out;
    qsizetype copied = 0;
    while (DeelxTool_IsMatch(match)) {
        const int32_t start = DeelxTool_GetMatchStart(match);
        const int32_t end = DeelxTool_GetMatchEnd(match);
        out += QStringView(source).mid(copied, start - copied);
        out += ExpandReplacement(replacement, source, match, start, end, groups - 1);
        // For the source "a1b2", the pattern "\d" and the replacement "<$&>" with Global set,
        // copied goes 0, 2, 4 and the output grows from "a<1>" to "a<1>b<2>".
        copied = end;
        if (!global_)
            break;
        DeelxTool_MatchNext(match);
    }
    out += QStringView(source).mid(copied);
    return out;
}

bool rg_TovrinZhengZeBiaoDaShiLei::AssignFrom(const PlatformObject& other)
{
    if (!Base::AssignFrom(other))
        return false;
    const auto& source = static_cast<const rg_TovrinZhengZeBiaoDaShiLei&>(other);
    // The objects are not among the described fields, so they are handed over here. Once shared, a
    // Compile on one copy sets the pattern for the other too.
    RegExpObject = source.RegExpObject;
    SecondObject = source.SecondObject;
    return true;
}

int32_t rg_TovrinZhengZeBiaoDaShiLei::Compile(const Text& pattern)
{
    std::shared_ptr<RegExpAutomationObject> object;
    int32_t created = 0;
    {
        MutexLocker hold(RegExpLock);
        if (Created == 0) {
            RegExpObject = std::make_shared<RegExpAutomationObject>();
            Created = 1;
        }
        // The local pointer keeps the object alive after RegExpLock is released; the object's own
        // lock guards its settings.
        object = RegExpObject;
        created = Created;
    }
    if (object) {
        object->SetIgnoreCase(true);
        object->SetMultiline(true);
        object->SetGlobal(true);
        object->SetPattern(pattern);
    }
    return created;
}

Text rg_TovrinZhengZeBiaoDaShiLei::Replace(const Text& source, const Text& replacement)
{
    std::shared_ptr<RegExpAutomationObject> object;
    {
        MutexLocker hold(RegExpLock);
        object = RegExpObject;
    }
    if (!object)
        return Text();
    return object->Replace(source, replacement).value_or(Text());
}

/*
 * Runs one pattern over a text through the library handle and keeps what it found as result
 * objects, so that later reads need neither the text nor the handle. MatchAll fills the list; the
 * getters then answer from its first result until the next MatchAll replaces it.
 */
#include "services/patterns/regex_matcher.h"

rg_TovrinZhengZeBiaoDaShiDeelxLei::rg_TovrinZhengZeBiaoDaShiDeelxLei(
    const rg_TovrinZhengZeBiaoDaShiDeelxLei& other)
    : PlatformObject()
{
    CopyFrom(other);
}

rg_TovrinZhengZeBiaoDaShiDeelxLei& rg_TovrinZhengZeBiaoDaShiDeelxLei::operator=(
    const rg_TovrinZhengZeBiaoDaShiDeelxLei& other)
{
    CopyFrom(other);
    return *this;
}

int32_t rg_TovrinZhengZeBiaoDaShiDeelxLei::MatchAll(const Text& text, const Text& pattern)
{
    MatchResults.clear();
    const DeelxHandle handle = RegexEngine.GetHandle();
    DeelxMatch m = DeelxTool_Match(handle, text, pattern, 0);
    while (DeelxTool_IsMatch(m)) {
        auto result = std::make_shared<rg_DeelxPiPeiJieGuoLei>();
        MatchResults.append(result);
        result->MatchText = DeelxTool_GetMatchText(m);
        // Group 0 is the whole match and is included in the group count, so the captures start at
        // 1 and land in GroupTexts from position 0.
        for (int32_t i = 1; i < DeelxTool_GetGroupCount(handle); ++i)
            result->GroupTexts.append(DeelxTool_GetGrounpText(m, i));
        DeelxTool_MatchNext(m);
    }
    return int32_t(MatchResults.size());
}

const rg_DeelxPiPeiJieGuoLei* rg_TovrinZhengZeBiaoDaShiDeelxLei::ResultAt(qsizetype index) const
{
    if (index < 0 || index >= MatchResults.size())
        return nullptr;
    // The cast relies on MatchAll appending results of this one type. The pointer is borrowed and
    // must not be used after the next MatchAll.
    return static_cast<const rg_DeelxPiPeiJieGuoLei*>(MatchResults[index].get());
}

Text rg_TovrinZhengZeBiaoDaShiDeelxLei::GetMatchText(int32_t* position) const
{
    const rg_DeelxPiPeiJieGuoLei* first = ResultAt(0);
    if (position != nullptr)
        *position = first != nullptr ? first->MatchPosition : -1;
    return first != nullptr ? first->MatchText : Text();
}

Text rg_TovrinZhengZeBiaoDaShiDeelxLei::GetGroupText(int32_t index) const
{
    const rg_DeelxPiPeiJieGuoLei* first = ResultAt(0);
    if (first == nullptr || index < 0 || index >= first->GroupTexts.size())
        return Text();
    return first->GroupTexts[index];
}

void rg_TovrinZhengZeBiaoDaShiDeelxLei::CopyFrom(const rg_TovrinZhengZeBiaoDaShiDeelxLei& source)
{
    // The generated copy takes the fields in order; RegexEngine copies only
    // its header, so the handle stays.
    AssignFrom(source);
}

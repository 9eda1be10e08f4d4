/*
 * Runs PCRE2 searches over UTF-16 texts in two ways: a handle that is stepped from match to match,
 * and a one-shot replacement. Both go through Compile and a MatchPass, which holds the subject and
 * the positions of its latest match. A handle owns the compiled pattern and its single run, and
 * matching on it again overwrites that run in place. Positions are read only while the run stands
 * on a match.
 */
#include "platform/regex_library.h"

// Must stand before the include: it makes the unsuffixed pcre2 names mean the 16-bit functions,
// which fit QString's code units.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <memory>

namespace {

struct CodeDeleter {
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchDataDeleter {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
using CodePtr = std::unique_ptr<pcre2_code, CodeDeleter>;
using MatchDataPtr = std::unique_ptr<pcre2_match_data, MatchDataDeleter>;

CodePtr Compile(const Text& pattern, int32_t flags)
{
    // Unpaired surrogates in the subject match nothing instead of failing the search; the pattern
    // itself must still be valid UTF-16. \C is refused because it could split a surrogate pair.
    uint32_t options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_NEVER_BACKSLASH_C;
    if (flags & DeelxFlagMultiLine)
        options |= PCRE2_MULTILINE;
    if (flags & DeelxFlagIgnoreCase)
        options |= PCRE2_CASELESS;
    int error = 0;
    PCRE2_SIZE errorOffset = 0;
    return CodePtr(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.utf16()), PCRE2_SIZE(pattern.size()),
        options, &error, &errorOffset, nullptr));
}

enum class Step { Found, NoMore, Failed };

// One pass over a subject: finds the first match from a start position, then
// each next one. An empty match is followed by a search that refuses an empty
// match at that same place, so the pass always moves on.
class MatchPass {
public:
    MatchPass(const pcre2_code* code, const Text& subject)
        : code_(code)
        , subject_(subject)
        , data_(pcre2_match_data_create_from_pattern(code, nullptr))
    {
    }

    Step First(qsizetype start)
    {
        // PCRE2 reports an offset past the end as an error, which would read as Failed. A start
        // equal to the size goes on, since an empty match can stand there.
        if (start > subject_.size())
            return Step::NoMore;
        return Search(PCRE2_SIZE(start), 0);
    }

    // Call only after a search that found something, as it reads that match's positions. With a*
    // on "baa" the pass finds 0-0, then 1-3 because an empty match at 0 is now refused, then 3-3,
    // and stops at the end.
    Step Next()
    {
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data_.get());
        const PCRE2_SIZE from = ovector[1];
        if (ovector[0] != ovector[1])
            return Search(from, 0);
        if (from >= PCRE2_SIZE(subject_.size()))
            return Step::NoMore;
        return Search(from, PCRE2_NOTEMPTY_ATSTART);
    }

    qsizetype Start() const { return qsizetype(pcre2_get_ovector_pointer(data_.get())[0]); }
    qsizetype End() const { return qsizetype(pcre2_get_ovector_pointer(data_.get())[1]); }

    // Positions come in pairs, so group 2 lies at entries 4 and 5; a group that took no part holds
    // PCRE2_UNSET there.
    Text Group(int32_t group) const
    {
        if (group < 0 || uint32_t(group) >= pcre2_get_ovector_count(data_.get()))
            return Text();
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data_.get());
        const PCRE2_SIZE begin = ovector[2 * group];
        const PCRE2_SIZE end = ovector[2 * group + 1];
        if (begin == PCRE2_UNSET || end < begin)
            return Text();
        return subject_.mid(qsizetype(begin), qsizetype(end - begin));
    }

private:
    Step Search(PCRE2_SIZE from, uint32_t options)
    {
        // An empty Text may have no buffer; the library wants one.
        static const char16_t empty[1] = { 0 };
        const auto* units = subject_.isEmpty() ? reinterpret_cast<PCRE2_SPTR>(empty)
                                               : reinterpret_cast<PCRE2_SPTR>(subject_.utf16());
        const int rc
            = pcre2_match(code_, units, PCRE2_SIZE(subject_.size()), from, options, data_.get(), nullptr);
        if (rc >= 0)
            return Step::Found;
        return rc == PCRE2_ERROR_NOMATCH ? Step::NoMore : Step::Failed;
    }

    const pcre2_code* code_; // not owned
    // A copy, so that Start, End and Group stay usable after the caller's text changes or goes
    // away.
    Text subject_;
    MatchDataPtr data_;
};

} // namespace

struct DeelxMatchRun {
    std::unique_ptr<MatchPass> pass;
    bool onMatch = false;
    bool gaveUp = false;
};

struct DeelxEngine {
    Text pattern;
    int32_t flags = 0;
    CodePtr code;
    bool compiled = false; // pattern and flags describe code (which is null when it did not compile)
    // Declared after code so that it is destroyed first: the pass points to code without owning
    // it.
    DeelxMatchRun run;
};

DeelxHandle DeelxTool_Create()
{
    return new DeelxEngine;
}

void DeelxTool_Destory(DeelxHandle handle)
{
    delete handle;
}

DeelxMatch DeelxTool_Match(DeelxHandle handle, const Text& subject, const Text& pattern, int32_t flags)
{
    if (handle == nullptr)
        return nullptr;
    DeelxMatchRun& run = handle->run;
    // Dropped before code can be replaced below, because the old pass points to it.
    run.pass.reset();
    run.onMatch = false;
    run.gaveUp = false;
    // A pattern that did not compile is remembered too, so repeating it with the same flags costs
    // no new attempt.
    if (!handle->compiled || handle->flags != flags || handle->pattern != pattern) {
        handle->code = Compile(pattern, flags);
        handle->pattern = pattern;
        handle->flags = flags;
        handle->compiled = true;
    }
    if (handle->code) {
        run.pass = std::make_unique<MatchPass>(handle->code.get(), subject);
        const Step step = run.pass->First(0);
        run.onMatch = step == Step::Found;
        run.gaveUp = step == Step::Failed;
    }
    return &run;
}

int32_t DeelxTool_IsMatch(DeelxMatch match)
{
    return match != nullptr && match->onMatch ? 1 : 0;
}

Text DeelxTool_GetMatchText(DeelxMatch match)
{
    return DeelxTool_GetGrounpText(match, 0);
}

int32_t DeelxTool_GetGroupCount(DeelxHandle handle)
{
    if (handle == nullptr || !handle->code)
        return 0;
    uint32_t captures = 0;
    pcre2_pattern_info(handle->code.get(), PCRE2_INFO_CAPTURECOUNT, &captures);
    return int32_t(captures) + 1;
}

Text DeelxTool_GetGrounpText(DeelxMatch match, int32_t group)
{
    if (!DeelxTool_IsMatch(match))
        return Text();
    return match->pass->Group(group);
}

int32_t DeelxTool_GetMatchStart(DeelxMatch match)
{
    return DeelxTool_IsMatch(match) ? int32_t(match->pass->Start()) : -1;
}

int32_t DeelxTool_GetMatchEnd(DeelxMatch match)
{
    return DeelxTool_IsMatch(match) ? int32_t(match->pass->End()) : -1;
}

void DeelxTool_MatchNext(DeelxMatch match)
{
    // Once off a match, further calls change nothing: gaveUp keeps its value, and Next does not
    // read the positions of a failed search.
    if (!DeelxTool_IsMatch(match))
        return;
    const Step step = match->pass->Next();
    match->onMatch = step == Step::Found;
    match->gaveUp = step == Step::Failed;
}

int32_t DeelxTool_GaveUp(DeelxMatch match)
{
    return match != nullptr && match->gaveUp ? 1 : 0;
}

Text* DeelxTool_ReplaceBegin(const Text& subject, const Text& pattern, const Text& replacement, int32_t start,
    int32_t count, int32_t flags)
{
    const CodePtr code = Compile(pattern, flags);
    if (!code)
        return nullptr;
    MatchPass pass(code.get(), subject);
    auto result = std::make_unique<Text>();
    qsizetype copied = 0; // subject units before this index are in the result
    int32_t replaced = 0;
    Step step = pass.First(qMax<qsizetype>(start, 0));
    // Replacing \d+ by "#" in "a1b22" appends "a#" and sets copied to 2, then appends "b#" and
    // sets it to 5; the tail after the loop is empty, giving "a#b#".
    while (step == Step::Found && (count < 0 || replaced < count)) {
        result->append(QStringView(subject).mid(copied, pass.Start() - copied));
        result->append(replacement);
        copied = pass.End();
        ++replaced;
        step = pass.Next();
    }
    // A half-replaced text is discarded, so null means the subject was not searched to its end.
    if (step == Step::Failed)
        return nullptr;
    result->append(QStringView(subject).mid(copied));
    return result.release();
}

void DeelxTool_ReplaceEnd(Text* result)
{
    delete result;
}

rg_ZhengZeBiaoDaShiLei::rg_ZhengZeBiaoDaShiLei()
    : handle_(DeelxTool_Create())
{
}

// Makes its own handle: the destructor deletes handle_, so a shared one would be deleted twice.
rg_ZhengZeBiaoDaShiLei::rg_ZhengZeBiaoDaShiLei(const rg_ZhengZeBiaoDaShiLei& other)
    : PlatformObject(other)
    , handle_(DeelxTool_Create())
{
}

rg_ZhengZeBiaoDaShiLei& rg_ZhengZeBiaoDaShiLei::operator=(const rg_ZhengZeBiaoDaShiLei& other)
{
    PlatformObject::operator=(other);
    return *this;
}

rg_ZhengZeBiaoDaShiLei::~rg_ZhengZeBiaoDaShiLei()
{
    DeelxTool_Destory(handle_);
}

bool rg_ZhengZeBiaoDaShiLei::ReplaceAll(Text& text, const Text& pattern, const Text& replacement)
{
    Text* result = DeelxTool_ReplaceBegin(text, pattern, replacement, 0, -1, 0);
    if (result == nullptr)
        return false;
    text = *result;
    DeelxTool_ReplaceEnd(result);
    return true;
}

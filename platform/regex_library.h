#pragma once
// The regular-expression library's call table, matched on UTF-16 texts by
// PCRE2's 16-bit library, and the framework's regex object that owns one
// library handle and offers replace-all.
//
// Patterns use the Perl syntax (look-ahead, look-behind, classes such as
// "[\s\S]"); "\d" and "\s" are ASCII classes. Texts may hold any code unit,
// U+0000 and unpaired surrogates included.
//
// A handle keeps one match run: DeelxTool_Match on a handle replaces its
// previous run, and the match handle it returns lives as long as the handle
// (no caller releases it). One handle must not serve two runs at once.

#include "platform/object_protocol.h"

struct DeelxEngine;
struct DeelxMatchRun;
using DeelxHandle = DeelxEngine*;
using DeelxMatch = DeelxMatchRun*;

// Flags of DeelxTool_Match and DeelxTool_ReplaceBegin; other bits are ignored.
constexpr int32_t DeelxFlagMultiLine = 2; // "^" and "$" also match at line breaks
constexpr int32_t DeelxFlagIgnoreCase = 8;

DeelxHandle DeelxTool_Create();
void DeelxTool_Destory(DeelxHandle handle);

// Compiles the pattern (the handle keeps the last one compiled) and stands on
// its first match in the subject. A pattern that does not compile, or a match
// that runs out of its limits, gives a match handle that stands on no match.
DeelxMatch DeelxTool_Match(DeelxHandle handle, const Text& subject, const Text& pattern, int32_t flags);
// Nonzero while the match handle stands on a match.
int32_t DeelxTool_IsMatch(DeelxMatch match);
// The text of the current match (empty when there is none).
Text DeelxTool_GetMatchText(DeelxMatch match);
// The number of groups of the pattern last matched with this handle, group 0
// included; 0 before the first match or after a pattern that did not compile.
int32_t DeelxTool_GetGroupCount(DeelxHandle handle);
// The text of a group of the current match; empty for a group that did not
// take part or does not exist.
Text DeelxTool_GetGrounpText(DeelxMatch match, int32_t group);
// Where the current match starts and ends in the subject (end exclusive, in
// code units); -1 when the match handle stands on no match.
int32_t DeelxTool_GetMatchStart(DeelxMatch match);
int32_t DeelxTool_GetMatchEnd(DeelxMatch match);
// Moves to the next match. After an empty match the next one is looked for at
// the same place only when it is not empty, so every run ends.
void DeelxTool_MatchNext(DeelxMatch match);
// Nonzero when the match handle stands on no match because the library gave
// up (the match ran out of its limits), not because the subject holds no
// more: whether the rest of the subject matches is then unknown.
int32_t DeelxTool_GaveUp(DeelxMatch match);

// A new text in which the matches of the pattern in the subject, from start on
// (text before it is kept), are replaced by the replacement taken literally:
// every match when count is negative, else at most count. Null when nothing
// could be produced (a pattern that does not compile, a match that runs out of
// its limits). A non-null result is released with DeelxTool_ReplaceEnd.
Text* DeelxTool_ReplaceBegin(const Text& subject, const Text& pattern, const Text& replacement, int32_t start,
    int32_t count, int32_t flags);
void DeelxTool_ReplaceEnd(Text* result);

// The framework's regex object: one library handle, made when the object is
// made and released with it. Copies (AssignFrom, copy construction and
// assignment) take the object header only; each object keeps its own handle.
// It adds nothing to a byte stream.
class rg_ZhengZeBiaoDaShiLei : public PlatformObject {
    PLATFORM_CLASS(rg_ZhengZeBiaoDaShiLei, PlatformObject)
public:
    rg_ZhengZeBiaoDaShiLei();
    rg_ZhengZeBiaoDaShiLei(const rg_ZhengZeBiaoDaShiLei& other);
    rg_ZhengZeBiaoDaShiLei& operator=(const rg_ZhengZeBiaoDaShiLei& other);
    ~rg_ZhengZeBiaoDaShiLei() override;

    DeelxHandle GetHandle() const { return handle_; }

    // Replaces every match of pattern in text by replacement. When the library
    // produces no result the text stays as it was; false tells the caller.
    bool ReplaceAll(Text& text, const Text& pattern, const Text& replacement);

private:
    DeelxHandle handle_; // owned
};

// Finding text in the notes (node names, and node texts when asked) and in
// the open editor, in plain, wildcard and regular-expression modes, and the
// find buttons' commands that tell the outcome in tip boxes.
#include "app/mainwindow/main_window.h"

#include "core/globals/program_globals.h"
#include "core/texts/browser_script.h"
#include "core/texts/escaping.h"
#include "platform/message_loop.h"
#include "services/patterns/wildcard.h"
#include "widgets/dialog_hooks.h"

namespace {

constexpr int32_t TipInformation = 64;
constexpr int32_t TipWarning = 48;
constexpr int32_t TipUnderAnchor = 2;

// Shown when a wildcard or regular-expression find text does not compile.
const Text BadPatternText = QStringLiteral("查找内容不是有效的正则表达式");

// Set while a note search runs: the search dispatches messages, and a second
// click meanwhile must not start a search inside it.
bool findRunning = false;

} // namespace

void rg_ZhuChuangKouLei::ReadFindSettings()
{
    FindPattern = FindTextCombo.GetText();
    FindMatchMode = MatchModeCombo.GetCurrentIndex();
    FindIgnoreCase = FindMenu.IsItemChecked(MenuCommand::IgnoreCase) ? 1 : 0;
    if (FindMatchMode == 1)
        FindPattern = WildcardToPattern(FindPattern);
}

namespace {

// Whether FindPattern is found in subject; hit gets the hit text and, for a
// text pass, its first position in the subject.
bool MatchSubject(rg_ZhuChuangKouLei& window, const Text& subject, bool textPass, rg_ZhaoDaoNeiRongLei& hit)
{
    const Qt::CaseSensitivity sensitivity
        = window.FindIgnoreCase == 1 ? Qt::CaseInsensitive : Qt::CaseSensitive;
    if (window.FindMatchMode != 1 && window.FindMatchMode != 2) {
        const qsizetype at
            = window.FindPattern.isEmpty() ? 0 : subject.indexOf(window.FindPattern, 0, sensitivity);
        if (at < 0)
            return false;
        hit.HitText = window.FindPattern;
        hit.HitPosition = textPass ? int32_t(at) : -1;
        return true;
    }
    const int32_t flags = DeelxFlagMultiLine | (window.FindIgnoreCase == 1 ? DeelxFlagIgnoreCase : 0);
    const DeelxMatch match
        = DeelxTool_Match(window.FindRegex.GetHandle(), subject, window.FindPattern, flags);
    if (!DeelxTool_IsMatch(match))
        return false;
    hit.HitText = DeelxTool_GetMatchText(match);
    hit.HitPosition = !textPass ? -1
        : hit.HitText.isEmpty() ? 0
                                : int32_t(subject.indexOf(hit.HitText, 0, sensitivity));
    return true;
}

// Whether the find pattern of a wildcard or regular-expression search compiles.
bool PatternCompiles(rg_ZhuChuangKouLei& window)
{
    if (window.FindMatchMode != 1 && window.FindMatchMode != 2)
        return true;
    DeelxTool_Match(window.FindRegex.GetHandle(), Text(), window.FindPattern, DeelxFlagMultiLine);
    return DeelxTool_GetGroupCount(window.FindRegex.GetHandle()) > 0;
}

} // namespace

int32_t rg_ZhuChuangKouLei::FindInNotes(
    int32_t first, int32_t last, int32_t backwards, int32_t contentsToo, rg_ZhaoDaoNeiRongLei& hit)
{
    const int32_t n = NoteTreeBox.GetItemCount(-1);
    if (n <= 0)
        return -1;
    if (backwards && first == -1)
        first = n;
    // Messages flow during the search; when they change the tree the walk
    // stops rather than read a node that moved or went away.
    const auto treeChanged = [&] { return NoteTreeBox.GetItemCount(-1) != n; };
    for (int32_t k = 0; k < n; ++k) {
        const int32_t i = backwards ? n - 1 - k : k;
        ProcessPendingMessages();
        if (treeChanged())
            return -1;
        if (last != -1 && (backwards ? i < last : i > last))
            return -1;
        if (backwards ? i >= first : i <= first)
            continue;
        if (MatchSubject(*this, NoteTreeBox.GetItemText(i), false, hit))
            return i;
        if (!contentsToo)
            continue;
        Text path = NoteTreeBox.GetItemPath(i);
        if (path.isEmpty())
            continue;
        const Text nodePath = path;
        const Text text = NoteStore.ReadNodeText(path, 1);
        ProcessPendingMessages();
        if (treeChanged() || NoteTreeBox.GetItemPath(i) != nodePath)
            return -1;
        if (MatchSubject(*this, text, true, hit))
            return i;
    }
    return -1;
}

Text rg_ZhuChuangKouLei::FindInWebEditor(
    const Text& text, int32_t backwards, int32_t matchCase, int32_t regex, int32_t type)
{
    if (type != 1 && type != 2)
        return Text();
    const auto flag = [](int32_t on) { return on ? QStringLiteral("true") : QStringLiteral("false"); };
    const Text script = (type == 2 ? QStringLiteral("window.MarkdownEditor.find('")
                                   : QStringLiteral("window.HtmlEditor.find('"))
        + EscapeForScriptString(text) + QStringLiteral("',") + flag(backwards) + QLatin1Char(',')
        + flag(matchCase) + QStringLiteral(",false,") + flag(regex) + QStringLiteral(");");
    ScriptStatus status {};
    const Text found = RunBrowserScriptForText(WebEditorBrowser(type), script, 0, &status);
    // A page without a hit answers null (or nothing at all).
    return status == ScriptStatus::Answered ? found : Text();
}

void rg_ZhuChuangKouLei::FindInOpenEditorCommand(QWidget* button, int32_t backwards)
{
    ReadFindSettings();
    if (FindPattern.isEmpty()) {
        FindTextCombo.setFocus();
        ShowTipBox(this, button, Texts.EnterFindTextFirst, TipWarning, TipUnderAnchor, 0, 1, 0);
        return;
    }
    const int32_t type = PendingNodeType;
    if (type < 0 || type > 2)
        return;
    if (!PatternCompiles(*this)) {
        ShowTipBox(this, button, BadPatternText + QStringLiteral("：") + FindTextCombo.GetText(), TipWarning,
            TipUnderAnchor, 0, 1, 0);
        return;
    }
    const bool matchCase = FindIgnoreCase != 1;
    const bool regex = FindMatchMode != 0;
    Text hitText;
    for (int32_t pass = 0; pass < 2 && hitText.isEmpty(); ++pass) {
        const bool back = (backwards != 0) != (pass == 1);
        if (type == 0) {
            Text pattern = FindPattern;
            if (PlainEditor.FindText(pattern, back, matchCase, regex))
                hitText = PlainEditor.GetSelectedText();
        } else {
            hitText = FindInWebEditor(FindPattern, back, matchCase, regex, type);
        }
    }
    if (hitText.isEmpty())
        ShowTipBox(this, button, Texts.NotFound + QStringLiteral("：") + FindTextCombo.GetText(), TipWarning,
            TipUnderAnchor, 0, 1, 0);
    else
        ShowTipBox(this, button, Texts.Found + QStringLiteral("：") + hitText, TipInformation, TipUnderAnchor,
            0, 1, 0);
}

void rg_ZhuChuangKouLei::FindInNotesCommand(QWidget* button, int32_t backwards, int32_t contentsToo)
{
    if (findRunning)
        return;
    if (FindTextCombo.GetText().isEmpty()) {
        FindTextCombo.setFocus();
        ShowTipBox(this, button, Texts.EnterFindTextFirst, TipWarning, TipUnderAnchor, 0, 1, 0);
        return;
    }
    if (contentsToo) {
        Text path;
        SaveCurrentNode(path);
    }
    ReadFindSettings();
    ProgramStopwatch.LapText();
    if (!PatternCompiles(*this)) {
        ShowTipBox(this, button, BadPatternText + QStringLiteral("：") + FindTextCombo.GetText(), TipWarning,
            TipUnderAnchor, 0, 1, 0);
        return;
    }

    findRunning = true;
    const int32_t count = NoteTreeBox.GetItemCount(-1);
    int32_t start = NoteTreeBox.SelectedItem;
    if (start < 0 || start >= count)
        start = -1;
    rg_ZhaoDaoNeiRongLei hit;
    int32_t found = FindInNotes(start, -1, backwards, contentsToo, hit);
    if (found < 0 && start != -1 && (backwards ? start < count - 1 : start > 0))
        found = FindInNotes(-1, start, backwards, contentsToo, hit);
    findRunning = false;

    if (found < 0 || found >= NoteTreeBox.GetItemCount(-1)) {
        ShowTipBox(this, button,
            Texts.NotFound + QLatin1Char('(') + ProgramStopwatch.LapText() + QStringLiteral(")：")
                + FindTextCombo.GetText(),
            TipWarning, TipUnderAnchor, 0, 1, 0);
        return;
    }
    if (found != start)
        NoteTreeBox.SelectItem(found);
    if (hit.HitPosition != -1) {
        const bool matchCase = FindIgnoreCase != 1;
        if (PendingNodeType == 0) {
            Text text = hit.HitText;
            PlainEditor.FindText(text, backwards != 0, matchCase, false);
        } else {
            // The page searches on from its selection without wrapping; a
            // hit that lies behind it is looked for from the top.
            if (FindInWebEditor(hit.HitText, backwards, matchCase, 0, PendingNodeType).isEmpty()) {
                SetWebSelectionRange(PendingNodeType, 0, 0, Text());
                FindInWebEditor(hit.HitText, 0, matchCase, 0, PendingNodeType);
            }
        }
    }
    // The find box keeps the keys, so that Enter in it finds the next hit.
    FindTextCombo.setFocus();
    ShowTipBox(this, button,
        (hit.HitPosition == -1 ? Texts.FoundInName : Texts.FoundInContent) + QLatin1Char('(')
            + ProgramStopwatch.LapText() + QStringLiteral(")：") + hit.HitText,
        TipInformation, TipUnderAnchor, 0, 1, 0);
}

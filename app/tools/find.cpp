// Finding text in the notes (node names, and node texts when asked) and in
// the open editor, in plain, wildcard and regular-expression modes, and the
// find buttons' commands that tell the outcome in tip boxes. The note search
// reads and matches the texts on worker threads while the window's events
// keep flowing; a new find or Escape stops it.
#include "app/mainwindow/main_window.h"

#include "core/containers/first_hit_search.h"
#include "core/globals/program_globals.h"
#include "platform/message_loop.h"
#include "services/patterns/wildcard.h"
#include "widgets/dialog_hooks.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QThread>

#include <algorithm>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace {

constexpr int32_t TipInformation = 64;
constexpr int32_t TipWarning = 48;
constexpr int32_t TipUnderAnchor = 2;

// Items the window's thread prepares for the workers between two looks at
// its events, and items a worker takes at a time.
constexpr int32_t ItemsPerSlice = 2048;
constexpr int32_t ItemsPerChunk = 16;

// The find state as the note search's workers read it: the window's own
// members are touched on the window's thread only.
struct FindSettings {
    Text Pattern;
    int32_t MatchMode = 0;
    bool IgnoreCase = false;
};

FindSettings SettingsOf(const rg_ZhuChuangKouLei& window)
{
    return { window.FindPattern, window.FindMatchMode, window.FindIgnoreCase == 1 };
}

bool IsPatternMode(const FindSettings& settings)
{
    return settings.MatchMode == 1 || settings.MatchMode == 2;
}

// A hit as a worker finds it, or the place where the regular expression was
// too costly to match.
struct SubjectHit {
    Text HitText;
    int32_t HitPosition = -1;
    bool TooCostly = false;
};

// Whether the find pattern is found in subject, or the regular expression was
// given up on there (hit.TooCostly): either ends the search at this subject.
// hit gets the hit text and, for a text pass, its first position in the
// subject. regex serves the wildcard and regular-expression modes.
bool MatchSubject(
    const FindSettings& settings, DeelxHandle regex, const Text& subject, bool textPass, SubjectHit& hit)
{
    const Qt::CaseSensitivity sensitivity = settings.IgnoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    if (!IsPatternMode(settings)) {
        const qsizetype at
            = settings.Pattern.isEmpty() ? 0 : subject.indexOf(settings.Pattern, 0, sensitivity);
        if (at < 0)
            return false;
        hit.HitText = settings.Pattern;
        hit.HitPosition = textPass ? int32_t(at) : -1;
        return true;
    }
    const int32_t flags = DeelxFlagMultiLine | (settings.IgnoreCase ? DeelxFlagIgnoreCase : 0);
    const DeelxMatch match = DeelxTool_Match(regex, subject, settings.Pattern, flags);
    if (DeelxTool_GaveUp(match)) {
        hit.TooCostly = true;
        return true;
    }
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

// Regular-expression handles for the workers: a handle serves one match at
// a time, and each keeps its compiled pattern for the next.
class RegexHandles {
public:
    RegexHandles() = default;
    RegexHandles(const RegexHandles&) = delete;
    RegexHandles& operator=(const RegexHandles&) = delete;
    ~RegexHandles()
    {
        for (const DeelxHandle handle : free_)
            DeelxTool_Destory(handle);
    }
    DeelxHandle Take()
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (free_.empty())
            return DeelxTool_Create();
        const DeelxHandle handle = free_.back();
        free_.pop_back();
        return handle;
    }
    void Give(DeelxHandle handle)
    {
        std::lock_guard<std::mutex> guard(lock_);
        free_.push_back(handle);
    }

private:
    std::mutex lock_;
    std::vector<DeelxHandle> free_; // under lock_
};

// One item of a note search, as the window's thread read it from the tree.
struct SearchItem {
    int32_t Item = -1;
    Text Name;
    Text Path; // empty in a names-only search
    SubjectHit Found; // written by the worker that tests this item
};

// The find-in-notes command that runs now: a find asked for meanwhile, or
// Escape, stops it, and that find runs once it has stopped.
struct FindCommandState {
    bool Running = false;
    bool Stopped = false;
    std::function<void()> Next;
};
FindCommandState findCommand;

// The note search that runs now on the window's thread (it lets events run,
// so another may start inside it: the innermost is the one a stop reaches).
struct RunningSearch {
    bool StopRequested = false;
    PumpingWait* Wait = nullptr;
    RunningSearch* Outer = nullptr;
};
RunningSearch* runningSearch = nullptr;

void StopRunningSearch()
{
    if (findCommand.Running)
        findCommand.Stopped = true;
    if (runningSearch == nullptr)
        return;
    runningSearch->StopRequested = true;
    if (runningSearch->Wait != nullptr)
        runningSearch->Wait->Finish();
}

// Escape anywhere in the program stops the running note search.
class EscapeStopsSearch : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            StopRunningSearch();
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void rg_ZhuChuangKouLei::ReadFindSettings()
{
    FindPattern = FindTextCombo.GetText();
    FindMatchMode = MatchModeCombo.GetCurrentIndex();
    FindIgnoreCase = FindMenu.IsItemChecked(MenuCommand::IgnoreCase) ? 1 : 0;
    if (FindMatchMode == 1)
        FindPattern = WildcardToPattern(FindPattern);
}

int32_t rg_ZhuChuangKouLei::FindInNotes(
    int32_t first, int32_t last, int32_t backwards, int32_t contentsToo, rg_ZhaoDaoNeiRongLei& hit)
{
    hit.TooCostly = 0;
    const int32_t n = NoteTreeBox.GetItemCount(-1);
    if (n <= 0)
        return -1;
    if (backwards && first == -1)
        first = n;
    // The items after first (before it backwards) and not beyond last, in
    // the order they are searched.
    const int32_t from = backwards ? std::min(first - 1, n - 1) : std::max(first + 1, 0);
    const int32_t to
        = backwards ? std::max(last == -1 ? 0 : last, 0) : std::min(last == -1 ? n - 1 : last, n - 1);
    const int32_t count = std::max(0, backwards ? from - to + 1 : to - from + 1);
    const auto itemAt = [&](int32_t k) { return backwards ? from - k : from + k; };

    RunningSearch control;
    control.Outer = runningSearch;
    runningSearch = &control;
    EscapeStopsSearch escape;
    QCoreApplication::instance()->installEventFilter(&escape);
    const auto done = qScopeGuard([&] {
        QCoreApplication::instance()->removeEventFilter(&escape);
        runningSearch = control.Outer;
    });

    // Events flow while the search runs; when they change the tree, the
    // search stops rather than report an item that moved or went away.
    const int64_t treeVersion = NoteTreeBox.ChangeCount();
    const auto stopped = [&] {
        return control.StopRequested || NoteTreeBox.ChangeCount() != treeVersion
            || NoteTreeBox.GetItemCount(-1) != n;
    };
    ProcessPendingMessages();
    if (stopped() || count == 0)
        return -1;

    // Names and paths are read from the tree here; the workers read the
    // texts (the cache as it is now, the files for the rest) and match.
    const FindSettings settings = SettingsOf(*this);
    const rg_ShuBiJiLei::TextSnapshot texts = NoteStore.TakeTextSnapshot();
    std::vector<SearchItem> items(static_cast<size_t>(count));
    RegexHandles regexes;
    const auto test = [&](int32_t k) {
        SearchItem& item = items[size_t(k)];
        const DeelxHandle regex = IsPatternMode(settings) ? regexes.Take() : nullptr;
        bool matched = MatchSubject(settings, regex, item.Name, false, item.Found);
        if (!matched && contentsToo && !item.Path.isEmpty())
            matched = MatchSubject(settings, regex, texts.Read(item.Path), true, item.Found);
        if (regex != nullptr)
            regexes.Give(regex);
        return matched;
    };

    PumpingWait wait;
    control.Wait = &wait;
    FirstHitSearch search(test, QThread::idealThreadCount(), ItemsPerChunk);
    search.OnFinished = [&wait] { wait.Finish(); };
    for (int32_t k = 0; k < count;) {
        const int32_t sliceEnd = std::min(count, k + ItemsPerSlice);
        for (; k < sliceEnd; ++k) {
            SearchItem& item = items[size_t(k)];
            item.Item = itemAt(k);
            item.Name = NoteTreeBox.GetItemText(item.Item);
            if (contentsToo)
                item.Path = NoteTreeBox.GetItemPath(item.Item);
        }
        search.MakeReady(k);
        ProcessPendingMessages();
        if (stopped())
            return -1;
        // Items past a hit are never needed.
        if (search.HitSoFar() != -1)
            break;
    }
    search.Close();
    if (!search.Finished())
        wait.Wait(-1);
    const bool finished = search.Finished();
    search.Stop(); // the workers are gone after this
    const int32_t found = search.HitSoFar();
    if (!finished || stopped() || found == -1)
        return -1;
    if (items[size_t(found)].Found.TooCostly) {
        hit.TooCostly = 1;
        return -1;
    }
    hit.HitText = items[size_t(found)].Found.HitText;
    hit.HitPosition = items[size_t(found)].Found.HitPosition;
    return items[size_t(found)].Item;
}

Text rg_ZhuChuangKouLei::FindInWebEditor(
    const Text& text, int32_t backwards, int32_t matchCase, int32_t regex, int32_t type, bool* tooCostly)
{
    return WebEditors.FindInWebEditor(text, backwards, matchCase, regex, type, tooCostly);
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
        ShowTipBox(this, button, Texts.BadFindPattern + QStringLiteral("：") + FindTextCombo.GetText(),
            TipWarning, TipUnderAnchor, 0, 1, 0);
        return;
    }
    const bool matchCase = FindIgnoreCase != 1;
    const bool regex = FindMatchMode != 0;
    Text hitText;
    // A pattern too costly one way is so the other way too.
    bool tooCostly = false;
    for (int32_t pass = 0; pass < 2 && hitText.isEmpty() && !tooCostly; ++pass) {
        const bool back = (backwards != 0) != (pass == 1);
        if (type == 0) {
            Text pattern = FindPattern;
            if (PlainEditor.FindText(pattern, back, matchCase, regex))
                hitText = PlainEditor.GetSelectedText();
            tooCostly = PlainEditor.FindWasTooCostly();
        } else {
            hitText = FindInWebEditor(FindPattern, back, matchCase, regex, type, &tooCostly);
        }
    }
    if (tooCostly)
        ShowTipBox(this, button, Texts.FindTooCostly + QStringLiteral("：") + FindTextCombo.GetText(),
            TipWarning, TipUnderAnchor, 0, 1, 0);
    else if (hitText.isEmpty())
        ShowTipBox(this, button, Texts.NotFound + QStringLiteral("：") + FindTextCombo.GetText(), TipWarning,
            TipUnderAnchor, 0, 1, 0);
    else
        ShowTipBox(this, button, Texts.Found + QStringLiteral("：") + hitText, TipInformation, TipUnderAnchor,
            0, 1, 0);
}

void rg_ZhuChuangKouLei::FindInNotesCommand(QWidget* button, int32_t backwards, int32_t contentsToo)
{
    if (findCommand.Running) {
        findCommand.Next
            = [this, button, backwards, contentsToo] { FindInNotesCommand(button, backwards, contentsToo); };
        StopRunningSearch();
        return;
    }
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
        ShowTipBox(this, button, Texts.BadFindPattern + QStringLiteral("：") + FindTextCombo.GetText(),
            TipWarning, TipUnderAnchor, 0, 1, 0);
        return;
    }

    findCommand.Running = true;
    findCommand.Stopped = false;
    const int32_t count = NoteTreeBox.GetItemCount(-1);
    int32_t start = NoteTreeBox.SelectedItem;
    if (start < 0 || start >= count)
        start = -1;
    rg_ZhaoDaoNeiRongLei hit;
    int32_t found = FindInNotes(start, -1, backwards, contentsToo, hit);
    if (found < 0 && !hit.TooCostly && !findCommand.Stopped && start != -1
        && (backwards ? start < count - 1 : start > 0))
        found = FindInNotes(-1, start, backwards, contentsToo, hit);
    findCommand.Running = false;
    if (findCommand.Stopped) {
        // Stopped: no tip; a find asked for meanwhile runs now.
        if (const std::function<void()> next = std::exchange(findCommand.Next, nullptr))
            next();
        return;
    }

    // A regular expression given up on at a note is told as the note's own
    // find tells it: the notes from there on were not searched.
    if (hit.TooCostly) {
        ShowTipBox(this, button, Texts.FindTooCostly + QStringLiteral("：") + FindTextCombo.GetText(),
            TipWarning, TipUnderAnchor, 0, 1, 0);
        return;
    }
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
    // A hit in a name gives the tree the keys, to go on from the found note;
    // after a hit in a text the find box keeps them, so that Enter in it
    // finds the next hit.
    if (hit.HitPosition == -1)
        NoteTreeBox.setFocus();
    else
        FindTextCombo.setFocus();
    ShowTipBox(this, button,
        (hit.HitPosition == -1 ? Texts.FoundInName : Texts.FoundInContent) + QLatin1Char('(')
            + ProgramStopwatch.LapText() + QStringLiteral(")：") + hit.HitText,
        TipInformation, TipUnderAnchor, 0, 1, 0);
}

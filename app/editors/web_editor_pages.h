#pragma once
// The program's side of the two web editor pages: loading them, putting a
// note's text in and reading it back, their modes, selections and find. The
// main window holds one of these for its HTML and Markdown editor browsers.
//
// A page that does not answer must never make the program save a note: every
// read that a save relies on reports whether the page really answered with
// the document of the open node (ScriptStatus::Answered).
#include "platform/browser_box.h"
#include "platform/event_slot.h"
#include "platform/runtime_types.h"

#include <QJsonObject>
#include <QTimer>

#include <memory>
#include <optional>

// Node types whose text lives in a web editor page.
namespace WebEditorType {
constexpr int32_t Html = 1;
constexpr int32_t Markdown = 2;
} // namespace WebEditorType

class WebEditorPages {
public:
    // Neither browser is owned; both outlive this object. programFolder ends
    // with "\".
    WebEditorPages(BrowserBox& htmlBrowser, BrowserBox& markdownBrowser, const Text& programFolder);
    ~WebEditorPages();
    WebEditorPages(const WebEditorPages&) = delete;
    WebEditorPages& operator=(const WebEditorPages&) = delete;

    // The mode settings (0 the page's default mode, 1 the other), applied
    // once right after a page first reports ready.
    int32_t HtmlEditorMode = 0;
    int32_t MarkdownEditorMode = 0;

    // How long a call waits for a page that is not ready (it may be
    // loading); one that is ready is waited for as long as it lives and
    // works (PageWait): a busy page answers late, and only a page that is
    // gone or hung gives no answer. A load waits for a page to report ready
    // by the same rule: a page that is hung, or does no work and is still
    // not ready (a broken page file), is given up on; it goes on loading,
    // and once it reports ready, PageReady tells so.
    int ScriptTimeoutMs = 500;
    LivePageLimits PageWait;
    // How long a load waits for the engine to tell of the end of a page's
    // process that has ended unheard before it loads the page anew (a load
    // into the ended process is dropped with the telling; the page is lost
    // then and loads again at the reopen that follows).
    int EndTellingLimitMs = 10000;

    bool HtmlPageReady() const { return pages_[0].ready; }
    // False for a page that has not loaded or was lost (its render process
    // ended); a page that is only busy or hung stays ready.
    bool IsPageReady(int32_t type) { return Page(type).ready; }
    // A ready page that gave no answer while its process lived is hung: every
    // call into it fails at once, without a wait, until it answers a cheap
    // look again (then PageAnswersAgain fires).
    bool IsPageHung(int32_t type) { return Page(type).hung; }
    bool MarkdownPageReady() const { return pages_[1].ready; }

    // Loads the page of the type when needed (anew when its process is
    // gone), waits while it lives and works until it reports ready (see
    // PageWait), and puts text into it. False when the page did not
    // become ready or did not take the text: it then holds no note, and the
    // caller tells the user and keeps the note's file as it is. A page still
    // loading from an earlier call is waited for again, not loaded anew.
    // selection, when given, is the note's selection as
    // SelectionRangeArgument writes it: the page takes it with the text and
    // scrolls it into view, laying the new text out once. opensNote: the
    // text is the open note's as its file gave it; the page keeps it, for
    // GetWebEditorTextAndSelection to compare its document with.
    bool LoadWebEditor(
        const Text& text, int32_t type, const Text& selection = Text(), bool opensNote = false);
    // The token of the note the last successful load with opensNote put into
    // the page of the type (each such load takes a new one; a load without
    // opensNote keeps it); 0 when the page holds no note that opened. The page keeps it beside its document
    // and gives it back with every read, so that a save can tell which note a page holds.
    int64_t NoteToken(int32_t type) { return Page(type).noteToken; }

    // Replaces the whole document of a page that holds the open note by an
    // edit the page's undo takes back (setters start its history anew) and
    // gives the page's editor the keys. False when the page holds no note
    // (status NoWebView), has no such edit (NoValue), did not answer
    // (NoAnswer) or refused it (read-only).
    bool ReplaceWebEditorText(const Text& text, int32_t type, ScriptStatus* status = nullptr);

    // The page's document, with CR LF line ends. status is Answered only when
    // the page answered and holds the text of the last successful load.
    Text GetWebEditorText(int32_t type, ScriptStatus* status = nullptr);
    // The same document and, in the same call, the page's selection as
    // getSelectionRange gives it, without its braces ("start":S,"end":E):
    // a save needs both. selection is empty when the page gave none.
    // asOpened, when given, tells whether the document is still the one the
    // last load with opensNote left in the page. noteToken, when not 0, is
    // the note the caller means (NoteToken when it opened): a page that holds
    // another one gives nothing (NoValue) and sets otherNote.
    Text GetWebEditorTextAndSelection(int32_t type, Text& selection, ScriptStatus* status,
        bool* asOpened = nullptr, int64_t noteToken = 0, bool* otherNote = nullptr);
    // Sends GetWebEditorTextAndSelection's read to the page now, for a save
    // that comes later in this turn of the event loop: the page reads while
    // the window does the rest. The save takes this answer when nothing went
    // to the page in between (no input, no other call); else it is dropped.
    void StartSaveRead(int32_t type);

    // 1 when the page is in its other mode; a page that is not ready is not
    // asked (it may be loading), and its mode setting is the answer.
    int32_t IsWebEditorAltMode(int32_t type);
    void SetWebEditorMode(int32_t type, int32_t mode);
    Text GetWebSelectedText(int32_t type);
    Text GetWebTextAfterCursor(int32_t type);
    Text GetWebSelectionRangeText(int32_t type);
    void GetWebSelectionRange(int32_t type, int32_t& start, int32_t& end);
    int32_t GetWebSelectionStart(int32_t type);
    void SetWebSelectionRange(int32_t type, int32_t start, int32_t end, const Text& rangeText = Text());
    // Lets the user change the page's document or not; false when the page
    // did not take it. A page that loads again can be edited.
    bool SetReadOnly(int32_t type, bool readOnly);
    // Selects the next hit from the page's selection and gives its text;
    // empty when nothing was found or the type is neither 1 nor 2. A regular
    // expression is matched away from the page's thread, which goes on
    // answering meanwhile, and given up once it has taken FindLimitMs
    // (nested repeats over a long run backtrack without end): tooCostly,
    // when given, tells so.
    Text FindInWebEditor(const Text& text, int32_t backwards, int32_t matchCase, int32_t regex, int32_t type,
        bool* tooCostly = nullptr);
    int FindLimitMs = 3000;

    // The user's input (a key, typed text, a click, a drop) was given to the
    // page of the type. It reaches the page's scripts on a way of its own,
    // which a script call can overtake: a mark follows it (once the input
    // pauses, or at the next call), and the next call waits until the page
    // has counted the mark, so that a read sees all of the input. No mark
    // comes in the middle of a composition the input method shows.
    void InputGiven(int32_t type, const QEvent& input);
    // How long the input pauses before a mark follows it.
    int InputMarkDelayMs = 50;
    // The mark is being sent: it is no input of the user's.
    bool SendingInputMark() const { return sendingMark_; }
    // The marks sent to the page of the type since it loaded.
    int64_t InputMarksSent(int32_t type) { return Page(type).inputMarks; }

    // The browser box of a type (HTML for 1, Markdown for any other).
    BrowserBox& Browser(int32_t type) { return *Page(type).browser; }

    // A page was lost: its render process ended, or it left its own file
    // for another address (an about: address is never asked for). It holds
    // no note any more and loads again when next used; the handler reopens
    // the open node.
    EventSlot<int32_t> PageCrashed;
    // A page that a load gave up on can take a note now: one not ready
    // (hung or idle by the PageWait rule, or given up by GiveUpReadyWait)
    // reported ready later (it is watched meanwhile, without a wait); one
    // that was ready answered once it was done with what the load had given
    // it. It holds no note yet.
    EventSlot<int32_t> PageReady;
    // A page taken for hung, or given up for the user, has answered again:
    // calls into it wait for it again.
    EventSlot<int32_t> PageAnswersAgain;

    // The window closes for good: a wait for a page under way gives up, and
    // no page is waited for or watched any more. A page that has not become
    // ready holds no note, so a close has nothing to wait for.
    void StopWaiting();
    bool WaitingStopped() const { return stopped_; }
    // Loads give up until ResumeReadyWaits: the wait for a page still
    // loading ends now (the load fails and the page is watched, as after a
    // page hung), and so does the wait for a page taking a note in (the
    // note is not counted as in; should the page take it later, it shows it
    // read-only). Either way PageReady tells once the page can take a note. A close or an end that comes
    // meanwhile need not wait for a page that holds no edit yet.
    void GiveUpReadyWait();
    void ResumeReadyWaits() { giveUpReadyWait_ = false; }
    // The user has gone to another note: a page that a load gave up on
    // before it got ready (and is watched) is ended, its process with it,
    // so that a page whose scripts work without end costs nothing from now
    // on. It loads anew at the next load of its type.
    void EndGivenUpPages();
    // A close or an end given while a page call outside a note's transfer
    // waits (a find, reading aloud, a selection): that wait ends now, with
    // no answer (the page is not taken for hung), and every call fails at
    // once until ResumeCalls, so that the request is made promptly and
    // never inside the call.
    void CutCalls();
    void ResumeCalls() { callsCut_ = false; }
    // The user asked to go elsewhere while a call waited for a page that
    // keeps it waiting: the waits under way end now with no answer. The page
    // is left as it is (not taken for hung); what the same request makes
    // next (a save, a close) does not wait for it again: every call into it
    // fails at once, as into a hung page, until it answers a look (then
    // PageAnswersAgain fires) or the user asks to wait for it
    // (WaitForPageAgain).
    void CutWaitsForUser();
    bool IsPageLeftBusy(int32_t type) { return Page(type).leftBusy; }
    // The user asks for the page again (a save tried again): the next call
    // waits for it as for any page.
    void WaitForPageAgain(int32_t type) { Page(type).leftBusy = false; }
    // How long a page that is loading may answer the ready poll "not yet"
    // while it is free to answer at once, before the load gives up on it
    // (a broken page file, a script that never makes the editor). A page
    // whose load keeps its thread busy does not answer meanwhile, and is
    // waited for by the PageWait rule.
    int FreeNotReadyLimitMs = 5000;
    // Answers further apart than this are no sign of a free page: its
    // thread was at work on the load in between.
    int FreeAnswerGapMs = 1000;
    // For this long a wait polls a page a few milliseconds apart (most
    // answers come within it); after that, further and further apart.
    static constexpr int QuickAnswerMs = 300;

    // The markup of a selection without its tags.
    static Text SelectionHtmlToText(const Text& html);

private:
    struct PageState {
        BrowserBox* browser = nullptr; // not owned
        Text object; // "window.HtmlEditor" or "window.MarkdownEditor"
        Text file; // page file below the program folder
        Text setter; // "setHTML" or "setMarkdown"
        Text getter; // "getHTML" or "getMarkdown"
        Text defaultMode, otherMode;
        bool ready = false;
        bool holdsNote = false; // the last load put a note's text in
        bool loading = false; // told to load and not ready yet
        bool watched = false; // polled until ready after a load gave up on it
        bool readOnly = false;
        bool lockedAfterFailedLoad = false; // readOnly by MakeReadOnlyLater
        bool hung = false; // gave no answer while alive; see IsPageHung
        // A call of the page was given up for the user (CutWaitsForUser) and
        // the page has answered none since: it is busy, not hung.
        bool leftBusy = false;
        // Calls into the page fail at once, without a wait, until it answers
        // a look: it is hung, or was given up for the user.
        bool Unanswering() const { return hung || leftBusy; }
        bool inputGiven = false; // input given since the last mark; see InputGiven
        bool composing = false; // the input method shows a composition
        int64_t inputMarks = 0; // marks sent to the page since it loaded
        int64_t marksCounted = 0; // the last mark the page is known to have counted
        QTimer inputPause; // the mark follows the input when this runs out
        QTimer watchPoll; // the next poll of a watched page (see WatchUntilReady)
        int watchDelayMs = 0; // and the pause before the one after it
        struct StartedRead {
            std::shared_ptr<BrowserBox::StartedScript> started;
            Text script; // the read, without the look at the mark
            int64_t mark = 0; // the mark the read looks at
        };
        // See StartSaveRead; dropped when the page is lost.
        std::optional<StartedRead> startedRead;
        int64_t noteToken = 0; // see NoteToken
        int64_t lifetime = 0; // counts the page's losses: a late answer of an earlier one is not its
        int32_t type = 0;
    };

    PageState& Page(int32_t type) { return pages_[type == WebEditorType::Html ? 0 : 1]; }
    Text PageAddress(const PageState& page) const;
    bool WaitUntilReady(PageState& page);
    // The page's render process has ended (told or not), or a ready page has none.
    bool ProcessGone(const PageState& page) const;
    // The page reported ready: it is marked so and given its mode setting.
    void MarkReady(PageState& page);
    // The mode setting kept for the page's type.
    int32_t StoredMode(const PageState& page) const;
    // Polls a page that a load gave up on until it reports ready (then
    // PageReady fires), is lost or the waits stop: at once when the page
    // wakes the program (it does once its editor is ready), else seldom.
    void WatchUntilReady(PageState& page);
    void PollWatchedPage(PageState& page);
    // A call whose answer is used, read as text (quotes dropped unless kept).
    Text Read(PageState& page, const Text& call, int32_t keepQuotes = 0, ScriptStatus* status = nullptr);
    // The same for a whole script of the program's own.
    Text ReadScript(PageState& page, const Text& script, int32_t keepQuotes, ScriptStatus* status);
    // Runs a script and gives its answer as JSON text: a ready page is
    // waited for while it lives (PageWait), another one ScriptTimeoutMs.
    Text Call(PageState& page, const Text& script, ScriptStatus* status,
        ScriptAnswerForm form = ScriptAnswerForm::Json);
    // A script that reads the open note's document: nothing (and NoValue)
    // when the page does not hold the note. What came over that may have
    // held a lone surrogate is read again by wellFormedScript, the same
    // read with each such unit replaced in the page (WellFormedString).
    Text ReadDocument(
        PageState& page, const Text& script, const Text& wellFormedScript, ScriptStatus* status);
    ScriptStatus Run(PageState& page, const Text& call);
    // A page that did not take a note in time may still take it later: what
    // it shows then must not take typing. Queued behind the setter, without
    // a wait.
    void MakeReadOnlyLater(PageState& page);
    Text ReadPlainText(int32_t type, const Text& function);
    bool OnNavigationStarting(PageState& page, const Text& address);
    // Whether the page's browser shows the page's own file.
    bool ShowsOwnPage(const PageState& page) const;
    void OnNavigationCompleted(PageState& page, bool loaded);
    void OnPageLost(PageState& page);
    // A load gave up its wait for a ready page (GiveUpReadyWait): a look is
    // sent behind what the page was given, and its answer, once the page is
    // free, fires PageReady. Without a wait.
    void LookWhenFree(PageState& page);
    // The page gave no answer while its process lived: calls fail at once
    // until it answers a look, which is sent now and waited for without a wait.
    void MarkHung(PageState& page);
    // A call of the page was given up for the user: the same until it answers.
    void MarkLeftBusy(PageState& page);
    // Sends a look behind whatever keeps the page; its answer, while the
    // page is still the same and still marked, takes the mark away and
    // fires PageAnswersAgain.
    void LookUntilAnswered(PageState& page, bool PageState::*mark);
    // Looks at the process of a page taken for hung a few times a second
    // until the page answers again or is lost: no call goes to such a page,
    // so none would find its process gone.
    void WatchHungProcess(PageState& page);
    // Waits (while the page works) until the input given to the page has
    // reached its scripts.
    void SettleInput(PageState& page);
    // Sends the mark behind the input given to the page since the last one;
    // its number, or 0 when no input was given (or the page cannot take it).
    int64_t SendInputMark(PageState& page);
    // The mark a call must see counted: one sent now behind input given
    // since the last, or the last one sent when the page is not known to
    // have counted it yet; 0 when there is none.
    int64_t PendingInputMark(PageState& page);
    // Waits (while the page works) until the page has counted the mark.
    void WaitForInputMark(PageState& page, int64_t mark);
    // A page that loads anew counts marks from nought.
    static void ForgetInputMarks(PageState& page);
    // The page's document goes, or the page itself: late answers are no
    // longer its, no load or watch of it goes on, and marks count anew.
    static void ForgetLoad(PageState& page);
    // The call itself, for a caller that has seen to the input marks.
    Text CallNow(PageState& page, const Text& script, ScriptStatus* status, ScriptAnswerForm form);
    // Waits for the answer of a script sent to a ready page; one that gives
    // none while it lives is taken for hung.
    Text TakeAnswer(PageState& page, const std::shared_ptr<BrowserBox::StartedScript>& started,
        ScriptStatus* status, ScriptAnswerForm form);
    // The read of a save (GetWebEditorTextAndSelection); wellFormed: with
    // each lone surrogate of the document replaced.
    Text SaveReadScript(const PageState& page, bool wellFormed) const;
    // A call of the page's find that answers an object (see FindInWebEditor);
    // an empty one when the page gave none.
    QJsonObject FindAnswer(PageState& page, const Text& call);

    Text programFolder_;
    PageState pages_[2];
    bool stopped_ = false; // StopWaiting was called
    int64_t lastNoteToken_ = 0; // the last token given to a note
    bool sendingMark_ = false;
    bool giveUpReadyWait_ = false; // see GiveUpReadyWait
    bool callsCut_ = false; // see CutCalls
    int64_t userCuts_ = 0; // CutWaitsForUser calls so far
    PageState* takingNote_ = nullptr; // the page whose setter call LoadWebEditor waits for
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true); // watched by deferred calls
};

#pragma once
// The embedded browser: a widget that holds one web view, loads pages from
// files or addresses, runs scripts synchronously and exchanges web messages
// with the page.
//
// Every page gets, before its own scripts run, the message interface the
// editor pages are written against:
//   window.chrome.webview.postMessage(value)        page -> program
//   window.chrome.webview.addEventListener('message', e => e.data)
//                                                    program -> page
// carried over a web channel.

#include "platform/event_slot.h"
#include "platform/process_stat.h"
#include "platform/runtime_types.h"

#include <QElapsedTimer>
#include <QHash>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class BrowserBox;
class QWebChannel;
class QWebEngineNewWindowRequest;
class QWebEngineView;
class BrowserPage;
class PumpingWait;
class LocalFileFilter;
class WebMessageBridge;

// How a synchronous script call ended. Only Answered carries a value; every
// other outcome comes with an empty text, so a caller that must not mistake
// "no answer" for an empty document checks the status.
enum class ScriptStatus {
    Answered, // the page gave a value other than null or undefined
    NoValue, // null or undefined, an empty script, or a script that threw
    NoAnswer, // none within the time limit, or the wait was cut short (the
              // application quit, the box went away)
    NoWebView, // the box has no web view yet; nothing ran
};

// How long ExecuteScriptWhileAlive waits for a page's answer: as long as the
// page's render process lives and works. A page busy with a large document
// answers late, not never; only one that is gone or hung gives no answer.
struct LivePageLimits {
    // A page whose main thread used no processor time this long, and was
    // neither ready to run nor reading the disk, is hung (stopped, or
    // waiting for something that never comes).
    int idleMs = 5000;
    // A page whose main thread spent this much processor time on one call is
    // hung too (a script that never ends): no note's read or write takes a
    // page that long, and a page kept from the processor on a loaded machine
    // spends little of it however long it waits. So is one whose main thread
    // did nothing itself this long on one call, while the threads it waits
    // for worked (it waits for something that never comes, while they work
    // for others). Negative: no limit.
    int totalMs = 60000;
};

// The one rule by which a page's render process is judged while the program
// waits for it (see LivePageLimits): a call's answer, or a page that says
// "not yet" to polls until it gets somewhere. Look tells whether the process
// still lives and works.
class LivePageWatch {
public:
    LivePageWatch(const BrowserBox& box, const LivePageLimits& limits);
    enum class State {
        Alive, // at work, or idle for less than idleMs
        Hung, // idle for idleMs, or at one call past totalMs
        Gone, // the process ended, told or not
    };
    State Look();
    // How often a wait looks: a look at a page that does nothing reads every
    // thread of the page and of the program.
    static constexpr int LookIntervalMs = 100;
    // The page answered a call: the total limit counts its next call from
    // now (a page that answers while it does nothing stays idle).
    void Answered();

private:
    const BrowserBox& box_;
    LivePageLimits limits_;
    qint64 pid_ = -1;
    qint64 ticks_ = -1; // the main thread's processor time at the last look
    qint64 firstTicks_ = -1; // and at the last answer
    qint64 idleMs_ = 0; // idle since the first look that found no work
    bool seenIdle_ = false; // the last look found no work
    // Since the last answer, how long the main thread did nothing itself
    // while the threads it waits for were at work.
    qint64 waitingForOthersMs_ = 0;
    // How long each thread the page's work goes through had waited for a
    // processor at the last look, by thread id.
    RunDelays runDelays_;
    bool delaysRead_ = false; // runDelays_ holds the last look's delays
    LooksHeld looksHeld_; // the looks, and when the last one was
    QElapsedTimer sinceAnswer_;
};

// What a script call gives back: its value as JSON text, or a string value
// as it is (a whole document need not go through JSON twice); a value of
// another kind comes as JSON text either way.
enum class ScriptAnswerForm {
    Json,
    StringAsIs,
};

// A message the page posted with window.chrome.webview.postMessage.
struct WebMessageArgs {
    Text Json; // the posted value as JSON text
    bool IsString = false; // the page posted a string
    Text String; // that string, when IsString
};

class BrowserBox : public QWidget {
    Q_OBJECT
public:
    explicit BrowserBox(QWidget* parent = nullptr);
    ~BrowserBox() override;

    // Creates the web view once; before that no page loads and no script runs.
    void CreateWebView();
    bool HasWebView() const { return view_ != nullptr; }
    // Ends the page: the web view goes, and with it the page's render
    // process (unless another page shares it), whatever its scripts are
    // doing; nothing of the old page is told any more (no RenderProcessGone,
    // no NavigationCompleted), and waits for its answers end at once. The
    // next load makes a new web view, with the box's settings. Not to be
    // called from inside one of the page's own signals.
    void DropWebView();

    // The address the box was last told to show: a URL ("file:///...",
    // "about:blank") or a file path in the program's "\"-separated form.
    Text Address() const { return address_; }
    // Shows the address, navigating only when it differs from the current one.
    void SetAddress(const Text& address);
    // Shows the address, reloading it when it is the current one.
    void Navigate(const Text& address);

    // Runs the script in the page and waits for its value while the
    // application keeps handling events other than the user's input (see
    // UserInputHold), at most timeoutMs. Gives the value as
    // JSON text (a string between double quotes with JSON escapes) or an
    // empty text when there is no value; status tells why. With
    // ScriptAnswerForm::StringAsIs a string value comes as it is.
    Text ExecuteScriptSync(const Text& script, int timeoutMs = 500, ScriptStatus* status = nullptr,
        ScriptAnswerForm form = ScriptAnswerForm::Json);
    // The same, waiting for as long as the page is alive and at work (see
    // LivePageLimits) instead of a fixed time: NoAnswer means the page's
    // render process ended or hung, or the application quits. Meanwhile the
    // window is painted and the program's events flow, but the user's input
    // waits until the answer is in (it could change what is being read), and
    // a wait longer than a moment shows the busy cursor.
    Text ExecuteScriptWhileAlive(const Text& script, const LivePageLimits& limits,
        ScriptStatus* status = nullptr, ScriptAnswerForm form = ScriptAnswerForm::Json);
    // The same in two steps: the script goes to the page now, and its answer
    // is waited for later, while the page works. StartScript gives null
    // without a web view or a script.
    struct StartedScript;
    std::shared_ptr<StartedScript> StartScript(const Text& script);
    Text FinishScriptWhileAlive(const std::shared_ptr<StartedScript>& started, const LivePageLimits& limits,
        ScriptStatus* status = nullptr, ScriptAnswerForm form = ScriptAnswerForm::Json);
    // The page's calls of window.wakeProgram() so far: the page's way of
    // telling that something the program polls it for has changed.
    int64_t PageWakes() const;
    // Waits up to limitMs while events flow (the user's input held, as by
    // the other waits), ending early at the page's next wake; returns at once
    // when the page woke since wakesSeen (PageWakes before the caller's poll).
    void WaitForPageWake(int limitMs, int64_t wakesSeen);
    // Ends every wait of ExecuteScriptWhileAlive and FinishScriptWhileAlive
    // under way now, with NoAnswer: the program no longer needs the answer.
    void CutWaits();
    // Whether a wait for a page's answer or wake, of any box, is under way
    // now: the caller runs inside it.
    static bool AnyWaitUnderWay() { return waitsUnderWay_ > 0; }
    // Fired a few times a second while ExecuteScriptWhileAlive or
    // FinishScriptWhileAlive waits for a page of any box, with how long that
    // wait has lasted: the program tells of a page that keeps it waiting, and
    // may cut the wait (CutWaits) when the user asks to go elsewhere.
    static EventSlot<qint64>& LiveWaitLooks();
    // How long the outermost of those waits under way has lasted; -1 while
    // none is. Each such wait has a number of its own.
    static qint64 LiveWaitMs() { return liveWaits_ > 0 ? liveWaitSince_.elapsed() : -1; }
    static int64_t LiveWaitNumber() { return liveWaitNumber_; }
    // The page's render process, 0 while none runs.
    qint64 RenderProcessId() const;
    // Whether the page's render process has ended, also before the engine
    // has told of it (which a loaded machine can hold back for seconds), and
    // also when it is gone from the system already.
    bool RenderProcessEnded() const;

    // Lets the page run its own scripts or not (they run by default). Scripts
    // the program runs through ExecuteScriptSync are not affected.
    void SetScriptsEnabled(bool enabled);
    // Limits the local files the box loads to these files and the files
    // below these folders (program paths; a folder ends with "\"); every
    // other file: address is refused. An empty list lifts the limit.
    void LimitLocalFiles(const TextArray& allowed);

    // Sends a message to the page's 'message' listeners; event.data is the
    // parsed JSON value, or the text itself. False when there is no web view
    // or the JSON text does not parse.
    bool PostWebMessageAsJson(const Text& json);
    bool PostWebMessageAsString(const Text& text);

    // The page posted a message.
    EventSlot<const WebMessageArgs&> WebMessageReceived;
    // A navigation of the page is about to start; a handler result of 1 cancels it.
    EventSlot<const Text&> NavigationStarting;
    // The page finished loading (true) or failed to (false).
    EventSlot<bool> NavigationCompleted;
    EventSlot<const Text&> DocumentTitleChanged;
    // The page asked for a new window (a link with a new-window target, or
    // window.open). No window opens either way; a result of 1 marks it handled.
    EventSlot<const Text&> NewWindowRequested;
    // The page's render process ended (crashed or was killed); the page shows
    // nothing and answers no script until it is loaded again.
    EventSlot<> RenderProcessGone;
    // The page called window.wakeProgram() (see PageWakes).
    EventSlot<> PageWoke;

    QWebEngineView* WebView() const { return view_; } // owned by the box's layout

private:
    friend class BrowserPage;
    friend class WebMessageBridge;

    void LoadAddress(const Text& address);
    // Runs the script; waitForAnswer returns once the answer is in or the
    // wait gives up.
    Text RunScript(const Text& script, ScriptStatus& outcome, ScriptAnswerForm form,
        const std::function<void(PumpingWait&)>& waitForAnswer);
    Text TakeAnswer(const std::shared_ptr<StartedScript>& started, ScriptStatus& outcome,
        ScriptAnswerForm form, const std::function<void(PumpingWait&)>& waitForAnswer);
    // Waits while the page lives and works (see ExecuteScriptWhileAlive).
    void WaitWhileAlive(PumpingWait& wait, const LivePageLimits& limits);
    void OnMessageFromPage(const QString& json);
    void OnPageWake();
    bool OnNavigationRequest(const QUrl& url);
    void OnNewWindowRequested(QWebEngineNewWindowRequest& request);

    Text address_;
    Text previousAddress_; // taken back when a handler cancels the navigation to address_
    bool scriptsEnabled_ = true; // see SetScriptsEnabled
    QWebEngineView* view_ = nullptr; // child widget
    BrowserPage* page_ = nullptr; // owned by view_
    WebMessageBridge* bridge_ = nullptr; // child object
    QWebChannel* channel_ = nullptr; // child object
    LocalFileFilter* fileFilter_ = nullptr; // child object
    std::vector<PumpingWait*> waits_; // WaitWhileAlive's waits under way, innermost last
    std::vector<PumpingWait*> wakeWaits_; // WaitForPageWake's waits under way
    int64_t pageWakes_ = 0;
    static int waitsUnderWay_;
    static int liveWaits_;
    static QElapsedTimer liveWaitSince_;
    static int64_t liveWaitNumber_;
};

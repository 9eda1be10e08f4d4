#include "app/editors/web_editor_pages.h"

#include "core/texts/escaping.h"
#include "core/texts/html_filter.h"
#include "platform/files.h"
#include "platform/message_loop.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace {

// Where a page keeps the open note's text as it went in, to tell at a save
// whether the document has changed since: a text the page cannot hold as it
// is (unpaired surrogates) is compared as the page took it.
const Text DocumentAsOpened = QStringLiteral("window.noteAsOpened");

Text Flag(int32_t value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Where a page keeps the token of the note it holds (see NoteToken); set
// only once the setter went through.
const Text NoteTokenName = QStringLiteral("window.noteToken");

// The call that puts a document into a page: setter('text'[, selection]),
// through DocumentAsOpened when it opens a note, then the note's token (0
// for a text that is no note that opened). Built in one buffer: the text may
// be megabytes.
Text SetterScript(const Text& object, const Text& setter, const Text& text, const Text& selection,
    bool opensNote, int64_t token)
{
    const Text literal = EscapeForScriptString(text);
    Text script;
    script.reserve(
        object.size() + setter.size() + DocumentAsOpened.size() + literal.size() + selection.size() + 16);
    script += object;
    script += QLatin1Char('.');
    script += setter;
    script += QLatin1Char('(');
    if (opensNote) {
        script += DocumentAsOpened;
        script += QLatin1Char('=');
    }
    script += QLatin1Char('\'');
    script += literal;
    script += QLatin1Char('\'');
    if (!selection.isEmpty()) {
        script += QStringLiteral(", ");
        script += selection;
    }
    script += QStringLiteral(");");
    script += NoteTokenName + QLatin1Char('=') + QString::number(token) + QLatin1Char(';');
    return script;
}

// 1 once the page's editor object is there (its script has run) and ready.
Text ReadyPoll(const Text& object)
{
    return QStringLiteral("(typeof ") + object + QStringLiteral(" === 'object' && ") + object
        + QStringLiteral(".isReady()) ? 1 : 0");
}

// The key of the mark that follows the user's input into a page (see
// InputGiven): one no keyboard here has, which the pages swallow.
constexpr Qt::Key InputMarkKey = Qt::Key_F24;

// True in the page once it has counted the mark (or when it counts none:
// not one of the program's pages).
Text InputMarkCounted(int64_t mark)
{
    return QStringLiteral("(typeof window.inputMarks!=='number'||window.inputMarks>=") + QString::number(mark)
        + QStringLiteral(")");
}

// The script, answering null until the page has counted the mark (none: as it is).
Text MarkGuarded(const Text& script, int64_t mark)
{
    if (mark == 0)
        return script;
    Text guarded = script;
    if (guarded.endsWith(QLatin1Char(';')))
        guarded.chop(1);
    return QLatin1Char('(') + InputMarkCounted(mark) + QStringLiteral("?(") + guarded
        + QStringLiteral("):null)");
}

// The page's value, a string with each lone surrogate (a note's file may
// hold one) turned into one U+FFFD: the engine hands a string over as UTF-8,
// where such a unit would come out as three. A document without surrogates
// (nearly every one) is only scanned once, for a plain character class.
// Reads take the document as it is and ask for this only when what came
// over may hold such a unit (MayHoldLoneSurrogate): the page's scan of a
// document of megabytes takes milliseconds, the program's look far less.
Text WellFormedString(const Text& value)
{
    return QStringLiteral("((d)=>typeof d!=='string'||!/[\\uD800-\\uDFFF]/.test(d)?d:"
                          "d.replace(/[\\uD800-\\uDBFF](?![\\uDC00-\\uDFFF])"
                          "|[\\uDC00-\\uDFFF](?<![\\uD800-\\uDBFF][\\uDC00-\\uDFFF])/g,'\\uFFFD'))(")
        + value + QLatin1Char(')');
}

// Whether a string the page handed over may have held a lone surrogate:
// three replacement characters in a row, as the engine gives for one.
bool MayHoldLoneSurrogate(const Text& text)
{
    const QChar replacement = QChar::ReplacementCharacter;
    for (qsizetype at = text.indexOf(replacement); at >= 0 && at + 2 < text.size();
         at = text.indexOf(replacement, at + 1)) {
        if (text[at + 1] == replacement && text[at + 2] == replacement)
            return true;
    }
    return false;
}

// The pause between two polls of a page that has not yet given the answer
// waited for. Our pages tell when the answer may have come (a counted input
// mark, the editor made: window.wakeProgram), which ends the pause at once;
// the polls themselves stay for a page that cannot tell. They come a few
// milliseconds apart at first, then longer and longer, up to a few polls a
// second, so that they are no work that keeps an idle page from being seen
// as idle.
class PollPace {
public:
    PollPace(BrowserBox& box, int firstDelayMs, int quickMs)
        : box_(box)
        , delayMs_(firstDelayMs)
        , quickMs_(quickMs)
        , wakesSeen_(box.PageWakes())
    {
        waited_.start();
    }
    // Waits until the next poll, the program's events flowing meanwhile.
    void WaitForNextPoll()
    {
        box_.WaitForPageWake(delayMs_, wakesSeen_);
        // A wake during the poll that follows counts for the next pause.
        wakesSeen_ = box_.PageWakes();
        if (waited_.elapsed() >= quickMs_)
            delayMs_ = qMin(delayMs_ * 2, 200);
    }

private:
    BrowserBox& box_;
    int delayMs_;
    int quickMs_;
    int64_t wakesSeen_;
    QElapsedTimer waited_;
};

} // namespace

WebEditorPages::WebEditorPages(
    BrowserBox& htmlBrowser, BrowserBox& markdownBrowser, const Text& programFolder)
    : programFolder_(programFolder)
{
    PageState& html = pages_[0];
    html.browser = &htmlBrowser;
    html.object = QStringLiteral("window.HtmlEditor");
    html.file = QStringLiteral("editor\\html.html");
    html.setter = QStringLiteral("setHTML");
    html.getter = QStringLiteral("getHTML");
    html.defaultMode = QStringLiteral("design");
    html.otherMode = QStringLiteral("source");
    html.type = WebEditorType::Html;

    PageState& markdown = pages_[1];
    markdown.browser = &markdownBrowser;
    markdown.object = QStringLiteral("window.MarkdownEditor");
    markdown.file = QStringLiteral("editor\\md.html");
    markdown.setter = QStringLiteral("setMarkdown");
    markdown.getter = QStringLiteral("getMarkdown");
    markdown.defaultMode = QStringLiteral("split");
    markdown.otherMode = QStringLiteral("editor-only");
    markdown.type = WebEditorType::Markdown;

    for (PageState& page : pages_) {
        PageState* state = &page;
        page.inputPause.setSingleShot(true);
        QObject::connect(&page.inputPause, &QTimer::timeout, [this, state] {
            if (!state->composing)
                SendInputMark(*state);
        });
        page.browser->NavigationStarting.Bind(page.browser,
            [this, state](const Text& address) { return OnNavigationStarting(*state, address) ? 0 : 1; });
        page.browser->NavigationCompleted.Bind(page.browser, [this, state](bool loaded) {
            OnNavigationCompleted(*state, loaded);
            return 0;
        });
        page.browser->RenderProcessGone.Bind(page.browser, [this, state] {
            OnPageLost(*state);
            return 0;
        });
        page.watchPoll.setSingleShot(true);
        QObject::connect(&page.watchPoll, &QTimer::timeout, [this, state] { PollWatchedPage(*state); });
        page.browser->PageWoke.Bind(page.browser, [state] {
            if (state->watched)
                state->watchPoll.start(0);
            return 0;
        });
    }
}

WebEditorPages::~WebEditorPages()
{
    for (PageState& page : pages_) {
        page.browser->NavigationStarting.Unbind();
        page.browser->NavigationCompleted.Unbind();
        page.browser->RenderProcessGone.Unbind();
        page.browser->PageWoke.Unbind();
    }
}

Text WebEditorPages::PageAddress(const PageState& page) const
{
    return programFolder_ + page.file;
}

bool WebEditorPages::OnNavigationStarting(PageState& page, const Text& address)
{
    // The page itself (also reloaded, or with a fragment) may load; nothing
    // else replaces an editor page: links open outside, through the program.
    QUrl target(address);
    target.setFragment(QString());
    return target == QUrl::fromLocalFile(ToNativePath(PageAddress(page)));
}

bool WebEditorPages::ShowsOwnPage(const PageState& page) const
{
    const QWebEngineView* view = page.browser->WebView();
    if (!view)
        return false;
    QUrl url = view->url();
    url.setFragment(QString());
    url.setQuery(QString());
    return url.isLocalFile()
        && QDir::cleanPath(url.toLocalFile()) == QDir::cleanPath(ToNativePath(PageAddress(page)));
}

// The guard above is not asked for every address: the engine goes to an
// about: address without asking. A page that got elsewhere that way has no
// editor in it, so it counts as lost.
void WebEditorPages::OnNavigationCompleted(PageState& page, bool loaded)
{
    if ((page.ready || page.holdsNote) && !ShowsOwnPage(page))
        OnPageLost(page);
    // A page that failed to load is loaded again by the next load.
    else if (!loaded && !page.ready)
        page.loading = false;
}

void WebEditorPages::OnPageLost(PageState& page)
{
    ++page.lifetime;
    page.hung = false;
    page.noteToken = 0;
    page.ready = false;
    page.holdsNote = false;
    page.loading = false;
    page.watched = false;
    page.readOnly = false;
    page.lockedAfterFailedLoad = false;
    ForgetInputMarks(page);
    // Deferred: the engine is still reporting the crash or the navigation.
    const std::weak_ptr<bool> alive = alive_;
    const int32_t type = page.type;
    QMetaObject::invokeMethod(
        page.browser,
        [this, alive, type] {
            if (!alive.expired())
                PageCrashed.Fire(type);
        },
        Qt::QueuedConnection);
}

Text WebEditorPages::Read(PageState& page, const Text& call, int32_t keepQuotes, ScriptStatus* status)
{
    return ReadScript(page, page.object + QLatin1Char('.') + call, keepQuotes, status);
}

Text WebEditorPages::ReadScript(PageState& page, const Text& script, int32_t keepQuotes, ScriptStatus* status)
{
    Text result = Call(page, script, status);
    UnescapeScriptText(result, 0);
    if (keepQuotes == 0 && result.size() > 1)
        result = result.mid(1, result.size() - 2);
    return result;
}

void WebEditorPages::InputGiven(int32_t type, const QEvent& input)
{
    if (sendingMark_)
        return;
    PageState& page = Page(type);
    page.inputGiven = true;
    page.startedRead.reset();
    // Keys the input method takes for a composition never come here; what
    // it shows comes as its own events.
    if (input.type() == QEvent::InputMethod)
        page.composing = !static_cast<const QInputMethodEvent&>(input).preeditString().isEmpty();
    // Sent while the user looks, the mark is counted by the time a save
    // reads the page, which then reads at once.
    page.inputPause.start(InputMarkDelayMs);
}

void WebEditorPages::ForgetInputMarks(PageState& page)
{
    page.inputGiven = false;
    page.composing = false;
    page.inputMarks = 0;
    page.marksCounted = 0;
    page.inputPause.stop();
    page.startedRead.reset();
}

int64_t WebEditorPages::SendInputMark(PageState& page)
{
    QWebEngineView* view = page.browser->WebView();
    if (!page.inputGiven || !page.ready || page.hung || !view)
        return 0;
    page.inputGiven = false;
    page.inputPause.stop();
    QWidget* input = view->focusProxy() ? view->focusProxy() : view;
    // The mark goes the way of the user's input, behind it; the page counts
    // it and hides it from its editor.
    const int64_t mark = ++page.inputMarks;
    sendingMark_ = true;
    QKeyEvent press(QEvent::KeyPress, InputMarkKey, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, InputMarkKey, Qt::NoModifier);
    QCoreApplication::sendEvent(input, &press);
    QCoreApplication::sendEvent(input, &release);
    sendingMark_ = false;
    return mark;
}

int64_t WebEditorPages::PendingInputMark(PageState& page)
{
    if (const int64_t sent = SendInputMark(page))
        return sent;
    return page.ready && !page.hung && page.inputMarks > page.marksCounted ? page.inputMarks : 0;
}

void WebEditorPages::WaitForInputMark(PageState& page, int64_t mark)
{
    const Text poll = InputMarkCounted(mark) + QStringLiteral("?1:0");
    // A page that answers but never sees the mark (it lost the input on
    // the way) is read as it is once it has done nothing for the idle
    // limit; one that is still at the input (a loaded machine holds it back)
    // is waited for. The polls grow apart, so that they are no work that
    // keeps an idle page from being seen as idle. The page is looked at as
    // a call's wait looks at it, a few times a second, not at each poll.
    LivePageWatch watch(*page.browser, PageWait);
    QElapsedTimer sinceLook;
    sinceLook.start();
    PollPace pace(*page.browser, 5, QuickAnswerMs);
    UserInputHold hold;
    const int64_t lifetime = page.lifetime;
    for (;;) {
        ScriptStatus status;
        const Text answer = CallNow(page, poll, &status, ScriptAnswerForm::Json);
        if (page.lifetime != lifetime)
            return;
        const bool counted = answer == QStringLiteral("1");
        bool lost = false;
        if (!counted && sinceLook.elapsed() >= LivePageWatch::LookIntervalMs) {
            sinceLook.restart();
            lost = watch.Look() != LivePageWatch::State::Alive;
        }
        // A mark the page lost on the way is not waited for again.
        if (counted || lost)
            page.marksCounted = qMax(page.marksCounted, mark);
        if (counted || lost || status != ScriptStatus::Answered || !page.ready)
            return;
        pace.WaitForNextPoll();
    }
}

void WebEditorPages::SettleInput(PageState& page)
{
    if (const int64_t mark = PendingInputMark(page))
        WaitForInputMark(page, mark);
}

Text WebEditorPages::Call(PageState& page, const Text& script, ScriptStatus* status, ScriptAnswerForm form)
{
    if (page.ready)
        SettleInput(page);
    return CallNow(page, script, status, form);
}

Text WebEditorPages::CallNow(PageState& page, const Text& script, ScriptStatus* status, ScriptAnswerForm form)
{
    if (!page.ready)
        return page.browser->ExecuteScriptSync(script, ScriptTimeoutMs, status, form);
    // A read started before this call may no longer be what the page holds.
    page.startedRead.reset();
    return TakeAnswer(page, page.hung ? nullptr : page.browser->StartScript(script), status, form);
}

Text WebEditorPages::TakeAnswer(PageState& page, const std::shared_ptr<BrowserBox::StartedScript>& started,
    ScriptStatus* status, ScriptAnswerForm form)
{
    ScriptStatus outcome = ScriptStatus::NoAnswer;
    Text answer;
    // A process that ended took the page with it, whether or not the engine
    // has told of it yet: nothing in it waits to be saved. A page taken for
    // hung may have gone since, too.
    if (page.ready && !stopped_ && ProcessGone(page)) {
        OnPageLost(page);
    } else if (!page.hung && !callsCut_) {
        // A hung page is not waited for again until it answers.
        const int64_t lifetime = page.lifetime;
        const int64_t userCuts = userCuts_;
        answer = page.browser->FinishScriptWhileAlive(started, PageWait, &outcome, form);
        // A wait that the program cut short says nothing of the page.
        const bool cut = (giveUpReadyWait_ && takingNote_ == &page) || callsCut_ || userCuts_ != userCuts;
        if (outcome == ScriptStatus::NoAnswer && page.ready && page.lifetime == lifetime && !stopped_
            && !cut) {
            if (ProcessGone(page))
                OnPageLost(page);
            else
                MarkHung(page);
        }
    }
    if (status)
        *status = outcome;
    return answer;
}

void WebEditorPages::MarkHung(PageState& page)
{
    QWebEngineView* view = page.browser->WebView();
    if (page.hung || !view)
        return;
    page.hung = true;
    WatchHungProcess(page);
    // The look waits behind whatever keeps the page: its answer says the
    // page works again.
    const std::weak_ptr<bool> alive = alive_;
    PageState* state = &page;
    const int64_t lifetime = page.lifetime;
    view->page()->runJavaScript(QStringLiteral("1"), [this, alive, state, lifetime](const QVariant& answer) {
        if (alive.expired() || state->lifetime != lifetime || !state->hung || !answer.isValid())
            return;
        state->hung = false;
        // Deferred: the engine is still handing over the answer. What the
        // window does then (a save) waits for the page's answers; run from
        // among the posted events, such a wait was seen getting none until
        // it gave up, the page idle meanwhile, when the page had just gone
        // on after a stop on a loaded machine. A timer runs it outside them
        // (a zero timer would be one more posted event).
        const int32_t type = state->type;
        QTimer::singleShot(1, state->browser, [this, alive, type] {
            if (!alive.expired())
                PageAnswersAgain.Fire(type);
        });
    });
}

void WebEditorPages::LookWhenFree(PageState& page)
{
    QWebEngineView* view = page.browser->WebView();
    if (stopped_ || page.hung || !page.ready || !view)
        return;
    const std::weak_ptr<bool> alive = alive_;
    PageState* state = &page;
    const int64_t lifetime = page.lifetime;
    view->page()->runJavaScript(QStringLiteral("1"), [this, alive, state, lifetime](const QVariant& answer) {
        if (alive.expired() || state->lifetime != lifetime || !answer.isValid())
            return;
        // From a timer, as PageAnswersAgain: the window's open that follows
        // waits for the page's answers.
        const int32_t type = state->type;
        QTimer::singleShot(1, state->browser, [this, alive, type] {
            if (!alive.expired() && !stopped_)
                PageReady.Fire(type);
        });
    });
}

void WebEditorPages::WatchHungProcess(PageState& page)
{
    // The end of a hung page is told when it happens, also when the engine
    // tells of it late, as an ordinary exit, or not at all: the user may
    // leave the page stopped and look at the title meanwhile.
    const std::weak_ptr<bool> alive = alive_;
    PageState* state = &page;
    const int64_t lifetime = page.lifetime;
    QTimer::singleShot(250, page.browser, [this, alive, state, lifetime] {
        if (alive.expired() || stopped_ || state->lifetime != lifetime || !state->hung)
            return;
        if (ProcessGone(*state))
            OnPageLost(*state);
        else
            WatchHungProcess(*state);
    });
}

ScriptStatus WebEditorPages::Run(PageState& page, const Text& call)
{
    ScriptStatus status;
    Call(page, page.object + QLatin1Char('.') + call, &status);
    return status;
}

void WebEditorPages::MakeReadOnlyLater(PageState& page)
{
    if (QWebEngineView* view = page.browser->WebView()) {
        view->page()->runJavaScript(page.object + QStringLiteral(".setReadOnly(true);"));
        page.readOnly = true;
        page.lockedAfterFailedLoad = true;
    }
}

bool WebEditorPages::ProcessGone(const PageState& page) const
{
    // A ready page has a process: one without lost it, whatever the engine
    // made of its end.
    return page.browser->RenderProcessEnded() || (page.ready && page.browser->RenderProcessId() <= 0);
}

bool WebEditorPages::WaitUntilReady(PageState& page)
{
    // A page whose process is gone, told or not, holds nothing and loads anew.
    if ((page.ready || page.loading) && !stopped_ && ProcessGone(page))
        OnPageLost(page);
    if (page.ready)
        return true;
    if (stopped_)
        return false;
    const Text address = PageAddress(page);
    // A page file that is not there would only be waited for in vain.
    if (!FileExists(address))
        return false;
    page.readOnly = false;
    page.lockedAfterFailedLoad = false;
    // A slow page keeps loading: loading it anew would start it over. A
    // crashed page is at its address but must load again.
    if (!page.loading) {
        // A process that ended before the engine told of it would take the
        // load, which the telling then drops (the page is lost then and the
        // open node reopened): the load waits for the telling and goes to a
        // new process.
        QElapsedTimer told;
        told.start();
        while (page.browser->RenderProcessEnded() && told.elapsed() < EndTellingLimitMs && !stopped_
            && !giveUpReadyWait_)
            WaitPumpingMessages(10, nullptr);
        // Given up meanwhile: a page whose end is still to be told loads at
        // the reopen that the telling brings; any other loads and is watched.
        if (stopped_ || (giveUpReadyWait_ && page.browser->RenderProcessEnded()))
            return false;
        if (page.browser->Address() == address)
            page.browser->Navigate(address);
        else
            page.browser->SetAddress(address);
        page.loading = true;
        ForgetInputMarks(page);
    }
    // The page is waited for as a call is (PageWait): as long as its process
    // lives and works. One that is gone fails at once; one that is hung or
    // does nothing (a broken page that never reports ready) fails once the
    // rule says so, and is watched from then on.
    const Text poll = ReadyPoll(page.object);
    const int64_t lifetime = page.lifetime;
    LivePageWatch watch(*page.browser, PageWait);
    // The polls are answered at once, no work of the page's own: a page that
    // says "not yet" past the first moments is asked less and less often, up
    // to a few times a second.
    PollPace pace(*page.browser, 10, QuickAnswerMs);
    // How long the page has answered "not yet" with nothing else to do.
    qint64 freeNotReadyMs = 0;
    QElapsedTimer sinceAnswer;
    while (!page.ready) {
        // A close meanwhile ends the wait: the page holds no note yet.
        if (stopped_)
            return false;
        // A page lost meanwhile loads again at the reopen after its loss.
        if (page.lifetime != lifetime)
            return false;
        const LivePageWatch::State state = watch.Look();
        if (giveUpReadyWait_ || state == LivePageWatch::State::Hung) {
            WatchUntilReady(page);
            return false;
        }
        if (state == LivePageWatch::State::Gone)
            return false;
        ScriptStatus status = ScriptStatus::NoAnswer;
        if (page.browser->ExecuteScriptSync(poll, ScriptTimeoutMs, &status) == QStringLiteral("1"))
            break;
        if (status != ScriptStatus::NoAnswer) {
            watch.Answered();
            if (sinceAnswer.isValid() && sinceAnswer.elapsed() <= FreeAnswerGapMs)
                freeNotReadyMs += sinceAnswer.elapsed();
            sinceAnswer.start();
            if (freeNotReadyMs > FreeNotReadyLimitMs) {
                WatchUntilReady(page);
                return false;
            }
        }
        pace.WaitForNextPoll();
    }
    // A load called during the wait may have marked it already.
    if (!page.ready && page.lifetime == lifetime)
        MarkReady(page);
    return page.ready;
}

void WebEditorPages::MarkReady(PageState& page)
{
    page.ready = true;
    page.loading = false;
    page.watched = false;
    if (const int32_t mode = StoredMode(page); mode != 0)
        SetWebEditorMode(page.type, mode);
}

int32_t WebEditorPages::StoredMode(const PageState& page) const
{
    return page.type == WebEditorType::Html ? HtmlEditorMode : MarkdownEditorMode;
}

void WebEditorPages::WatchUntilReady(PageState& page)
{
    if (page.watched)
        return;
    page.watched = true;
    page.watchDelayMs = 100;
    page.watchPoll.start(page.watchDelayMs);
}

// The poll's answer comes back on its own, so the program goes on meanwhile.
// Polls grow apart up to one every ten seconds: a page that never gets
// ready costs next to nothing, and one that does wakes the program.
void WebEditorPages::PollWatchedPage(PageState& page)
{
    if (!page.watched)
        return;
    QWebEngineView* view = page.browser->WebView();
    if (stopped_ || page.ready || !page.loading || !view) {
        page.watched = false;
        return;
    }
    const std::weak_ptr<bool> alive = alive_;
    PageState* state = &page;
    view->page()->runJavaScript(ReadyPoll(state->object), [this, alive, state](const QVariant& answer) {
        if (alive.expired() || !state->watched || answer.toInt() != 1)
            return;
        state->watched = false;
        state->watchPoll.stop();
        // Deferred: the engine is still handing over the answer.
        QMetaObject::invokeMethod(
            state->browser,
            [this, alive, state] {
                if (alive.expired() || stopped_ || state->ready || !state->loading)
                    return;
                MarkReady(*state);
                PageReady.Fire(state->type);
            },
            Qt::QueuedConnection);
    });
    page.watchDelayMs = qMin(page.watchDelayMs * 2, 10000);
    page.watchPoll.start(page.watchDelayMs);
}

void WebEditorPages::GiveUpReadyWait()
{
    giveUpReadyWait_ = true;
    if (takingNote_)
        takingNote_->browser->CutWaits();
}

void WebEditorPages::EndGivenUpPages()
{
    for (PageState& page : pages_) {
        if (page.ready || !page.loading || !page.watched)
            continue;
        // Late answers of the page ended are not its successor's.
        ++page.lifetime;
        page.loading = false;
        page.watched = false;
        page.watchPoll.stop();
        ForgetInputMarks(page);
        page.browser->DropWebView();
    }
}

void WebEditorPages::CutCalls()
{
    callsCut_ = true;
    for (PageState& page : pages_)
        page.browser->CutWaits();
}

void WebEditorPages::CutWaitsForUser()
{
    ++userCuts_;
    for (PageState& page : pages_)
        page.browser->CutWaits();
}

void WebEditorPages::StopWaiting()
{
    stopped_ = true;
    for (PageState& page : pages_)
        page.watched = false;
}

bool WebEditorPages::LoadWebEditor(const Text& text, int32_t type, const Text& selection, bool opensNote)
{
    PageState& page = Page(type);
    // A text that opens no note replaces the document of the note the page
    // holds (if any), as an edit of it would.
    const int64_t token = opensNote ? ++lastNoteToken_ : page.noteToken;
    page.holdsNote = false;
    page.noteToken = 0;
    if (!WaitUntilReady(page))
        return false;
    if (giveUpReadyWait_) {
        LookWhenFree(page);
        return false;
    }
    // The open note's text goes in through DocumentAsOpened: while the page
    // holds it unchanged, its getter gives back that very string.
    ScriptStatus status;
    takingNote_ = &page;
    Call(page, SetterScript(page.object, page.setter, text, selection, opensNote, token), &status);
    takingNote_ = nullptr;
    // The setter gives no value; no answer at all means the page is gone or
    // hung, and may still hold the note that was open before.
    page.holdsNote = status == ScriptStatus::Answered || status == ScriptStatus::NoValue;
    if (page.holdsNote)
        page.noteToken = token;
    if (!page.holdsNote && page.ready) {
        MakeReadOnlyLater(page);
        // The wait was given up (a hung page has a look of its own).
        LookWhenFree(page);
    } else if (page.holdsNote && page.lockedAfterFailedLoad && SetReadOnly(type, false))
        page.lockedAfterFailedLoad = false;
    return page.holdsNote;
}

bool WebEditorPages::ReplaceWebEditorText(const Text& text, int32_t type, ScriptStatus* status)
{
    ScriptStatus ignored;
    ScriptStatus& outcome = status ? *status : ignored;
    PageState& page = Page(type);
    if (!page.ready || !page.holdsNote) {
        outcome = ScriptStatus::NoWebView;
        return false;
    }
    // 1 once the page replaced its document; a page without the function
    // (or one that threw) gives no value.
    const Text answer = Read(page,
        QStringLiteral("replaceDocument('") + EscapeForScriptString(text) + QStringLiteral("');"), 0,
        &outcome);
    return outcome == ScriptStatus::Answered && answer == QStringLiteral("1");
}

Text WebEditorPages::ReadDocument(
    PageState& page, const Text& script, const Text& wellFormedScript, ScriptStatus* status)
{
    ScriptStatus outcome = ScriptStatus::NoWebView;
    Text text;
    // The document comes as the page's string, its line ends turned by the
    // caller: a JSON text of it would be written and read back for nothing.
    if (page.ready) {
        // The look whether the user's input has arrived goes with the read
        // (one call, not two): a page that has not counted the mark yet
        // gives null, and is read again once it has.
        const int64_t lifetime = page.lifetime;
        std::optional<PageState::StartedRead> started = std::exchange(page.startedRead, std::nullopt);
        if (started && started->script != script)
            started.reset();
        const int64_t mark = started ? started->mark : PendingInputMark(page);
        if (started)
            text = TakeAnswer(page, started->started, &outcome, ScriptAnswerForm::StringAsIs);
        else
            text = CallNow(page, MarkGuarded(script, mark), &outcome, ScriptAnswerForm::StringAsIs);
        if (mark != 0 && outcome == ScriptStatus::Answered && page.lifetime == lifetime)
            page.marksCounted = qMax(page.marksCounted, mark);
        if (mark != 0 && outcome == ScriptStatus::NoValue && page.ready) {
            WaitForInputMark(page, mark);
            text = CallNow(page, script, &outcome, ScriptAnswerForm::StringAsIs);
        }
        if (outcome == ScriptStatus::Answered && page.lifetime == lifetime && MayHoldLoneSurrogate(text))
            text = CallNow(page, wellFormedScript, &outcome, ScriptAnswerForm::StringAsIs);
    }
    // A page that does not hold the open note gives no note's text.
    if (!page.holdsNote && outcome == ScriptStatus::Answered)
        outcome = ScriptStatus::NoValue;
    if (status)
        *status = outcome;
    return outcome == ScriptStatus::Answered ? text : Text();
}

Text WebEditorPages::GetWebEditorText(int32_t type, ScriptStatus* status)
{
    PageState& page = Page(type);
    const Text getter = page.object + QLatin1Char('.') + page.getter + QStringLiteral("()");
    return TakeWithCrLfLineEnds(
        ReadDocument(page, getter + QLatin1Char(';'), WellFormedString(getter) + QLatin1Char(';'), status),
        0);
}

Text WebEditorPages::SaveReadScript(const PageState& page, bool wellFormed) const
{
    // One string: the token of the note the page holds, the selection's
    // JSON, 1 when the document is the one the open note went in as (else
    // 0), each followed by a line feed, then the document. A page that gives
    // no document gives nothing, as its getter alone does.
    return QStringLiteral("(function(){const p=") + page.object + QStringLiteral(";const t=p.") + page.getter
        + QStringLiteral("();if(t===null||t===undefined)return t;let r=null;"
                         "try{r=p.getSelectionRange();}catch(e){}return String(")
        + NoteTokenName + QStringLiteral(")+'\\n'+JSON.stringify(r)+'\\n'+(t===") + DocumentAsOpened
        + QStringLiteral("?1:0)+'\\n'+")
        + (wellFormed ? WellFormedString(QStringLiteral("t")) : QStringLiteral("t"))
        + QStringLiteral(";})();");
}

void WebEditorPages::StartSaveRead(int32_t type)
{
    PageState& page = Page(type);
    if (!page.ready || page.hung || !page.holdsNote)
        return;
    const Text script = SaveReadScript(page, false);
    const int64_t mark = PendingInputMark(page);
    std::shared_ptr<BrowserBox::StartedScript> started = page.browser->StartScript(MarkGuarded(script, mark));
    if (!started)
        return;
    page.startedRead = PageState::StartedRead { started, script, mark };
    // Taken by a save in this turn of the event loop, or not at all.
    const std::weak_ptr<bool> alive = alive_;
    PageState* state = &page;
    QTimer::singleShot(0, page.browser, [alive, state, started] {
        if (!alive.expired() && state->startedRead && state->startedRead->started == started)
            state->startedRead.reset();
    });
}

Text WebEditorPages::GetWebEditorTextAndSelection(
    int32_t type, Text& selection, ScriptStatus* status, bool* asOpened, int64_t noteToken, bool* otherNote)
{
    selection.clear();
    if (asOpened)
        *asOpened = false;
    if (otherNote)
        *otherNote = false;
    PageState& page = Page(type);
    ScriptStatus outcome = ScriptStatus::NoWebView;
    Text answer = ReadDocument(page, SaveReadScript(page, false), SaveReadScript(page, true), &outcome);
    const auto takeLine = [&answer](qsizetype& from) {
        const qsizetype lineEnd = answer.indexOf(QLatin1Char('\n'), from);
        const Text line = answer.mid(from, lineEnd < 0 ? -1 : lineEnd - from);
        from = lineEnd < 0 ? answer.size() : lineEnd + 1;
        return line;
    };
    qsizetype at = 0;
    if (outcome == ScriptStatus::Answered) {
        // The document is the caller's note only when the page holds the
        // note that went in last, and that is the one the caller means.
        const Text token = takeLine(at);
        if (token != QString::number(page.noteToken) || (noteToken != 0 && page.noteToken != noteToken)) {
            outcome = ScriptStatus::NoValue;
            if (otherNote)
                *otherNote = true;
        }
    }
    if (status)
        *status = outcome;
    if (outcome != ScriptStatus::Answered)
        return Text();
    const Text range = takeLine(at);
    if (range.size() > 1 && range.startsWith(QLatin1Char('{')) && range.endsWith(QLatin1Char('}')))
        selection = range.mid(1, range.size() - 2);
    const bool unchanged = takeLine(at) == QStringLiteral("1");
    if (asOpened)
        *asOpened = unchanged;
    return TakeWithCrLfLineEnds(std::move(answer), at);
}

int32_t WebEditorPages::IsWebEditorAltMode(int32_t type)
{
    if (type != WebEditorType::Html && type != WebEditorType::Markdown)
        return 0;
    PageState& page = Page(type);
    // A page that never loaded has no mode: the stored setting stays as it
    // is. One that is loading is not asked: the answer would wait for it.
    const int32_t setting = StoredMode(page);
    if (!page.ready)
        return setting;
    ScriptStatus status;
    const Text mode = Read(page, QStringLiteral("getMode();"), 0, &status);
    if (status != ScriptStatus::Answered)
        return setting;
    return mode == page.defaultMode ? 0 : 1;
}

void WebEditorPages::SetWebEditorMode(int32_t type, int32_t mode)
{
    PageState& page = Page(type);
    const Text name = mode <= 0 ? page.defaultMode : page.otherMode;
    Run(page, QStringLiteral("setMode(\"") + name + QStringLiteral("\");"));
}

Text WebEditorPages::SelectionHtmlToText(const Text& html)
{
    Text text = html;
    FilterHtmlTags(text, Text(), Text(), Text(), Text());
    return text;
}

// A page call that gives text: the HTML page in design mode answers with
// markup (asked with "true"), which is turned into its plain text.
Text WebEditorPages::ReadPlainText(int32_t type, const Text& function)
{
    if (type == WebEditorType::Html && IsWebEditorAltMode(type) != 1)
        return SelectionHtmlToText(Read(Page(type), function + QStringLiteral("(true);")));
    return Read(Page(type), function + QStringLiteral("();"));
}

Text WebEditorPages::GetWebSelectedText(int32_t type)
{
    return ReadPlainText(type, QStringLiteral("getSelectedText"));
}

Text WebEditorPages::GetWebTextAfterCursor(int32_t type)
{
    return ReadPlainText(type, QStringLiteral("getTextAfterCursor"));
}

Text WebEditorPages::GetWebSelectionRangeText(int32_t type)
{
    return Read(Page(type), QStringLiteral("getSelectionRange();"), 1);
}

void WebEditorPages::GetWebSelectionRange(int32_t type, int32_t& start, int32_t& end)
{
    const QJsonObject range = QJsonDocument::fromJson(GetWebSelectionRangeText(type).toUtf8()).object();
    start = range.value(QStringLiteral("start")).toInt(0);
    end = range.value(QStringLiteral("end")).toInt(0);
}

int32_t WebEditorPages::GetWebSelectionStart(int32_t type)
{
    int32_t start = 0;
    int32_t end = 0;
    GetWebSelectionRange(type, start, end);
    return start;
}

void WebEditorPages::SetWebSelectionRange(int32_t type, int32_t start, int32_t end, const Text& rangeText)
{
    Text range = rangeText;
    if (range.isEmpty())
        range = QStringLiteral("{\"start\":%1, \"end\":%2}").arg(start).arg(end);
    Run(Page(type), QStringLiteral("setSelectionRange(") + range + QStringLiteral(");"));
}

bool WebEditorPages::SetReadOnly(int32_t type, bool readOnly)
{
    PageState& page = Page(type);
    if (page.readOnly == readOnly)
        return true;
    const ScriptStatus status
        = Run(page, QStringLiteral("setReadOnly(") + Flag(readOnly) + QStringLiteral(");"));
    if (status != ScriptStatus::Answered && status != ScriptStatus::NoValue)
        return false;
    page.readOnly = readOnly;
    return true;
}

QJsonObject WebEditorPages::FindAnswer(PageState& page, const Text& call)
{
    ScriptStatus status = ScriptStatus::NoAnswer;
    const Text answer = Call(page, page.object + QLatin1Char('.') + call, &status);
    if (status != ScriptStatus::Answered)
        return QJsonObject();
    return QJsonDocument::fromJson(answer.toUtf8()).object();
}

Text WebEditorPages::FindInWebEditor(
    const Text& text, int32_t backwards, int32_t matchCase, int32_t regex, int32_t type, bool* tooCostly)
{
    if (tooCostly)
        *tooCostly = false;
    if (type != WebEditorType::Html && type != WebEditorType::Markdown)
        return Text();
    PageState& page = Page(type);
    // Given a limit, the page answers with the hit's text ("hit", null for
    // none), "tooCostly", or the id of a find under way ("searching"), whose
    // outcome it gives when asked once it is there; it wakes the program then.
    QJsonObject answer = FindAnswer(page,
        QStringLiteral("find('") + EscapeForScriptString(text) + QStringLiteral("',") + Flag(backwards)
            + QStringLiteral(",") + Flag(matchCase) + QStringLiteral(",false,") + Flag(regex)
            + QStringLiteral(",") + QString::number(FindLimitMs) + QStringLiteral(");"));
    const QJsonValue searching = answer.value(QStringLiteral("searching"));
    if (!searching.isUndefined()) {
        const Text poll
            = QStringLiteral("findOutcome(") + QString::number(searching.toInteger()) + QStringLiteral(");");
        const int64_t lifetime = page.lifetime;
        PollPace pace(*page.browser, 5, QuickAnswerMs);
        // A close or an end given meanwhile cuts the wait short: the find
        // has found nothing then.
        while (answer.contains(QStringLiteral("searching")) && !stopped_ && !callsCut_
            && page.lifetime == lifetime) {
            pace.WaitForNextPoll();
            answer = FindAnswer(page, poll);
        }
    }
    if (tooCostly)
        *tooCostly = answer.value(QStringLiteral("tooCostly")).toBool();
    return answer.value(QStringLiteral("hit")).toString();
}

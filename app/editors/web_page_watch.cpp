// Whether a page is ready, hung or gone: the waits for a page to get ready, the
// watch of one that a load or a call gave up on, and the cuts of those waits.
#include "app/editors/web_editor_pages.h"
#include "app/editors/web_page_scripts.h"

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

using namespace page_scripts;

void WebEditorPages::MarkHung(PageState& page)
{
    if (page.hung || !page.browser->WebView())
        return;
    page.hung = true;
    WatchHungProcess(page);
    LookUntilAnswered(page, &PageState::hung);
}

void WebEditorPages::MarkLeftBusy(PageState& page)
{
    if (page.leftBusy || !page.browser->WebView())
        return;
    page.leftBusy = true;
    LookUntilAnswered(page, &PageState::leftBusy);
}

void WebEditorPages::LookUntilAnswered(PageState& page, bool PageState::*mark)
{
    QWebEngineView* view = page.browser->WebView();
    if (!view)
        return;
    // The look waits behind whatever keeps the page: its answer says the
    // page works again.
    const std::weak_ptr<bool> alive = alive_;
    PageState* state = &page;
    const int64_t lifetime = page.lifetime;
    view->page()->runJavaScript(QStringLiteral("1"), [this, alive, state, lifetime, mark](const QVariant& answer) {
        if (alive.expired() || state->lifetime != lifetime || !(state->*mark) || !answer.isValid())
            return;
        state->*mark = false;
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
    page.leftBusy = false;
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

void WebEditorPages::ForgetLoad(PageState& page)
{
    ++page.lifetime;
    page.loading = false;
    page.watched = false;
    page.leftBusy = false;
    ForgetInputMarks(page);
}

void WebEditorPages::EndGivenUpPages()
{
    for (PageState& page : pages_) {
        if (page.ready || !page.loading || !page.watched)
            continue;
        // Late answers of the page ended are not its successor's.
        ForgetLoad(page);
        page.watchPoll.stop();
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

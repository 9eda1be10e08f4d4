// Calls into a page: the input marks that keep them behind the user's input,
// the wait for an answer, and the reads, setters and finds built on them.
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
    if (!page.inputGiven || !page.ready || page.Unanswering() || !view)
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
    return page.ready && !page.Unanswering() && page.inputMarks > page.marksCounted ? page.inputMarks : 0;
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
    return TakeAnswer(page, page.Unanswering() ? nullptr : page.browser->StartScript(script), status, form);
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
    } else if (!page.Unanswering() && !callsCut_) {
        // A hung page, or one given up for the user, is not waited for
        // again until it answers.
        const int64_t lifetime = page.lifetime;
        const int64_t userCuts = userCuts_;
        answer = page.browser->FinishScriptWhileAlive(started, PageWait, &outcome, form);
        // A wait that the program cut short says nothing of the page.
        const bool cut = (giveUpReadyWait_ && takingNote_ == &page) || callsCut_ || userCuts_ != userCuts;
        if (outcome == ScriptStatus::NoAnswer && userCuts_ != userCuts && page.lifetime == lifetime)
            MarkLeftBusy(page);
        else if (outcome != ScriptStatus::NoAnswer)
            page.leftBusy = false;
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
    if (!page.ready || page.Unanswering() || !page.holdsNote)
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
    // is. One that is loading is not asked: the answer would wait for it. Nor
    // is one left busy for the user: a close would wait for it to keep a
    // setting.
    const int32_t setting = StoredMode(page);
    if (!page.ready || page.leftBusy)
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

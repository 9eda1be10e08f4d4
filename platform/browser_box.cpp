#include "platform/browser_box.h"

#include "platform/files.h"
#include "platform/message_loop.h"
#include "platform/process_stat.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include <memory>
#include <utility>

#include <unistd.h>

// The object the page's message interface talks to over the web channel.
class WebMessageBridge : public QObject {
    Q_OBJECT
public:
    explicit WebMessageBridge(BrowserBox* box)
        : QObject(box)
        , box_(box)
    {
    }

    // Called by the page with the JSON text of the posted value.
    Q_INVOKABLE void postMessage(const QString& json) { box_->OnMessageFromPage(json); }
    // Called by the page's window.wakeProgram().
    Q_INVOKABLE void wake() { box_->OnPageWake(); }

Q_SIGNALS:
    // Delivered to the page's 'message' listeners as the parsed value.
    void messageToPage(const QString& json);

private:
    BrowserBox* box_; // owns this bridge
};

class BrowserPage : public QWebEnginePage {
public:
    BrowserPage(BrowserBox* box, QObject* parent)
        : QWebEnginePage(parent)
        , box_(box)
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override
    {
        return !isMainFrame || box_->OnNavigationRequest(url);
    }

private:
    BrowserBox* box_; // owns the view that owns this page
};

// Refuses file: addresses outside the allowed files and folders.
class LocalFileFilter : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        const QUrl url = info.requestUrl();
        if (!url.isLocalFile() || allowed_.isEmpty())
            return;
        const QString path = QDir::cleanPath(url.toLocalFile());
        for (const QString& entry : allowed_) {
            if (entry.endsWith(QLatin1Char('/')) ? path.startsWith(entry) : path == entry)
                return;
        }
        info.block(true);
    }

    QStringList allowed_; // native paths; folders end with "/"
};

namespace {

const char kBridgeName[] = "notesBrowserBridge";

// Offers the page window.chrome.webview with postMessage and a 'message'
// event. Messages the page posts before the channel is up wait in a queue.
const char kMessageInterface[] = R"JS(
(function () {
  'use strict';
  if (window.chrome && window.chrome.webview) return;
  const target = new EventTarget();
  const outbox = [];
  let bridge = null;
  const webview = {
    postMessage(value) {
      let json = JSON.stringify(value);
      if (json === undefined) json = 'null';
      if (bridge) bridge.postMessage(json); else outbox.push(json);
    },
    addEventListener(type, listener, options) { target.addEventListener(type, listener, options); },
    removeEventListener(type, listener, options) { target.removeEventListener(type, listener, options); },
  };
  if (!window.chrome) window.chrome = {};
  Object.defineProperty(window.chrome, 'webview', { value: webview, enumerable: true });
  // Tells the program that what it may be polling the page for has changed;
  // a call before the channel is up is made once it is.
  let wakePending = false;
  Object.defineProperty(window, 'wakeProgram', {
    value: function () {
      if (bridge) bridge.wake(); else wakePending = true;
    },
  });
  new QWebChannel(qt.webChannelTransport, function (channel) {
    bridge = channel.objects.notesBrowserBridge;
    if (wakePending) bridge.wake();
    bridge.messageToPage.connect(function (json) {
      target.dispatchEvent(new MessageEvent('message', { data: JSON.parse(json) }));
    });
    for (const json of outbox.splice(0)) bridge.postMessage(json);
  });
})();
)JS";

QString MessageInterfaceSource()
{
    QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // Wrapped in a function so that the page's global names stay its own.
    return QStringLiteral("(function () {\n") + QString::fromUtf8(file.readAll()) + QStringLiteral("\n")
        + QString::fromLatin1(kMessageInterface) + QStringLiteral("})();\n");
}

// A bare value as compact JSON text, as the page's JSON.stringify writes it.
Text ValueToJson(const QJsonValue& value)
{
    const QByteArray array = QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// The text of a script's value (see ScriptAnswerForm); outcome tells whether
// there was one.
Text AnswerText(const QVariant& answer, ScriptAnswerForm form, ScriptStatus& outcome)
{
    if (form == ScriptAnswerForm::StringAsIs && answer.typeId() == QMetaType::QString) {
        outcome = ScriptStatus::Answered;
        return answer.toString();
    }
    const QJsonValue value = QJsonValue::fromVariant(answer);
    if (value.isNull() || value.isUndefined()) {
        outcome = ScriptStatus::NoValue;
        return Text();
    }
    outcome = ScriptStatus::Answered;
    return ValueToJson(value);
}

// Parses one JSON value of any kind (the document parser only takes
// objects and arrays at the top).
bool JsonToValue(const Text& json, QJsonValue& value)
{
    QJsonParseError error;
    const QJsonDocument document
        = QJsonDocument::fromJson(QByteArray("[") + json.toUtf8() + QByteArray("]"), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1)
        return false;
    value = document.array().at(0);
    return true;
}

// A URL stays as it is; anything else is a file path in the program's form.
QUrl AddressToUrl(const Text& address)
{
    const int colon = address.indexOf(QLatin1Char(':'));
    // A scheme has at least two letters, so "C:\x" is a path.
    if (colon >= 2) {
        const QUrl url(address);
        if (url.isValid() && url.scheme().size() == colon)
            return url;
    }
    return QUrl::fromLocalFile(ToNativePath(address));
}

} // namespace

BrowserBox::BrowserBox(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

BrowserBox::~BrowserBox()
{
    // The page goes before the channel and the bridge it refers to.
    delete view_;
}

void BrowserBox::CreateWebView()
{
    if (view_)
        return;
    view_ = new QWebEngineView(this);
    page_ = new BrowserPage(this, view_);
    view_->setPage(page_);
    layout()->addWidget(view_);

    bridge_ = new WebMessageBridge(this);
    channel_ = new QWebChannel(this);
    channel_->registerObject(QString::fromLatin1(kBridgeName), bridge_);
    page_->setWebChannel(channel_);

    QWebEngineScript script;
    script.setName(QStringLiteral("notes-message-interface"));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    script.setSourceCode(MessageInterfaceSource());
    page_->scripts().insert(script);

    connect(page_, &QWebEnginePage::loadFinished, this, [this](bool ok) { NavigationCompleted.Fire(ok); });
    connect(page_, &QWebEnginePage::titleChanged, this,
        [this](const QString& title) { DocumentTitleChanged.Fire(title); });
    connect(page_, &QWebEnginePage::renderProcessTerminated, this,
        [this](QWebEnginePage::RenderProcessTerminationStatus status, int) {
            if (status != QWebEnginePage::NormalTerminationStatus)
                RenderProcessGone.Fire();
        });
    connect(page_, &QWebEnginePage::newWindowRequested, this,
        [this](QWebEngineNewWindowRequest& request) { OnNewWindowRequested(request); });
    // A view made anew after DropWebView keeps the box's settings.
    if (!scriptsEnabled_)
        page_->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    if (fileFilter_)
        page_->setUrlRequestInterceptor(fileFilter_);
}

void BrowserBox::DropWebView()
{
    if (!view_)
        return;
    QWebEngineView* view = std::exchange(view_, nullptr);
    BrowserPage* page = std::exchange(page_, nullptr);
    CutWaits();
    // Nothing the page tells as it goes reaches the box. The view goes at
    // once, with its page: one set aside to go later, while a new one
    // loaded in the box, was seen taking the engine down.
    page->disconnect(this);
    delete view;
    address_.clear();
    previousAddress_.clear();
}

void BrowserBox::SetAddress(const Text& address)
{
    if (view_ && address == address_)
        return;
    LoadAddress(address);
}

void BrowserBox::Navigate(const Text& address)
{
    LoadAddress(address);
}

void BrowserBox::LoadAddress(const Text& address)
{
    CreateWebView();
    previousAddress_ = address_;
    address_ = address;
    page_->load(AddressToUrl(address));
}

Text BrowserBox::ExecuteScriptSync(
    const Text& script, int timeoutMs, ScriptStatus* status, ScriptAnswerForm form)
{
    ScriptStatus ignored;
    return RunScript(script, status ? *status : ignored, form,
        // A quit of the application also ends the wait (and every loop around
        // it). The user's input waits meanwhile, as for every page call.
        [timeoutMs](PumpingWait& wait) {
            UserInputHold hold;
            wait.Wait(qMax(timeoutMs, 0));
        });
}

namespace {

// What a page's main thread (its scripts run there) is seen doing: the
// processor time it has used (in clock ticks, -1 when it cannot be read),
// and whether it is ready to run or waits for the disk. A loaded machine
// may keep a ready thread from the processor for seconds, and a busy disk
// a reading one: neither thread is hung. A stopped thread does no work
// whatever the rest does. An ended process stays to be seen until the
// engine, told of its end, reaps it.
struct MainThreadLook {
    qint64 ticks = -1;
    bool held = false;
    bool stopped = false;
    bool ended = false;
};

MainThreadLook LookAtMainThread(qint64 pid)
{
    MainThreadLook look;
    const QList<QByteArray> fields = ProcStatFields(QStringLiteral("/proc/%1/task/%1/stat").arg(pid));
    if (fields.size() < 13)
        return look;
    look.held = fields[0] == "R" || fields[0] == "D";
    look.stopped = fields[0] == "T" || fields[0] == "t";
    look.ended = fields[0] == "Z" || fields[0] == "X";
    look.ticks = StatCpuTicks(fields);
    return look;
}

// Whether a thread of the process is ready to run or waits for the disk,
// leaving out the thread `except` and the threads named `skipName`. The run
// delays of the threads looked at, and of `except`, go into `delays`.
bool AnyThreadHeld(qint64 pid, qint64 except, const QByteArray& skipName, RunDelays& delays)
{
    bool held = false;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString taskPath = tasks + u'/' + task;
        const qint64 id = task.toLongLong();
        if (id != except) {
            QByteArray name;
            const QList<QByteArray> fields = ProcStatFields(taskPath + QStringLiteral("/stat"), &name);
            if (fields.isEmpty() || (!skipName.isEmpty() && name == skipName))
                continue;
            held = held || fields[0] == "R" || fields[0] == "D";
        }
        delays.Set(id, RunDelayMs(taskPath));
    }
    return held;
}

// Whether a page whose main thread neither worked nor waited to run since
// the last look is at work all the same: its main thread sleeps while it
// waits for another thread of its process (one that takes in messages,
// loads, paints or collects garbage for it), and what it is sent and what
// it answers goes through the engine's threads in this process. While one
// of those waits for the processor or the disk, the page is only slow. The
// engine names the threads it starts; the threads that carry the program's
// own name are the program's (its thread pool, its backup) and work for no
// page. (An engine thread busy with something else makes a page that waits
// for nothing look at work too; such a page is still cut by the total limit.)
// The engine's main work runs on the program's main thread, the one that
// looks: it is at work whenever it looks, so only its run delay goes into
// `delays`, beside those of the others.
bool PageWaitsForBusyThreads(qint64 pid, RunDelays& delays)
{
    const qint64 self = QCoreApplication::applicationPid();
    static const QByteArray programName = [self] {
        QByteArray name;
        ProcStatFields(QStringLiteral("/proc/%1/stat").arg(self), &name);
        return name;
    }();
    const bool pageThreadsHeld = AnyThreadHeld(pid, pid, QByteArray(), delays);
    return AnyThreadHeld(self, qint64(::gettid()), programName, delays) || pageThreadsHeld;
}

} // namespace

qint64 BrowserBox::RenderProcessId() const
{
    return page_ ? page_->renderProcessPid() : 0;
}

namespace {

// A process that ended and was reaped before the engine told of it is no
// more to be seen at all.
bool ProcessEnded(qint64 pid, const MainThreadLook& look)
{
    return look.ended || (look.ticks < 0 && !QFile::exists(QStringLiteral("/proc/%1").arg(pid)));
}

} // namespace

bool BrowserBox::RenderProcessEnded() const
{
    const qint64 pid = RenderProcessId();
    return pid > 0 && ProcessEnded(pid, LookAtMainThread(pid));
}

LivePageWatch::LivePageWatch(const BrowserBox& box, const LivePageLimits& limits)
    : box_(box)
    , limits_(limits)
{
    pid_ = box_.RenderProcessId();
    ticks_ = pid_ > 0 ? LookAtMainThread(pid_).ticks : -1;
    // The threads' run delays are read at the first look, not here: reading
    // every thread of the page and the program takes milliseconds, which a
    // call answered before its first look (nearly every one) need not pay.
    looksHeld_.Look(GetTickCount64Ms());
    Answered();
}

void LivePageWatch::Answered()
{
    firstTicks_ = ticks_;
    sinceAnswer_.start();
    waitingForOthersMs_ = 0;
}

LivePageWatch::State LivePageWatch::Look()
{
    const qint64 pid = box_.RenderProcessId();
    const MainThreadLook now = pid > 0 ? LookAtMainThread(pid) : MainThreadLook();
    if (pid > 0 && ProcessEnded(pid, now))
        return State::Gone;
    // The time the program itself was stopped (and its page with it) is no
    // time the page did nothing in.
    const LooksHeld::Gap sinceLastLook = looksHeld_.Look(GetTickCount64Ms());
    const qint64 sinceLook = qMax<qint64>(0, sinceLastLook.ms - sinceLastLook.heldMs);
    if (pid != pid_) {
        // A new process (a page loading) is at work.
        pid_ = pid;
        ticks_ = now.ticks;
        firstTicks_ = now.ticks;
        seenIdle_ = false;
        delaysRead_ = false;
        return State::Alive;
    }
    const bool worked = now.ticks != ticks_ || now.held;
    ticks_ = now.ticks;
    // The threads the page waits for matter only when its own thread did
    // nothing since the last look. Reading every thread of the page and of
    // the program takes milliseconds of the looking thread, which a page at
    // work (a long read, say) need not cost it; the delays read at an
    // earlier look are then no longer those of the last one.
    bool othersAtWork = false;
    if (!worked && pid > 0 && !now.stopped) {
        RunDelays delays;
        const bool othersHeld = PageWaitsForBusyThreads(pid, delays);
        // The longest one of those threads waited for the processor since
        // the last look: on a loaded machine the next look may come seconds
        // later (the looking thread itself kept from the processor, or
        // waiting for one of them), and a thread kept from it most of that
        // time was waiting for it as one found ready to run at the look is.
        const qint64 keptMs = delays.LongestSince(runDelays_);
        // Without the delays of the look before, how long a thread was kept
        // is not known: such a look finds the page at work.
        const bool keptKnown = delaysRead_;
        runDelays_ = delays;
        delaysRead_ = true;
        othersAtWork = othersHeld || !keptKnown || 2 * keptMs > sinceLook;
    } else {
        delaysRead_ = false;
    }
    const bool idle = !worked && !othersAtWork;
    if (idle) {
        // A look sees the page at one moment only: when it stopped working
        // after the last look is not known, so idle counts from the first
        // look that found it idle.
        idleMs_ = seenIdle_ ? idleMs_ + sinceLook : 0;
    } else {
        idleMs_ = 0;
        if (!worked)
            waitingForOthersMs_ += sinceLook;
    }
    seenIdle_ = idle;
    // The processor time the page's thread spent since the last answer; the
    // time passed where it cannot be read.
    qint64 spentMs = firstTicks_ >= 0 && ticks_ >= 0 ? ClockTicksToMs(ticks_ - firstTicks_) : -1;
    if (spentMs < 0)
        spentMs = sinceAnswer_.elapsed();
    // A process whose thread cannot be read is judged by the total alone.
    if ((ticks_ >= 0 && idleMs_ > limits_.idleMs)
        || (limits_.totalMs >= 0 && qMax(spentMs, waitingForOthersMs_) > limits_.totalMs))
        return State::Hung;
    return State::Alive;
}

Text BrowserBox::ExecuteScriptWhileAlive(
    const Text& script, const LivePageLimits& limits, ScriptStatus* status, ScriptAnswerForm form)
{
    ScriptStatus ignored;
    return RunScript(script, status ? *status : ignored, form,
        [this, &limits](PumpingWait& wait) { WaitWhileAlive(wait, limits); });
}

Text BrowserBox::FinishScriptWhileAlive(const std::shared_ptr<StartedScript>& started,
    const LivePageLimits& limits, ScriptStatus* status, ScriptAnswerForm form)
{
    ScriptStatus ignored;
    ScriptStatus& outcome = status ? *status : ignored;
    if (!started) {
        outcome = ScriptStatus::NoWebView;
        return Text();
    }
    return TakeAnswer(
        started, outcome, form, [this, &limits](PumpingWait& wait) { WaitWhileAlive(wait, limits); });
}

void BrowserBox::WaitWhileAlive(PumpingWait& wait, const LivePageLimits& limits)
{
    // The page is looked at a few times a second: an answer ends the
    // wait at once, a page that ended or hung a little later.
    const qint64 pid = RenderProcessId();
    LivePageWatch watch(*this, limits);
    // The user's input waits until the answer is in: it could change
    // what is being read.
    UserInputHold hold;
    QPointer<BrowserBox> self(this);
    if (liveWaits_++ == 0) {
        liveWaitSince_.start();
        ++liveWaitNumber_;
    }
    const auto outermostEnds = qScopeGuard([] { --liveWaits_; });
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        // The box went away meanwhile, the process ended, or another took
        // the page: the call's answer never comes.
        if (!self || RenderProcessId() != pid || watch.Look() != LivePageWatch::State::Alive)
            wait.Finish();
        else
            LiveWaitLooks().Fire(LiveWaitMs());
    });
    const QMetaObject::Connection gone = QObject::connect(page_, &QWebEnginePage::renderProcessTerminated,
        [&wait](QWebEnginePage::RenderProcessTerminationStatus, int) { wait.Finish(); });
    look.start(LivePageWatch::LookIntervalMs);
    waits_.push_back(&wait);
    wait.Wait(-1);
    if (self)
        std::erase(waits_, &wait);
    QObject::disconnect(gone);
}

int64_t BrowserBox::PageWakes() const
{
    return pageWakes_;
}

void BrowserBox::WaitForPageWake(int limitMs, int64_t wakesSeen)
{
    if (pageWakes_ != wakesSeen || limitMs <= 0)
        return;
    PumpingWait wait;
    QPointer<BrowserBox> self(this);
    wakeWaits_.push_back(&wait);
    ++waitsUnderWay_;
    wait.Wait(limitMs);
    --waitsUnderWay_;
    if (self)
        std::erase(wakeWaits_, &wait);
}

void BrowserBox::OnPageWake()
{
    ++pageWakes_;
    for (PumpingWait* wait : wakeWaits_)
        wait->Finish();
    PageWoke.Fire();
}

int BrowserBox::waitsUnderWay_ = 0;
int BrowserBox::liveWaits_ = 0;
QElapsedTimer BrowserBox::liveWaitSince_;
int64_t BrowserBox::liveWaitNumber_ = 0;

EventSlot<qint64>& BrowserBox::LiveWaitLooks()
{
    static EventSlot<qint64> looks;
    return looks;
}

void BrowserBox::CutWaits()
{
    for (PumpingWait* wait : waits_)
        wait->Finish();
}

// The answer may come after the wait for it has given up; it then lands in
// an object that nobody reads any more.
struct BrowserBox::StartedScript {
    bool arrived = false;
    QVariant value;
    PumpingWait wait;
};

std::shared_ptr<BrowserBox::StartedScript> BrowserBox::StartScript(const Text& script)
{
    if (!view_ || script.isEmpty())
        return nullptr;
    auto started = std::make_shared<StartedScript>();
    page_->runJavaScript(script, QWebEngineScript::MainWorld, [started](const QVariant& value) {
        started->arrived = true;
        started->value = value;
        started->wait.Finish();
    });
    return started;
}

Text BrowserBox::RunScript(const Text& script, ScriptStatus& outcome, ScriptAnswerForm form,
    const std::function<void(PumpingWait&)>& waitForAnswer)
{
    if (!view_) {
        outcome = ScriptStatus::NoWebView;
        return Text();
    }
    if (script.isEmpty()) {
        outcome = ScriptStatus::NoValue;
        return Text();
    }
    return TakeAnswer(StartScript(script), outcome, form, waitForAnswer);
}

Text BrowserBox::TakeAnswer(const std::shared_ptr<StartedScript>& started, ScriptStatus& outcome,
    ScriptAnswerForm form, const std::function<void(PumpingWait&)>& waitForAnswer)
{
    QPointer<BrowserBox> self(this);
    ++waitsUnderWay_;
    waitForAnswer(started->wait);
    --waitsUnderWay_;
    if (!started->arrived || !self) {
        outcome = ScriptStatus::NoAnswer;
        return Text();
    }
    return AnswerText(started->value, form, outcome);
}

void BrowserBox::SetScriptsEnabled(bool enabled)
{
    CreateWebView();
    scriptsEnabled_ = enabled;
    page_->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, enabled);
}

void BrowserBox::LimitLocalFiles(const TextArray& allowed)
{
    CreateWebView();
    if (!fileFilter_) {
        fileFilter_ = new LocalFileFilter(this);
        page_->setUrlRequestInterceptor(fileFilter_);
    }
    fileFilter_->allowed_.clear();
    for (const Text& entry : allowed) {
        QString path = QDir::cleanPath(ToNativePath(entry));
        if (entry.endsWith(QLatin1Char('\\')) || entry.endsWith(QLatin1Char('/')))
            path += QLatin1Char('/');
        fileFilter_->allowed_.append(path);
    }
}

bool BrowserBox::PostWebMessageAsJson(const Text& json)
{
    QJsonValue value;
    if (!view_ || !JsonToValue(json, value))
        return false;
    Q_EMIT bridge_->messageToPage(json);
    return true;
}

bool BrowserBox::PostWebMessageAsString(const Text& text)
{
    if (!view_)
        return false;
    Q_EMIT bridge_->messageToPage(ValueToJson(QJsonValue(text)));
    return true;
}

void BrowserBox::OnMessageFromPage(const QString& json)
{
    WebMessageArgs args;
    args.Json = json;
    QJsonValue value;
    if (JsonToValue(json, value) && value.isString()) {
        args.IsString = true;
        args.String = value.toString();
    }
    WebMessageReceived.Fire(args);
}

bool BrowserBox::OnNavigationRequest(const QUrl& url)
{
    if (NavigationStarting.Fire(url.toString(QUrl::FullyEncoded)) != 1)
        return true;
    // The page stays where it was, and so does the address.
    if (url == AddressToUrl(address_))
        address_ = previousAddress_;
    return false;
}

void BrowserBox::OnNewWindowRequested(QWebEngineNewWindowRequest& request)
{
    // Left unanswered, the request opens nothing.
    NewWindowRequested.Fire(request.requestedUrl().toString(QUrl::FullyEncoded));
}

#include "browser_box.moc"

#include "platform/message_loop.h"
#include "platform/event_sleep.h"
#include "platform/held_input_watch.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <iterator>
#include <mutex>
#include <thread>
#include <vector>

int64_t GetTickCount64Ms()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void SleepMs(int milliseconds)
{
    if (milliseconds > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

namespace {

bool OnUiThread()
{
    const QCoreApplication* application = QCoreApplication::instance();
    return application != nullptr && QThread::currentThread() == application->thread();
}

// The holds and pauses of the user-interface thread, innermost last, and the
// busy pointer that a long hold shows. Most live on its stack; one that
// lives longer (an open that waits for a window to show) may end before
// those made after it, and takes its own level out.
struct InputHoldLevel {
    const void* owner;
    bool hold; // true: a hold, false: a pause
};

struct InputHoldState {
    std::vector<InputHoldLevel> levels;
    int holds = 0;
    bool delayPassed = false; // the outermost hold has lasted past its moment
    bool busyPointer = false;
    QTimer* busyDelay = nullptr; // lives while holds > 0
};

InputHoldState& HoldState()
{
    static InputHoldState state;
    return state;
}

bool HoldActive()
{
    const InputHoldState& state = HoldState();
    return !state.levels.empty() && state.levels.back().hold;
}

// The busy pointer shows while input is held, once the hold has lasted a moment.
void UpdateBusyPointer()
{
    InputHoldState& state = HoldState();
    const bool show = state.delayPassed && HoldActive();
    if (state.busyPointer == show || qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return;
    state.busyPointer = show;
    if (show)
        QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    else
        QGuiApplication::restoreOverrideCursor();
}

void EndLevel(const void* owner)
{
    std::vector<InputHoldLevel>& levels = HoldState().levels;
    for (auto level = levels.rbegin(); level != levels.rend(); ++level) {
        if (level->owner == owner) {
            levels.erase(std::next(level).base());
            return;
        }
    }
}

} // namespace

UserInputHold::UserInputHold()
    : onUiThread_(OnUiThread())
{
    if (!onUiThread_)
        return;
    InputHoldState& state = HoldState();
    state.levels.push_back({ this, true });
    if (state.holds++ == 0) {
        state.busyDelay = new QTimer;
        state.busyDelay->setSingleShot(true);
        QObject::connect(state.busyDelay, &QTimer::timeout, [] {
            HoldState().delayPassed = true;
            UpdateBusyPointer();
        });
        state.busyDelay->start(300);
    }
    UpdateBusyPointer();
}

UserInputHold::~UserInputHold()
{
    if (!onUiThread_)
        return;
    InputHoldState& state = HoldState();
    EndLevel(this);
    if (--state.holds == 0) {
        delete state.busyDelay;
        state.busyDelay = nullptr;
        state.delayPassed = false;
    }
    UpdateBusyPointer();
}

bool UserInputHold::Active()
{
    return OnUiThread() && HoldActive();
}

QEventLoop::ProcessEventsFlags UserInputHold::WaitFlags(QEventLoop::ProcessEventsFlags flags)
{
    return Active() ? flags | QEventLoop::ExcludeUserInputEvents : flags;
}

UserInputHold::Pause::Pause()
    : onUiThread_(OnUiThread())
{
    if (!onUiThread_)
        return;
    HoldState().levels.push_back({ this, false });
    UpdateBusyPointer();
}

UserInputHold::Pause::~Pause()
{
    if (!onUiThread_)
        return;
    EndLevel(this);
    UpdateBusyPointer();
}

namespace {

// Drops the user's input on its way to any object, a close of a window excepted.
class InputDrop : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::Wheel:
        case QEvent::InputMethod:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::TabletMove:
            return true;
        default:
            return false;
        }
    }
};

} // namespace

namespace {

// The drop whose pass runs now, if any (see DropHeldInput).
InputDrop* runningDrop = nullptr;

// Takes what the window system sent before now from the queue, under the
// drop's filter.
void TakeQueuedInput()
{
    UserInputHold::Pause through;
    // What the window system sent before now is in the queue once the
    // window system has been synced with; it is all taken.
    QGuiApplication::sync();
}

void EndDrop(InputDrop& drop)
{
    QCoreApplication::instance()->removeEventFilter(&drop);
    if (runningDrop == &drop)
        runningDrop = nullptr;
}

} // namespace

void UserInputHold::DropHeldInput()
{
    // A question asked from inside a drop's own pass (a timer's, say) would
    // never be answered under its filter: the pass takes the rest of the
    // held input now and lets the question have what comes after.
    if (runningDrop != nullptr) {
        InputDrop& drop = *runningDrop;
        TakeQueuedInput();
        EndDrop(drop);
        return;
    }
    // Input typed while a hold that has just ended lasted is still queued.
    if ((!Active() && !HeldInputWatch::InputWaiting())
        || qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return;
    InputDrop drop;
    runningDrop = &drop;
    QCoreApplication::instance()->installEventFilter(&drop);
    TakeQueuedInput();
    EndDrop(drop);
}

UserInputHold::QuestionWait::QuestionWait()
{
    DropHeldInput();
    answerable_.emplace();
}

void ProcessPendingMessages()
{
    if (QCoreApplication::instance() == nullptr || QAbstractEventDispatcher::instance() == nullptr)
        return;
    QCoreApplication::processEvents(UserInputHold::WaitFlags());
}

int64_t WaitPumpingMessages(int64_t milliseconds, const BoxedBool* stop)
{
    const int64_t start = GetTickCount64Ms();
    int64_t passed = 0;
    const int step = milliseconds < 10 ? 3 : 10;
    while (passed < milliseconds && (stop == nullptr || !stop->Value)) {
        SleepMs(step);
        ProcessPendingMessages();
        passed = GetTickCount64Ms() - start;
    }
    return passed;
}

struct PumpingWait::State {
    std::mutex lock;
    bool finished = false; // under lock
    QObject* context = nullptr; // under lock; lives in the waiting thread, null once the wait is gone
    QEventLoop* loop = nullptr; // touched by the waiting thread only
};

PumpingWait::PumpingWait()
    : state_(std::make_shared<State>())
{
    state_->context = new QObject; // owned; deleted in the destructor
}

PumpingWait::~PumpingWait()
{
    QObject* context;
    {
        std::lock_guard<std::mutex> guard(state_->lock);
        context = state_->context;
        state_->context = nullptr;
    }
    // Drops a quit request that was posted but not yet delivered.
    delete context;
}

bool PumpingWait::IsFinished() const
{
    std::lock_guard<std::mutex> guard(state_->lock);
    return state_->finished;
}

void PumpingWait::Finish()
{
    std::lock_guard<std::mutex> guard(state_->lock);
    state_->finished = true;
    QObject* context = state_->context;
    if (context == nullptr)
        return;
    if (QThread::currentThread() == context->thread()) {
        if (state_->loop)
            state_->loop->quit();
        return;
    }
    // From another thread: the loop is quit on its own thread. Posting under
    // the lock keeps the destructor from deleting the context meanwhile.
    std::shared_ptr<State> state = state_;
    QMetaObject::invokeMethod(
        context,
        [state] {
            if (state->loop)
                state->loop->quit();
        },
        Qt::QueuedConnection);
}

bool PumpingWait::Wait(int64_t limitMs, QEventLoop::ProcessEventsFlags flags)
{
    if (IsFinished())
        return true;
    if (limitMs == 0)
        return false;
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    limit.setTimerType(Qt::PreciseTimer);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    if (limitMs > 0)
        limit.start(std::chrono::milliseconds(limitMs));
    state_->loop = &loop;
    // Finish may have come from another thread between the test above and
    // now; its queued quit would then find no loop.
    if (!IsFinished())
        loop.exec(UserInputHold::WaitFlags(flags));
    state_->loop = nullptr;
    return IsFinished();
}

EventSleep::EventSleep()
    : dispatcher_(QCoreApplication::instance() != nullptr ? QAbstractEventDispatcher::instance() : nullptr)
{
}

void EventSleep::DispatchOrSleep()
{
    if (dispatcher_ == nullptr) {
        std::unique_lock<std::mutex> guard(lock_);
        woken_.wait(guard, [this] { return wakePending_; });
        wakePending_ = false;
        return;
    }
    // The dispatcher's own wake-up: nothing is posted across threads, and a
    // wake-up that came before ends the sleep at once.
    QCoreApplication::processEvents(
        UserInputHold::WaitFlags(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents));
}

void EventSleep::Wake()
{
    if (dispatcher_ != nullptr) {
        dispatcher_->wakeUp();
        return;
    }
    std::lock_guard<std::mutex> guard(lock_);
    wakePending_ = true;
    woken_.notify_all();
}

void RunOnUiThreadSync(const std::function<void()>& call)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr || QThread::currentThread() == application->thread()) {
        call();
        return;
    }
    QMetaObject::invokeMethod(application, call, Qt::BlockingQueuedConnection);
}

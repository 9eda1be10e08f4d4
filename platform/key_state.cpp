#include "platform/key_state.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

#include <set>

namespace {

class PointerStateTracker : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // A button counts as held from its own press to its release. The
            // buttons an event says are held only ever clear one (a release
            // that went elsewhere is corrected by the next move); they never
            // set one, since synthesised input can claim a button that was
            // never pressed or whose release was never sent. A double click
            // stands for the second press of a click: its release need not
            // follow as an event of its own, so it leaves the button up.
            Buttons &= mouse->buttons();
            // A press or release reaches its window and then the widgets
            // inside, each a copy with the same time stamp: it counts once.
            if (event->type() != QEvent::MouseMove) {
                const CountedEvent seen { event->type(), mouse->button(), mouse->timestamp() };
                if (!(seen == LastCounted)) {
                    LastCounted = seen;
                    ++ButtonEvents;
                    if (event->type() != QEvent::MouseButtonRelease)
                        ++ButtonPresses;
                }
            }
            if (event->type() == QEvent::MouseButtonPress)
                Buttons |= mouse->button();
            else if (event->type() != QEvent::MouseMove)
                Buttons &= ~Qt::MouseButtons(mouse->button());
            Modifiers = mouse->modifiers();
            break;
        }
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            const auto* key = static_cast<QKeyEvent*>(event);
            const int32_t vk = VirtualKeyFromQtKey(key->key(), key->modifiers());
            if (vk != 0 && !key->isAutoRepeat()) {
                if (event->type() == QEvent::KeyPress)
                    Keys.insert(vk);
                else
                    Keys.erase(vk);
            }
            Modifiers = key->modifiers();
            // A modifier's own event reports the state before it changed.
            const auto flip = [&](int32_t code, Qt::KeyboardModifier modifier) {
                if (vk == code)
                    Modifiers.setFlag(modifier, event->type() == QEvent::KeyPress);
            };
            flip(VirtualKey::Shift, Qt::ShiftModifier);
            flip(VirtualKey::Control, Qt::ControlModifier);
            flip(VirtualKey::Alt, Qt::AltModifier);
            break;
        }
        case QEvent::ApplicationDeactivate:
            Clear();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

    void Clear()
    {
        Keys.clear();
        Buttons = Qt::NoButton;
        Modifiers = Qt::NoModifier;
        ++ButtonEvents;
    }

    std::set<int32_t> Keys;
    Qt::MouseButtons Buttons = Qt::NoButton;
    Qt::KeyboardModifiers Modifiers = Qt::NoModifier;
    uint64_t ButtonEvents = 0;
    uint64_t ButtonPresses = 0;
    struct CountedEvent {
        QEvent::Type Type = QEvent::None;
        Qt::MouseButton Button = Qt::NoButton;
        quint64 Timestamp = 0;
        bool operator==(const CountedEvent&) const = default;
    };
    CountedEvent LastCounted;
};

QPointer<PointerStateTracker> Tracker;

// The modifiers the windowing system holds down now, whether or not their
// key events ever reached the program (a key held while it started, or
// pressed while another program had the keyboard). Qt's offscreen and
// minimal platforms have no keyboard: there the events are all there is.
Qt::KeyboardModifiers WindowingSystemModifiers()
{
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return Qt::NoModifier;
    return QGuiApplication::queryKeyboardModifiers();
}

PointerStateTracker* TrackerOrNull()
{
    InstallPointerStateTracker();
    return Tracker.data();
}

} // namespace

void InstallPointerStateTracker()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || !Tracker.isNull())
        return;
    Tracker = new PointerStateTracker();
    Tracker->setParent(app);
    app->installEventFilter(Tracker.data());
}

int16_t GetAsyncKeyState(int32_t virtualKey)
{
    constexpr int16_t down = int16_t(0x8000);
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return 0;
    const PointerStateTracker* tracker = TrackerOrNull();
    if (tracker == nullptr)
        return 0;
    bool isDown = false;
    const auto modifierDown = [&](Qt::KeyboardModifier modifier) {
        return tracker->Modifiers.testFlag(modifier) || WindowingSystemModifiers().testFlag(modifier);
    };
    switch (virtualKey) {
    case VirtualKey::LeftButton:
        isDown = tracker->Buttons.testFlag(Qt::LeftButton);
        break;
    case VirtualKey::RightButton:
        isDown = tracker->Buttons.testFlag(Qt::RightButton);
        break;
    case VirtualKey::MiddleButton:
        isDown = tracker->Buttons.testFlag(Qt::MiddleButton);
        break;
    case VirtualKey::Shift:
        isDown = modifierDown(Qt::ShiftModifier);
        break;
    case VirtualKey::Control:
        isDown = modifierDown(Qt::ControlModifier);
        break;
    case VirtualKey::Alt:
        isDown = modifierDown(Qt::AltModifier);
        break;
    default:
        isDown = tracker->Keys.count(virtualKey) != 0;
        break;
    }
    return isDown ? down : 0;
}

uint64_t PointerButtonEventCount()
{
    const PointerStateTracker* tracker = TrackerOrNull();
    return tracker == nullptr ? 0 : tracker->ButtonEvents;
}

uint64_t PointerPressCount()
{
    const PointerStateTracker* tracker = TrackerOrNull();
    return tracker == nullptr ? 0 : tracker->ButtonPresses;
}

Point CursorScreenPos()
{
    return QCursor::pos();
}

void ClearPointerState()
{
    if (PointerStateTracker* tracker = TrackerOrNull())
        tracker->Clear();
}

/*
 * Sends faked input through one X connection and learns from event filters on Qt's own connection
 * when it has arrived. The sending methods queue a request and flush it without waiting, while
 * Click, SendMark and the wait built on it pair a sent event with a counter that a filter raises.
 * The constructor has to have opened the display before anything is sent, since the senders use
 * the connection unchecked.
 */
#include "tests/realinput/x_input.h"

#include "tests/support/web_page.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QWidget>

#include <utility>
#include <vector>

#include <xcb/xcb.h>

namespace {

// Counts the button releases that reach the widget or a child of it.
class ReleaseWatch : public QObject {
public:
    explicit ReleaseWatch(const QWidget& widget)
        : widget_(widget)
    {
        // Installed on the application, not on the widget, so that releases given to child widgets
        // pass through here too.
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~ReleaseWatch() override { QCoreApplication::instance()->removeEventFilter(this); }

    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        // Qt also hands mouse events to window objects that are no widgets, so the type test has
        // to come before the cast. A release that a child ignores goes on to its parent and can be
        // counted twice, so the count only tells none from some.
        if (event->type() == QEvent::MouseButtonRelease && receiver->isWidgetType()
            && (receiver == &widget_ || widget_.isAncestorOf(static_cast<QWidget*>(receiver))))
            ++seen;
        return false;
    }

    int seen = 0;

private:
    const QWidget& widget_;
};

} // namespace

// The X headers last: their macros would clash with Qt's names.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

// Counts the changes of the marking property that reach the program's own
// X connection. The server sends them after the input sent before them, so
// a mark read means the input was read.
class XInput::MarkWatch : public QAbstractNativeEventFilter {
public:
    explicit MarkWatch(uint32_t atom)
        : atom_(atom)
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~MarkWatch() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        // The message is an xcb event only under this type name; the cast below would be wrong for
        // another platform's messages.
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit marks an event sent by a client, so it is masked off before the comparison:
        // 0x9C and 0x1C both count as type 0x1C.
        if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY
            && static_cast<const xcb_property_notify_event_t*>(message)->atom == atom_)
            ++seen;
        return false;
    }

    uint64_t seen = 0;

private:
    uint32_t atom_;
};

// Without a display, ready_ stays false and marks_ stays empty. A QCoreApplication has to exist
// already, because the watch installs itself on it.
XInput::XInput()
    : display_(XOpenDisplay(nullptr))
{
    if (display_ == nullptr)
        return;
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    ready_ = XTestQueryExtension(display_, &eventBase, &errorBase, &major, &minor);
    // Atoms belong to the server, so the number got on this connection is the same one that Qt's
    // connection reports in its events.
    marks_ = std::make_unique<MarkWatch>(uint32_t(XInternAtom(display_, "_NOTES_TEST_INPUT_MARK", False)));
}

// Defined here because the unique_ptr can delete a MarkWatch only where that class is complete.
XInput::~XInput()
{
    marks_.reset();
    if (display_ != nullptr)
        XCloseDisplay(display_);
}

void XInput::MovePointer(QPoint global)
{
    // The last argument is a delay, and CurrentTime is zero: the server acts at once.
    XTestFakeMotionEvent(display_, DefaultScreen(display_), global.x(), global.y(), CurrentTime);
    // Xlib buffers requests; without the flush the motion could stay in this process while the
    // test waits for its effect.
    XFlush(display_);
}

void XInput::MovePointer(const QWidget& widget, QPoint local)
{
    MovePointer(widget.mapToGlobal(local));
}

void XInput::PressButton(int button)
{
    XTestFakeButtonEvent(display_, unsigned(button), True, CurrentTime);
    XFlush(display_);
}

void XInput::ReleaseButton(int button)
{
    XTestFakeButtonEvent(display_, unsigned(button), False, CurrentTime);
    XFlush(display_);
}

// Success means that a release was seen, so the button is up again by then. The watch is in place
// before the input is sent, and leaves with the function.
bool XInput::Click(const QWidget& widget, QPoint local, int button)
{
    ReleaseWatch releases(widget);
    MovePointer(widget, local);
    PressButton(button);
    ReleaseButton(button);
    return WaitUntil([&] { return releases.seen > 0; }, 60000);
}

void XInput::SendKey(unsigned char code, bool down)
{
    XTestFakeKeyEvent(display_, code, down ? True : False, CurrentTime);
    XFlush(display_);
}

// Only these three modifiers are sent; others in the flags are ignored. Each call with down true
// needs one with false, or the keys stay held for the whole display.
void XInput::SendModifiers(Qt::KeyboardModifiers modifiers, bool down)
{
    const std::pair<Qt::KeyboardModifier, KeySym> keys[] = {
        { Qt::ControlModifier, XK_Control_L },
        { Qt::ShiftModifier, XK_Shift_L },
        { Qt::AltModifier, XK_Alt_L },
    };
    for (const auto& [modifier, keysym] : keys)
        if (modifiers.testFlag(modifier))
            SendKey(XKeysymToKeycode(display_, keysym), down);
}

bool XInput::PressKey(const char* name, Qt::KeyboardModifiers modifiers)
{
    const KeySym keysym = XStringToKeysym(name);
    const KeyCode code = keysym == NoSymbol ? 0 : XKeysymToKeycode(display_, keysym);
    // Refused before a modifier goes down, so a failed call leaves no key held. The name only
    // picks the key: on a usual layout "A" finds the same key as "a", and Shift has to come from
    // the modifiers.
    if (code == 0)
        return false;
    SendModifiers(modifiers, true);
    SendKey(code, true);
    SendKey(code, false);
    SendModifiers(modifiers, false);
    return true;
}

// The key that gives the character, and whether it needs Shift.
bool XInput::StrokeFor(uint32_t character, KeyStroke& stroke) const
{
    KeySym keysym = NoSymbol;
    if (character == '\n')
        keysym = XK_Return;
    else if (character == '\t')
        keysym = XK_Tab;
    else if (character >= 0x20 && character < 0x7F)
        keysym = KeySym(character); // Latin keysyms are their characters' codes
    const KeyCode code = keysym == NoSymbol ? 0 : XKeysymToKeycode(display_, keysym);
    if (code == 0)
        return false;
    stroke.code = code;
    // Level 0 is the key alone and level 1 the key with Shift, both in the first layout group. On
    // a US keyboard "1" is found at level 0 and "!" at level 1 of the same key. A character at a
    // higher level is refused.
    if (XkbKeycodeToKeysym(display_, code, 0, 0) == keysym)
        stroke.shift = false;
    else if (XkbKeycodeToKeysym(display_, code, 0, 1) == keysym)
        stroke.shift = true;
    else
        return false;
    return true;
}

bool XInput::TypeText(const QString& text)
{
    // All strokes are looked up before the first is sent, so a character without a key leaves
    // nothing half typed.
    std::vector<KeyStroke> strokes;
    for (const uint32_t character : text.toUcs4()) {
        KeyStroke stroke {};
        if (!StrokeFor(character, stroke))
            return false;
        strokes.push_back(stroke);
    }
    const KeyCode shift = XKeysymToKeycode(display_, XK_Shift_L);
    for (const KeyStroke& stroke : strokes) {
        // Shift is held for one stroke at a time: "aB" sends a down, a up, Shift down, b down, b
        // up, Shift up.
        if (stroke.shift)
            SendKey(shift, true);
        SendKey(stroke.code, true);
        SendKey(stroke.code, false);
        if (stroke.shift)
            SendKey(shift, false);
    }
    return true;
}

void XInput::RequestClose(const QWidget& window)
{
    // internalWinId does not create a native window; it gives 0 for one that has none yet, and
    // then nothing is sent.
    const Window target = Window(window.window()->internalWinId());
    if (target == 0)
        return;
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = target;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the message to the client that created the
    // window, so this works without a window manager.
    XSendEvent(display_, target, False, NoEventMask, &event);
    XFlush(display_);
}

bool XInput::WaitUntilReceived(const QWidget& window)
{
    return SendMark(window) && WaitUntil([this] { return MarksReceived(); }, 60000);
}

bool XInput::SendMark(const QWidget& window)
{
    const Window target = Window(window.window()->internalWinId());
    // Leaves before the mark is counted; a counted mark that was never sent would keep
    // MarksReceived false for good.
    if (target == 0 || !ready_)
        return false;
    // A change of a property of the program's window reaches the program as
    // an event after everything the server did before it.
    const unsigned long mark = ++marksSent_;
    // Xlib takes items of format 32 as longs, even where a long has 64 bits, hence the type of
    // mark.
    XChangeProperty(display_, target, XInternAtom(display_, "_NOTES_TEST_INPUT_MARK", False), XA_CARDINAL, 32,
        PropModeReplace, reinterpret_cast<const unsigned char*>(&mark), 1);
    XSync(display_, False);
    return true;
}

// Compares totals over the object's life: with three marks sent and two seen it is false. It needs
// the watch, so the display must have opened.
bool XInput::MarksReceived() const
{
    return marks_->seen >= marksSent_;
}

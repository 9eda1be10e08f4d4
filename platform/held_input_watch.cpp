#include "platform/held_input_watch.h"

#include "platform/message_loop.h"

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QSocketNotifier>

#include <atomic>
#include <cstring>
#include <utility>
#include <optional>

#ifdef NOTES_HAVE_XCB
#include <dlfcn.h>
#include <sys/socket.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

// Set on the user-interface thread before the display's events are looked
// at; read by the thread that reads the display.
std::atomic<xcb_connection_t*> watchedConnection { nullptr };
std::atomic<uint32_t> watchedWindow { 0 };
std::atomic<uint32_t> protocolsAtom { 0 };
std::atomic<uint32_t> deleteWindowAtom { 0 };
std::atomic<int> inputExtension { -1 }; // the X input extension's major opcode

// The keys of the modifiers (Shift, Alt and the like): pressed alone they
// type nothing, and the window manager's own shortcuts begin with them.
std::atomic<bool> modifierKeys[256];

// Counted as the events arrive from the display.
std::atomic<uint64_t> inputArrived { 0 };
// The presses as they arrived, the last of them by their count: a slot is
// filled after its count is taken, and tells which press it holds.
struct ArrivedPress {
    std::atomic<uint64_t> number { 0 }; // the press's count plus one, once filled
    std::atomic<bool> key { true };
    std::atomic<int32_t> x { 0 };
    std::atomic<int32_t> y { 0 };
    std::atomic<int32_t> button { 0 };
    std::atomic<uint32_t> keySymbol { 0 };
    std::atomic<uint32_t> modifiers { 0 };
};
// The first-level symbol of each key code, read once as the watch begins.
std::atomic<uint32_t> keySymbols[256];
constexpr uint64_t PressesKept = 256;
ArrivedPress arrivedPresses[PressesKept];
std::atomic<uint64_t> closesArrived { 0 };
// Counted on the user-interface thread as the program takes them.
uint64_t inputTaken = 0;
uint64_t closesHandled = 0;
uint64_t closesTaken = 0; // told early (see WatchCloses) or handled

int closeSignal[2] = { -1, -1 }; // written when a close arrives

std::function<bool()>& CloseAsked()
{
    static std::function<bool()> asked;
    return asked;
}

// A key or a button pressed, on the core protocol or the input extension's.
bool IsInputPress(const xcb_generic_event_t* event)
{
    const uint8_t type = event->response_type & 0x7f;
    if (type == XCB_KEY_PRESS)
        return !modifierKeys[reinterpret_cast<const xcb_key_press_event_t*>(event)->detail].load(
            std::memory_order_relaxed);
    if (type == XCB_BUTTON_PRESS)
        return true;
    if (type != XCB_GE_GENERIC)
        return false;
    const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
    constexpr uint16_t KeyPress = 2; // the input extension's event types
    constexpr uint16_t ButtonPress = 4;
    constexpr uint16_t TouchBegin = 18;
    return generic->extension == inputExtension.load(std::memory_order_relaxed)
        && (generic->event_type == KeyPress || generic->event_type == ButtonPress
            || generic->event_type == TouchBegin);
}

// The window manager asks the watched window to close.
bool IsWatchedClose(const xcb_generic_event_t* event)
{
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
        return false;
    const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
    const uint32_t window = watchedWindow.load(std::memory_order_relaxed);
    return window != 0 && message->window == window && message->format == 32
        && message->type == protocolsAtom.load(std::memory_order_relaxed)
        && message->data.data32[0] == deleteWindowAtom.load(std::memory_order_relaxed);
}

// The button of a press (a touch counts as the left one); 0 for a key.
int PressButton(const xcb_generic_event_t* event)
{
    const uint8_t type = event->response_type & 0x7f;
    if (type == XCB_BUTTON_PRESS)
        return reinterpret_cast<const xcb_button_press_event_t*>(event)->detail;
    if (type != XCB_GE_GENERIC)
        return 0;
    // The input extension's device events give the button at byte 16.
    const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
    constexpr uint16_t ButtonPress = 4;
    constexpr uint16_t TouchBegin = 18;
    if (generic->event_type == TouchBegin)
        return 1;
    if (generic->event_type != ButtonPress)
        return 0;
    uint32_t button = 0;
    std::memcpy(&button, reinterpret_cast<const char*>(event) + 16, 4);
    return int(button);
}

// The key code and the modifiers held of a key press; nothing for a button.
std::optional<std::pair<uint8_t, uint32_t>> PressedKey(const xcb_generic_event_t* event)
{
    const uint8_t type = event->response_type & 0x7f;
    if (type == XCB_KEY_PRESS) {
        const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(event);
        return std::make_pair(uint8_t(press->detail), uint32_t(press->state));
    }
    if (type != XCB_GE_GENERIC || reinterpret_cast<const xcb_ge_generic_event_t*>(event)->event_type != 2)
        return std::nullopt;
    // The input extension's key events: the key code at byte 16, the
    // effective modifiers at byte 76 (after the sequence number the library
    // puts at byte 32).
    uint32_t code = 0;
    uint32_t modifiers = 0;
    std::memcpy(&code, reinterpret_cast<const char*>(event) + 16, 4);
    std::memcpy(&modifiers, reinterpret_cast<const char*>(event) + 76, 4);
    return std::make_pair(uint8_t(code), modifiers);
}

// Where a button press or a touch happened, on the screen; nothing for a key.
std::optional<QPoint> PressPoint(const xcb_generic_event_t* event)
{
    const uint8_t type = event->response_type & 0x7f;
    if (type == XCB_BUTTON_PRESS) {
        const auto* press = reinterpret_cast<const xcb_button_press_event_t*>(event);
        return QPoint(press->root_x, press->root_y);
    }
    if (type != XCB_GE_GENERIC)
        return std::nullopt;
    // The input extension's device events: the library puts the full
    // sequence number at byte 32, so the root point (16.16 fixed point)
    // follows at byte 36.
    const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
    if (generic->event_type == 2) // a key
        return std::nullopt;
    int32_t x = 0;
    int32_t y = 0;
    std::memcpy(&x, reinterpret_cast<const char*>(event) + 36, 4);
    std::memcpy(&y, reinterpret_cast<const char*>(event) + 40, 4);
    return QPoint(x >> 16, y >> 16);
}

void NoteArrived(xcb_connection_t* connection, const xcb_generic_event_t* event)
{
    if (event == nullptr || connection != watchedConnection.load(std::memory_order_acquire))
        return;
    if (IsInputPress(event)) {
        const uint64_t number = inputArrived.fetch_add(1);
        ArrivedPress& slot = arrivedPresses[number % PressesKept];
        const std::optional<QPoint> point = PressPoint(event);
        slot.key = !point.has_value();
        slot.x = point ? point->x() : 0;
        slot.y = point ? point->y() : 0;
        slot.button = PressButton(event);
        const std::optional<std::pair<uint8_t, uint32_t>> key = PressedKey(event);
        slot.keySymbol = key ? keySymbols[key->first].load(std::memory_order_relaxed) : 0;
        slot.modifiers = key ? key->second : 0;
        slot.number.store(number + 1, std::memory_order_release);
    } else if (IsWatchedClose(event)) {
        closesArrived.fetch_add(1);
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(closeSignal[1], &byte, 1);
    }
}

using EventReader = xcb_generic_event_t* (*)(xcb_connection_t*);

EventReader RealReader(const char* name)
{
    void* found = ::dlsym(RTLD_NEXT, name);
    if (found == nullptr) {
        if (void* library = ::dlopen("libxcb.so.1", RTLD_LAZY | RTLD_NOLOAD))
            found = ::dlsym(library, name);
    }
    return reinterpret_cast<EventReader>(found);
}

xcb_generic_event_t* ReadAndNote(
    const char* name, std::atomic<EventReader>& real, xcb_connection_t* connection)
{
    EventReader reader = real.load(std::memory_order_acquire);
    if (reader == nullptr) {
        reader = RealReader(name);
        real.store(reader, std::memory_order_release);
    }
    if (reader == nullptr)
        return nullptr;
    xcb_generic_event_t* event = reader(connection);
    NoteArrived(connection, event);
    return event;
}

std::atomic<EventReader> realWaitForEvent { nullptr };
std::atomic<EventReader> realPollForEvent { nullptr };
std::atomic<EventReader> realPollForQueuedEvent { nullptr };

// Sees each event of the display as the program takes it from its queue.
class TakenEvents : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t" || message == nullptr)
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if (IsInputPress(event)) {
            // An event that arrived before the watch began is not counted twice.
            if (inputTaken < inputArrived.load())
                ++inputTaken;
            return false;
        }
        if (!IsWatchedClose(event))
            return false;
        ++closesHandled;
        // A close taken up while it waited goes no further.
        if (closesHandled <= closesTaken)
            return true;
        closesTaken = closesHandled;
        return false;
    }
};

xcb_atom_t InternAtom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

void OnCloseArrived()
{
    char bytes[64];
    while (::read(closeSignal[0], bytes, sizeof bytes) > 0) { }
    const uint64_t arrived = closesArrived.load();
    // Without a hold the close comes out of the queue at once, as usual.
    if (arrived <= closesTaken || !UserInputHold::Active() || !CloseAsked())
        return;
    if (CloseAsked()())
        closesTaken = arrived;
}

bool StartReading(xcb_connection_t* connection)
{
    if (closeSignal[0] < 0
        && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, closeSignal) != 0)
        return false;
    static bool started = false;
    if (started)
        return true;
    started = true;
    protocolsAtom = InternAtom(connection, "WM_PROTOCOLS");
    deleteWindowAtom = InternAtom(connection, "WM_DELETE_WINDOW");
    const char* extension = "XInputExtension";
    xcb_query_extension_reply_t* reply = xcb_query_extension_reply(
        connection, xcb_query_extension(connection, uint16_t(std::strlen(extension)), extension), nullptr);
    if (reply != nullptr && reply->present)
        inputExtension = reply->major_opcode;
    std::free(reply);
    xcb_get_modifier_mapping_reply_t* modifiers
        = xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr);
    if (modifiers != nullptr) {
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(modifiers);
        const int count = xcb_get_modifier_mapping_keycodes_length(modifiers);
        for (int i = 0; i < count; ++i)
            if (codes[i] != 0)
                modifierKeys[codes[i]] = true;
    }
    std::free(modifiers);
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const int firstCode = setup->min_keycode;
    const int codes = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* mapping = xcb_get_keyboard_mapping_reply(
        connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, uint8_t(codes)), nullptr);
    if (mapping != nullptr && mapping->keysyms_per_keycode > 0) {
        const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(mapping);
        const int length = xcb_get_keyboard_mapping_keysyms_length(mapping);
        for (int code = 0; code < codes && (code + 1) * mapping->keysyms_per_keycode <= length; ++code)
            keySymbols[(firstCode + code) & 0xff] = symbols[code * mapping->keysyms_per_keycode];
    }
    std::free(mapping);
    static TakenEvents taken;
    QAbstractEventDispatcher::instance()->installNativeEventFilter(&taken);
    auto* notifier = new QSocketNotifier(closeSignal[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [] { OnCloseArrived(); });
    watchedConnection.store(connection, std::memory_order_release);
    return true;
}

} // namespace

// The program's own readers of the display's events: each event is noted as
// it arrives, then handed on as the display's library gave it. The toolkit's
// thread that reads the display calls these.
extern "C" {

xcb_generic_event_t* xcb_wait_for_event(xcb_connection_t* c)
{
    return ReadAndNote("xcb_wait_for_event", realWaitForEvent, c);
}

xcb_generic_event_t* xcb_poll_for_event(xcb_connection_t* c)
{
    return ReadAndNote("xcb_poll_for_event", realPollForEvent, c);
}

xcb_generic_event_t* xcb_poll_for_queued_event(xcb_connection_t* c)
{
    return ReadAndNote("xcb_poll_for_queued_event", realPollForQueuedEvent, c);
}
}

namespace HeldInputWatch {

void WatchCloses(QWidget& window, std::function<bool()> closeAsked)
{
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 == nullptr || x11->connection() == nullptr || QAbstractEventDispatcher::instance() == nullptr)
        return;
    if (!StartReading(x11->connection()))
        return;
    CloseAsked() = std::move(closeAsked);
    watchedWindow = uint32_t(window.winId());
}

void StopWatching(const QWidget& window)
{
    if (watchedWindow != 0 && watchedWindow == uint32_t(window.internalWinId())) {
        watchedWindow = 0;
        CloseAsked() = nullptr;
    }
}

bool InputWaiting()
{
    return watchedConnection.load() != nullptr && inputArrived.load() > inputTaken;
}

std::vector<WaitingPress> WaitingPresses()
{
    std::vector<WaitingPress> presses;
    if (watchedConnection.load() == nullptr)
        return presses;
    const uint64_t arrived = inputArrived.load();
    for (uint64_t number = qMax(inputTaken, arrived > PressesKept ? arrived - PressesKept : 0);
         number < arrived; ++number) {
        const ArrivedPress& slot = arrivedPresses[number % PressesKept];
        // A press whose slot is not filled yet (or filled anew) counts as a key.
        if (slot.number.load(std::memory_order_acquire) != number + 1) {
            presses.push_back({});
            continue;
        }
        presses.push_back({ slot.key.load(), QPoint(slot.x.load(), slot.y.load()), slot.button.load(),
            slot.keySymbol.load(), slot.modifiers.load() });
    }
    return presses;
}

void DeliverWaitingInput(int limitMs)
{
    QElapsedTimer waited;
    waited.start();
    while (InputWaiting() && !UserInputHold::Active() && waited.elapsed() < limitMs) {
        ProcessPendingMessages();
        if (InputWaiting())
            SleepMs(5);
    }
}

} // namespace HeldInputWatch

#else

namespace HeldInputWatch {

void WatchCloses(QWidget&, std::function<bool()>) { }
void StopWatching(const QWidget&) { }
bool InputWaiting()
{
    return false;
}
std::vector<WaitingPress> WaitingPresses()
{
    return {};
}
void DeliverWaitingInput(int) { }

} // namespace HeldInputWatch

#endif

#pragma once
// Real input for the tests: the pointer, its buttons and the keys, sent
// through the X server's test extension on a connection of its own. The
// server takes them as a user's, so they reach the program through its X
// event queue, where the program holds input while it waits, and go to the
// window that has the keyboard focus on the display. Each step is flushed to
// the server; what it does in the program comes later, so tests wait for
// conditions.
#include <QPoint>
#include <QString>
#include <Qt>

#include <cstdint>
#include <memory>

class QWidget;
struct _XDisplay;

class XInput {
public:
    // Opens its connection to the display that DISPLAY names.
    XInput();
    ~XInput();
    XInput(const XInput&) = delete;
    XInput& operator=(const XInput&) = delete;

    // Whether the display is open and offers the test extension.
    bool IsReady() const { return ready_; }

    // Moves the pointer to the point of the screen.
    void MovePointer(QPoint global);
    // Moves the pointer to the widget's point.
    void MovePointer(const QWidget& widget, QPoint local);
    // Button 1 is the left, 2 the middle and 3 the right one.
    void PressButton(int button = 1);
    void ReleaseButton(int button = 1);
    // Moves the pointer to the widget's point, clicks the button there and
    // waits until the widget (or a child of it) has been given the click;
    // false when it was not in time. Qt may hand keys typed right after a
    // click to the widgets before the click, however the server ordered them.
    bool Click(const QWidget& widget, QPoint local, int button = 1);

    // Presses and releases a key by its X name ("Home", "End", "Return",
    // "space", "Next", "a") while the modifiers are held; false when the
    // keyboard has no such key.
    bool PressKey(const char* name, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Types the text key by key, with Shift where a character needs it;
    // false (before sending anything) when a character is on no key of the
    // keyboard: Latin text, "\n" for Return and "\t" for Tab.
    bool TypeText(const QString& text);

    // Asks the widget's window to close, as a window manager does when the
    // user clicks the close button of its frame (WM_DELETE_WINDOW).
    void RequestClose(const QWidget& window);

    // Waits until the program has read from its X connection everything sent
    // so far (input it holds back while it waits included), with a limit a
    // loaded machine meets; window is any widget of a shown window.
    bool WaitUntilReceived(const QWidget& window);
    // The same in two steps, for a test that may not wait (inside the
    // program's own waits): a mark sent after everything sent so far, and
    // whether the program has read up to the last mark.
    bool SendMark(const QWidget& window);
    bool MarksReceived() const;

private:
    struct KeyStroke {
        unsigned char code;
        bool shift;
    };
    bool StrokeFor(uint32_t character, KeyStroke& stroke) const;
    void SendKey(unsigned char code, bool down);
    void SendModifiers(Qt::KeyboardModifiers modifiers, bool down);

    _XDisplay* display_ = nullptr;
    bool ready_ = false;
    class MarkWatch;
    std::unique_ptr<MarkWatch> marks_;
    uint64_t marksSent_ = 0;
};

#pragma once
// The real main window on the tests' own display, on a fresh program folder
// with the program's editor pages, driven by real X input: the pointer moved
// and clicked and keys typed as a user does.
#include "tests/app/main_window_support.h"
#include "tests/app/window_input.h"
#include "tests/realinput/private_display.h"
#include "tests/realinput/x_input.h"
#include "tests/support/utf16_bytes.h"

#include "platform/end_requests.h"

#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <unistd.h>

// A large note's text: numbered copies of a line ("%1" the number, six
// digits), one a line, up to at least size characters.
inline Text NumberedLines(const QString& line, qsizetype size)
{
    Text large;
    for (int number = 0; large.size() < size; ++number)
        large += line.arg(number, 6, 10, QLatin1Char('0')) + QStringLiteral("\r\n");
    return large;
}

// Sends the system's end request (SIGTERM) to this process, as a session
// that ends does; it reaches the window given last (none: nothing ends).
inline void SendEndRequestTo(rg_ZhuChuangKouLei* window)
{
    // The window may have gone by the time a signal comes (one sent from
    // outside to a test that hangs): then nothing ends.
    static QPointer<rg_ZhuChuangKouLei> receiver;
    static const bool watching = [] {
        WatchEndRequests([] {
            if (receiver)
                receiver->EndOnRequest();
        });
        return true;
    }();
    (void)watching;
    receiver = window;
    if (window)
        ::kill(::getpid(), SIGTERM);
}

// What the user does to go elsewhere while the window waits for a page: a
// click on another note's row, Alt+F4, the system's end request, a key that
// moves the note tree's selection (End, the tree having the focus).
enum class LeaveRequest { ClickOnAnotherNote, Close, End, TreeKey };

class RealInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(PrivateDisplayProblem().empty()) << PrivateDisplayProblem();
        ASSERT_TRUE(input.IsReady()) << "the display offers no X test extension";
        ForgetProgramSettings();
        ASSERT_TRUE(CopyProgramEditorPages(folder)) << "the editor pages are not built";
    }
    void TearDown() override { ForgetProgramSettings(); }

    Text Root() const { return folder.ProgramPath() + QStringLiteral("\\"); }

    // Opens the main window on the program folder and waits until it is on
    // the screen and has the keyboard focus.
    std::unique_ptr<rg_ZhuChuangKouLei> OpenWindowOnScreen()
    {
        LoadProgramSettings(Root());
        auto window = OpenMainWindow(Root());
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get(), 60000));
        return window;
    }

    // Clicks the note's row in the tree and waits until the note is open;
    // false when it has no row or does not open.
    bool ClickNote(rg_ZhuChuangKouLei& window, const Text& path)
    {
        TreeBoxControl& tree = window.NoteTreeBox;
        const int32_t item = ItemOfPath(tree, path);
        if (item < 0)
            return false;
        const QPoint point = TreeRowPoint(tree, item);
        if (point.isNull())
            return false;
        return input.Click(tree.RowSurface, point) && OpensInTime(window, path);
    }

    // Clicks the middle of the page's element that the script expression
    // gives; false when it gives none, its middle is out of the page's view or
    // the click did not reach the page in time.
    bool ClickPageElement(BrowserBox& page, const QString& element)
    {
        const QRect rect = PageElementRectOf(page, element);
        QWidget& view = *PageInput(page);
        if (rect.isEmpty() || !view.rect().contains(rect.center()))
            return false;
        return input.Click(view, rect.center());
    }

    // A click at the widget's point sent at once, without waiting for the
    // program to take it: the program may be inside a wait that holds it.
    void SendClickNow(const QWidget& widget, const QPoint& point)
    {
        input.MovePointer(widget, point);
        input.PressButton();
        input.ReleaseButton();
    }
    // Sends the request at once; a click goes to the row at `away`.
    void SendLeaveRequest(rg_ZhuChuangKouLei& window, LeaveRequest request, const QPoint& away)
    {
        switch (request) {
        case LeaveRequest::ClickOnAnotherNote:
            SendClickNow(window.NoteTreeBox.RowSurface, away);
            break;
        case LeaveRequest::Close:
            input.PressKey("F4", Qt::AltModifier);
            break;
        case LeaveRequest::End:
            SendEndRequestTo(&window);
            break;
        case LeaveRequest::TreeKey:
            input.PressKey("End");
            break;
        }
    }
    // The same on the note's row; false when it has none.
    bool SendRowClickNow(rg_ZhuChuangKouLei& window, const Text& path)
    {
        TreeBoxControl& tree = window.NoteTreeBox;
        const QPoint point = TreeRowPoint(tree, ItemOfPath(tree, path));
        if (point.isNull())
            return false;
        SendClickNow(tree.RowSurface, point);
        return true;
    }

    // Whether the page's keyboard focus is within the element that matches
    // the selector.
    static bool PageFocusIsIn(BrowserBox& page, const QString& selector)
    {
        return PageValue(page,
            QStringLiteral("!!document.activeElement && !!document.activeElement.closest('%1')")
                .arg(selector))
            .toBool();
    }

    TempFolder folder;
    XInput input;
};

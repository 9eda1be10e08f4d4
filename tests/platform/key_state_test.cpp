#include "platform/key_state.h"
#include "platform/painter.h"
#include "platform/virtual_keys.h"
#include "tests/support/private_x_server.h"
#include "tests/support/process_stand_ins.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(VirtualKeys, QtKeysMapToWindowsCodes)
{
    struct Case {
        int qtKey;
        Qt::KeyboardModifiers modifiers;
        int32_t vk;
    };
    const Case cases[] = {
        { Qt::Key_A, Qt::NoModifier, 0x41 },
        { Qt::Key_Z, Qt::ShiftModifier, 0x5A },
        { Qt::Key_5, Qt::NoModifier, 0x35 },
        { Qt::Key_5, Qt::KeypadModifier, 0x35 }, // keypad digits are the main digits
        { Qt::Key_Asterisk, Qt::ShiftModifier, 0x38 }, // typed on '8'
        { Qt::Key_Asterisk, Qt::KeypadModifier, 0x6A },
        { Qt::Key_Plus, Qt::KeypadModifier, 0x6B },
        { Qt::Key_Equal, Qt::NoModifier, 0xBB },
        { Qt::Key_Return, Qt::NoModifier, 0x0D },
        { Qt::Key_Enter, Qt::KeypadModifier, 0x0D },
        { Qt::Key_F2, Qt::NoModifier, 0x71 },
        { Qt::Key_Delete, Qt::NoModifier, 0x2E },
        { Qt::Key_Control, Qt::ControlModifier, 0x11 },
        { Qt::Key_Alt, Qt::AltModifier, 0x12 },
        { Qt::Key_Escape, Qt::NoModifier, 0x1B },
        { Qt::Key_unknown, Qt::NoModifier, 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(VirtualKeyFromQtKey(c.qtKey, c.modifiers), c.vk) << std::hex << c.qtKey;
}

TEST(VirtualKeys, ModifiersGiveTheKeyStateFlags)
{
    EXPECT_EQ(KeyStateFlagsFromModifiers(Qt::NoModifier), 0);
    EXPECT_EQ(KeyStateFlagsFromModifiers(Qt::ShiftModifier), 0x8000);
    EXPECT_EQ(KeyStateFlagsFromModifiers(Qt::ControlModifier | Qt::AltModifier), 0x2000 | 0x4000);
}

TEST(PointerStateTracker, FollowsButtonsAndKeysOfTheApplicationsEvents)
{
    InstallPointerStateTracker();
    ClearPointerState();
    Painter surface;
    surface.resize(50, 50);
    surface.show();
    EXPECT_EQ(GetAsyncKeyState(VirtualKey::LeftButton), 0);
    QTest::mousePress(&surface, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_NE(GetAsyncKeyState(VirtualKey::LeftButton), 0);
    EXPECT_EQ(GetAsyncKeyState(VirtualKey::RightButton), 0);
    QTest::mouseRelease(&surface, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(GetAsyncKeyState(VirtualKey::LeftButton), 0);

    QTest::keyPress(&surface, Qt::Key_Alt, Qt::NoModifier);
    EXPECT_NE(GetAsyncKeyState(VirtualKey::Alt), 0);
    QTest::keyPress(&surface, Qt::Key_Q, Qt::AltModifier);
    EXPECT_NE(GetAsyncKeyState(0x51), 0);
    QTest::keyRelease(&surface, Qt::Key_Q, Qt::AltModifier);
    QTest::keyRelease(&surface, Qt::Key_Alt, Qt::AltModifier);
    EXPECT_EQ(GetAsyncKeyState(VirtualKey::Alt), 0);
    EXPECT_EQ(GetAsyncKeyState(0x51), 0);
}

// A double click sent without a release of its own (as QTest sends it) left
// the left button reported as held, which turned later moves into drags.
TEST(PointerStateTracker, DoubleClickLeavesNoButtonHeld)
{
    InstallPointerStateTracker();
    ClearPointerState();
    Painter surface;
    surface.resize(50, 50);
    surface.show();
    QTest::mouseClick(&surface, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseDClick(&surface, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(GetAsyncKeyState(VirtualKey::LeftButton), 0);
    // QTest now takes the left button as held and says so with the next
    // events; a right click does not make the left button held.
    QTest::mouseClick(&surface, Qt::RightButton, Qt::NoModifier, QPoint(7, 8));
    EXPECT_EQ(GetAsyncKeyState(VirtualKey::LeftButton), 0);
    EXPECT_EQ(GetAsyncKeyState(VirtualKey::RightButton), 0);
    // A press after it is seen again, and its release too.
    QTest::mousePress(&surface, Qt::LeftButton, Qt::NoModifier, QPoint(6, 6));
    EXPECT_NE(GetAsyncKeyState(VirtualKey::LeftButton), 0);
    QTest::mouseRelease(&surface, Qt::LeftButton, Qt::NoModifier, QPoint(6, 6));
    EXPECT_EQ(GetAsyncKeyState(VirtualKey::LeftButton), 0);
}

TEST(PointerStateTracker, CursorPositionIsTheScreenCursor)
{
    QCursor::setPos(123, 45);
    EXPECT_EQ(CursorScreenPos(), QPoint(123, 45));
}

// Ctrl held while the program started was not seen: the key state came only
// from the key events the program had received. The probe program starts on
// an X display of its own, once as is and once with Ctrl held down there.
TEST(PointerStateTracker, CtrlHeldBeforeTheProgramStartedIsSeen)
{
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (xdotool.isEmpty())
        GTEST_SKIP() << "needs xdotool";
    PrivateXServer server;
    ASSERT_TRUE(server.Start()) << server.Problem();
    QProcess display;
    display.setProcessEnvironment(server.For(XDisplayEnvironment()));
    display.start(QStringLiteral("sh"),
        { QStringLiteral("-c"),
            // xdotool holds the key while it runs the probe; the key comes up
            // when xdotool leaves the display.
            QStringLiteral("\"$0\"; xdotool keydown ctrl exec --sync \"$0\""),
            QStringLiteral(NOTES_KEY_STATE_PROBE) });
    ASSERT_TRUE(display.waitForFinished(120000));
    const QStringList lines
        = QString::fromUtf8(display.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << display.readAllStandardError().toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("shift=0 ctrl=0 alt=0"));
    EXPECT_EQ(lines[1], QStringLiteral("shift=0 ctrl=1 alt=0"));
}

} // namespace

#include "platform/key_state.h"
#include "platform/painter.h"
#include "platform/virtual_keys.h"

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

} // namespace

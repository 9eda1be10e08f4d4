/*
 * Checks that a message box opened with Windows-style flags returns the Windows id of the chosen
 * button, with the right icon and caption, and that keys read as up without input. The box call
 * returns only once answered, so an Answerer is armed first; its callback runs inside that call,
 * stores what the box shows, then answers, and the test reads the stored values afterwards.
 */
#include <gtest/gtest.h>

#include "platform/key_state.h"
#include "platform/system_message_box.h"
#include "tests/support/modal_answer.h"

#include <QAbstractButton>
#include <QMessageBox>

namespace {

// Answers the next message box that opens with the given button (NoButton:
// closes it with Escape) and records its texts.
struct Answerer {
    QMessageBox::StandardButton button;
    Text text;
    Text caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;

    void Arm()
    {
        // The callback keeps a pointer to this object, so the Answerer must outlive the box it
        // answers.
        AnswerNextModal<QMessageBox>([this](QMessageBox* box) {
            text = box->text();
            caption = box->windowTitle();
            icon = box->icon();
            if (button == QMessageBox::NoButton)
                box->reject();
            else
                box->button(button)->click();
        });
    }
};

} // namespace

TEST(SystemMessageBox, ReturnsWindowsButtonIds)
{
    const std::pair<QMessageBox::StandardButton, int32_t> cases[] = {
        { QMessageBox::Yes, MessageBoxResult::Yes },
        { QMessageBox::No, MessageBoxResult::No },
        { QMessageBox::Cancel, MessageBoxResult::Cancel },
        { QMessageBox::NoButton, MessageBoxResult::Cancel },
    };
    for (const auto& [button, want] : cases) {
        Answerer answer { button, {}, {} };
        answer.Arm();
        const int32_t got = SystemMessageBox(nullptr, QStringLiteral("问题\r\n\r\n选择"),
            QStringLiteral("信息:"), MessageBoxFlags::YesNoCancel | MessageBoxFlags::IconQuestion);
        EXPECT_EQ(got, want);
        EXPECT_EQ(answer.caption, QStringLiteral("信息:"));
        EXPECT_EQ(answer.icon, QMessageBox::Question);
    }
    // Only an icon flag is passed, and the box still has an OK button to click.
    Answerer ok { QMessageBox::Ok, {}, {} };
    ok.Arm();
    EXPECT_EQ(
        SystemMessageBox(nullptr, QStringLiteral("x"), QStringLiteral("c"), MessageBoxFlags::IconInformation),
        MessageBoxResult::Ok);
    EXPECT_EQ(ok.icon, QMessageBox::Information);
}

TEST(KeyState, ModifiersAreUpWithoutInput)
{
    EXPECT_EQ(GetAsyncKeyState(VirtualKey::Control), 0);
    EXPECT_EQ(GetAsyncKeyState(VirtualKey::LeftButton), 0);
    EXPECT_EQ(GetAsyncKeyState(0x41), 0);
}

/*
 * Shows real message boxes through ShowInfoBox and ShowInfoBoxEx and checks their answers,
 * captions, focus, fonts, sizes and positions. Both calls block until the box is answered, so a
 * test first queues a handler with AnswerNextDialog; the handler runs while the call waits,
 * inspects the box and must end it. Values to check are copied into locals inside the handler and
 * compared after the call returns. The closing flag, the info box hook and the clipboard are
 * shared by the whole process, so a test that sets the flag or the hook has it reset afterwards.
 */
#include "dialogs/message_box.h"

#include "core/globals/info_box_hook.h"
#include "core/globals/program_globals.h"
#include "dialogs/dialog_wait.h"
#include "dialogs/register_dialogs.h"
#include "platform/clipboard.h"
#include "platform/dpi_scale.h"
#include "platform/message_loop.h"
#include "tests/dialogs/dialog_test_support.h"

#include <QGuiApplication>
#include <QScreen>

#include <atomic>
#include <thread>

namespace {

using Box = rg_TovrinXinXiKuangLei;

// The captions of the box's buttons from left to right.
QStringList CaptionsLeftToRight(Box* box)
{
    // Buttons holds the rightmost button first, so the list is walked backwards to get reading
    // order.
    QStringList captions;
    for (auto it = box->Buttons.rbegin(); it != box->Buttons.rend(); ++it)
        captions.append((*it)->Caption);
    return captions;
}

// Boxes are top-level windows that outlive a failed test, so the fixture clears them after each
// test instead of relying on the test body.
class MessageBoxTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The flag is process-wide: left set, it would make the next test's boxes answer at once
        // without being shown.
        SetDialogsClosing(false);
        for (Box* box : OpenDialogsOf<Box>())
            box->DestroyWindow();
        // Deferred deletions normally wait for an event loop, and none runs between tests, so they
        // are carried out here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

TEST_F(MessageBoxTest, ClosingTheBoxGivesTheClosingAnswerOfEachButtonSet)
{
    struct Case {
        int32_t flags;
        QStringList captions;
        int32_t closing;
    };
    // The low bits choose the button set: 0x3001 leaves 1 and so shows the same two buttons as 1.
    // The closing answer is Cancel (2) where the set has it; otherwise it is 1 for the single
    // button, 5 for set 2 and 7 (No) for set 4.
    const Case cases[] = {
        { 0, { "确定" }, 1 }, { 1, { "确定", "取消" }, 2 }, { 2, { "放弃", "重试", "忽略" }, 5 },
        { 3, { "是", "否", "取消" }, 2 }, { 4, { "是", "否" }, 7 }, { 5, { "重试", "取消" }, 2 },
        { 6, { "确定" }, 1 }, { 0x3001, { "确定", "取消" }, 2 }, // bits outside the box's own change nothing
    };
    for (const Case& c : cases) {
        QStringList seen;
        AnswerNextDialog<Box>([&seen](Box* box) {
            // The captions are read before close(), while the buttons certainly still exist.
            seen = CaptionsLeftToRight(box);
            box->close();
        });
        EXPECT_EQ(ShowInfoBox(QStringLiteral("内容"), c.flags, QStringLiteral("标题")), c.closing) << c.flags;
        EXPECT_EQ(seen, c.captions) << c.flags;
    }
}

TEST_F(MessageBoxTest, AButtonAnswersWithItsIdByMouseAndByKey)
{
    AnswerNextDialog<Box>([](Box* box) { ClickButton(box->ButtonById(InfoBoxButton::Retry)); });
    EXPECT_EQ(ShowInfoBox(QStringLiteral("再来？"), 2, Text()), InfoBoxButton::Retry);

    // Default button 2 of Yes, No: "否" is bold and focused; Left moves to "是".
    QString boldBefore;
    AnswerNextDialog<Box>([&boldBefore](Box* box) {
        rg_TovrinAnNiu1* no = box->ButtonById(InfoBoxButton::No);
        // Taken before the Left key, because moving the focus rewrites the FontSpec of both
        // buttons. The third field of the spec is the bold mark.
        boldBefore = no->FontSpec;
        EXPECT_EQ(box->FocusedId, InfoBoxButton::No);
        QTest::keyClick(no, Qt::Key_Left);
        rg_TovrinAnNiu1* yes = box->ButtonById(InfoBoxButton::Yes);
        EXPECT_EQ(box->FocusedId, InfoBoxButton::Yes);
        EXPECT_TRUE(yes->FontSpec.contains(QStringLiteral(", 1, 0, 0, 0, 0")));
        EXPECT_TRUE(no->FontSpec.endsWith(QStringLiteral(", 0, 0, 0, 0, 0")));
        QTest::keyClick(yes, Qt::Key_Return);
    });
    // 0x104 is set 4 (Yes, No) plus 0x100, which makes the second button the default.
    EXPECT_EQ(ShowInfoBox(QStringLiteral("是否？"), 0x104, Text()), InfoBoxButton::Yes);
    EXPECT_EQ(boldBefore, QStringLiteral("微软雅黑, 15, 1, 0, 0, 0, 0"));

    // Right from the rightmost wraps to the leftmost; Space answers.
    AnswerNextDialog<Box>([](Box* box) {
        rg_TovrinAnNiu1* cancel = box->ButtonById(InfoBoxButton::Cancel);
        QTest::keyClick(cancel, Qt::Key_Right);
        QTest::keyClick(box->ButtonById(InfoBoxButton::Yes), Qt::Key_Space);
    });
    // 0x203 is set 3 (Yes, No, Cancel) plus 0x200 for the third button, so the focus starts on
    // Cancel at the right end and one step right lands on Yes.
    EXPECT_EQ(ShowInfoBox(QStringLiteral("三个"), 0x203, Text()), InfoBoxButton::Yes);
}

TEST_F(MessageBoxTest, DefaultButtonBitsBoldOnlyAButtonOfTheSet)
{
    struct Case {
        int32_t flags;
        int32_t focused; // 0: none bold
    };
    // 0x100 in a set of one button and 0x201 in a set of two name a button that does not exist, so
    // nothing is bold. A lone button with 0x000 is not bold either, while 0x001 makes the first of
    // two buttons the default.
    const Case cases[] = { { 0x000, 0 }, { 0x100, 0 }, { 0x001, InfoBoxButton::Ok },
        { 0x101, InfoBoxButton::Cancel }, { 0x201, 0 }, { 0x203, InfoBoxButton::Cancel } };
    for (const Case& c : cases) {
        // Starts at -1 because 0 is a valid expectation; a handler that never ran would otherwise
        // pass.
        int32_t focused = -1;
        int bold = 0;
        QWidget* focusWidget = nullptr;
        QWidget* rightmost = nullptr;
        AnswerNextDialog<Box>([&](Box* box) {
            focused = box->FocusedId;
            for (const auto& b : box->Buttons)
                bold += b->FontSpec.contains(QStringLiteral(", 1, 0, 0, 0, 0")) ? 1 : 0;
            focusWidget = box->focusWidget();
            rightmost = box->Buttons.front().get();
            box->close();
        });
        ShowInfoBox(QStringLiteral("x"), c.flags, Text());
        EXPECT_EQ(focused, c.focused) << c.flags;
        EXPECT_EQ(bold, c.focused == 0 ? 0 : 1) << c.flags;
        // With no default button FocusedId is 0, yet Qt's keyboard focus still has to rest on a
        // button, the rightmost one.
        if (c.focused == 0) {
            EXPECT_EQ(focusWidget, rightmost) << c.flags;
        }
    }
}

TEST_F(MessageBoxTest, AFontSizeScalesIconAndButtonsAndTopMostStaysOnTop)
{
    QSize icon;
    int buttonHeight = 0;
    Text buttonFont;
    // Starts as the opposite of what is expected, so the check also proves that the handler ran.
    // The second half relies on the same trick with the value false.
    bool onTop = true;
    AnswerNextDialog<Box>([&](Box* box) {
        icon = box->IconSurface.size();
        buttonHeight = box->Buttons.front()->height();
        buttonFont = box->Buttons.front()->FontSpec;
        onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        box->close();
    });
    ShowInfoBoxEx(QStringLiteral("大字"), 0, Text(), Text(), nullptr, 30);
    const double dpi = DpiFactor();
    // Sizes grow in proportion to the font size, with 15 as the base: where RoundByDpi(67) is 67,
    // size 30 gives an icon of 67 * 30 / 15 = 134 pixels.
    EXPECT_EQ(icon, QSize(RoundByDpi(67) * 30 / 15, RoundByDpi(67) * 30 / 15));
    EXPECT_EQ(buttonHeight, int32_t(120 * dpi));
    EXPECT_EQ(buttonFont, QStringLiteral("微软雅黑, 30, 0, 0, 0, 0, 0"));
    EXPECT_FALSE(onTop);

    AnswerNextDialog<Box>([&](Box* box) {
        onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        box->close();
    });
    // Compared with the first box, which had flags 0, this one adds 0x10000 and 0x40 and must
    // carry the stay-on-top window flag.
    ShowInfoBox(QStringLiteral("置顶"), 0x10040, Text());
    EXPECT_TRUE(onTop);
}

TEST_F(MessageBoxTest, CustomCaptionsReplaceTheSetsCaptions)
{
    struct Case {
        QString captions;
        int32_t flags;
        QStringList shown;
    };
    // Captions are split at "|", trimmed and given to the buttons from the left. Buttons without a
    // piece keep the set's caption, as does the blank second piece of the third case, and surplus
    // pieces are dropped. An empty first piece, as in "|X", does blank its button.
    const Case cases[] = {
        { "A", 1, { "A", "取消" } },
        { "|X", 1, { "", "X" } },
        { " 甲 | | 丙 |丁", 3, { "甲", "否", "丙" } },
        { "A|B|C|D", 2, { "A", "B", "C" } },
        { "只有", 0, { "只有" } },
    };
    for (const Case& c : cases) {
        QStringList seen;
        AnswerNextDialog<Box>([&seen](Box* box) {
            seen = CaptionsLeftToRight(box);
            box->close();
        });
        ShowInfoBoxEx(QStringLiteral("x"), c.flags, Text(), c.captions, nullptr, 15);
        EXPECT_EQ(seen, c.shown) << c.captions.toStdString();
    }
}

TEST_F(MessageBoxTest, ACallFromAWorkerThreadBlocksUntilTheBoxIsAnswered)
{
    // Both values are written on the worker thread and read here. The answer is stored before
    // returned is set, so seeing returned means that the answer is there.
    std::atomic<int32_t> answer { 0 };
    std::atomic<bool> returned { false };
    std::thread worker([&] {
        answer = ShowInfoBox(QStringLiteral("来自工作线程"), 0x24, QStringLiteral("问题"));
        returned = true;
    });
    // This thread has to keep processing events while it waits, since the box the worker asked for
    // is created and run here.
    ASSERT_TRUE(QTest::qWaitFor([] { return !OpenDialogsOf<Box>().isEmpty(); }, 20000));
    Box* box = OpenDialogsOf<Box>().front();
    // The window lives on the user-interface thread.
    EXPECT_EQ(box->thread(), QCoreApplication::instance()->thread());
    // Gives a call that wrongly returns early the time to do so before the flag is checked.
    QTest::qWait(100);
    EXPECT_FALSE(returned.load());
    ClickButton(box->ButtonById(InfoBoxButton::No));
    ASSERT_TRUE(QTest::qWaitFor([&] { return returned.load(); }, 20000));
    // Joining is left until the call has returned: a join while the box is open would stop the
    // event processing that the worker is waiting for.
    worker.join();
    EXPECT_EQ(answer.load(), InfoBoxButton::No);
}

TEST_F(MessageBoxTest, ABoxDuringABoxOpensCascadedAndBothAnswer)
{
    int32_t inner = 0;
    QPoint firstAt;
    QPoint secondAt;
    // The second box is opened from inside the first one's handler, so its call nests in the first
    // call and has to finish before the first box is clicked.
    AnswerNextDialog<Box>([&](Box* first) {
        firstAt = first->pos();
        // The first box is still open and would match as well, so it is passed as one to ignore;
        // the inner handler then waits for the second.
        AnswerNextDialog<Box>(
            [&](Box* second) {
                secondAt = second->pos();
                ClickButton(second->ButtonById(InfoBoxButton::Ok));
            },
            { first });
        inner = ShowInfoBox(QStringLiteral("第二个"), 0x21, Text());
        ClickButton(first->ButtonById(InfoBoxButton::Cancel));
    });
    EXPECT_EQ(ShowInfoBox(QStringLiteral("第一个"), 0x21, Text()), InfoBoxButton::Cancel);
    EXPECT_EQ(inner, InfoBoxButton::Ok);
    // Truncated, not rounded: a factor of 1.25 gives a step of 37.
    const int32_t step = int32_t(30 * DpiFactor());
    // Both boxes have the same size here, so the second is moved by one step.
    EXPECT_EQ(secondAt - firstAt, QPoint(step, step));

    // Once every box has closed, the next one is centred again.
    QPoint againAt;
    AnswerNextDialog<Box>([&](Box* box) {
        againAt = box->pos();
        box->close();
    });
    // The text and flags of the first box are repeated so that the size is equal and the centred
    // positions can be compared.
    ShowInfoBox(QStringLiteral("第一个"), 0x21, Text());
    EXPECT_EQ(againAt, firstAt);
}

TEST_F(MessageBoxTest, PressingTheIconCopiesTheWholeMessage)
{
    // Line breaks, an empty line and a run long enough to wrap show that the original text is
    // copied, not the lines as drawn.
    const Text message = QStringLiteral("第一行\r\n\r\n第三行，") + Text(300, QChar(0x5B57));
    // Known other content, so that the final check cannot pass on something left in the clipboard.
    SetClipboardText(QStringLiteral("之前"));
    AnswerNextDialog<Box>([](Box* box) {
        QTest::mousePress(&box->IconSurface, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
        QTest::mouseRelease(&box->IconSurface, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
        box->close();
    });
    ShowInfoBox(message, 0x40, Text());
    EXPECT_EQ(GetClipboardText(), message);
}

TEST_F(MessageBoxTest, LongTextsWrapAtHalfTheScreenAndKeepEmptyLines)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const Text paragraph = Text(100, QChar(0x6C49));
    const Text message = paragraph + QStringLiteral("\r\n\r\nend");
    TextArray lines;
    int32_t textWidth = 0;
    int32_t boxWidth = 0;
    AnswerNextDialog<Box>([&](Box* box) {
        lines = box->Lines();
        textWidth = box->TextSurface.width();
        boxWidth = box->width();
        box->close();
    });
    ShowInfoBox(message, 0, Text());
    // At least two lines for the wrapped paragraph, one empty line and "end".
    ASSERT_GE(lines.size(), 4);
    // Joining all but the last two lines must give the paragraph back: wrapping neither loses nor
    // adds characters. With five lines, the first three are joined.
    EXPECT_EQ(lines.mid(0, lines.size() - 2).join(QString()), paragraph);
    EXPECT_EQ(lines.at(lines.size() - 2), QString());
    EXPECT_EQ(lines.last(), QStringLiteral("end"));
    EXPECT_LE(textWidth, screen.width() / 2);
    EXPECT_GE(boxWidth, screen.width() / 5);
}

TEST_F(MessageBoxTest, ATextTooLongForHalfTheScreenUsesTheWholeWidthAndSitsAtTheTop)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    Text message;
    for (int i = 0; i < 200; ++i)
        message += QStringLiteral("第%1行的文字比较长一些，用来填满屏幕上的空间\r\n").arg(i);
    int32_t textWidth = 0;
    // Starts at -1 because the expected top edge is often 0.
    int y = -1;
    int bottom = 0;
    AnswerNextDialog<Box>([&](Box* box) {
        textWidth = box->TextSurface.width();
        y = box->y();
        bottom = box->geometry().bottom();
        box->close();
    });
    ShowInfoBox(message, 0, Text());
    EXPECT_GT(textWidth, screen.width() / 2);
    EXPECT_EQ(y, screen.y());
    EXPECT_LE(bottom, screen.bottom());
}

TEST_F(MessageBoxTest, WhileTheProgramClosesTheClosingAnswerComesAtOnce)
{
    SetDialogsClosing(true);
    // No handler is queued here, so a box that did open would wait without anyone to answer it.
    // The answers match those of closing sets 4 and 1 by hand.
    EXPECT_EQ(ShowInfoBox(QStringLiteral("x"), 4, Text()), InfoBoxButton::No);
    EXPECT_EQ(ShowInfoBox(QStringLiteral("x"), 1, Text()), InfoBoxButton::Cancel);
    SetDialogsClosing(false);

    // A box that is open when the program starts closing closes with it.
    AnswerNextDialog<Box>([](Box*) { SetDialogsClosing(true); });
    EXPECT_EQ(ShowInfoBox(QStringLiteral("x"), 3, Text()), InfoBoxButton::Cancel);
    EXPECT_TRUE(OpenDialogsOf<Box>().isEmpty());
}

TEST_F(MessageBoxTest, TheOwnerTakesNoInputWhileTheBoxIsOpen)
{
    QWidget owner;
    owner.resize(200, 100);
    owner.show();
    bool ownerBlocked = false;
    AnswerNextDialog<Box>([&](Box* box) {
        // While a modal widget is active, Qt withholds input from the windows it blocks, so being
        // the active modal widget stands for the owner being blocked.
        ownerBlocked = QApplication::activeModalWidget() == box;
        box->close();
    });
    ShowInfoBoxEx(QStringLiteral("x"), 0, Text(), Text(), &owner, 15);
    EXPECT_TRUE(ownerBlocked);
}

TEST_F(MessageBoxTest, CoreCodeReachesTheDrawnBoxThroughTheHook)
{
    RegisterDialogs();
    Text shown;
    Text title;
    AnswerNextDialog<Box>([&](Box* box) {
        shown = box->Message;
        title = box->windowTitle();
        box->close();
    });
    ShowRegisteredInfoBox(QStringLiteral("来自核心库"), 0x40, QStringLiteral("信息:"));
    EXPECT_EQ(shown, QStringLiteral("来自核心库"));
    EXPECT_EQ(title, QStringLiteral("信息:"));
    // The hook is process-wide, so it is removed again to keep later tests from reaching the drawn
    // box through it.
    RegisterInfoBox(nullptr);
}

// The environment variable does two jobs: being set, it selects the branch that takes the picture,
// and its value is the path the picture is saved to.
const char* const MessageBoxShotMark = "NOTES_MESSAGE_BOX_SHOT";

// The test runs in two roles. Without the variable it asks RunScreenshotChild for a picture and
// checks the file; with the variable it shows the box, saves the picture and stops before the
// checks.
TEST(MessageBoxPicture, ScreenshotOnTheXServer)
{
    if (qEnvironmentVariableIsSet(MessageBoxShotMark)) {
        QPixmap shot;
        AnswerNextDialog<Box>([&shot](Box* box) {
            // Painting reaches the screen some time after the window opens, so a grab taken at
            // once could miss the content.
            QTest::qWait(300);
            shot = box->screen()->grabWindow(box->winId());
            box->close();
        });
        ShowInfoBox(QStringLiteral("这是一条很长的中文信息，用来检查消息框是否能够正确地把文字折成多行显示。"
                                   "当文字的宽度超过屏幕宽度的一半时，消息框会在合适的位置换行，"
                                   "并且保留空行。\r\n\r\n点击左边的图标可以复制这条信息。")
                + Text(6, QChar(0x3002)),
            0x23, QStringLiteral("信息:"));
        ASSERT_FALSE(shot.isNull());
        ASSERT_TRUE(shot.save(qEnvironmentVariable(MessageBoxShotMark)));
        return;
    }
    const QString path = RunScreenshotChild(
        MessageBoxShotMark, QStringLiteral("MessageBoxPicture.*"), QStringLiteral("message_box.png"));
    // An empty path means that no picture could be taken, which skips the test instead of failing
    // it.
    if (path.isEmpty())
        GTEST_SKIP() << "no X server of the test's own (Xvfb)";
    const QImage shot(path);
    ASSERT_FALSE(shot.isNull());
    EXPECT_GT(shot.height(), 150);
}

} // namespace

/*
 * Tests the input box that ShowInputBox opens, together with ReadImportedText and
 * StripInstructionLabel. A dialog test arms an answer with AnswerNextDialog and then calls
 * ShowInputBox, which returns 1 once the text is confirmed and 0 otherwise; the answer runs inside
 * that call and has to close the box. Questions and file dialogs that the box opens are answered
 * the same way, armed before the step that brings them up. The user's own instructions live in the
 * global ProgramConfig, under its current section, so the fixture sets that section up afresh for
 * each test.
 */
#include "dialogs/input_box.h"

#include "core/globals/program_globals.h"
#include "dialogs/message_box.h"
#include "platform/clipboard.h"
#include "platform/files.h"
#include "tests/dialogs/dialog_test_support.h"
#include "tests/support/modal_answer.h"
#include "tests/support/temp_folder.h"

#include <QCloseEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QMessageBox>
#include <QMimeData>
#include <QUrl>

namespace {

using InputBox = rg_TovrinShuRuKuangLei;
using InfoBox = rg_TovrinXinXiKuangLei;

const Text Section = QStringLiteral("输入框测试");

QStringList ItemsOf(const rg_TovrinZuGeKuang1& list)
{
    QStringList items;
    for (int32_t i = 0; i < list.ItemCount(); ++i)
        items.append(list.GetItemText(i));
    return items;
}

// A choice in the list, as a click on its item makes it.
void Choose(rg_TovrinZuGeKuang1& list, int32_t index)
{
    list.SelectItem(index);
    list.FireSelectionChanged();
}

// The title bar's close box.
void RequestClose(QWidget* w)
{
    // Sent directly and synchronously: a question that the box asks runs inside this call, so its
    // answer has to be armed before.
    QCloseEvent close;
    QCoreApplication::sendEvent(w, &close);
}

class InputBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // ProgramConfig is global. The own instructions start out empty, and the flag set to true
        // keeps the box from converting them from the older format.
        ProgramConfig.CurrentSection = Section;
        ProgramConfig.SetText(QStringLiteral("自定义"), Text());
        ProgramConfig.SetBool(QStringLiteral("已转换"), true);
    }
    void TearDown() override
    {
        for (InputBox* box : OpenDialogsOf<InputBox>())
            box->DestroyWindow();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static Text StoredOwn()
    {
        // Sets the section again, because the current section is shared state that other code may
        // have changed. The default text tells a missing key from one stored as empty.
        ProgramConfig.CurrentSection = Section;
        return ProgramConfig.GetText(QStringLiteral("自定义"), QStringLiteral("<none>"));
    }
};

TEST_F(InputBoxTest, TheHelpBoxIsReadOnlyWithASingleCloseButton)
{
    const Text description = QStringLiteral("笔记程序\r\n\r\n版本 1.3.0.0，保存在程序文件夹中。");
    // Outlives the test: the answer below stays armed when no question comes.
    const auto asked = std::make_shared<bool>(false);
    AnswerNextDialog<InputBox>([&](InputBox* box) {
        EXPECT_EQ(box->windowTitle(), QStringLiteral("信息："));
        EXPECT_EQ(box->TextField.GetText(), description);
        EXPECT_TRUE(box->TextField.isReadOnly());
        EXPECT_TRUE(box->PickList.isHidden());
        EXPECT_TRUE(box->ToolBar.isHidden());
        EXPECT_TRUE(box->DoneButton.isHidden());
        EXPECT_FALSE(box->CancelButton.isHidden());
        EXPECT_EQ(box->CancelButton.Caption, QStringLiteral("关闭"));
        // No question is expected. If one came, it would be closed so that the test can end. With
        // 20 further tries of 5 ms the search is over after about 105 ms, within the 200 ms wait
        // below, so it cannot catch a later test's question.
        AnswerNextDialog<InfoBox>(
            [asked](InfoBox* question) {
                *asked = true;
                question->close();
            },
            {}, 20);
        RequestClose(box);
    });
    // With nullptr for the result there is nowhere to hand a text back, so the box is read-only
    // and closing it must not ask.
    EXPECT_EQ(ShowInputBox(description, Text(), Text(), nullptr, Text(), Text(), Text()), 0);
    QTest::qWait(200);
    EXPECT_FALSE(*asked);
}

TEST_F(InputBoxTest, ConfirmingHandsBackTheTextAndRestoreBringsBackTheInitialText)
{
    // The closing line break counts in the comparison: the field has to give back each \r\n and
    // the empty last line unchanged.
    const Text initial = QStringLiteral("原来的\r\n第二行\r\n");
    Text restored;
    Text title;
    AnswerNextDialog<InputBox>([&](InputBox* box) {
        title = box->windowTitle();
        EXPECT_EQ(box->CancelButton.Caption, QStringLiteral("取消"));
        EXPECT_FALSE(box->ToolBar.isHidden());
        box->TextField.SetText(QStringLiteral("改过的"));
        ClickButton(&box->RestoreButton);
        restored = box->TextField.GetText();
        ClickButton(&box->ClearButton);
        EXPECT_EQ(box->TextField.GetText(), Text());
        SetClipboardText(QStringLiteral("剪贴板里的"));
        ClickButton(&box->PasteButton);
        EXPECT_EQ(box->TextField.GetText(), QStringLiteral("剪贴板里的"));
        box->TextField.SetText(QStringLiteral("新的文字"));
        ClickButton(&box->DoneButton);
    });
    Text result = QStringLiteral("之前");
    EXPECT_EQ(ShowInputBox(initial, QStringLiteral("请输入："), Text(), &result, Text(), Text(), Text()), 1);
    EXPECT_EQ(restored, initial);
    EXPECT_EQ(title, QStringLiteral("输入："));
    EXPECT_EQ(result, QStringLiteral("新的文字"));

    // Cancelling leaves the result text alone and asks nothing.
    AnswerNextDialog<InputBox>([](InputBox* box) {
        box->TextField.SetText(QStringLiteral("不要的"));
        ClickButton(&box->CancelButton);
    });
    EXPECT_EQ(ShowInputBox(initial, Text(), QStringLiteral("标题"), &result, Text(), Text(), Text()), 0);
    EXPECT_EQ(result, QStringLiteral("新的文字"));
}

TEST_F(InputBoxTest, ClosingAnEditedBoxAsksFirst)
{
    Text question;
    bool stayedOpen = false;
    AnswerNextDialog<InputBox>([&](InputBox* box) {
        box->TextField.SetText(QStringLiteral("改过的"));
        // Cancel keeps the box open. The click happens inside RequestClose, so the box's state can
        // be read right after it; the second answer, Ok, then drops the edit and the result stays
        // empty.
        AnswerNextDialog<InfoBox>([&](InfoBox* asked) {
            question = asked->Message;
            ClickButton(asked->ButtonById(InfoBoxButton::Cancel));
        });
        RequestClose(box);
        stayedOpen = !box->IsWindowDestroyed() && box->isVisible();
        AnswerNextDialog<InfoBox>([](InfoBox* asked) { ClickButton(asked->ButtonById(InfoBoxButton::Ok)); });
        RequestClose(box);
    });
    Text result;
    EXPECT_EQ(ShowInputBox(QStringLiteral("原来的"), Text(), Text(), &result, Text(), Text(), Text()), 0);
    EXPECT_EQ(question, QStringLiteral("内容已经修改，确认要放弃？"));
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(result, Text());
}

TEST_F(InputBoxTest, TheInitialTextMinusOneLeavesTheFieldEmptyAndShowsTheSpareField)
{
    bool spareShown = false;
    Text field = QStringLiteral("x");
    AnswerNextDialog<InputBox>([&](InputBox* box) {
        spareShown = !box->SpareField.isHidden();
        field = box->TextField.GetText();
        ClickButton(&box->CancelButton);
    });
    Text result;
    ShowInputBox(QStringLiteral("-1"), Text(), Text(), &result, Text(), Text(), Text());
    EXPECT_TRUE(spareShown);
    EXPECT_EQ(field, Text());
}

TEST_F(InputBoxTest, AVeryLongTextIsShownWithoutWrapping)
{
    int32_t shortWrap = -1;
    int32_t longWrap = -1;
    AnswerNextDialog<InputBox>([&shortWrap](InputBox* box) {
        shortWrap = box->TextField.WrapModeValue();
        RequestClose(box);
    });
    ShowInputBox(QStringLiteral("短"), Text(), Text(), nullptr, Text(), Text(), Text());
    // One character more than 5 * 1024 * 1024 = 5242880. The short text gets wrap mode 2 and this
    // one 0.
    const Text longText(5242881, QLatin1Char('a'));
    AnswerNextDialog<InputBox>([&longWrap](InputBox* box) {
        longWrap = box->TextField.WrapModeValue();
        RequestClose(box);
    });
    ShowInputBox(longText, Text(), Text(), nullptr, Text(), Text(), Text());
    EXPECT_EQ(shortWrap, 2);
    EXPECT_EQ(longWrap, 0);
}

TEST_F(InputBoxTest, OwnInstructionsAreAddedChangedAndDeletedInTheSettings)
{
    // Items are split at the list separator. The one at the end adds no empty item, and a line
    // break inside an item does not split it.
    const Text pick = QStringLiteral("【翻译】请翻译下面的文字===== 列表分割线 =====润色这段\r\n两行的指令"
                                     "===== 列表分割线 =====");
    QStringList initialItems;
    Text chosen;
    QStringList afterAdds;
    Text storedAfterAdds;
    Text fieldAfterAdd;
    QStringList afterModify;
    Text storedAfterModify;
    Text refusal;
    QStringList afterDeletes;
    AnswerNextDialog<InputBox>([&](InputBox* box) {
        rg_TovrinZuGeKuang1& list = box->PickList;
        initialItems = ItemsOf(list);
        // Choosing an item copies it into the field without its label: 【翻译】请翻译下面的文字 becomes
        // 请翻译下面的文字.
        Choose(list, 0);
        chosen = box->TextField.GetText();

        // New instructions go on top, so after both adds the list is: 0 the unlabelled one, 1 the
        // labelled one, 2 the [-] divider, 3 and 4 the caller's items. Text without a label is
        // shown under 【自定义】 but stored without it.
        box->TextField.SetText(QStringLiteral("【我的】自己的指令"));
        ClickButton(&box->AddButton);
        box->TextField.SetText(QStringLiteral("没有标签的"));
        ClickButton(&box->AddButton);
        fieldAfterAdd = box->TextField.GetText();
        afterAdds = ItemsOf(list);
        storedAfterAdds = StoredOwn();

        Choose(list, 0);
        box->TextField.SetText(QStringLiteral("改了"));
        ClickButton(&box->ModifyButton);
        // This item has the label 【我的】 and the typed text has none; the change keeps the item's
        // label, giving 【我的】改二.
        Choose(list, 1);
        box->TextField.SetText(QStringLiteral("改二"));
        ClickButton(&box->ModifyButton);
        afterModify = ItemsOf(list);
        storedAfterModify = StoredOwn();

        // A caller's item cannot be changed.
        Choose(list, 4);
        // The refusal is a QMessageBox and not the drawn box, so it needs the modal helper, again
        // armed before the click.
        AnswerNextModal<QMessageBox>([&refusal](QMessageBox* m) {
            refusal = m->text();
            m->accept();
        });
        ClickButton(&box->ModifyButton);

        // Deleting index 0 twice removes both own items, since the second moves up; with the last
        // one the divider goes too.
        Choose(list, 0);
        ClickButton(&box->DeleteButton);
        Choose(list, 0);
        ClickButton(&box->DeleteButton);
        afterDeletes = ItemsOf(list);
        // Back to the initial empty text, so that the close asks nothing.
        box->TextField.SetText(Text());
        RequestClose(box);
    });
    Text result;
    ShowInputBox(
        Text(), QStringLiteral("选一条指令"), Text(), &result, pick, QStringLiteral("指令"), Section);
    EXPECT_EQ(initialItems, QStringList({ "【翻译】请翻译下面的文字", "润色这段\r\n两行的指令" }));
    EXPECT_EQ(chosen, QStringLiteral("请翻译下面的文字"));
    EXPECT_EQ(afterAdds,
        QStringList({ "【自定义】没有标签的", "【我的】自己的指令", "[-]", "【翻译】请翻译下面的文字",
            "润色这段\r\n两行的指令" }));
    EXPECT_EQ(fieldAfterAdd, QStringLiteral("没有标签的"));
    EXPECT_EQ(storedAfterAdds, QStringLiteral("没有标签的===== 提示词 =====【我的】自己的指令"));
    EXPECT_EQ(afterModify.mid(0, 2), QStringList({ "【自定义】改了", "【我的】改二" }));
    EXPECT_EQ(storedAfterModify, QStringLiteral("改了===== 提示词 =====【我的】改二"));
    EXPECT_EQ(refusal, QStringLiteral("请先选择一个你自己的添加的指令才能修改！"));
    EXPECT_EQ(afterDeletes, QStringList({ "【翻译】请翻译下面的文字", "润色这段\r\n两行的指令" }));
    EXPECT_EQ(StoredOwn(), Text());
}

TEST_F(InputBoxTest, InstructionsInTheOlderFormatAreConvertedOnce)
{
    ProgramConfig.CurrentSection = Section;
    // In the older format each line is one instruction, and a backslash followed by n stands for a
    // line break inside it. So this holds two instructions, the second of two lines.
    ProgramConfig.SetText(QStringLiteral("自定义"), QStringLiteral("第一条\r\n第二\\n行"));
    ProgramConfig.SetBool(QStringLiteral("已转换"), false);
    QStringList items;
    AnswerNextDialog<InputBox>([&items](InputBox* box) {
        items = ItemsOf(box->PickList);
        RequestClose(box);
    });
    ShowInputBox(Text(), Text(), Text(), nullptr, QStringLiteral("别的"), Text(), Section);
    EXPECT_EQ(items, QStringList({ "【自定义】第一条", "【自定义】第二\r\n行", "[-]", "别的" }));
    // The converted form is written back and the flag set, which is what keeps a later opening
    // from converting again.
    EXPECT_EQ(StoredOwn(), QStringLiteral("第一条===== 提示词 =====第二\r\n行"));
    ProgramConfig.CurrentSection = Section;
    EXPECT_TRUE(ProgramConfig.GetBool(QStringLiteral("已转换"), false));
}

TEST_F(InputBoxTest, ImportingReadsTextFilesAndRefusesBinaryOnes)
{
    TempFolder folder;
    ASSERT_TRUE(WriteFileAtomic(folder.ProgramPathOf("甲.txt"), QStringLiteral("第一个文件").toUtf8()));
    ASSERT_TRUE(WriteFileAtomic(folder.ProgramPathOf("乙.txt"), QByteArray("second file")));
    static const char header[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10";
    // sizeof counts the zero bytes inside the header, where strlen would stop; the 1 taken off is
    // the terminator.
    QByteArray binary(header, sizeof header - 1);
    for (int i = 0; i < 200; ++i)
        binary.append(char(i * 7));
    ASSERT_TRUE(WriteFileAtomic(folder.ProgramPathOf("丙.png"), binary));
    // Arms the answer to the next file dialog. names is copied, because the answer runs after this
    // call has returned; several files are given as quoted names in one string.
    auto choose = [&folder](const QString& names) {
        AnswerNextModal<QFileDialog>([&folder, names](QFileDialog* d) {
            d->setDirectory(folder.NativePath());
            d->selectFile(names);
            // accept is protected in QFileDialog but public in QDialog, so the call goes through
            // the base class and still reaches the override.
            static_cast<QDialog*>(d)->accept(); // as the dialog's own button does
        });
    };
    Text imported;
    Text notice;
    Text paths;
    AnswerNextDialog<InputBox>([&](InputBox* box) {
        box->TextField.SetText(QStringLiteral("旧的"));
        choose(QStringLiteral("\"甲.txt\" \"丙.png\" \"乙.txt\""));
        // Both answers are armed before the click, since the file dialog and the notice about the
        // refused file come up one after the other inside it.
        AnswerNextModal<QMessageBox>([&notice](QMessageBox* m) {
            notice = m->text();
            m->accept();
        });
        ClickButton(&box->ImportContentsButton);
        imported = box->TextField.GetText();
        choose(QStringLiteral("\"甲.txt\" \"乙.txt\""));
        ClickButton(&box->ImportPathsButton);
        paths = box->TextField.GetText();
        box->TextField.SetText(Text());
        RequestClose(box);
    });
    Text result;
    ShowInputBox(Text(), Text(), Text(), &result, Text(), Text(), Text());
    EXPECT_TRUE(imported.contains(QStringLiteral("第一个文件"))) << imported.toStdString();
    EXPECT_TRUE(imported.contains(QStringLiteral("second file"))) << imported.toStdString();
    EXPECT_FALSE(imported.contains(QStringLiteral("旧的")));
    EXPECT_FALSE(imported.contains(QStringLiteral("PNG")));
    EXPECT_TRUE(notice.contains(folder.ProgramPathOf("丙.png"))) << notice.toStdString();
    EXPECT_TRUE(paths.contains(folder.ProgramPathOf("甲.txt"))) << paths.toStdString();
    EXPECT_TRUE(paths.contains(QStringLiteral("\r\n")));
}

TEST_F(InputBoxTest, ReadImportedTextTellsTextFromOtherFiles)
{
    TempFolder folder;
    struct Case {
        QString name;
        QByteArray bytes;
        bool text;
    };
    // Text need not be UTF-8: a UTF-16 file with a byte order mark, GBK bytes and an empty file
    // count too. Nothing but zero bytes, or mostly control characters, here 8 of 11 bytes, makes a
    // file binary.
    const Case cases[] = {
        { "utf8.txt", QStringLiteral("中文文字\r\nsecond").toUtf8(), true },
        { "utf16.txt", QByteArray("\xFF\xFE\x2D\x4E\x87\x65", 6), true },
        { "gbk.txt", QByteArray("\xD6\xD0\xCE\xC4"), true },
        { "empty.txt", QByteArray(), true },
        { "zeros.bin", QByteArray(64, '\0'), false },
        { "controls.bin", QByteArray::fromHex("0102030405060708616263"), false },
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteFileAtomic(folder.ProgramPathOf(c.name), c.bytes));
        Text text;
        EXPECT_EQ(ReadImportedText(folder.ProgramPathOf(c.name), text), c.text) << c.name.toStdString();
    }
    Text text;
    EXPECT_FALSE(ReadImportedText(folder.ProgramPathOf("missing.txt"), text));
    EXPECT_FALSE(ReadImportedText(folder.ProgramPath(), text));
}

TEST_F(InputBoxTest, DroppedFilesBecomeTheirPathsAndThePromptCopiesItself)
{
    TempFolder folder;
    ASSERT_TRUE(WriteFileAtomic(folder.ProgramPathOf("a.txt"), QByteArray("a")));
    ASSERT_TRUE(WriteFileAtomic(folder.ProgramPathOf("b.txt"), QByteArray("b")));
    Text dropped;
    AnswerNextDialog<InputBox>([&](InputBox* box) {
        // Both events only point to data, so it has to outlive them. They go to the viewport, the
        // widget that receives drops in a Qt scroll area, with the enter event first as in a real
        // drag.
        QMimeData data;
        data.setUrls({ QUrl::fromLocalFile(folder.NativePathOf("a.txt")),
            QUrl::fromLocalFile(folder.NativePathOf("b.txt")) });
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(box->TextField.viewport(), &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(box->TextField.viewport(), &drop);
        dropped = box->TextField.GetText();
        QTest::mouseClick(&box->Prompt, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
        box->TextField.SetText(Text());
        RequestClose(box);
    });
    Text result;
    ShowInputBox(Text(), QStringLiteral("把文件拖到这里"), Text(), &result, Text(), Text(), Text());
    // The drop carries native paths, but the field gets the form the program uses, one per line
    // without a closing line break.
    EXPECT_EQ(
        dropped, folder.ProgramPathOf("a.txt") + QStringLiteral("\r\n") + folder.ProgramPathOf("b.txt"));
    EXPECT_EQ(GetClipboardText(), QStringLiteral("把文件拖到这里"));
}

TEST_F(InputBoxTest, StripInstructionLabelDropsOnlyALeadingLabel)
{
    struct Case {
        QString text;
        bool ownOnly;
        QString stripped;
    };
    // With ownOnly just 【自定义】 is dropped; otherwise a closed label at the very start goes, but
    // only one: 【a】【b】c becomes 【b】c. A label further in, or one without its closing bracket,
    // stays.
    const Case cases[] = {
        { "【翻译】请翻译", false, "请翻译" },
        { "【翻译】请翻译", true, "【翻译】请翻译" },
        { "【自定义】我的", true, "我的" },
        { "没有【标签】", false, "没有【标签】" },
        { "【没有结束", false, "【没有结束" },
        { "【a】【b】c", false, "【b】c" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(StripInstructionLabel(c.text, c.ownOnly), c.stripped) << c.text.toStdString();
}

// Names the environment variable that marks the child run and holds the path for the picture.
const char* const InputBoxShotMark = "NOTES_INPUT_BOX_SHOT";

TEST(InputBoxPicture, ScreenshotOnTheXServer)
{
    if (qEnvironmentVariableIsSet(InputBoxShotMark)) {
        // This test has no fixture, so the child run fills the settings itself: one own
        // instruction to stand above the caller's two.
        ProgramConfig.CurrentSection = QStringLiteral("截图");
        ProgramConfig.SetBool(QStringLiteral("已转换"), true);
        ProgramConfig.SetText(QStringLiteral("自定义"), QStringLiteral("【我的】把这段话说得简短一些"));
        QPixmap shot;
        AnswerNextDialog<InputBox>([&shot](InputBox* box) {
            QTest::qWait(400);
            shot = box->screen()->grabWindow(box->winId());
            ClickButton(&box->CancelButton);
        });
        Text result;
        ShowInputBox(
            QStringLiteral("这里是要编辑的文字。\r\n第二行的文字比较长，用来看看文本框里的折行是否正常，"
                           "以及工具栏和按钮的位置。"),
            QStringLiteral(
                "请在下面输入或者修改文字，可以从列表中选择一条现成的指令，也可以把文件拖到文本框里。"),
            QStringLiteral("输入："), &result,
            QStringLiteral("【翻译】请把下面的文字翻译成英文===== 列表分割线 =====【总结】请总结下面的文字"),
            QStringLiteral("指令"), QStringLiteral("截图"));
        ASSERT_FALSE(shot.isNull());
        ASSERT_TRUE(shot.save(qEnvironmentVariable(InputBoxShotMark)));
        return;
    }
    // Without the variable, the test has a child run take the picture and only checks the file; an
    // empty path leads to a skip, not a failure.
    const QString path = RunScreenshotChild(
        InputBoxShotMark, QStringLiteral("InputBoxPicture.*"), QStringLiteral("input_box.png"));
    if (path.isEmpty())
        GTEST_SKIP() << "no X server of the test's own (Xvfb)";
    const QImage shot(path);
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.size(), QSize(884, 610));
}

} // namespace

/*
 * Checks how a list of dropped files and folders becomes text with one path per line. The fixture
 * builds a small tree in a temporary folder, and Answer arranges the click on the folder question
 * before the call that opens it. The three answers read only the files directly inside, read sub
 * folders too, or leave folders out; further tests cover the progress shown in the window title
 * and a link that leads back up the tree.
 */
#include <gtest/gtest.h>

#include "tests/support/text_literal.h"

#include "core/files/dropped_paths.h"
#include "core/globals/program_globals.h"
#include "platform/files.h"
#include "tests/support/modal_answer.h"
#include "tests/support/temp_folder.h"

#include <QAbstractButton>
#include <QFile>
#include <QMessageBox>
#include <QWidget>

namespace {

TextArray Lines(const Text& text)
{
    // Splitting an empty text would give one empty line, so it is turned into an empty list here.
    return text.isEmpty() ? TextArray() : text.split(QStringLiteral("\r\n"));
}

// The order in which a folder lists its files is not fixed, so such results are compared sorted.
TextArray Sorted(TextArray items)
{
    std::sort(items.begin(), items.end());
    return items;
}

class DroppedPaths : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* f : { "a.txt", "b.md", "dir1\\x.txt", "dir1\\.hidden", "dir1\\sub\\y.txt",
                 "dir1\\sub\\deeper\\z.txt", "dir1\\.secret\\no.txt", "dir2\\w.txt" })
            ASSERT_TRUE(WriteFileAtomic(P(f), "x")) << f;
    }
    void TearDown() override
    {
        // The window is a local variable of the test body and is gone by now, so the global
        // pointer must not outlive it.
        RegisteredMainWindow = nullptr;
        SavedMainWindowTitle.clear();
    }
    // Gives the full path and creates its parent folders on the way, so that SetUp can write the
    // file straight after. The file itself is not created.
    Text P(const char* relative)
    {
        const Text path = dir_.ProgramPathOf(T(relative));
        const qsizetype cut = path.lastIndexOf(u'\\');
        CreateFolderPath(path.left(cut));
        return path;
    }
    // Builds the dropped list without touching the disk, so names of missing files can be dropped
    // too.
    rg_TovrinWenBenShuZuLei Drop(std::initializer_list<const char*> names)
    {
        rg_TovrinWenBenShuZuLei list;
        for (const char* name : names)
            list.Append(dir_.ProgramPathOf(T(name)));
        return list;
    }
    // Answers the folder question with button and counts how often it came.
    void Answer(QMessageBox::StandardButton button)
    {
        // Has to be set up before the call under test, which does not return until the question is
        // answered.
        AnswerNextModal<QMessageBox>([this, button](QMessageBox* box) {
            ++questions_;
            question_ = box->text();
            box->button(button)->click();
        });
    }
    TempFolder dir_;
    int questions_ = 0;
    Text question_;
};

} // namespace

TEST_F(DroppedPaths, FilesOnlyNeverAsk)
{
    Text result;
    // gone.txt does not exist, yet it is listed like a file. No answer is set up, as no folder is
    // dropped.
    ReadDroppedPaths(result, Drop({ "a.txt", "b.md", "gone.txt" }), T("*.*"), nullptr);
    EXPECT_EQ(result, P("a.txt") + T("\r\n") + P("b.md") + T("\r\n") + P("gone.txt"));
}

TEST_F(DroppedPaths, FileTitles)
{
    Text result;
    BoxedInt choice;
    // With the last argument true the lines hold names without folder and extension.
    CollectDroppedPaths(choice, Drop({ "a.txt", "b.md" }), result, T("*.*"), nullptr, true);
    EXPECT_EQ(result, T("a\r\nb"));
}

TEST_F(DroppedPaths, YesTakesFilesDirectlyInsideAndAsksOnce)
{
    Answer(QMessageBox::Yes);
    Text result;
    ReadDroppedPaths(result, Drop({ "dir1", "a.txt", "dir2" }), T("*.*"), nullptr);
    EXPECT_EQ(questions_, 1);
    EXPECT_EQ(question_,
        T("你的拖放中存在目录，请选择操作：\r\n\r\n选【是】读取目录下的文件\r\n"
          "选【否】读取目录及子目录下文件\r\n选【取消】忽略目录"));
    const TextArray lines = Lines(result);
    // Two files from dir1, the dropped a.txt and one file from dir2; nothing from dir1\sub.
    ASSERT_EQ(lines.size(), 4);
    // Hidden files are listed; the dropped file keeps its place in drop order.
    EXPECT_EQ(Sorted(lines.mid(0, 2)), Sorted({ P("dir1\\x.txt"), P("dir1\\.hidden") }));
    EXPECT_EQ(lines[2], P("a.txt"));
    EXPECT_EQ(lines[3], P("dir2\\w.txt"));
}

TEST_F(DroppedPaths, CancelIgnoresFolders)
{
    Answer(QMessageBox::Cancel);
    Text result;
    ReadDroppedPaths(result, Drop({ "dir1", "a.txt", "dir2" }), T("*.*"), nullptr);
    EXPECT_EQ(questions_, 1);
    EXPECT_EQ(result, P("a.txt"));
}

TEST_F(DroppedPaths, NoReadsEverySubFolderAndRestoresTheTitle)
{
    QWidget window;
    window.setWindowTitle(T("主窗口"));
    RegisteredMainWindow = &window;
    TextArray titles;
    // Connected after the first title is set, so the list starts with the first progress title.
    QObject::connect(&window, &QWidget::windowTitleChanged, [&](const QString& t) { titles.append(t); });
    Answer(QMessageBox::No);
    Text result;
    // no.txt in dir1\.secret matches the pattern, so its absence below comes from skipping the
    // hidden folder. A folder's own files come before those of its sub folders.
    ReadDroppedPaths(result, Drop({ "dir1" }), T("*.txt"), nullptr);
    const TextArray lines = Lines(result);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], P("dir1\\x.txt"));
    EXPECT_EQ(lines[1], P("dir1\\sub\\y.txt"));
    EXPECT_EQ(lines[2], P("dir1\\sub\\deeper\\z.txt")); // not dir1\.secret: hidden folders are skipped
    ASSERT_FALSE(titles.isEmpty());
    // The title shows the folder as the file system writes it.
    EXPECT_EQ(titles.first(), T("主窗口 - 正在读取子目录：") + dir_.NativePathOf(T("dir1")));
    EXPECT_TRUE(titles.contains(T("主窗口 - 正在读取子目录：") + dir_.NativePathOf(T("dir1/sub"))));
    EXPECT_EQ(window.windowTitle(), T("主窗口"));
}

TEST_F(DroppedPaths, LinkBackUpTheTreeIsNotFollowedRoundInACircle)
{
    // dir1/sub/loop points back to dir1. Following it would list the same files again under ever
    // longer paths; each must appear once.
    ASSERT_TRUE(QFile::link(dir_.NativePathOf(T("dir1")), dir_.NativePathOf(T("dir1/sub/loop"))));
    Answer(QMessageBox::No);
    Text result;
    ReadDroppedPaths(result, Drop({ "dir1" }), T("*.txt"), nullptr);
    EXPECT_EQ(Sorted(Lines(result)),
        Sorted({ P("dir1\\x.txt"), P("dir1\\sub\\y.txt"), P("dir1\\sub\\deeper\\z.txt") }));
}

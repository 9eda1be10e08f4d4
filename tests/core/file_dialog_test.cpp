/*
 * Checks the save and open dialogs by running them for real and answering them from code. Each
 * answer is registered before the call that shows the dialog, since that call does not return
 * until the dialog closes. The tests then compare the return value, the path handed back and the
 * last path remembered, for accepted and cancelled dialogs alike.
 */
#include <gtest/gtest.h>

#include "tests/support/text_literal.h"

#include "core/files/file_dialog.h"
#include "tests/support/modal_answer.h"
#include "tests/support/temp_folder.h"

#include <QFileDialog>

TEST(FileDialog, DefaultExtension)
{
    // The extension comes from the first pattern after the first bar, so "*.md;*.txt" gives md.
    // Without a bar, without a dot or with *.* it falls back to txt.
    const std::pair<const char*, const char*> cases[] = {
        { "WAV文件|*.wav", "wav" },
        { "文本|*.txt;*.md|全部|*.*", "txt" },
        { "Markdown|*.md;*.txt", "md" },
        { "全部|*.*", "txt" },
        { "*.wav", "txt" },
        { "", "txt" },
        { "名称|noext", "txt" },
    };
    for (const auto& [filter, want] : cases)
        EXPECT_EQ(DefaultExtensionOfFilter(T(filter)), T(want)) << filter;
}

TEST(FileDialog, SaveHandsBackTheChosenPath)
{
    TempFolder dir;
    AnswerNextModal<QFileDialog>([](QFileDialog* dialog) {
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(dialog->defaultSuffix(), T("wav"));
        // The answer works on Qt's own widgets, so the platform's dialog must not take their
        // place.
        EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
        // The name has no extension; the default suffix adds .wav on accepting.
        dialog->selectFile(T("朗读"));
        static_cast<QDialog*>(dialog)->accept(); // as the dialog's own button does
    });
    Text path;
    EXPECT_EQ(ShowFileDialog(nullptr, path, T("WAV文件|*.wav"), dir.ProgramPath(), 1), 1);
    EXPECT_EQ(path, dir.ProgramPathOf(T("朗读.wav")));
    EXPECT_EQ(GetLastDialogPath(), path);

    // A cancelled dialog leaves the path and empties the last path.
    AnswerNextModal<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    Text kept = T("old\\name.wav");
    EXPECT_EQ(ShowFileDialog(nullptr, kept, T("WAV文件|*.wav"), dir.ProgramPath(), 1), 0);
    EXPECT_EQ(kept, T("old\\name.wav"));
    EXPECT_EQ(GetLastDialogPath(), Text());
}

TEST(FileDialog, OpenFilesHandsBackEveryChosenFile)
{
    TempFolder dir;
    // The files must exist first, because the ExistingFiles mode accepts no other names.
    for (const char* name : { "甲.txt", "乙.txt" }) {
        QFile file(dir.NativePathOf(T(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    AnswerNextModal<QFileDialog>([](QFileDialog* dialog) {
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
        EXPECT_EQ(dialog->windowTitle(), T("导入"));
        // Several names are given in one text, each in quotes, as a user would type them.
        dialog->selectFile(T("\"甲.txt\" \"乙.txt\""));
        static_cast<QDialog*>(dialog)->accept();
    });
    TextArray paths;
    ASSERT_EQ(
        ShowOpenFilesDialog(nullptr, T("导入"), T("文本文件(*.txt)|*.txt"), dir.ProgramPath(), paths), 2);
    EXPECT_EQ(paths, TextArray({ dir.ProgramPathOf(T("甲.txt")), dir.ProgramPathOf(T("乙.txt")) }));
    EXPECT_EQ(GetLastDialogPath(), paths.constFirst());

    // Cancelled: the paths stay as they were.
    AnswerNextModal<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    EXPECT_EQ(
        ShowOpenFilesDialog(nullptr, T("导入"), T("文本文件(*.txt)|*.txt"), dir.ProgramPath(), paths), 0);
    EXPECT_EQ(paths.size(), 2);
    EXPECT_EQ(GetLastDialogPath(), Text());
}

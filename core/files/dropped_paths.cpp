/*
 * Walks the dropped paths depth-first and appends one line per file to a shared result text.
 * ReadDroppedPaths reads the Ctrl state and sets up the folder choice and the set of folders
 * already read, then hands both to CollectDroppedPaths, which calls itself with each folder's
 * listing. The first folder met raises the question, and the answer stays in the shared choice for
 * the rest of that drop.
 */
#include "core/files/dropped_paths.h"

#include "core/files/file_helpers.h"
#include "core/globals/program_globals.h"
#include "core/globals/title_tip.h"
#include "core/texts/text_utils.h"
#include "platform/files.h"
#include "platform/folder_search.h"
#include "platform/key_state.h"
#include "platform/message_loop.h"
#include "platform/system_message_box.h"

namespace {

const char16_t* const FolderQuestion = u"你的拖放中存在目录，请选择操作：\r\n\r\n选【是】读取目录下的文件\r\n"
                                       u"选【否】读取目录及子目录下文件\r\n选【取消】忽略目录";

// The separator goes before a line, not after it, so no line break trails the last path.
void AppendLine(Text& result, const Text& line)
{
    if (!result.isEmpty())
        result += QStringLiteral("\r\n");
    result += line;
}

} // namespace

void CollectDroppedPaths(BoxedInt& choice, const rg_TovrinWenBenShuZuLei& paths, Text& result,
    const Text& patterns, QWidget* owner, bool fileTitles, TextSet* readFolders)
{
    ProcessPendingMessages();
    for (int32_t i = 0; i < paths.Count(); ++i) {
        const Text path = paths.GetItem(i);
        if (!DirectoryExists(path)) {
            AppendLine(result, fileTitles ? GetPathFileTitle(path) : path);
            continue;
        }
        if (choice.Value == FolderChoiceNotAsked) {
            // An answer other than Yes or No counts as ignore.
            const int32_t answer = SystemMessageBox(owner, QString::fromUtf16(FolderQuestion),
                QStringLiteral("信息:"), MessageBoxFlags::YesNoCancel | MessageBoxFlags::IconQuestion);
            choice.Value = answer == MessageBoxResult::Yes ? FolderChoiceFilesOnly
                : answer == MessageBoxResult::No           ? FolderChoiceWithSubFolders
                                                           : FolderChoiceIgnore;
        }
        if (choice.Value == FolderChoiceIgnore)
            continue;
        // A folder reached a second time (through a link) is not read again,
        // so a link back up the tree cannot lead round in a circle.
        if (choice.Value == FolderChoiceWithSubFolders && readFolders != nullptr) {
            // Recorded before the folder is listed, so a link met deeper down finds its target
            // already in the set. When no canonical path comes back, the folder is read without a
            // record.
            const Text canonical = CanonicalFolderPath(path);
            if (!canonical.isEmpty() && !readFolders->insert(canonical).second)
                continue;
        }
        rg_TovrinWenBenShuZuLei list;
        ListFolderEntries(path, patterns, list, 0);
        CollectDroppedPaths(choice, list, result, patterns, owner, fileTitles, readFolders);
        if (choice.Value == FolderChoiceWithSubFolders) {
            if (!RegisteredMainWindow.isNull())
                ShowTitleCountdownTip(QStringLiteral("正在读取子目录：") + ShownPath(path), Text());
            ListFolderEntries(path, QStringLiteral("*.*"), list, 1);
            CollectDroppedPaths(choice, list, result, patterns, owner, fileTitles, readFolders);
        }
    }
}

void ReadDroppedPaths(
    Text& result, const rg_TovrinWenBenShuZuLei& paths, const Text& patterns, QWidget* owner)
{
    result.reserve(result.size() + qsizetype(paths.Count()) * 50);
    // GetAsyncKeyState also reports a press since the previous call. This first call uses that up,
    // so the test below sees only whether Ctrl is held now.
    GetAsyncKeyState(VirtualKey::Control);
    const bool fileTitles = GetAsyncKeyState(VirtualKey::Control) != 0;
    BoxedInt choice { FolderChoiceNotAsked };
    TextSet readFolders;
    CollectDroppedPaths(choice, paths, result, patterns, owner, fileTitles, &readFolders);
    if (choice.Value == FolderChoiceWithSubFolders && !RegisteredMainWindow.isNull())
        ShowTitleCountdownTip(Text(), Text());
}

/*
 * Puts the version into window titles, and sorts a target by its text into file URL, web address,
 * mail address or plain path, each handed to the desktop, with one shared fallback on failure.
 */
#include "widgets/windows/title_helpers.h"

#include "core/globals/info_box_hook.h"
#include "platform/clipboard.h"
#include "platform/files.h"
#include "platform/shell_open.h"
#include "platform/system_message_box.h"
#include "platform/window_helpers.h"

#include <QUrl>
#include <QWidget>

void ShowVersionInTitle(QWidget* window)
{
    if (window == nullptr)
        return;
    Text title = ReadWindowText(window);
    if (!title.contains(VersionPlaceholder))
        return;
    title.replace(VersionPlaceholder, ProgramVersionText);
    window->setWindowTitle(title);
}

bool OpenUrlOrPath(Text& target, const Text&)
{
    bool opened = false;
    bool isPath = false;
    if (target.contains(QStringLiteral("://"))) {
        target.replace(QStringLiteral("://www.") + WebSearchDomain + QStringLiteral("/"),
            QStringLiteral("://") + WebSearchDomain + QStringLiteral("/"));
        const QUrl url(target, QUrl::TolerantMode);
        if (url.isLocalFile())
            opened = OpenPathWithDesktop(ToProgramPath(url.toLocalFile())) != ShellOpenOutcome::Failed;
        else
            opened = OpenWebAddress(target);
    } else if (target.startsWith(QStringLiteral("mailto:"), Qt::CaseInsensitive)) {
        opened = OpenWebAddress(target);
    } else {
        // Set only here, so a file URL that fails to open is still shown and copied as a URL.
        isPath = true;
        opened = OpenPathWithDesktop(target) != ShellOpenOutcome::Failed;
    }
    if (opened)
        return true;
    // An address is shown as it is, a path of the program as the user writes it.
    const Text shown = isPath ? ShownPath(target) : target;
    // Copied before the box appears, because its message says the copy is already made.
    SetClipboardText(shown);
    ShowRegisteredInfoBox(QStringLiteral("打开失败：") + shown
            + QStringLiteral("\r\n\r\n已将该地址复制，请手动到") + QStringLiteral("我的电脑")
            + QStringLiteral("粘贴打开！"),
        MessageBoxFlags::IconInformation, QStringLiteral("信息:"));
    return false;
}

/*
 * Decides whether the program may go on by looking for the web engine's files on disk.
 * InstalledWebEngineFiles collects the paths, WebEngineFilesPresent tests them, and
 * EnsureWebViewRuntime asks the user when that test fails. The question and the opening of the
 * address come in as callables, and a decision to go on is kept in WebViewRuntimeConfirmed for
 * later calls.
 */
#include "app/startup/web_engine_check.h"

#include "platform/clipboard.h"
#include "platform/system_message_box.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>

int32_t WebViewRuntimeConfirmed = 0;

namespace {

const char16_t kMissingText[]
    = u"本机缺少Edge运行时组件，是否弹出下载，再手动安装？\r\n安装后才能使用软件的浏览器功能！";
const char16_t kMissingCaption[] = u"下载地址已复制";

} // namespace

WebEngineFiles InstalledWebEngineFiles()
{
    // Where the engine itself looks: the path its variables name, else
    // beside the program, else Qt's own folders.
    WebEngineFiles files;
    const QString helperName = QStringLiteral("QtWebEngineProcess");
    const QString helperVariable = qEnvironmentVariable("QTWEBENGINEPROCESS_PATH");
    // A path from the variable is the sole candidate: if it names no executable file, the check
    // fails without trying the other folders.
    if (!helperVariable.isEmpty()) {
        files.HelperCandidates.append(helperVariable);
    } else {
        files.HelperCandidates.append(QDir(QCoreApplication::applicationDirPath()).filePath(helperName));
        files.HelperCandidates.append(
            QDir(QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath)).filePath(helperName));
    }
    QString resources = qEnvironmentVariable("QTWEBENGINE_RESOURCES_PATH");
    if (resources.isEmpty())
        resources = QDir(QLibraryInfo::path(QLibraryInfo::DataPath)).filePath(QStringLiteral("resources"));
    files.Resources.append(QDir(resources).filePath(QStringLiteral("qtwebengine_resources.pak")));
    return files;
}

bool WebEngineFilesPresent(const WebEngineFiles& files)
{
    bool helper = false;
    for (const Text& candidate : files.HelperCandidates) {
        const QFileInfo info(candidate);
        if (info.isFile() && info.isExecutable()) {
            helper = true;
            break;
        }
    }
    // An empty candidate list fails here, while an empty resource list passes the loop below.
    if (!helper)
        return false;
    for (const Text& resource : files.Resources)
        if (!QFileInfo(resource).isFile())
            return false;
    return true;
}

int32_t EnsureWebViewRuntime(
    const WebEngineFiles& files, const WebEngineQuestion& ask, const WebEngineOpener& open)
{
    if (WebViewRuntimeConfirmed == 1)
        return 1;
    if (WebEngineFilesPresent(files)) {
        WebViewRuntimeConfirmed = 1;
        return 1;
    }
    // The address is on the clipboard before the question is answered.
    SetClipboardText(WebEngineHelpAddress);
    const uint32_t flags = MessageBoxFlags::OkCancel | MessageBoxFlags::IconQuestion;
    if (ask(QString::fromUtf16(kMissingText), QString::fromUtf16(kMissingCaption), flags)
        != MessageBoxResult::Ok) {
        // Declining counts as confirmed, so later calls return 1 without asking again; after OK
        // the value stays as it was, and another call would run the check anew.
        WebViewRuntimeConfirmed = 1;
        return 1;
    }
    open(WebEngineHelpAddress);
    return 0;
}

// Backups of the note store: by hand into "备份\元库", and automatically
// every few days into "备份\元库_<date-time>", keeping the newest few.
//
// A backup is always copied into a folder of its own first; an older
// backup is replaced or deleted only once the new copy is whole, so that a
// failed copy never costs a good backup.
#include "app/mainwindow/main_window.h"

#include "core/files/file_helpers.h"
#include "core/globals/program_globals.h"
#include "core/globals/title_tip.h"
#include "core/texts/dates.h"
#include "core/texts/text_utils.h"
#include "platform/files.h"
#include "platform/folder_search.h"
#include "widgets/dialog_hooks.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QThreadPool>

#include <cmath>

#include <fcntl.h>
#include <unistd.h>

namespace {

const Text kSection = QStringLiteral("备份");
const Text kLastTime = QStringLiteral("上次时间");
const Text kList = QStringLiteral("已有列表");

// The local date-time as days since 1899-12-30, the time of day as fraction.
double NowAsVariantTime(const QDateTime& now)
{
    return double(QDate(1899, 12, 30).daysTo(now.date())) + now.time().msecsSinceStartOfDay() / 86400000.0;
}

// Only the program's own names of automatic backups are taken from the
// settings file: anything else could name a folder outside "备份".
bool IsAutomaticBackupName(const Text& name)
{
    static const QRegularExpression pattern(QStringLiteral("^元库_[0-9]{14}$"));
    return pattern.match(name).hasMatch();
}

// Deletes a folder below the backup folder with everything in it; a
// missing folder counts as deleted. Links inside are removed, never followed.
bool DeleteBackupFolder(const Text& backupRoot, const Text& name)
{
    if (name.isEmpty() || name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char('/'))
        || name == QStringLiteral("..") || name == QStringLiteral("."))
        return false;
    const QString native = ToNativePath(ToLongPath(backupRoot + name));
    const QFileInfo info(native);
    if (!info.exists() && !info.isSymLink())
        return true;
    if (info.isSymLink() || !info.isDir())
        return QFile::remove(native);
    return QDir(native).removeRecursively();
}

// A backup that has been replaced or pruned takes seconds to delete, so it
// is deleted off the window's thread. It first gets a name of its own, so
// that no later backup can meet it half deleted; what an interrupted
// deletion leaves behind goes at the next backup.
const QRegularExpression& DoomedBackupName()
{
    static const QRegularExpression pattern(QStringLiteral("^元库(_[0-9]{14})?\\.删除[0-9]+$"));
    return pattern;
}

bool DeleteBackupFolderLater(const Text& backupRoot, const Text& name)
{
    const Text doomed = name + QStringLiteral(".删除") + QString::number(QDateTime::currentMSecsSinceEpoch());
    QDir dir(ToNativePath(ToLongPath(backupRoot)));
    if (!dir.exists(name))
        return DeleteBackupFolder(backupRoot, name); // missing, or a broken link
    if (!dir.rename(name, doomed))
        return DeleteBackupFolder(backupRoot, name);
    QThreadPool::globalInstance()->start([backupRoot, doomed] { DeleteBackupFolder(backupRoot, doomed); });
    return true;
}

void DeleteLeftoverBackupFolders(const Text& backupRoot)
{
    const QDir dir(ToNativePath(ToLongPath(backupRoot)));
    for (const QString& entry : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
        if (DoomedBackupName().match(entry).hasMatch())
            DeleteBackupFolderLater(backupRoot, entry);
}

} // namespace

// Copies every file and sub-folder of source into target, which must not
// exist yet. The fresh folder is the unit that is swapped in whole, so its
// files are written plainly and flushed to disk together at the end rather
// than one by one. False at the first file that cannot be read or written.
bool CopyStoreToFreshFolder(const Text& source, const Text& target)
{
    const QString nativeSource = ToNativePath(ToLongPath(source));
    if (PathExists(ToLongPath(target)) || !QFileInfo(nativeSource).isDir())
        return false;
    // Everything is listed before anything is written.
    TextArray folders;
    TextArray files;
    if (!ListFolderTree(source, folders, files))
        return false;
    if (!CreateFolderPath(ToLongPath(target)))
        return false;
    for (const Text& folder : folders)
        if (!CreateFolderPath(ToLongPath(target + QLatin1Char('\\') + folder)))
            return false;
    for (const Text& file : files) {
        QFile in(ToNativePath(ToLongPath(source + QLatin1Char('\\') + file)));
        if (!in.open(QIODevice::ReadOnly))
            return false;
        const ByteBuffer bytes = in.readAll();
        if (in.error() != QFileDevice::NoError || bytes.size() != in.size())
            return false;
        QFile out(ToNativePath(ToLongPath(target + QLatin1Char('\\') + file)));
        if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered)
            || (!bytes.isEmpty() && out.write(bytes) != bytes.size()))
            return false;
        out.close();
        if (out.error() != QFileDevice::NoError)
            return false;
    }
    // One flush of the whole copy to disk, before anything older goes.
    const int folder
        = ::open(QFile::encodeName(ToNativePath(ToLongPath(target))).constData(), O_RDONLY | O_DIRECTORY);
    if (folder < 0)
        return false;
    const bool synced = ::syncfs(folder) == 0;
    ::close(folder);
    return synced;
}

bool rg_ZhuChuangKouLei::BackupNotes(int32_t manual)
{
    const Text store = ProgramFolderPath + QStringLiteral("元库");
    const Text backupRoot = ProgramFolderPath + QStringLiteral("备份\\");

    if (manual) {
        BackupButton.SetCaption(Texts.BackingUp);
        BackupButton.repaint();
        SaveAll(1);
        // The new copy goes beside the old one and takes its place once whole.
        const Text target = backupRoot + QStringLiteral("元库");
        const Text fresh = QStringLiteral("元库.新");
        const Text old = QStringLiteral("元库.旧");
        DeleteBackupFolder(backupRoot, fresh);
        DeleteLeftoverBackupFolders(backupRoot);
        bool good
            = CreateFolderPath(ToLongPath(backupRoot)) && CopyStoreToFreshFolder(store, backupRoot + fresh);
        if (good) {
            DeleteBackupFolder(backupRoot, old);
            QDir dir(ToNativePath(ToLongPath(backupRoot)));
            const bool hadOld = dir.exists(QStringLiteral("元库"));
            good = (!hadOld || dir.rename(QStringLiteral("元库"), old))
                && dir.rename(fresh, QStringLiteral("元库"));
            if (good)
                DeleteBackupFolderLater(backupRoot, old);
            else if (hadOld && !dir.exists(QStringLiteral("元库")))
                dir.rename(old, QStringLiteral("元库")); // the earlier backup back in its place
        }
        if (!good)
            DeleteBackupFolder(backupRoot, fresh);
        const Text tip = good ? Texts.ManualBackup + Texts.Succeeded + QStringLiteral("：") + target
                              : Texts.ManualBackup + Texts.Failed;
        ShowTipBox(this, &BackupButton, tip, 64, 0, 1, 0, 0);
        BackupButton.SetCaption(Texts.BackupNow);
        return good;
    }

    rg_TovrinMFCZuJianPeiZhiLei& config = ProgramConfig;
    config.CurrentSection = kSection;
    const QDateTime now = QDateTime::currentDateTime();
    const double nowDays = NowAsVariantTime(now);
    const double last = config.GetNumber(kLastTime, 0);
    if (std::llround((nowDays - last) * 86400.0) < BackupInterval)
        return false;

    TextArray list;
    for (const Text& part : config.GetText(kList, Text()).split(QLatin1Char(',')))
        if (const Text name = part.trimmed(); IsAutomaticBackupName(name) && !list.contains(name))
            list.append(name);
    for (qsizetype i = list.size() - 1; i >= 0; --i)
        if (!FolderExists(ToLongPath(backupRoot + list[i])))
            list.removeAt(i);

    SaveAll(1);
    DeleteLeftoverBackupFolders(backupRoot);
    rg_TovrinRiJiShiJianLei stamp;
    stamp.SetFromVariantTime(nowDays);
    const Text name = QStringLiteral("元库_") + stamp.FormatCompact();
    const Text target = backupRoot + name;
    // A folder of that name that is already there is never written into nor removed.
    const bool fresh = IsAutomaticBackupName(name) && !PathExists(ToLongPath(target));
    if (!fresh || !CopyStoreToFreshFolder(store, target)) {
        // Not listed, and the time stays, so the next check tries again.
        if (fresh)
            DeleteBackupFolder(backupRoot, name);
        ShowTitleCountdownTip(QStringLiteral("备份") + Texts.Failed + QStringLiteral("：") + target, Text());
        return false;
    }

    // The new backup is whole: now the oldest ones may go.
    const int32_t keep = std::max(1, BackupKeepCount);
    for (qsizetype attempts = list.size() - keep + 1, i = 0; attempts > 0; --attempts) {
        if (DeleteBackupFolderLater(backupRoot, list[i]))
            list.removeAt(i);
        else
            ++i;
    }
    list.append(name);
    config.CurrentSection = kSection;
    config.SetNumber(kLastTime, nowDays);
    config.SetText(kList, list.join(QLatin1Char(',')));
    config.SaveFile(Text());
    return true;
}

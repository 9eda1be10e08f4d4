// Backups of the note store: by hand into "备份\元库", and automatically
// every few days into "备份\元库_<date-time>", keeping the newest few.
//
// A backup is always copied into a folder of its own first; an older
// backup is replaced or deleted only once the new copy is whole, so that a
// failed copy never costs a good backup.
//
// The copy runs on a thread of its own so that the window keeps answering.
// The store must not change under it: rather than snapshot the store (which
// costs a pass over every file on the window's thread, or hard links that not
// every disk offers), a change of the store waits until the copy has read
// the last file. Only a save that really writes waits; the window keeps
// painting and showing the progress meanwhile.
#include "app/mainwindow/main_window.h"

#include "core/files/file_helpers.h"
#include "core/globals/program_globals.h"
#include "core/globals/title_tip.h"
#include "core/texts/dates.h"
#include "core/texts/text_utils.h"
#include "platform/files.h"
#include "platform/folder_tree.h"
#include "platform/message_loop.h"
#include "widgets/dialog_hooks.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QRegularExpression>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

const Text kSection = QStringLiteral("备份");
const Text kLastTime = QStringLiteral("上次时间");
const Text kList = QStringLiteral("已有列表");
const Text kManualName = QStringLiteral("元库");
const Text kManualFresh = QStringLiteral("元库.新");
const Text kManualOld = QStringLiteral("元库.旧");

// The local date-time as days since 1899-12-30, the time of day as fraction.
double NowAsVariantTime(const QDateTime& now)
{
    return double(QDate(1899, 12, 30).daysTo(now.date())) + now.time().msecsSinceStartOfDay() / 86400000.0;
}

// Whether an automatic backup is due. A last time that cannot be an earlier
// moment (not a number, infinite, negative, or later than now) counts as
// never: the difference would never reach the interval, and backups would
// stop for good.
bool AutomaticBackupDue(double last, double now, int32_t intervalSeconds)
{
    if (!std::isfinite(last) || last < 0 || last > now)
        return true;
    return std::llround((now - last) * 86400.0) >= intervalSeconds;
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
    return DeleteFolderTreeByNames(ToLongPath(backupRoot + name));
}

// A backup that has been replaced or pruned takes seconds to delete, so it
// is deleted off the window's thread. It first gets a name of its own, so
// that no later backup can meet it half deleted; what an interrupted
// deletion leaves behind goes at the next backup.
const QRegularExpression& DoomedBackupName()
{
    static const QRegularExpression pattern(QStringLiteral("^元库(_[0-9]{14}|\\.新)?\\.删除[0-9]+$"));
    return pattern;
}

// Renames the folder to a doomed name; false when it is not a folder that
// could be renamed.
bool SetBackupFolderAside(const Text& backupRoot, const Text& name, Text& doomed)
{
    doomed = name + QStringLiteral(".删除") + QString::number(QDateTime::currentMSecsSinceEpoch());
    QDir dir(ToNativePath(ToLongPath(backupRoot)));
    return dir.exists(name) && dir.rename(name, doomed);
}

bool DeleteBackupFolderLater(const Text& backupRoot, const Text& name)
{
    Text doomed;
    if (!SetBackupFolderAside(backupRoot, name, doomed))
        return DeleteBackupFolder(backupRoot, name); // missing, a broken link, or not to be renamed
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

void (*AfterBackupFileCopied)(const std::atomic<bool>& stop) = nullptr;

namespace {

// A flag of the backup's job that the worker raises and the window's thread
// waits for: raising it ends the waits at once, so a wait needs no polling.
class JobFlag {
public:
    explicit JobFlag(bool value)
        : value_(value)
    {
    }
    JobFlag& operator=(bool value)
    {
        std::lock_guard<std::mutex> guard(lock_);
        value_ = value;
        if (value)
            for (PumpingWait* wait : waits_)
                wait->Finish();
        return *this;
    }
    operator bool() const { return value_; }

    // On the window's thread: returns once the flag is raised, dispatching
    // the events that flags let through meanwhile.
    void WaitRaised(QEventLoop::ProcessEventsFlags flags)
    {
        while (!value_) {
            PumpingWait wait;
            {
                std::lock_guard<std::mutex> guard(lock_);
                if (value_)
                    return;
                waits_.push_back(&wait);
            }
            wait.Wait(-1, flags);
            std::lock_guard<std::mutex> guard(lock_);
            waits_.erase(std::find(waits_.begin(), waits_.end(), &wait));
        }
    }

private:
    std::mutex lock_;
    std::atomic<bool> value_;
    std::vector<PumpingWait*> waits_; // under lock_; waits of nested event loops too
};

} // namespace

// What the window hands to the backup's worker, what they share while it
// runs, and what the worker hands back.
struct rg_ZhuChuangKouLei::BackupJob {
    bool Manual = false;
    Text Store; // the store folder
    Text BackupRoot; // "备份\", with the separator
    Text Name; // the automatic backup's folder name
    TextArray List; // the automatic backups before; after a good copy, those left after pruning
    int32_t Keep = 3;
    double StartTime = 0; // the automatic backup's time, recorded once it is good

    std::atomic<bool> Cancel { false }; // the window ends: stop copying
    JobFlag StoreRead { true }; // the store may change again
    JobFlag Done { false };
    std::atomic<int64_t> FilesDone { 0 };
    std::atomic<int64_t> FilesTotal { 0 };

    bool Good = false; // read once the worker was joined
    QStringList LeftOut; // what the store holds that was not copied: links and the like, as shown
    QString Failed; // the store's file or folder that could not be copied, as shown
    QString FailedCopy; // when writing the copy failed: its file or folder, as shown
    QString Reason; // the system's reason for the failure
};

namespace {

// Copies every file and sub-folder of source into target, which must not
// exist yet. The fresh folder is the unit that is swapped in whole, so its
// files are written plainly and flushed to disk together at the end rather
// than one by one. False at the first file that cannot be read or written,
// or when the job is cancelled; the job then names that file. Links are
// left out and named. The job's StoreRead is set once the last file of the
// source has been read.
bool CopyStoreToFreshFolder(const Text& source, const Text& target, rg_ZhuChuangKouLei::BackupJob& job)
{
    if (PathExists(ToLongPath(target)))
        return false;
    FolderCopySteps steps;
    steps.Stop = &job.Cancel;
    steps.Listed = [&job](int64_t files) { job.FilesTotal = files; };
    steps.FileCopied = [&job] {
        ++job.FilesDone;
        if (AfterBackupFileCopied != nullptr)
            AfterBackupFileCopied(job.Cancel);
    };
    const FolderTreeCopy copy = CopyFolderTreeByNames(ToLongPath(source), ToLongPath(target), steps);
    job.LeftOut = copy.LeftOut;
    job.Failed = copy.Failed;
    job.FailedCopy = copy.FailedCopy;
    job.Reason = copy.Reason;
    if (!copy.Copied)
        return false;
    job.StoreRead = true;
    // One flush of the whole copy to disk, before anything older goes.
    const int folder
        = ::open(QFile::encodeName(ToNativePath(ToLongPath(target))).constData(), O_RDONLY | O_DIRECTORY);
    const bool synced = folder >= 0 && ::syncfs(folder) == 0;
    if (!synced) {
        job.Reason = qt_error_string(errno);
        job.FailedCopy = ShownPath(target);
    }
    if (folder >= 0)
        ::close(folder);
    return synced;
}

// What failed, as the user is told: reading the store or writing the copy,
// with the file of that side and the system's reason; the shown backup
// folder when the copy failed before it began.
Text BackupFailure(
    const rg_ZhuChuangKouLei::BackupJob& job, const MainWindowTexts& texts, const Text& backupFolder)
{
    const Text reason
        = job.Reason.isEmpty() ? Text() : QStringLiteral("（") + job.Reason + QStringLiteral("）");
    if (!job.FailedCopy.isEmpty())
        return texts.BackupWriteFailed + job.FailedCopy + reason;
    if (!job.Failed.isEmpty())
        return texts.BackupReadFailed + job.Failed + reason;
    return backupFolder;
}

// A copy that is not whole goes: deleted at once, or, when the window ends,
// only renamed for the next backup to delete.
void DropUnfinishedCopy(const Text& backupRoot, const Text& name, bool cancelled)
{
    Text doomed;
    if (cancelled)
        SetBackupFolderAside(backupRoot, name, doomed);
    else
        DeleteBackupFolder(backupRoot, name);
}

// The new manual backup goes beside the old one and takes its place once whole.
bool MakeManualBackup(rg_ZhuChuangKouLei::BackupJob& job)
{
    const Text& root = job.BackupRoot;
    DeleteBackupFolder(root, kManualFresh);
    bool good = CreateFolderPath(ToLongPath(root));
    if (!good) {
        job.Reason = qt_error_string(errno);
        job.FailedCopy = ShownPath(root.chopped(1)); // without its closing separator
    }
    good = good && CopyStoreToFreshFolder(job.Store, root + kManualFresh, job);
    if (good) {
        DeleteBackupFolder(root, kManualOld);
        QDir dir(ToNativePath(ToLongPath(root)));
        const bool hadOld = dir.exists(kManualName);
        good = (!hadOld || dir.rename(kManualName, kManualOld)) && dir.rename(kManualFresh, kManualName);
        if (!good) {
            job.Reason = qt_error_string(errno);
            job.FailedCopy = ShownPath(root + kManualName);
        }
        if (good)
            DeleteBackupFolderLater(root, kManualOld);
        else if (hadOld && !dir.exists(kManualName))
            dir.rename(kManualOld, kManualName); // the earlier backup back in its place
    }
    if (!good)
        DropUnfinishedCopy(root, kManualFresh, job.Cancel);
    return good;
}

bool MakeAutomaticBackup(rg_ZhuChuangKouLei::BackupJob& job)
{
    const Text& root = job.BackupRoot;
    // A folder of that name that is already there is never written into nor removed.
    const bool fresh = IsAutomaticBackupName(job.Name) && !PathExists(ToLongPath(root + job.Name));
    if (!fresh)
        return false;
    if (!CopyStoreToFreshFolder(job.Store, root + job.Name, job)) {
        DropUnfinishedCopy(root, job.Name, job.Cancel);
        return false;
    }
    // The new backup is whole: now the oldest ones may go.
    TextArray& list = job.List;
    for (qsizetype attempts = list.size() - std::max(1, job.Keep) + 1, i = 0; attempts > 0; --attempts) {
        if (DeleteBackupFolderLater(root, list[i]))
            list.removeAt(i);
        else
            ++i;
    }
    return true;
}

void RunBackupJob(rg_ZhuChuangKouLei::BackupJob& job)
{
    DeleteLeftoverBackupFolders(job.BackupRoot);
    job.Good = job.Manual ? MakeManualBackup(job) : MakeAutomaticBackup(job);
    job.StoreRead = true;
    job.Done = true;
}

} // namespace

bool rg_ZhuChuangKouLei::CanStartBackup() const
{
    // One backup at a time, and none in the middle of a save, a change of
    // selection or a tree operation, whose files it could catch half written.
    return !backupJob_ && !InNoteTransfer() && !NoteStore.IsBusy();
}

bool rg_ZhuChuangKouLei::BackupNotes(int32_t manual)
{
    if (!CanStartBackup())
        return false;
    auto job = std::make_shared<BackupJob>();
    job->Manual = manual != 0;
    job->Store = ProgramFolderPath + QStringLiteral("元库");
    job->BackupRoot = ProgramFolderPath + QStringLiteral("备份\\");
    job->Keep = BackupKeepCount;

    if (!manual) {
        rg_TovrinMFCZuJianPeiZhiLei& config = ProgramConfig;
        config.CurrentSection = kSection;
        const double nowDays = NowAsVariantTime(QDateTime::currentDateTime());
        if (!AutomaticBackupDue(config.GetNumber(kLastTime, 0), nowDays, BackupInterval))
            return false;
        for (const Text& part : config.GetText(kList, Text()).split(QLatin1Char(',')))
            if (const Text name = part.trimmed(); IsAutomaticBackupName(name) && !job->List.contains(name))
                job->List.append(name);
        for (qsizetype i = job->List.size() - 1; i >= 0; --i)
            if (!FolderExists(ToLongPath(job->BackupRoot + job->List[i])))
                job->List.removeAt(i);
        rg_TovrinRiJiShiJianLei stamp;
        stamp.SetFromVariantTime(nowDays);
        job->Name = QStringLiteral("元库_") + stamp.FormatCompact();
        job->StartTime = nowDays;
    } else {
        BackupButton.SetCaption(Texts.BackingUp);
    }

    // The store is brought up to date first; the page may be waited for
    // meanwhile, so the job is claimed before.
    backupJob_ = job;
    SaveAll(1);
    if (backupJob_ != job) // the window ended meanwhile
        return false;
    job->StoreRead = false;
    ShowBackupProgress();
    backupProgressTimer_.start(250);
    backupThread_ = std::thread([this, job] {
        RunBackupJob(*job);
        // Only for this job: a wait may have finished it already, and the
        // next backup may be claimed by the time this call comes.
        QMetaObject::invokeMethod(
            this,
            [this, job] {
                if (backupJob_ == job)
                    FinishBackup();
            },
            Qt::QueuedConnection);
    });
    return true;
}

void rg_ZhuChuangKouLei::ShowBackupProgress()
{
    if (!backupJob_)
        return;
    const int64_t total = backupJob_->FilesTotal;
    const int64_t done = backupJob_->FilesDone;
    const Text share = total > 0 ? QStringLiteral(" %1%").arg(done * 100 / total) : Text();
    ShowTitleCountdownTip(Texts.BackingUp + share, Text());
}

void rg_ZhuChuangKouLei::FinishBackup()
{
    if (!backupJob_ || (backupThread_.joinable() && !backupJob_->Done))
        return;
    if (backupThread_.joinable())
        backupThread_.join();
    const std::shared_ptr<BackupJob> job = std::move(backupJob_);
    backupProgressTimer_.stop();
    lastBackupGood_ = job->Good;
    lastBackupLeftOut_ = job->LeftOut;
    // What the title told before (a failed save) shows again.
    ShowTitleCountdownTip(told_.TextTold(), Text());

    if (job->Manual) {
        BackupButton.SetCaption(Texts.BackupNow);
        if (!job->Cancel) {
            Text tip;
            if (job->Good) {
                tip = Texts.ManualBackup + Texts.Succeeded + QStringLiteral("：")
                    + ShownPath(job->BackupRoot + kManualName);
                if (!job->LeftOut.isEmpty())
                    tip += QStringLiteral("\r\n\r\n")
                        + NoteStore.NoticeList(Texts.BackupLeftOut, job->LeftOut);
            } else {
                tip = Texts.ManualBackup + Texts.Failed;
                if (const Text failure = BackupFailure(*job, Texts, Text()); !failure.isEmpty())
                    tip += QStringLiteral("：") + failure;
            }
            ShowTipBox(this, &BackupButton, tip, 64, 0, 1, 0, 0);
        }
        return;
    }
    if (!job->Good) {
        // Not listed, and the time stays, so the next check tries again.
        if (!job->Cancel)
            ShowTitleCountdownTip(QStringLiteral("备份") + Texts.Failed + QStringLiteral("：")
                    + BackupFailure(*job, Texts, ShownPath(job->BackupRoot + job->Name)),
                Text());
        return;
    }
    TextArray list = job->List;
    list.append(job->Name);
    rg_TovrinMFCZuJianPeiZhiLei& config = ProgramConfig;
    config.CurrentSection = kSection;
    config.SetNumber(kLastTime, job->StartTime);
    config.SetText(kList, list.join(QLatin1Char(',')));
    config.SaveFile(Text());
}

void rg_ZhuChuangKouLei::StopBackup(bool quietly)
{
    if (!backupJob_)
        return;
    backupJob_->Cancel = true;
    if (backupThread_.joinable())
        backupThread_.join();
    backupJob_->Done = true;
    if (quietly) {
        // No title to put back: the title tip may already name another
        // window, or none, and would then ask in a box nobody answers.
        backupProgressTimer_.stop();
        backupJob_.reset();
        return;
    }
    FinishBackup();
}

bool rg_ZhuChuangKouLei::WaitForBackup()
{
    while (backupJob_) {
        const std::shared_ptr<BackupJob> job = backupJob_;
        job->Done.WaitRaised(QEventLoop::AllEvents);
        FinishBackup();
    }
    return lastBackupGood_;
}

void rg_ZhuChuangKouLei::WaitUntilStoreCopied()
{
    const std::shared_ptr<BackupJob> job = backupJob_;
    if (!job || job->StoreRead)
        return;
    // Input waits its turn, in the waits of whatever else runs meanwhile
    // too: a command taken now could change the store in the middle of the
    // change that is waiting here.
    UserInputHold hold;
    job->StoreRead.WaitRaised(QEventLoop::ExcludeUserInputEvents);
}

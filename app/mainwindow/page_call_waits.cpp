// A page call that keeps the window waiting: the window says so, and the
// user's wish to go elsewhere (a close, an end request, a press on another
// note or a command) gives the call up instead of waiting for the page.
#include "app/mainwindow/main_window.h"

#include "platform/browser_box.h"
#include "platform/message_loop.h"
#include "platform/process_stat.h"

#include <QCoreApplication>

KeptTimes rg_ZhuChuangKouLei::KeptNow()
{
    const qint64 pid = OpenNodeType != 0 ? WebEditorBrowser(OpenNodeType).RenderProcessId() : 0;
    // A page whose process is stopped cannot run either. Looks come a few
    // times a second while a page keeps the window waiting, later on a
    // loaded machine; a count takes nothing from before its first look, as
    // it counts from what that look found.
    pageStopped_.Look(pid, GetTickCount64Ms());
    RunDelays delays;
    delays.Set(pid, pageStopped_.RunDelayMs());
    delays.Set(QCoreApplication::applicationPid(), ProcessRunDelayMs(QCoreApplication::applicationPid()));
    return { pid, delays, pageStopped_.Ms(), ProcessCpuMs(pid) };
}

void rg_ZhuChuangKouLei::LeaveAskedDuringCall()
{
    // Only a request given once the page has kept the window waiting a
    // while: one given earlier meets the call (and what follows it, as the
    // end's save) as it would otherwise.
    if (BrowserBox::LiveWaitMs() >= PageBusyAfterMs)
        leaveAskedDuringCall_ = true;
}

void rg_ZhuChuangKouLei::OnPageCallWaits(qint64 waitedMs)
{
    // What kept the page from working is counted from the wait's first look.
    if (BrowserBox::LiveWaitNumber() != keptWaitNumber_) {
        keptWaitNumber_ = BrowserBox::LiveWaitNumber();
        keptAtCallWait_ = KeptNow();
    }
    callsAnswered_.start();
    if (waitedMs < PageBusyAfterMs)
        return;
    if (!pageBusyNotice_.isVisible())
        ShowPageBusyNotice();
    // An open has a rule of its own: what the user gave for the note waits
    // for its page a little longer (LeaveOpenIfAsked).
    if (InNoteTransfer(NoteTransfer::Kind::Open))
        return;
    if (WaitingInputAims().elsewhere)
        leaveAskedDuringCall_ = true;
    if (!leaveAskedDuringCall_)
        return;
    // A page that only gets little of a loaded processor is given the time
    // it could work, as an open is, up to a limit of real time. The page is
    // left as it is: a save tried again later reads it once it answers.
    const KeptTimes kept = KeptNow();
    const qint64 couldWork = waitedMs - kept.Since(keptAtCallWait_);
    if (couldWork >= PageBusyAfterMs
        || waitedMs - kept.StoppedSince(keptAtCallWait_) >= OpenWaitAfterLeaveLimitMs)
        WebEditors.CutWaitsForUser();
}

void rg_ZhuChuangKouLei::PageCallsAnswered()
{
    pageBusyNotice_.hide();
    if (!InNoteTransfer() && !BrowserBox::AnyWaitUnderWay())
        LeaveAskedDuringCallOver();
}

void rg_ZhuChuangKouLei::LeaveAskedDuringCallOver()
{
    if (ending_ == Ending::None)
        leaveAskedDuringCall_ = false;
}

void rg_ZhuChuangKouLei::ShowPageBusyNotice()
{
    PrepareNoticeOverEditors(pageBusyNotice_, QColor(255, 248, 220), Qt::black);
    // A click on what it covers (the first lines of a note) goes through.
    pageBusyNotice_.setAttribute(Qt::WA_TransparentForMouseEvents);
    pageBusyNotice_.setText(Texts.PageBusy);
    // A strip along the top of the editors, over whatever they show.
    const QRect editors = PlainEditor.geometry();
    const int height = qMin(editors.height(), pageBusyNotice_.fontMetrics().height() * 3);
    pageBusyNotice_.setGeometry(editors.x(), editors.y(), editors.width(), height);
    pageBusyNotice_.show();
    pageBusyNotice_.raise();
}

const QLabel* rg_ZhuChuangKouLei::ShownPageBusyNotice() const
{
    return pageBusyNotice_.isVisible() ? &pageBusyNotice_ : nullptr;
}

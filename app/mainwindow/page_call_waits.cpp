// A page call that keeps the window waiting: the window says so, and the
// user's wish to go elsewhere (a close, an end request, a press or a key for
// another note or a command), given at any moment of the wait, gives the
// call up instead of waiting for the page.
#include "app/mainwindow/main_window.h"

#include "platform/browser_box.h"
#include "platform/message_loop.h"

qint64 rg_ZhuChuangKouLei::OpenPagePid()
{
    return OpenNodeType != 0 ? WebEditorBrowser(OpenNodeType).RenderProcessId() : 0;
}

qint64 rg_ZhuChuangKouLei::WaitForUserRequestMs()
{
    // A close or an end given while a note went in or out, or a press or a
    // key that goes elsewhere waiting in the queue, came for this call: it
    // counts whenever it came in the wait, before the window said that the
    // page was busy or after, and stands until the window ends or the user
    // turns it down.
    const bool givenMeanwhile = ending_ == Ending::CloseWaits || ending_ == Ending::EndWaits
        || ending_ == Ending::ExitWaits || WaitingInputAims().elsewhere;
    if (givenMeanwhile)
        return PageBusyAfterMs;
    // The switch to the note the user chose, or the close's or the end's
    // save, is itself what the user asked for: a page at work on the read
    // gets a little longer.
    if (ending_ == Ending::Saving || InNoteTransfer(NoteTransfer::Kind::Switch))
        return RequestsOwnCallWaitMs;
    return -1;
}

void rg_ZhuChuangKouLei::OnPageCallWaits(qint64 waitedMs)
{
    // What kept the page from working is counted from the wait's first look.
    requestWaits_.CallWaitLooks(BrowserBox::LiveWaitNumber(), OpenPagePid());
    callsAnswered_.start();
    if (waitedMs < PageBusyAfterMs)
        return;
    if (!pageBusyNotice_.isVisible())
        ShowPageBusyNotice();
    // An open has a rule of its own: what the user gave for the note waits
    // for its page a little longer (LeaveOpenIfAsked).
    if (InNoteTransfer(NoteTransfer::Kind::Open))
        return;
    // The page is left as it is: a save tried again later reads it once it
    // answers.
    if (const qint64 waitMs = WaitForUserRequestMs();
        waitMs >= 0 && requestWaits_.CallGivesWay(OpenPagePid(), waitMs, PageCallWaitLimitMs))
        WebEditors.CutWaitsForUser();
}

void rg_ZhuChuangKouLei::PageCallsAnswered()
{
    pageBusyNotice_.hide();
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

// The notice over the editors while a note is being opened.
#include "app/mainwindow/main_window.h"

#include <QLabel>

#include <utility>

void rg_ZhuChuangKouLei::OpeningBegins()
{
    // A close or an end that came while the note before was saved need not
    // wait for this note to go in; nor need one given during the open.
    LeaveOpenIfAsked();
    // The notice comes once the open has taken a moment: a quick open
    // shows the note at once, without a flash in between. (The start's open
    // begins before there is a note to name; the open inside it counts anew.)
    // A notice of the switch's save makes way for the open's.
    if (ShownOpeningNotice()) {
        ShowOpeningNotice();
    } else {
        openingNoticeDelay_.setSingleShot(true);
        openingNoticeDelay_.start(OpeningNoticeDelayMs);
    }
}

void rg_ZhuChuangKouLei::OpeningEnds()
{
    WebEditors.ResumeReadyWaits();
    LeaveOpenIfAsked();
    openingNoticeDelay_.stop();
    // A web note that did not go in (its page not ready, or not answering)
    // opens once its page is: meanwhile the editors show no other note's
    // document under its name.
    const bool notIn = OpenNodeType != 0 && !OpenNodeFilled && !OpenNodePath.isEmpty();
    const OpenLeave::Outcome leave = requestWaits_.Open().TakeOutcome();
    const bool typed = leave.typingWaited || (notIn && WaitingInputAims().forNote);
    // What was typed for a note that did not open went nowhere: the title
    // keeps saying so over the notes opened next, until the user has edited
    // one. An open the user left for another note did not happen: the title
    // says so over the note opened next, until a save goes through. An
    // open left for a command is told until a note opens: the note, still
    // selected, opens once its page answers. Neither is told over a lost edit.
    if (notIn && typed)
        TellTypingNotTaken();
    else if (notIn && leave.left != OpenLeave::Left::No && ending_ == Ending::None
        && !told_.TellsOfALostEdit())
        TellUser(leave.left == OpenLeave::Left::Otherwise ? TitleNotice::Case::NoteNotOpened
                                                          : TitleNotice::Case::OpenLeftForAnotherNote,
            Texts.PageNotReady);
    if (notIn && ending_ != Ending::Ended)
        ShowNoticeOverEditors(OpenNodePath);
    else
        HideOpeningNotice();
}

void rg_ZhuChuangKouLei::HideOpeningNotice()
{
    // Keys typed over the notice were meant for the note under it: once it
    // goes, the editor of the note open now takes them.
    if (openingNotice_.hasFocus() && ending_ != Ending::Ended) {
        if (OpenNodeType == 0)
            PlainEditor.setFocus();
        else
            WebEditorBrowser(OpenNodeType).setFocus();
    }
    openingNotice_.hide();
}

void rg_ZhuChuangKouLei::ShowOpeningNotice()
{
    const bool switching = InNoteTransfer(NoteTransfer::Kind::Switch);
    const bool opening = InNoteTransfer(NoteTransfer::Kind::Open);
    // A switch saves the note left first: until that is over, the notice
    // names that note, the one selected has not begun to open.
    if (switching && !opening && InNoteTransfer(NoteTransfer::Kind::Save) && !OpenNodePath.isEmpty()) {
        ShowNoticeOverEditors(OpenNodePath, Texts.SavingNote);
        return;
    }
    // A switch names the note selected: the editors may still show the
    // note left.
    const Text path = switching ? PathBox.PathText : OpenNodePath;
    if ((!switching && !opening) || path.isEmpty())
        return;
    ShowNoticeOverEditors(path);
}

void rg_ZhuChuangKouLei::PrepareNoticeOverEditors(
    QLabel& notice, const QColor& background, const QColor& text)
{
    if (notice.parentWidget() == this)
        return;
    notice.setParent(this);
    notice.setAlignment(Qt::AlignCenter);
    notice.setWordWrap(true);
    notice.setAutoFillBackground(true);
    QPalette palette = notice.palette();
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::WindowText, text);
    notice.setPalette(palette);
}

void rg_ZhuChuangKouLei::ShowNoticeOverEditors(const Text& path, const Text& lead)
{
    PrepareNoticeOverEditors(openingNotice_, Qt::white, Qt::darkGray);
    // A click on it, over the editors, is one into the note it names: the
    // keys typed then are for that note (see TypingOverOpeningNotice).
    openingNotice_.setFocusPolicy(Qt::ClickFocus);
    // The note's own name, the last segment of its path.
    openingNotice_.setText((lead.isEmpty() ? Texts.OpeningNote : lead) + path.section(QLatin1Char('\\'), -1));
    openingNotice_.setGeometry(PlainEditor.geometry());
    openingNotice_.show();
    openingNotice_.raise();
}

const QLabel* rg_ZhuChuangKouLei::ShownOpeningNotice() const
{
    return openingNotice_.isVisible() ? &openingNotice_ : nullptr;
}

bool rg_ZhuChuangKouLei::TypingOverOpeningNotice(const QObject* receiver) const
{
    return receiver == &openingNotice_ && openingNotice_.isVisible() && OpenNodeType != 0 && !OpenNodeFilled;
}

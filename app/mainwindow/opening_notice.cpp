// The notice over the editors while a note is being opened.
#include "app/mainwindow/main_window.h"

#include <QLabel>

void rg_ZhuChuangKouLei::OpeningBegins()
{
    // The notice comes once the open has taken a moment: a quick open
    // shows the note at once, without a flash in between. (The start's open
    // begins before there is a note to name; the open inside it counts anew.)
    if (!ShownOpeningNotice()) {
        openingNoticeDelay_.setSingleShot(true);
        openingNoticeDelay_.start(OpeningNoticeDelayMs);
    }
}

void rg_ZhuChuangKouLei::OpeningEnds()
{
    openingNoticeDelay_.stop();
    openingNotice_.hide();
}

void rg_ZhuChuangKouLei::ShowOpeningNotice()
{
    if (!InNoteTransfer(NoteTransfer::Kind::Open) || OpenNodePath.isEmpty())
        return;
    if (openingNotice_.parentWidget() != this) {
        openingNotice_.setParent(this);
        openingNotice_.setAlignment(Qt::AlignCenter);
        openingNotice_.setWordWrap(true);
        openingNotice_.setAutoFillBackground(true);
        QPalette palette = openingNotice_.palette();
        palette.setColor(QPalette::Window, Qt::white);
        palette.setColor(QPalette::WindowText, Qt::darkGray);
        openingNotice_.setPalette(palette);
    }
    // The note's own name, the last segment of its path.
    openingNotice_.setText(Texts.OpeningNote + OpenNodePath.section(QLatin1Char('\\'), -1));
    openingNotice_.setGeometry(PlainEditor.geometry());
    openingNotice_.show();
    openingNotice_.raise();
}

const QLabel* rg_ZhuChuangKouLei::ShownOpeningNotice() const
{
    return openingNotice_.isVisible() ? &openingNotice_ : nullptr;
}

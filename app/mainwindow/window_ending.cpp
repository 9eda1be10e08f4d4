// The window's ending: a close (the window manager's, the title bar's), an
// end request of the system's and the tray's exit, from the request to the
// end; and what the user asks while a note is still opening.
#include "app/mainwindow/main_window.h"

#include "dialogs/message_box.h"
#include "platform/held_input_watch.h"
#include "platform/message_loop.h"
#include "platform/system_message_box.h"
#include "platform/window_helpers.h"

#include <QApplication>
#include <QCloseEvent>
#include <QScrollBar>
#include <QTimer>

#include <typeinfo>
#include <utility>

void rg_ZhuChuangKouLei::EndOnRequest()
{
    switch (ending_) {
    case Ending::None:
        MakeEndingAfterTransfer(Ending::EndWaits);
        return;
    case Ending::CloseWaits:
    case Ending::ExitWaits:
        // The close that waits ends the program too, not only its window;
        // an end asks nothing before its save.
        ending_ = Ending::EndWaits;
        return;
    default:
        // A second signal, or one given during a close's save or question:
        // the same request, which asks at most once.
        return;
    }
}

void rg_ZhuChuangKouLei::MakeEndingAfterTransfer(Ending waiting)
{
    ending_ = waiting;
    LeaveOpenIfAsked();
    AfterNoteTransfer([this] { MakeWaitingEnding(); });
}

void rg_ZhuChuangKouLei::MakeWaitingEnding()
{
    // A switch whose question the user answered with 继续编辑 took a close back.
    if (ending_ != Ending::CloseWaits && ending_ != Ending::EndWaits && ending_ != Ending::ExitWaits)
        return;
    // Never inside a page call: a call outside a transfer (a find, reading
    // aloud) reads nothing the request needs; it is cut short and unwinds
    // first.
    if (!InNoteTransfer() && BrowserBox::AnyWaitUnderWay()) {
        WebEditors.CutCalls();
        QTimer::singleShot(10, this, [this] { MakeWaitingEnding(); });
        return;
    }
    // A box the user has not answered yet (a command's failure, say) is
    // answered first: the close's question never shows over it.
    if (QApplication::activeModalWidget()) {
        QTimer::singleShot(100, this, [this] { MakeWaitingEnding(); });
        return;
    }
    WebEditors.ResumeCalls();
    // What was typed for the note before the request reaches it first, so
    // that the save takes it.
    HeldInputWatch::DeliverWaitingInput();
    if (InNoteTransfer()) {
        AfterNoteTransfer([this] { MakeWaitingEnding(); });
        return;
    }
    switch (std::exchange(ending_, Ending::None)) {
    case Ending::CloseWaits:
        close();
        break;
    case Ending::ExitWaits:
        ExitFromTray();
        break;
    default:
        SaveAllAndEnd();
    }
}

void rg_ZhuChuangKouLei::EndingRefused()
{
    ending_ = Ending::None;
    WebEditors.ResumeCalls();
    // A close or an end gives up a note's open under way: once refused,
    // the note opens as it would have without it (from the event loop, not
    // inside the close's handler).
    QMetaObject::invokeMethod(
        this,
        [this] {
            AfterNoteTransfer([this] {
                if (ending_ == Ending::None && OpenNodeType != 0 && !OpenNodePath.isEmpty()
                    && !OpenNodeFilled) {
                    ReopenOpenNode();
                    if (OpenNodeFilled)
                        ClearOpenNotice();
                }
            });
        },
        Qt::QueuedConnection);
}

bool rg_ZhuChuangKouLei::TakeUpHeldClose()
{
    if (ending_ == Ending::Ended)
        return false;
    // A close or an end under way (its wait, its save, its question): this
    // close is the same request, and goes no further.
    if (ending_ != Ending::None)
        return true;
    if (!InNoteTransfer() && !BrowserBox::AnyWaitUnderWay())
        return false;
    MakeEndingAfterTransfer(Ending::CloseWaits);
    return true;
}

void rg_ZhuChuangKouLei::SaveAllAndEnd()
{
    if (ending_ == Ending::Saving || ending_ == Ending::Ended)
        return;
    ending_ = Ending::Saving;
    WebEditors.ResumeCalls();
    StopBackup();
    if (!SaveAll(0) && !ConfirmCloseWithoutSave()) {
        EndingRefused();
        return;
    }
    EndProgram();
}

void rg_ZhuChuangKouLei::EndProgram()
{
    StopBackup();
    ending_ = Ending::Ended;
    close();
    QApplication::quit();
}

bool rg_ZhuChuangKouLei::ConfirmCloseWithoutSave()
{
    const Text question = Texts.NoteNotSaved + Texts.CloseAnyway;
    // The question drops what waits in the queue: keys typed for the note
    // meanwhile never reach it.
    const bool typingDropped = WaitingInputAims().typedForNote;
    // Staying keeps the edit: a key typed as the question appears must not
    // drop it.
    const bool close = ShowInfoBox(question,
                           MessageBoxFlags::OkCancel | MessageBoxFlags::IconQuestion
                               | MessageBoxFlags::SecondButtonDefault,
                           QStringLiteral("信息:"))
        == MessageBoxResult::Ok;
    if (!close && typingDropped)
        TellTypingNotTaken();
    return close;
}

int32_t rg_ZhuChuangKouLei::OnClosing()
{
    // A backup still copying is given up when the window ends, so that the
    // saves below need not wait for it; hidden to the tray, it goes on. The
    // window hides only where a notification area shows its icon: without
    // one it could not be brought back.
    const bool toTray = TrayButton.Checked && IsTrayIconShown() && NotificationAreaAvailable();
    if (!toTray)
        StopBackup();
    if (!SaveAll(0) && !ConfirmCloseWithoutSave())
        return 1;
    if (toTray) {
        hide();
        return 1;
    }
    return 0;
}

void rg_ZhuChuangKouLei::closeEvent(QCloseEvent* event)
{
    if (ending_ == Ending::None) {
        // A note going in or out waits for a busy page: the close is made
        // once that is over (and asks when the save failed).
        if (InNoteTransfer() || BrowserBox::AnyWaitUnderWay()) {
            MakeEndingAfterTransfer(Ending::CloseWaits);
            event->ignore();
            return;
        }
        WebEditors.ResumeCalls();
        ending_ = Ending::Saving;
        const bool refused = OnClosing();
        // The window closes (the program ends with it) or stays, hidden to
        // the tray or as the user chose: a later close is a new one.
        ending_ = Ending::None;
        if (refused) {
            EndingRefused();
            event->ignore();
            return;
        }
    } else if (ending_ != Ending::Ended) {
        // A close given while a close or an end is under way is the same
        // request, which already gives up a wait for a page.
        event->ignore();
        return;
    }
    event->accept();
    // A page still loading holds no note: a wait for one (the start's open
    // of a web note) ends now instead of holding up the end.
    WebEditors.StopWaiting();
    // The program ends with its window, also when the close came while a
    // page was loading in a nested wait, where the automatic end on the
    // last window's close can be missed.
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

rg_ZhuChuangKouLei::WaitingInput rg_ZhuChuangKouLei::WaitingInputAims()
{
    WaitingInput aims;
    BrowserBox* page = OpenNodeType != 0 ? &WebEditorBrowser(OpenNodeType) : nullptr;
    if (!page)
        return aims;
    const QRect pageRect(page->mapToGlobal(QPoint(0, 0)), page->size());
    const qreal ratio = devicePixelRatioF();
    // Keys go where the keyboard focus is by then: a click moves it.
    // Keys typed over the notice that covers the page are for the note too.
    const QWidget* keyTarget = QApplication::focusWidget();
    bool focusInPage = keyTarget
        && (keyTarget == page || page->isAncestorOf(keyTarget) || TypingOverOpeningNotice(keyTarget));
    for (const HeldInputWatch::WaitingPress& press : HeldInputWatch::WaitingPresses()) {
        if (press.key) {
            if (focusInPage) {
                aims.forNote = true;
                aims.typedForNote = true;
            } else if (const PressAim aim = AimOfKey(press, keyTarget); aim != PressAim::Stays) {
                aims.elsewhere = true;
                aims.anotherNote = aims.anotherNote || aim == PressAim::AnotherNote;
            }
            continue;
        }
        // A turn of the wheel only scrolls, wherever it is given.
        if (press.WheelTurn())
            continue;
        const QPoint point(qRound(press.point.x() / ratio), qRound(press.point.y() / ratio));
        focusInPage = pageRect.contains(point);
        keyTarget = QApplication::widgetAt(point);
        if (focusInPage) {
            aims.forNote = true;
        } else if (const PressAim aim = AimOfPress(point, press.button); aim != PressAim::Stays) {
            aims.elsewhere = true;
            aims.anotherNote = aims.anotherNote || aim == PressAim::AnotherNote;
            if (aim == PressAim::AnotherNote && keyTarget == &NoteTreeBox.RowSurface)
                aims.lastNotePressed
                    = NoteTreeBox.GetItemPath(NoteTreeBox.ItemAt(NoteTreeBox.RowSurface.mapFromGlobal(point)));
        }
    }
    return aims;
}

rg_ZhuChuangKouLei::PressAim rg_ZhuChuangKouLei::AimOfKey(
    const HeldInputWatch::WaitingPress& key, const QWidget* target)
{
    // A key that moves a tree's selection (the arrows, Home, End, Page Up
    // and Down, Enter) goes for another note, or for a command in the
    // recycle tree; F2 and Delete in a tree, Enter elsewhere and a shortcut
    // with Control or Alt outside a box that takes text run a command; other
    // keys stay. By their X key symbols:
    enum : uint32_t {
        Home = 0xff50, Left, Up, Right, Down, PageUp, PageDown, End,
        Return = 0xff0d, Enter = 0xff8d, Delete = 0xffff, F2 = 0xffbf,
        PadHome = 0xff95, PadEnd = 0xff9c, PadDelete = 0xff9f,
    };
    constexpr uint32_t ControlOrAlt = 4 | 8;
    const uint32_t symbol = key.keySymbol;
    if (!target || target == this)
        return PressAim::Stays;
    // A box that takes text keeps its keys, but for Enter, which runs it.
    const bool takesText = target->testAttribute(Qt::WA_InputMethodEnabled);
    const bool runs = symbol == Return || symbol == Enter;
    for (TreeBoxControl* tree : { &NoteTreeBox, &RecycleTreeBox }) {
        if (takesText || (target != tree && !tree->isAncestorOf(target)))
            continue;
        const bool moves = (symbol >= Home && symbol <= End) || (symbol >= PadHome && symbol <= PadEnd);
        if (moves || runs)
            return tree == &NoteTreeBox ? PressAim::AnotherNote : PressAim::Command;
        if (symbol == F2 || symbol == Delete || symbol == PadDelete)
            return PressAim::Command;
    }
    if (runs || (!takesText && (key.modifiers & ControlOrAlt) != 0))
        return PressAim::Command;
    return PressAim::Stays;
}

rg_ZhuChuangKouLei::PressAim rg_ZhuChuangKouLei::AimOfPress(const QPoint& point, int button)
{
    // Only the left and the right button choose a note or a command.
    if (button != 1 && button != 3)
        return PressAim::Stays;
    QWidget* target = QApplication::widgetAt(point);
    if (!target || target == this)
        return PressAim::Stays;
    // In the note tree only another note's row goes elsewhere (the recycle
    // tree's rows are commands); the note's own row, the empty place below
    // the rows, an expand box, the scroll bars or the rename box do not.
    for (TreeBoxControl* tree : { &NoteTreeBox, &RecycleTreeBox }) {
        if (target != tree && !tree->isAncestorOf(target))
            continue;
        const int32_t item = target == &tree->RowSurface ? tree->ItemAt(target->mapFromGlobal(point)) : -1;
        if (item < 0 || (tree == &NoteTreeBox && tree->GetItemPath(item) == OpenNodePath))
            return PressAim::Stays;
        return tree == &NoteTreeBox ? PressAim::AnotherNote : PressAim::Command;
    }
    for (const QWidget* widget = target; widget && widget != this; widget = widget->parentWidget())
        if (dynamic_cast<const rg_TovrinGunDongTiao1*>(widget) || qobject_cast<const QScrollBar*>(widget))
            return PressAim::Stays;
    // The empty parts of the window: a panel's background, a rule; and the
    // splitter, which only lays the window out anew. Everything else there
    // is a command: a button, a box, a menu, the path box.
    const bool emptyPart = typeid(*target) == typeid(LayoutManager) || dynamic_cast<ShapeBox*>(target)
        || dynamic_cast<RuleLabel*>(target) || dynamic_cast<SplitterBar*>(target);
    return emptyPart ? PressAim::Stays : PressAim::Command;
}

void rg_ZhuChuangKouLei::LeaveOpenIfAsked()
{
    if (!InNoteTransfer(NoteTransfer::Kind::Open)) {
        openLeaveCheck_.stop();
        requestWaits_.Open().Drop();
        return;
    }
    if (!openLeaveCheck_.isActive())
        openLeaveCheck_.start(100);
    const WaitingInput waiting = WaitingInputAims();
    if (ending_ == Ending::None && !waiting.elsewhere) {
        requestWaits_.Open().Drop();
        return;
    }
    // What was typed or clicked for the note reaches it if its page gets
    // ready in time; past that, the user's request goes first. The time
    // counts what the page could work: on a loaded machine, time that the
    // page, or the window's own thread it waits for, spent waiting for a
    // processor is not counted, and a page still at work on the open gets
    // its time on a processor, up to a limit of real time.
    const int64_t now = GetTickCount64Ms();
    OpenLeave& leave = requestWaits_.Open();
    const KeptTimes kept = requestWaits_.KeptNow(OpenPagePid());
    leave.Ask(now, kept);
    if (waiting.forNote && leave.InputWaits(now, kept, OpenWaitAfterLeaveMs, OpenWaitAfterLeaveLimitMs))
        return;
    leave.Leave(
        waiting.anotherNote ? OpenLeave::Left::ForAnotherNote : OpenLeave::Left::Otherwise, waiting.forNote);
    WebEditors.GiveUpReadyWait();
}

// The open node: the road from a change of selection in the note tree to the
// saved old node and the loaded new one, and the auto-save.
#include "app/mainwindow/main_window.h"

#include "app/editors/selection_sync.h"
#include "dialogs/message_box.h"
#include "platform/system_message_box.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QWebEngineView>

#include <utility>

namespace {
constexpr qsizetype WrapLimit = 2097152;

// Input into an editor page (keys, typed text, clicks on its tools, drops)
// arms the auto-save: the page does not tell the program of its changes.
// A page that does not hold the open note gets no typing at all.
class WebEditorInputWatch : public QObject {
public:
    explicit WebEditorInputWatch(rg_ZhuChuangKouLei* window)
        : QObject(window)
        , window_(window)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::InputMethod:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::Drop:
            break;
        default:
            return false;
        }
        if (window_->WebEditors.SendingInputMark())
            return false;
        // Keys typed over the notice that covers a note not in yet reach no
        // note either.
        if (event->type() == QEvent::KeyPress && window_->TypingOverOpeningNotice(watched)
            && !static_cast<QKeyEvent*>(event)->text().isEmpty()) {
            window_->TellTypingNotTaken();
            return true;
        }
        if (event->type() == QEvent::MouseButtonPress && watched == &window_->NoteTreeBox.RowSurface) {
            window_->StartSaveReadForPressOnTree(*static_cast<QMouseEvent*>(event));
            return false;
        }
        // Input reaches a page through its widgets and then through the
        // page's own items, which the engine may be destroying at that moment
        // (the page's process ended): the receiver is only compared with the
        // page's widgets, never looked into.
        if (window_->OpenNodeType == 0
            || !IsPageWidget(watched, window_->WebEditorBrowser(window_->OpenNodeType)))
            return false;
        if (event->type() == QEvent::MouseButtonPress) {
            // A press places the caret before its release comes.
            if (window_->OpenNodeFilled)
                window_->WebNoteInputSinceOpen = true;
            return false;
        }
        // A page that does not hold the open note (its open failed, or a
        // page that gave up on it took it later) takes no typing: nothing
        // typed there would ever be saved, and the user is told. (While a
        // note goes in, input waits and reaches the page once it is in.)
        if (!window_->OpenNodeFilled) {
            if (event->type() == QEvent::MouseButtonRelease)
                return false;
            const bool typing
                = event->type() != QEvent::KeyPress || !static_cast<QKeyEvent*>(event)->text().isEmpty();
            if (typing)
                window_->TellTypingNotTaken();
            return true;
        }
        window_->WebNoteInputSinceOpen = true;
        window_->WebEditors.InputGiven(window_->OpenNodeType, *event);
        window_->ArmAutoSave();
        return false;
    }

private:
    // The browser box, its web view and the view's input widget.
    static bool IsPageWidget(const QObject* receiver, BrowserBox& browser)
    {
        const QWebEngineView* view = browser.WebView();
        return receiver == &browser || (view && (receiver == view || receiver == view->focusProxy()));
    }

    rg_ZhuChuangKouLei* window_;
};

} // namespace

void rg_ZhuChuangKouLei::WatchWebEditorInput()
{
    qApp->installEventFilter(new WebEditorInputWatch(this));
}

void rg_ZhuChuangKouLei::StartSaveReadForPressOnTree(const QMouseEvent& press)
{
    if (press.button() != Qt::LeftButton || !NoteTreeLoaded || InNoteTransfer() || OpenNodeType == 0
        || !OpenNodeFilled || !OpenNodeReadOnlyReason.isEmpty())
        return;
    const int32_t item = NoteTreeBox.ItemSelectedByPressAt(press.position().toPoint());
    if (item >= 0 && item != NoteTreeBox.GetSelectedItem())
        WebEditors.StartSaveRead(OpenNodeType);
}

void rg_ZhuChuangKouLei::ArmAutoSave()
{
    // Only a change that the idle period would leave unsaved for long
    // restarts the countdown; a running short period is left to run out.
    if (OpenNodeFilled && AutoSaveTimer.Interval() != AutoSavePeriodMs)
        AutoSaveTimer.SetInterval(AutoSavePeriodMs);
}

rg_ZhuChuangKouLei::NoteTransfer::NoteTransfer(rg_ZhuChuangKouLei& window, Kind kind)
    : window_(window)
    , kind_(kind)
{
    ++window_.transfersOfKind_[size_t(kind_)];
    if (kind_ == Kind::Open || kind_ == Kind::Switch)
        window_.OpeningBegins();
}

rg_ZhuChuangKouLei::NoteTransfer::~NoteTransfer()
{
    --window_.transfersOfKind_[size_t(kind_)];
    if ((kind_ == Kind::Open || kind_ == Kind::Switch) && !window_.InNoteTransfer(Kind::Open)
        && !window_.InNoteTransfer(Kind::Switch))
        window_.OpeningEnds();
    if (window_.InNoteTransfer())
        return;
    // The work that waited runs from the event loop, after the handler that
    // made this transfer; another transfer begun meanwhile defers it again.
    const QList<std::function<void()>> waiting = std::exchange(window_.afterTransfer_, {});
    rg_ZhuChuangKouLei* window = &window_;
    for (const std::function<void()>& work : waiting)
        QMetaObject::invokeMethod(
            window, [window, work] { window->AfterNoteTransfer(work); }, Qt::QueuedConnection);
}

void rg_ZhuChuangKouLei::AfterNoteTransfer(std::function<void()> work)
{
    if (InNoteTransfer())
        afterTransfer_.append(std::move(work));
    else
        work();
}

void rg_ZhuChuangKouLei::ReselectAfterTransfer()
{
    if (reselectPending_)
        return;
    reselectPending_ = true;
    AfterNoteTransfer([this] {
        reselectPending_ = false;
        // A switch that was refused shows the open node again: nothing to take up.
        if (NoteTreeLoaded && NoteTreeBox.GetItemPath(-1) != OpenNodePath)
            OnNoteTreeSelectionChanged(&NoteTreeBox, NoteTreeBox.GetSelectedItem());
    });
}

int32_t rg_ZhuChuangKouLei::OnNoteTreeSelectionChanged(QObject* sender, int32_t item)
{
    if (sender != &NoteTreeBox || !NoteTreeLoaded)
        return 0;
    // Saving and loading wait for the pages while events keep flowing. A
    // selection made meanwhile is taken up once the transfer is over, so
    // that two notes never fill or read the editors in turn.
    // A node selected before the start's web note went in opens in its
    // place at once, and the start's open is over with it.
    const bool onlyTheStartsOpen = startOpen_ && TransfersAlive() == 1;
    if (InNoteTransfer() && !onlyTheStartsOpen) {
        ReselectAfterTransfer();
        return 0;
    }
    const std::unique_ptr<NoteTransfer> startOpen = std::move(startOpen_);
    SwitchToSelectedNode(item);
    return 0;
}

void rg_ZhuChuangKouLei::SwitchToSelectedNode(int32_t item)
{
    NoteTransfer switching(*this, NoteTransfer::Kind::Switch);
    PathBox.SetPath(NoteTreeBox.GetItemPath(-1));
    PendingNodeType = int32_t(NoteTreeBox.GetItemData(item));
    if (!OpenNodePath.isEmpty() && !SaveBeforeSwitch()) {
        // The open node stays, and the tree and the path box show it again.
        PathBox.SetPath(OpenNodePath);
        PendingNodeType = OpenNodeType;
        NoteTreeBox.SelectItemByPath(OpenNodePath, false);
        return;
    }
    if (PathBox.PathText != OpenNodePath) {
        LoadSelectedNode();
        RefreshPreview();
    }
}

bool rg_ZhuChuangKouLei::SaveBeforeSwitch()
{
    for (;;) {
        Text path = OpenNodePath;
        SaveCurrentNode(path);
        if (!lastWriteFailed_)
            return true;
        // What the user gave while the save waited was aimed at the window
        // as it was before the question: it never answers the question (the
        // question drops it, see UserInputHold::DropHeldInput). A close is
        // taken up once the question is answered (see closeEvent), unless
        // the user keeps editing. Nothing typed is dropped unless the user
        // says so; staying (继续编辑) is what a key typed as the question
        // shows answers. A note pressed meanwhile is the one the user
        // would open now.
        const WaitingInput waiting = WaitingInputAims();
        const int32_t answer
            = ShowInfoBoxEx(Texts.NoteNotSaved + QStringLiteral("\r\n\r\n") + Texts.SwitchAfterFailedSave,
                MessageBoxFlags::YesNoCancel | MessageBoxFlags::IconWarning | MessageBoxFlags::ThirdButtonDefault,
                QStringLiteral("信息:"),
                Texts.RetrySave + u'|' + Texts.DropChanges + u'|' + Texts.KeepEditing, this, 15);
        // Keys typed for the note meanwhile were dropped with the rest.
        const auto tellTypingDropped = qScopeGuard([this, &waiting] {
            if (waiting.typedForNote)
                TellTypingNotTaken();
        });
        if (answer == InfoBoxButton::No) {
            // The failed save is over with the changes it kept: so is its
            // notice, and nothing is left unsaved that a close would ask about.
            lastWriteFailed_ = false;
            LastSaveFailed = 0;
            ClearToldState();
            if (const Text& pressedLast = waiting.lastNotePressed; !pressedLast.isEmpty()
                && pressedLast != PathBox.PathText && NoteTreeBox.SelectItemByPath(pressedLast, false)) {
                PathBox.SetPath(pressedLast);
                PendingNodeType = int32_t(NoteTreeBox.GetItemData(NoteTreeBox.GetSelectedItem()));
            }
            return true;
        }
        if (answer != InfoBoxButton::Yes) {
            // Keeping the note open keeps the window open too, as a close's
            // own question does.
            if (ending_ == Ending::CloseWaits)
                ending_ = Ending::None;
            return false;
        }
        // A save tried again waits for the page as any does, also for one
        // given up for the user before; a close or an end still stands, and
        // gives up what keeps it waiting.
        if (OpenNodeType != 0)
            WebEditors.WaitForPageAgain(OpenNodeType);
    }
}

int32_t rg_ZhuChuangKouLei::SaveCurrentNode(Text& path)
{
    lastWriteFailed_ = false;
    // The editors hold the open node and nothing else: an empty path saves
    // that node, and with no node open (or its text not in the editor) there
    // is nothing to save.
    if (path.isEmpty())
        path = OpenNodePath;
    if (path.isEmpty() || !OpenNodeFilled || InNoteTransfer(NoteTransfer::Kind::Save))
        return 0;
    // A read-only node is never written. Once what held it is over (the
    // change its files waited for is made), it is read again for editing.
    if (!OpenNodeReadOnlyReason.isEmpty()) {
        if (!InNoteTransfer(NoteTransfer::Kind::Switch) && !NoteStore.IsBusy()
            && NoteStore.FinishWaitingChange() && ReadOnlyReasonOf(path).isEmpty())
            ReopenOpenNode();
        return 0;
    }
    // A save waits for the page; a second save meanwhile (an auto-save tick)
    // would read the same document again.
    NoteTransfer transfer(*this, NoteTransfer::Kind::Save);
    return SaveOpenNodeTo(path);
}

int32_t rg_ZhuChuangKouLei::SaveOpenNodeTo(Text& path)
{
    Text text;
    bool changed = false;
    std::optional<Text> meta;
    if (OpenNodeType != 0) {
        ScriptStatus status = ScriptStatus::NoAnswer;
        Text selection;
        bool asOpened = false;
        bool otherNote = false;
        text = WebEditors.GetWebEditorTextAndSelection(
            OpenNodeType, selection, &status, &asOpened, OpenNodeToken, &otherNote);
        if (otherNote) {
            // What the page holds is not this note's: it is written nowhere,
            // and the note is read again from its file into the page.
            LastSaveFailed = 1;
            OpenNodeFilled = 0;
            TellUserOnce(TitleNotice::Case::SaveFailed, Texts.PageHoldsOtherNote);
            AfterNoteTransfer([this, type = OpenNodeType] {
                if (OpenNodeType == type && !OpenNodePath.isEmpty() && !OpenNodeFilled)
                    ReopenOpenNode();
            });
            return 0;
        }
        if (status != ScriptStatus::Answered) {
            // The page did not give its document: the node keeps its file.
            LastSaveFailed = 1;
            // A page that hung may hold an edit still: as after a failed
            // write, nothing is dropped unless the user says so. A lost page
            // (its process gone) took its edit with it; the node is read
            // again from its file.
            lastWriteFailed_ = WebEditors.IsPageReady(OpenNodeType);
            if (lastWriteFailed_)
                TellUserOnce(TitleNotice::Case::SaveFailed,
                    QStringLiteral("编辑页面没有响应，笔记没有保存，笔记文件保持原样。"));
            else
                TellPageCrashed();
            return 0;
        }
        // A note nobody changed is not written back: a text the page cannot
        // hold as it is (from a file whose bytes are no clean UTF-16) would
        // come back altered. A file deleted outside the program is written
        // again from the page.
        changed = !asOpened || WebNoteFileAsOpened == 0
            || (!text.isEmpty() && !NoteStore.NodeTextFileExists(path));
        meta = WebEditorSelectionMeta(NoteStore, selection, path);
    } else {
        // A text unchanged since it was loaded is never written back: a file
        // whose bytes are no clean UTF-16 (binary, another encoding) keeps them.
        // A file deleted outside the program is written again from the editor.
        text = PlainEditor.GetText();
        changed = text != PlainTextAsLoaded || (!text.isEmpty() && !NoteStore.NodeTextFileExists(path));
        meta = PlainEditorSelectionMeta(NoteStore, PlainEditor, path);
    }
    const int32_t wrote
        = NoteStore.SaveNodeTextAndMeta(changed ? &text : nullptr, meta ? &*meta : nullptr, path, nullptr);
    // The store has told the user; the file keeps its old text.
    if (wrote < 0) {
        LastSaveFailed = 1;
        lastWriteFailed_ = true;
        return 0;
    }
    if (OpenNodeType != 0 && wrote == 1)
        WebNoteFileAsOpened = 0;
    else if (OpenNodeType == 0 && changed)
        PlainTextAsLoaded = text;
    AutoSaveTimer.SetInterval(wrote == 1 ? AutoSavePeriodMs : AutoSaveIdlePeriodMs);
    LastSaveFailed = 0;
    if (told_.GoesWithSave(wrote == 1))
        ClearToldState();
    return wrote;
}

void rg_ZhuChuangKouLei::LoadSelectedNode()
{
    // The note whose page was given up on is left: the page goes.
    WebEditors.EndGivenUpPages();
    OpenNodeType = PendingNodeType;
    OpenNodePath = PathBox.PathText;
    OpenNodeFilled = 0;
    ReopenOpenNode();
    if (OpenNodeFilled)
        ClearOpenNotice();
    if (ShownEditorType != PendingNodeType) {
        ShowActiveEditor();
        ShownEditorType = PendingNodeType;
    }
}

void rg_ZhuChuangKouLei::ReopenOpenNode()
{
    NoteTransfer transfer(*this, NoteTransfer::Kind::Open);
    Text path = OpenNodePath;
    // The read may finish a change that waited: the reason is asked after it.
    const Text text = NoteStore.ReadNodeText(path, 0);
    const Text readOnly = ReadOnlyReasonOf(path);
    if (OpenNodeType != 0) {
        // The note's selection goes in with its text, in one call.
        Text selectionPath = path;
        const Text selection = StoredWebSelection(NoteStore, selectionPath);
        const bool filled = LoadWebEditor(text, OpenNodeType, selection, true);
        if (filled && path == OpenNodePath) {
            OpenNodeFilled = 1;
            WebNoteInputSinceOpen = false;
            OpenNodeToken = WebEditors.NoteToken(OpenNodeType);
            WebNoteFileAsOpened = 1;
        }
    } else {
        PlainEditor.Call(QsciScintillaBase::SCI_SETREADONLY, 0);
        SetPlainText(&text, 0);
        // Undo never reaches back into the node that was open before.
        PlainEditor.Call(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
        PlainTextAsLoaded = PlainEditor.GetText();
        RestorePlainEditorSelection(NoteStore, PlainEditor, path);
        OpenNodeFilled = 1;
    }
    SetOpenNodeReadOnly(readOnly);
}

Text rg_ZhuChuangKouLei::ReadOnlyReasonOf(Text path)
{
    if (NoteStore.WaitingChangeNames(path))
        return Texts.NoteWaitsForChange;
    if (NoteStore.NodeTextLinksOutside(path))
        return Texts.NoteTextLinksOutside;
    if (NoteStore.NodeTextThroughLink(path))
        return Texts.NoteTextIsLink;
    return Text();
}

void rg_ZhuChuangKouLei::SetOpenNodeReadOnly(const Text& reason)
{
    const bool readOnly = !reason.isEmpty();
    if (OpenNodeType == 0) {
        PlainEditor.Call(QsciScintillaBase::SCI_SETREADONLY, readOnly ? 1 : 0);
    } else if (OpenNodeFilled && !WebEditors.SetReadOnly(OpenNodeType, readOnly)) {
        // A page that did not take the state holds nothing that is saved.
        OpenNodeFilled = 0;
    }
    const bool wasReadOnly = !OpenNodeReadOnlyReason.isEmpty();
    OpenNodeReadOnlyReason = reason;
    // The reason stays in the title until a note that can be edited opens
    // (or a save goes through).
    if (readOnly) {
        // The title holds this reason now, no notice about an open.
        TellUser(TitleNotice::Case::ReadOnly, reason);
    } else if (wasReadOnly && told_.Tells(TitleNotice::Case::ReadOnly)) {
        ClearToldState();
    }
}

void rg_ZhuChuangKouLei::RestoreOpenWebSelection()
{
    if (PendingNodeType != 1 && PendingNodeType != 2)
        return;
    // Only a page that holds the open node is given its selection, and only
    // while the user has not put the caret elsewhere: the selection went in
    // with the note's text, before any key or click of the user's, and a
    // restore among the keys would scatter the word typed.
    if (OpenNodeType != PendingNodeType || !OpenNodeFilled || !WebPageReady(PendingNodeType)
        || WebNoteInputSinceOpen)
        return;
    Text path = OpenNodePath;
    WebEditors.SetWebSelectionRange(PendingNodeType, 0, 0, StoredWebSelection(NoteStore, path));
}

void rg_ZhuChuangKouLei::SetPlainText(const Text* text, int64_t length, bool asEdit)
{
    const int64_t n = text ? text->size() : length;
    const long wrap = n <= WrapLimit ? 2 : 0;
    const auto applyWrap = [&] {
        if (PlainEditor.HasWindow() && PlainEditor.Call(QsciScintillaBase::SCI_GETWRAPMODE) != wrap)
            PlainEditor.Call(QsciScintillaBase::SCI_SETWRAPMODE, wrap);
    };
    const auto putText = [&] {
        if (asEdit)
            PlainEditor.ReplaceAllText(*text);
        else
            PlainEditor.SetText(*text);
    };
    // Wrapping is switched on only once a short text has replaced a long
    // one, never over the long one: wrapping a text of megabytes takes
    // seconds.
    if (text && wrap != 0) {
        putText();
        applyWrap();
        return;
    }
    applyWrap();
    if (text)
        putText();
}

std::array<QWidget*, 4> rg_ZhuChuangKouLei::StackedEditors()
{
    return { &PlainEditor, &HtmlBrowser, &MarkdownBrowser, &PreviewBrowser };
}

void rg_ZhuChuangKouLei::ShowActiveEditor()
{
    QWidget* target = PreviewButton.Checked ? static_cast<QWidget*>(&PreviewBrowser)
        : PendingNodeType == 0              ? static_cast<QWidget*>(&PlainEditor)
        : PendingNodeType == 1              ? static_cast<QWidget*>(&HtmlBrowser)
                                            : static_cast<QWidget*>(&MarkdownBrowser);
    if (target->parentWidget())
        target->raise();
    if (ShownOpeningNotice())
        openingNotice_.raise();
    // The hover panels float over the editors: a panel that is open stays
    // on top, also when the window is laid out anew under it.
    for (QWidget* panel : { static_cast<QWidget*>(&SettingsPanel), static_cast<QWidget*>(&NewNodeTypePanel) })
        if (panel->isVisible())
            panel->raise();
}

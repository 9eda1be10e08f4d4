// The main window's event bindings, its routing handlers and the handlers
// of its own life: created, ready, closing and the notification-area icon.
#include "app/mainwindow/main_window.h"
#include "platform/held_input_watch.h"

#include "app/editors/preview.h"
#include "core/globals/program_globals.h"
#include "core/globals/title_tip.h"
#include "dialogs/message_box.h"
#include "platform/files.h"
#include "platform/message_loop.h"
#include "platform/system_message_box.h"
#include "platform/window_helpers.h"
#include "widgets/icons/icon_cache.h"
#include "widgets/windows/title_helpers.h"

#include <QApplication>
#include <QCloseEvent>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QWindow>

#include <utility>

namespace {
const Text ProductTitleText = QStringLiteral("Tovrin·Calvenor");
}

void rg_ZhuChuangKouLei::BindEvents()
{
    for (PlatformTimer* timer : { &AutoSaveTimer, &BackupTimer, &StartupTimer, &TreeSaveTimer })
        timer->Tick.Bind(this, [this](PlatformTimer* sender, int32_t) { return OnTimer(sender); });

    rg_TovrinAnNiu1* const buttons[] = { &MakerLogoButton, &ContactButton, &BackupButton, &TrayButton,
        &TopMostButton, &HelpButton, &HomePageButton, &NewHtmlNodeButton, &NewMarkdownNodeButton,
        &PreviewButton, &StartReadingButton, &StopReadingButton, &FindInContentButton, &FindInNamesButton,
        &FindButton, &FindMenuButton, &PasteFindTextButton, &FindPanelButton, &DeleteButton, &NewTypeButton,
        &CalculateButton, &ReadAloudButton, &ClearContentButton, &CopyContentButton, &PasteContentButton,
        &NewTextNodeButton, &FontButton, &MoreButton };
    for (rg_TovrinAnNiu1* button : buttons) {
        button->Click.Bind(this, [this](rg_TovrinBuJuQi* sender) { return OnButtonClick(sender, 0); });
        button->RightClick.Bind(this, [this](rg_TovrinBuJuQi* sender) { return OnButtonRightClick(sender); });
        button->MouseEnter.Bind(this, [this](rg_TovrinBuJuQi* sender) {
            OnHoverButtonEnter(sender);
            return 0;
        });
        button->MouseLeave.Bind(
            this, [this](rg_TovrinBuJuQi* sender) { return OnPanelButtonMouseLeave(sender); });
    }
    BoldCheckBox.RightClick.Bind(
        this, [this](rg_TovrinBuJuQi* sender) { return OnButtonRightClick(sender); });

    for (ShapeBox* panel : { &SettingsPanel, &NewNodeTypePanel })
        panel->MouseMoved.Bind(this, [this](ShapeBox* sender, int32_t x, int32_t y) {
            OnPanelMouseMove(sender, x, y);
            return 0;
        });

    // The language list opens over the settings panel, which stays while the
    // list is open: hiding it would take the focus from the list, which
    // closes the list at once.
    for (ComboBoxControl* combo :
        { &LanguageCombo, &FontCombo, &RateCombo, &VoiceCombo, &MatchModeCombo, &FindTextCombo })
        combo->OnEditKeyDown(this,
            [this](ComboBoxControl* sender, int32_t key, int32_t) { return OnFindBoxKey(sender, key); });

    for (BrowserBox* browser : { &PreviewBrowser, &MarkdownBrowser, &HtmlBrowser }) {
        browser->WebMessageReceived.Bind(this, [this, browser](const WebMessageArgs& message) {
            return OnWebMessage(browser, message.IsString ? message.String : message.Json);
        });
        browser->NewWindowRequested.Bind(
            this, [this](const Text& address) { return OnNewWindowRequested(address); });
    }
    NoteTreeBox.OnAfterRename(
        this, [this](TreeBoxControl* sender, int32_t item, const Text& oldName, const Text& newName) {
            return OnNoteTreeRenamed(sender, item, oldName, newName);
        });
    NoteTreeBox.OnDragHover(this, [this](TreeBoxControl* sender, const auto& source, const auto& hit) {
        return OnNoteTreeDragOver(sender, source, hit);
    });
    NoteTreeBox.OnDrop(this, [this](TreeBoxControl* sender, const auto& source, const auto& hit) {
        return OnNoteTreeDrop(sender, source, hit);
    });
    // The editor pages keep themselves (WebEditorPages); the preview keeps its page.
    PreviewBrowser.NavigationStarting.Bind(
        this, [this](const Text& address) { return OnNavigationStarting(&PreviewBrowser, address); });

    for (TreeBoxControl* tree : { &NoteTreeBox, &RecycleTreeBox }) {
        tree->OnSelectionChanged(this, [this](TreeBoxControl* sender, int32_t item, int32_t, int32_t) {
            return OnNoteTreeSelectionChanged(sender, item);
        });
        tree->ItemMouseDown.Bind(
            this, [this](TreeBoxControl* sender, int32_t item) { return OnRecycleItemClick(sender, item); });
        tree->OnKeyDown(this,
            [this](TreeBoxControl* sender, int32_t key, int32_t) { return OnNoteTreeKeyDown(sender, key); });
    }

    for (TreeBoxControl* tree : { &NoteTreeBox, &RecycleTreeBox })
        tree->OnRightClick(this, [this](TreeBoxControl* sender) { return OnTreeRightClick(sender); });
    LanguageCombo.OnDropDownClosed(this, [this](ComboBoxControl*) {
        HideSettingsPanelWhenLeft();
        return 0;
    });
    LanguageCombo.OnSelectionChanged([this](ComboBoxControl*) { return OnLanguageSelected(); }, this);

    TreeSplitter.Moved.Bind(
        this, [this](SplitterBar* sender, int32_t x) { return OnSplitterMoved(sender, x); });
    PathBox.SegmentClicked.Bind(this, [this](PathBoxControl* sender, const Text& path, int32_t) {
        return OnPathSegmentClick(sender, path);
    });
    PathBox.EditCommitted.Bind(
        this, [this](PathBoxControl* sender, const Text& oldText, const Text& newText) {
            return OnPathTextChanging(sender, oldText, newText);
        });

    // Every change of the plain text re-applies the wrap rule to its new
    // length; a change of the open note arms the auto-save.
    QObject::connect(&PlainEditor, &QsciScintilla::textChanged, this, [this] {
        SetPlainText(nullptr, PlainEditor.Call(QsciScintillaBase::SCI_GETTEXTLENGTH));
        if (OpenNodeType == 0)
            ArmAutoSave();
    });
    WatchWebEditorInput();

    BindNoteToolEvents();
}

void rg_ZhuChuangKouLei::OnWindowCreated()
{
    LayoutManager::OnWindowCreated();
    OnCreated();
}

void rg_ZhuChuangKouLei::OnCreated()
{
    RegisteredMainWindow = this;
    ShowVersionInTitle(this);

    // The seven tree pictures: the top level, then leaf and parent of each
    // node type in turn.
    if (NoteTreeBox.ImageList.isEmpty()) {
        for (int32_t icon : { 521, 525, 522, 526, 523, 527, 524 }) {
            const ByteBuffer picture = LoadPackIcon(icon, 24, 24, false);
            NoteTreeBox.AddImage(picture);
            RecycleTreeBox.AddImage(picture);
        }
    }
    ApplyLanguagePack(0);
    SyncSettings(0);
    NoteStore.NoteTree.Set(&NoteTreeBox);
    NoteStore.RecycleTree.Set(&RecycleTreeBox);
    NoteStore.HoldNotices = 1;
    NoteStore.LoadNoteTree();
    NoteStore.HoldNotices = 0;
    NoteTreeLoaded = 1;

    // A plain note opens before the window shows. A web note opens once the
    // window is up and answering: the web engine starts and the page loads
    // meanwhile, and the page shows the note's text when it is ready.
    const int32_t selected = NoteTreeBox.GetSelectedItem();
    const int32_t type = int32_t(NoteTreeBox.GetItemData(selected));
    if (type == 0) {
        OnNoteTreeSelectionChanged(&NoteTreeBox, selected);
    } else {
        PathBox.SetPath(NoteTreeBox.GetItemPath(-1));
        PendingNodeType = type;
        ShowActiveEditor();
        ShownEditorType = type;
        // Input given to the page before its note is in waits for it.
        startOpen_ = std::make_unique<NoteTransfer>(*this, NoteTransfer::Kind::Open);
    }
    TreeItemLocator locator;
    NoteTreeBox.EnsureVisible(selected, locator);

    LayOutControls(1);
    if (!startOpen_)
        StartupTimer.SetInterval(300);
}

void rg_ZhuChuangKouLei::showEvent(QShowEvent* event)
{
    LayoutManager::showEvent(event);
    if (readyPosted_)
        return;
    readyPosted_ = true;
    QMetaObject::invokeMethod(
        this, [this] { OnWindowReady(); }, Qt::QueuedConnection);
}

void rg_ZhuChuangKouLei::OnWindowReady()
{
    // A close the window manager asks for while a note goes in or out is
    // taken up at once, though it waits in the queue with the user's input.
    HeldInputWatch::WatchCloses(*this, [this] { return TakeUpHeldClose(); });
    if (TrayButton.Checked)
        ShowTrayIcon(true);
    if (ReadAloudButton.Checked)
        FillVoiceList();
    if (FontButton.Checked)
        FillFontList();
    NoteTreeBox.UseTaskPool = 1;
    if (startOpen_)
        OpenWebNoteWhenShown(0);
    else
        FinishStart();
}

void rg_ZhuChuangKouLei::OpenWebNoteWhenShown(int waitedMs)
{
    // The first frame is on the screen before the web engine starts, which
    // holds the window's thread for a while.
    // A timer may fire inside the wait of another transfer, which must be
    // over before a note goes in.
    const QWindow* handle = windowHandle();
    if ((handle && !handle->isExposed() && waitedMs < 1000) || TransfersAlive() > 1) {
        QTimer::singleShot(10, this, [this, waitedMs] { OpenWebNoteWhenShown(waitedMs + 10); });
        return;
    }
    OpenStartWebNote();
    StartupTimer.SetInterval(300);
    FinishStart();
}

void rg_ZhuChuangKouLei::OpenStartWebNote()
{
    if (!startOpen_)
        return;
    // The start's open ends with the switch, however it ends.
    const std::unique_ptr<NoteTransfer> open = std::move(startOpen_);
    SwitchToSelectedNode(NoteTreeBox.GetSelectedItem());
}

void rg_ZhuChuangKouLei::FinishStart()
{
    ready_ = true;
    QMetaObject::invokeMethod(
        this, [this] { ShowStartNotices(); }, Qt::QueuedConnection);
}

void rg_ZhuChuangKouLei::ShowStartNotices()
{
    NoteStore.ShowHeldNotices();
    // The settings file is read and written only as a file of its own: a
    // folder or a link in its place is left alone, and the settings stay unsaved.
    const Text settings = ProgramConfig.FilePath;
    if (!settings.isEmpty() && (FolderExists(settings) || IsSymbolicLink(settings)))
        ShowInfoBox(Texts.SettingsNotAFile + ShownPath(settings), 0x30, QStringLiteral("信息:"));
}

void rg_ZhuChuangKouLei::resizeEvent(QResizeEvent* event)
{
    LayoutManager::resizeEvent(event);
    LayOutControls(0);
}

void rg_ZhuChuangKouLei::BringToFront()
{
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

void rg_ZhuChuangKouLei::OnHoverButtonEnter(QObject* sender)
{
    if (sender == &MoreButton) {
        SettingsPanel.raise();
        SettingsPanel.show();
    } else if (sender == &NewTypeButton) {
        NewNodeTypePanel.raise();
        NewNodeTypePanel.show();
    }
}

void rg_ZhuChuangKouLei::OnPanelMouseMove(QObject* sender, int32_t x, int32_t y)
{
    if (sender == &SettingsPanel)
        HoverWatcher.OnMouseMove(&SettingsPanel, x, y);
}

int32_t rg_ZhuChuangKouLei::OnFindBoxKey(QObject* sender, int32_t key)
{
    if (sender != &FindTextCombo || key != 13)
        return 0;
    // Enter does what a click on the find button does.
    OnButtonClick(&FindButton, 0);
    return 1;
}

int32_t rg_ZhuChuangKouLei::OnNoteTreeKeyDown(QObject* sender, int32_t key)
{
    if (sender != &NoteTreeBox || key != 113)
        return 0;
    int32_t item = NoteTreeBox.SelectedItem;
    if (item < -1 || item >= NoteTreeBox.ItemCount)
        NoteTreeBox.SelectedItem = item = -1;
    NoteTreeBox.BeginRename(item, -1);
    return 0;
}

int32_t rg_ZhuChuangKouLei::OnRecycleItemClick(QObject* sender, int32_t item)
{
    if (sender == &RecycleTreeBox)
        RecycleTreeBox.ToolTipText = NoteStore.GetRecycleItemPath(item);
    return 0;
}

int32_t rg_ZhuChuangKouLei::OnSplitterMoved(QObject* sender, int32_t position)
{
    if (sender != &TreeSplitter || width() <= 0)
        return 0;
    TreeWidthPercent = double(position) / double(width()) * 100.0;
    LayOutControls(1);
    return 0;
}

int32_t rg_ZhuChuangKouLei::OnPathSegmentClick(QObject* sender, const Text& path)
{
    if (sender != &PathBox)
        return 0;
    if (path.isEmpty() || !NoteTreeBox.SelectItemByPath(path, false))
        QApplication::beep();
    return 0;
}

int32_t rg_ZhuChuangKouLei::OnPathTextChanging(QObject* sender, const Text& oldText, const Text& newText)
{
    if (sender != &PathBox)
        return 0;
    if (oldText == newText)
        return 1;
    if (newText.isEmpty() || !NoteTreeBox.SelectItemByPath(newText, true))
        return 1;
    PostDeferredWork(DeferredWorkKind::PathBoxNavigation);
    return 0;
}

void rg_ZhuChuangKouLei::PostDeferredWork(int32_t kind, int32_t item)
{
    QMetaObject::invokeMethod(
        this, [this, kind, item] { OnDeferredWork(kind, item); }, Qt::QueuedConnection);
}

// The preview never leaves its page: any other address opens outside the
// program.
int32_t rg_ZhuChuangKouLei::OnNavigationStarting(BrowserBox* browser, const Text& address)
{
    if (browser != &PreviewBrowser)
        return 0;
    QUrl url(address);
    if (url.scheme().size() < 2)
        url = QUrl::fromLocalFile(ToNativePath(address));
    url.setFragment(QString());
    if (url == QUrl::fromLocalFile(ToNativePath(PreviewFilePath(ProgramFolderPath)))
        || url.toString() == QStringLiteral("about:blank"))
        return 0;
    Text target = url.isLocalFile() ? ToProgramPath(url.toLocalFile()) : url.toString();
    QMetaObject::invokeMethod(
        this, [target]() mutable { OpenUrlOrPath(target); }, Qt::QueuedConnection);
    return 1;
}

int32_t rg_ZhuChuangKouLei::OnTimer(PlatformTimer* timer)
{
    if (timer == &AutoSaveTimer) {
        // A change of selection saves the open node itself, and asks the
        // user when that fails; a tick meanwhile would only fail again. A
        // tick during a backup leaves the save to the next one: it would
        // wait for the copy, or for the disk while the copy is flushed.
        // A page taken for hung is tried again once it answers
        // (OnPageAnswersAgain), not at each tick.
        Text path;
        const bool pageHung = OpenNodeType != 0 && WebEditors.IsPageHung(OpenNodeType);
        if (!InNoteTransfer() && !IsBackingUp() && !pageHung)
            SaveCurrentNode(path);
    } else if (timer == &BackupTimer) {
        // A check that meets a save, a change of selection, a tree operation
        // or a backup under way comes again at the next tick: on a busy
        // machine the first check may meet the start still opening its
        // note. The long interval begins with the first check made.
        if (!CanStartBackup())
            return 0;
        if (BackupTimer.Interval() != 100000)
            BackupTimer.SetInterval(100000);
        BackupNotes(0);
    } else if (timer == &StartupTimer) {
        StartupTimer.SetInterval(0);
        AfterNoteTransfer([this] { RestoreOpenWebSelection(); });
    } else if (timer == &TreeSaveTimer) {
        if (IsBackingUp())
            return 0; // the timer runs on: the view is saved at a later tick
        TreeSaveTimer.SetInterval(0);
        NoteStore.SaveTreeViews(0);
    }
    return 0;
}

void rg_ZhuChuangKouLei::ExitFromTray()
{
    // The tray's menu may come by another way than the window's input (a
    // desktop's bus): an exit given while a note goes in or out, or while a
    // page keeps a call waiting, gives that wait up as a close does, and
    // asks once it is over.
    if (ending_ != Ending::None)
        return;
    if (InNoteTransfer() || BrowserBox::AnyWaitUnderWay()) {
        MakeEndingAfterTransfer(Ending::ExitWaits);
        return;
    }
    const Text question = Texts.ConfirmExit + QStringLiteral("《") + ProductTitleText + QStringLiteral("》吗？");
    if (ShowInfoBox(question, MessageBoxFlags::OkCancel, QStringLiteral("信息:")) != MessageBoxResult::Ok)
        return;
    SaveAllAndEnd();
}

bool rg_ZhuChuangKouLei::IsTrayIconShown() const
{
    return trayIcon_ && trayIcon_->isVisible();
}

void rg_ZhuChuangKouLei::ShowTrayIcon(bool show)
{
    if (!show) {
        if (trayIcon_)
            trayIcon_->hide();
        return;
    }
    if (!trayIcon_) {
        trayIcon_ = new QSystemTrayIcon(this);
        QObject::connect(
            trayIcon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger)
                    OnTrayNotify(1);
                else if (reason == QSystemTrayIcon::DoubleClick)
                    OnTrayNotify(2);
                else if (reason == QSystemTrayIcon::Context)
                    OnTrayNotify(3);
            });
    }
    trayIcon_->setIcon(BuiltinWindowIcon(TrayIconResourceId));
    trayIcon_->setToolTip(
        ProductTitleText + QStringLiteral("v") + ProgramVersionText + QStringLiteral("\r\n") + Texts.TrayTip);
    trayIcon_->show();
}

int32_t rg_ZhuChuangKouLei::OnTrayNotify(int32_t kind)
{
    if (kind == 1) {
        if (isVisible()) {
            hide();
            return 0;
        }
        BringToFront();
    } else if (kind == 3) {
        ExitFromTray();
    }
    return 0;
}

void rg_ZhuChuangKouLei::CheckWebEngine(
    const WebEngineFiles& files, const WebEngineQuestion& ask, const WebEngineOpener& open)
{
    if (EnsureWebViewRuntime(files, ask, open) == 0)
        EndProgram();
}

bool rg_ZhuChuangKouLei::SaveAll(int32_t skipSettings)
{
    // The open note first: what is typed there is what the user would lose.
    Text path;
    SaveCurrentNode(path);
    if (!skipSettings)
        SyncSettings(1);
    NoteStore.SaveTreeViews(1);
    return LastSaveFailed == 0;
}

// A save that went through again takes the earlier failure's notice away.
void rg_ZhuChuangKouLei::ClearToldState()
{
    if (!told_.TellsAnything())
        return;
    told_.Clear();
    ShowTitleCountdownTip(Text(), Text());
}

void rg_ZhuChuangKouLei::ClearOpenNotice()
{
    if (told_.GoesWhenANoteOpens())
        ClearToldState();
}

void rg_ZhuChuangKouLei::TellTypingNotTaken()
{
    // Over whatever the title told: the user must see that the keys went
    // nowhere.
    if (told_.Tells(TitleNotice::Case::TypingNotTaken))
        return;
    TellUser(TitleNotice::Case::TypingNotTaken, Texts.TypingNotTaken);
}

void rg_ZhuChuangKouLei::TellUserOnce(TitleNotice::Case what, const Text& text)
{
    if (!told_.GivesWayTo(what))
        return;
    TellUser(what, text);
}

void rg_ZhuChuangKouLei::TellUser(TitleNotice::Case what, const Text& text)
{
    told_.Tell(what, text);
    ShowTitleCountdownTip(text, Text());
}

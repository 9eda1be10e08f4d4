#pragma once
// The program's main window: the note tree and the recycle tree, the plain
// editor and the two web editor pages with the preview on top of each other,
// the toolbar, the hover panels and the tool panels. The window keeps one
// node open at a time and saves it on every change of selection, on the
// auto-save tick and when it closes.
#include "app/editors/web_editor_pages.h"
#include "app/languages/language_pack.h"
#include "app/mainwindow/frame_controls.h"
#include "app/mainwindow/title_notice.h"
#include "app/mainwindow/user_request_waits.h"
#include "app/menus/popup_menus.h"
#include "app/startup/web_engine_check.h"
#include "app/tools/find_hit.h"
#include "notestore/note_store.h"
#include "platform/browser_box.h"
#include "platform/held_input_watch.h"
#include "platform/layout_manager.h"
#include "platform/main_thread_dispatcher.h"
#include "platform/message_loop.h"
#include "platform/platform_timer.h"
#include "platform/process_stat.h"
#include "platform/program_folder.h"
#include "platform/regex_library.h"
#include "platform/speech_voice.h"
#include "services/patterns/evaluator.h"
#include "treebox/tree_box.h"
#include "widgets/combo/combo_box.h"
#include "widgets/controls/check_box.h"
#include "widgets/controls/drawn_button.h"
#include "widgets/controls/mouse_watchers.h"
#include "widgets/editing/code_edit_box.h"
#include "widgets/pathbox/path_box.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QSet>
#include <QTimer>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <numeric>
#include <thread>

class QSystemTrayIcon;

using ComboBoxControl = rg_TovrinZuGeKuang1;
using PathBoxControl = rg_TovrinLuJingKuang;
using CodeEditControl = rg_TovrinHuoHuaBianJiKuang1;
using TreeBoxControl = rg_TovrinShuXingKuang;
using NoteStoreObject = rg_ShuBiJiLei;

// The work a posted DeferredWorkMessage asks for.
namespace DeferredWorkKind {
constexpr int32_t MarkdownWebMessage = 0;
constexpr int32_t HtmlWebMessage = 1;
constexpr int32_t PathBoxNavigation = 3;
constexpr int32_t DragHover = 4;
} // namespace DeferredWorkKind

// The texts the window shows, in the order of its text table; a language
// pack replaces them.
struct MainWindowTexts {
    Text BackupNow = QStringLiteral("立即备份");
    Text BackingUp = QStringLiteral("正在备份..");
    Text ManualBackup = QStringLiteral("手动备份");
    Text StartReading = QStringLiteral("开始朗读");
    Text PauseReading = QStringLiteral("暂停朗读");
    Text ResumeReading = QStringLiteral("继续朗读");
    Text TrayTip = QStringLiteral("左击隐藏和显示，右击退出");
    Text ExpressionHelp;
    Text DragTarget = QStringLiteral("将拖动到的节点");
    Text DragBefore = QStringLiteral("同级前面");
    Text DragAsChild = QStringLiteral("作为子级");
    Text DragAfter = QStringLiteral("同级后面");
    Text DragOntoNode = QStringLiteral("请移动到节点上面");
    Text DragNoNode = QStringLiteral("当前移动位置没有节点");
    Text SpeechToFile = QStringLiteral("文本转语音保存");
    Text Collapse = QStringLiteral("收缩");
    Text Expand = QStringLiteral("展开");
    Text Node = QStringLiteral("节点");
    Text Succeeded = QStringLiteral("成功");
    Text Failed = QStringLiteral("失败");
    Text StopReadingFirst = QStringLiteral("请先停止朗读再文本转语音保存到文件！");
    Text SpeechFileTitle = QStringLiteral("所选文本转语音保存到的文件：");
    Text FoundInName = QStringLiteral("已在笔记名中找到");
    Text FoundInContent = QStringLiteral("已在笔记内容中找到");
    Text NotFound = QStringLiteral("未找到");
    Text Found = QStringLiteral("已找到");
    Text EnterFindTextFirst = QStringLiteral("请先输入查找内容");
    // A wildcard or regular-expression find text that does not compile.
    Text BadFindPattern = QStringLiteral("查找内容不是有效的正则表达式");
    // A find in the open note whose regular expression was given up on, or
    // refused, as one that would take too long to match.
    Text FindTooCostly = QStringLiteral("正则表达式太耗时，查找没有完成");
    Text ConfirmExit = QStringLiteral("确定要退出");
    // A save of the open note that failed: closing the window anyway, or
    // switching to another note (retry, drop the edits, keep editing).
    Text NoteNotSaved = QStringLiteral("当前笔记没能保存，笔记文件保持原样。");
    Text CloseAnyway = QStringLiteral("仍然关闭窗口吗？");
    Text SwitchAfterFailedSave
        = QStringLiteral("再试一次保存，放弃这篇笔记的修改并打开所选的笔记，还是留在这篇笔记继续编辑？");
    Text RetrySave = QStringLiteral("重试保存");
    // 复制 of a web note whose page did not give its document.
    Text PageGaveNoDocument = QStringLiteral("编辑页面没有响应，没有复制笔记，剪贴板保持原样。");
    // Keys or text given to an editor page that holds no open note (its open
    // failed): they were dropped.
    Text TypingNotTaken = QStringLiteral("笔记没有打开，刚才输入的内容没有被接收。");
    // 清空 or 粘贴 given to a web note whose page did not answer.
    Text EditNotMade = QStringLiteral("编辑页面没有响应，没有清空或粘贴，笔记保持原样。");
    // A note did not open: its page was not ready.
    Text PageNotReady = QStringLiteral("编辑页面没有就绪，笔记没有打开，笔记文件保持原样。");
    // A save found another note in the open note's page: nothing was written.
    Text PageHoldsOtherNote
        = QStringLiteral("编辑页面里不是当前笔记，没有保存，笔记文件保持原样；笔记已从文件重新载入。");
    Text DropChanges = QStringLiteral("放弃修改");
    Text KeepEditing = QStringLiteral("继续编辑");
    // What a backup found in the store and did not copy.
    Text BackupLeftOut = QStringLiteral("以下项目是符号链接或特殊文件，没有备份：");
    // A failed backup: which side failed, before that side's file.
    Text BackupReadFailed = QStringLiteral("无法读取笔记库的文件：");
    Text BackupWriteFailed = QStringLiteral("无法写入备份：");
    // Something other than a file where the settings file belongs.
    Text SettingsNotAFile = QStringLiteral(
        "设置文件的位置上不是一个普通文件（而是文件夹或符号链接），设置不会保存到那里，它已原样保留：");
    // Why the open note is read-only: its files wait for a tree operation
    // to be finished, its text file is a symbolic link, or it lies behind a
    // link that leads out of the program folder (and was not read).
    Text NoteWaitsForChange
        = QStringLiteral("这篇笔记的文件还在一次没有完成的树操作中，操作完成之前笔记只能查看，不能编辑。");
    Text NoteTextIsLink
        = QStringLiteral("这篇笔记的文本文件是一个符号链接，程序不经由它写入，笔记只能查看，不能编辑。");
    Text NoteTextLinksOutside = QStringLiteral(
        "这篇笔记的文本文件在一个通向程序文件夹以外的符号链接后面，程序没有读取它，笔记显示为空，不能编辑。");
    // Over the editors while a note goes into its editor for longer than a
    // moment, before the note's name.
    Text OpeningNote = QStringLiteral("正在打开笔记：");
    // The same while the note left for another is still being saved.
    Text SavingNote = QStringLiteral("正在保存笔记：");
    // A page call has waited for a while.
    Text PageBusy = QStringLiteral("编辑页面正忙，还没有回应。关闭窗口或选择其他笔记，就不再等它。");
};

// Called by a backup's worker after each file it copied, with the flag that
// tells it to stop: a seam through which a test holds a copy in the middle.
extern void (*AfterBackupFileCopied)(const std::atomic<bool>& stop);

class rg_ZhuChuangKouLei : public LayoutManager {
    PLATFORM_CLASS(rg_ZhuChuangKouLei, LayoutManager)
public:
    // programFolder: the folder (with a trailing "\") that holds the store,
    // the settings and the editor pages; the program file's own folder.
    explicit rg_ZhuChuangKouLei(const Text& programFolder = ProgramFolder());
    ~rg_ZhuChuangKouLei() override;

    int32_t GetDesignWidth() override;
    int32_t GetDesignHeight() override;

    // Creates the window at its design size in the middle of the screen and
    // shows it; creating it creates the controls and loads the notes.
    void CreateAsMainWindow();
    // Shows the window (also from the notification area, and when a second
    // start of the program hands over) and brings it to the front.
    void BringToFront();

    rg_TovrinDuoYuYanZhiChiLei LanguagePack;
    rg_TovrinShuZhiBiaoDaShiYunSuanLei Calculator;

    // --- controls, in id order ---------------------------------------------
    PlatformTimer AutoSaveTimer; // 101
    PlatformTimer BackupTimer; // 102
    ShapeBox SettingsPanel; // 103
    RuleLabel SettingsRuleLower; // 104
    RuleLabel SettingsRuleUpper; // 105
    rg_TovrinAnNiu1 MakerLogoButton; // 106
    rg_TovrinAnNiu1 ContactButton; // 107
    rg_TovrinAnNiu1 BackupButton; // 108
    rg_TovrinAnNiu1 TrayButton; // 109
    rg_TovrinAnNiu1 TopMostButton; // 110
    rg_TovrinAnNiu1 HelpButton; // 111
    rg_TovrinAnNiu1 HomePageButton; // 113
    ComboBoxControl LanguageCombo; // 114
    RuleLabel ToolbarRule3; // 115
    PlatformTimer StartupTimer; // 116
    ShapeBox NewNodeTypePanel; // 117
    rg_TovrinAnNiu1 NewHtmlNodeButton; // 118
    rg_TovrinAnNiu1 NewMarkdownNodeButton; // 119
    BrowserBox PreviewBrowser; // 120
    rg_TovrinAnNiu1 PreviewButton; // 121
    LayoutManager FontPanel; // 122
    rg_TovrinXuanZhongKuang1 BoldCheckBox; // 123
    SliderBar FontSizeSlider; // 124
    ComboBoxControl FontCombo; // 125
    LayoutManager ReadAloudPanel; // 126
    rg_TovrinAnNiu1 StartReadingButton; // 127
    rg_TovrinAnNiu1 StopReadingButton; // 128
    SliderBar VolumeSlider; // 129
    ComboBoxControl RateCombo; // 130
    ComboBoxControl VoiceCombo; // 131
    BrowserBox MarkdownBrowser; // 132
    BrowserBox HtmlBrowser; // 133
    LayoutManager FindPanel; // 134
    rg_TovrinAnNiu1 FindInContentButton; // 135
    rg_TovrinAnNiu1 FindInNamesButton; // 136
    ComboBoxControl MatchModeCombo; // 137
    rg_TovrinAnNiu1 FindButton; // 138
    rg_TovrinAnNiu1 FindMenuButton; // 139
    rg_TovrinAnNiu1 PasteFindTextButton; // 140
    ComboBoxControl FindTextCombo; // 141
    PlatformTimer TreeSaveTimer; // 142
    rg_TovrinAnNiu1 FindPanelButton; // 143
    RuleLabel ToolbarRule1; // 144
    TreeBoxControl RecycleTreeBox; // 145
    rg_TovrinAnNiu1 DeleteButton; // 146
    rg_TovrinAnNiu1 NewTypeButton; // 147
    SplitterBar TreeSplitter; // 148
    PathBoxControl PathBox; // 149
    rg_TovrinAnNiu1 CalculateButton; // 150
    rg_TovrinAnNiu1 ReadAloudButton; // 151
    CodeEditControl PlainEditor; // 152
    TreeBoxControl NoteTreeBox; // 153
    rg_TovrinAnNiu1 ClearContentButton; // 154
    rg_TovrinAnNiu1 CopyContentButton; // 155
    rg_TovrinAnNiu1 PasteContentButton; // 156
    rg_TovrinAnNiu1 NewTextNodeButton; // 157
    RuleLabel ToolbarRule2; // 158
    rg_TovrinAnNiu1 FontButton; // 159
    rg_TovrinAnNiu1 MoreButton; // 160

    // --- layout state --------------------------------------------------------
    double TreeWidthPercent = 26;
    int32_t LastClientWidth = 0;
    int32_t LastClientHeight = 0;

    NoteStoreObject NoteStore;
    int32_t NoteTreeLoaded = 0;
    MainWindowTexts Texts;

    // --- open node ---------------------------------------------------------------
    Text OpenNodePath;
    int32_t OpenNodeType = 0;
    int32_t PendingNodeType = 0;
    int32_t ShownEditorType = 0;
    // The editor of OpenNodeType holds the open node's text: it was filled
    // from the node and nothing has failed since. Without it nothing is saved.
    int32_t OpenNodeFilled = 0;
    // The token of the open web note in its page (WebEditorPages::NoteToken):
    // a save reads only a page that holds this very note.
    int64_t OpenNodeToken = 0;
    // The last save of the open node failed (the page did not answer, or the
    // file could not be written); the node's file was left as it was.
    int32_t LastSaveFailed = 0;
    // The open plain note as the editor showed it after loading or the last save.
    Text PlainTextAsLoaded;
    // Why the open node is read-only (the title shows it); empty while it can
    // be edited. Nothing of a read-only node is saved.
    Text OpenNodeReadOnlyReason;
    // The open web note's file has not been written since the note was
    // opened: while its page still holds the document it was opened with,
    // a save leaves the file as it is.
    int32_t WebNoteFileAsOpened = 0;
    // The user has clicked or typed into the open web note's page since the
    // note went in: its selection went in with its text, and the caret is
    // the user's now.
    bool WebNoteInputSinceOpen = false;
    // The auto-save periods: while the open node changes, and while nothing
    // has changed since the last save (tests shorten them).
    int32_t AutoSavePeriodMs = 60000;
    int32_t AutoSaveIdlePeriodMs = 1800000;
    // A change in the open node: the next auto-save comes within one period.
    void ArmAutoSave();
    // Input aimed at a page that holds no open note, or typed over the
    // notice of a note that is not in, was dropped: the title says so over
    // the notes opened next, until a save writes a change.
    void TellTypingNotTaken();
    // The notice over the editors while a note is being opened (see
    // OpeningBegins); null while none shows.
    const QLabel* ShownOpeningNotice() const;
    // The receiver of a key is the notice over the editors of a web note
    // that is not in: the user clicked there to type into the note.
    bool TypingOverOpeningNotice(const QObject* receiver) const;
    // How long a note goes into its editor before the notice shows.
    int OpeningNoticeDelayMs = 300;
    // How long keys or clicks given for a note that is opening wait for its
    // page once the user asked to leave the note (see LeaveOpenIfAsked).
    // The time counts what the page could work (on a core shared with six
    // busy loops, about eight times as long in real time), up to a limit
    // of real time (which leaves out the time the page's process was
    // stopped).
    int OpenWaitAfterLeaveMs = 5000;
    int OpenWaitAfterLeaveLimitMs = 60000;
    // Once a page call has waited this long, the window says that the page
    // is busy; and a close, an end request or a press or a key that goes
    // elsewhere, given at any moment of the wait, gives the call up once it
    // has waited this long (counted as OpenWaitAfterLeaveMs is). The switch
    // to a note the user chose, and the close's save, give it up after the
    // longer time. Either gives it up once PageCallWaitLimitMs of the time
    // the page was not stopped have passed: a page on a processor it shares
    // with many others gets that long, not the many times its count would
    // take (the question that follows keeps the edit). What the request
    // makes next does not wait for that page again until it answers
    // (WebEditorPages::CutWaitsForUser).
    int PageBusyAfterMs = 2000;
    int RequestsOwnCallWaitMs = 3500;
    int PageCallWaitLimitMs = 20000;
    // The notice over the editors that the page keeps a call waiting; null
    // while none shows.
    const QLabel* ShownPageBusyNotice() const;
    // A press on the note tree that opens another note saves the open web
    // note first: its page starts reading now, while the tree and the path
    // box take the press.
    void StartSaveReadForPressOnTree(const QMouseEvent& press);

    rg_ChaZhaoCaiChanLei FindMenu;
    rg_ZhengZeBiaoDaShiLei FindRegex;
    SpeechVoice Voice;
    int32_t TrayIconResourceId = 520;
    rg_TovrinYiRuYiChuShiJianLei HoverWatcher;
    rg_ShuCaiChanLei TreeMenu;
    rg_HuiShouShuCaiChanLei RecycleMenu;
    int32_t BackupInterval = 432000;
    int32_t BackupKeepCount = 3;
    rg_JiSuanCaiChanLei CalcMenu;
    Text PendingWebMessage;

    // Where the store, the settings and the editor pages lie.
    Text ProgramFolderPath;

    // The two editor pages: their loading, modes, selections and documents
    // (page readiness and the mode settings live there).
    WebEditorPages WebEditors { HtmlBrowser, MarkdownBrowser, ProgramFolderPath };

    // --- note tools (app/tools/) -------------------------------------------
    // Find: the state the find buttons set before each search.
    Text FindPattern;
    int32_t FindMatchMode = 0; // 0 plain, 1 wildcards, 2 regular expression
    int32_t FindIgnoreCase = 0;
    int32_t FindInNotes(
        int32_t first, int32_t last, int32_t backwards, int32_t contentsToo, rg_ZhaoDaoNeiRongLei& hit);
    // tooCostly, when given, tells that a regular expression was given up on
    // (see WebEditorPages::FindInWebEditor).
    Text FindInWebEditor(const Text& text, int32_t backwards, int32_t matchCase, int32_t regex, int32_t type,
        bool* tooCostly = nullptr);
    // The find buttons' commands, for their left (backwards 0) and right
    // click: find in the open editor, in node names, in names and contents.
    // Each reads the find settings and tells the outcome in a tip box at button.
    void FindInOpenEditorCommand(QWidget* button, int32_t backwards);
    void FindInNotesCommand(QWidget* button, int32_t backwards, int32_t contentsToo);
    void ReadFindSettings();

    // Line calculator.
    int32_t EnterAtLineStart = 0;
    int32_t LineEndMode = 0;
    int32_t OnPlainEditorCharAdded(QObject* sender, int32_t character);
    int32_t OnPlainEditorKeyDown(QObject* sender, int32_t key);
    void CalculateTypedLine(int32_t character);
    void CalculateSelectedLines();

    // Reading aloud.
    Text ReadingText;
    int32_t ReadingStart = 0;
    int32_t ReadingEnd = 0;
    int32_t SavedVoiceIndex = 0;
    void CollectTextToRead();
    void FillVoiceList();
    int32_t OnSpeechWord(SpeechVoice* sender, int32_t position, int32_t length);
    // The start button's left click (start, pause or resume), the stop
    // button's left click, and the start button's right click (save as WAV).
    void StartOrPauseReading();
    void StopReading(bool byUser);
    void SaveReadingToWaveFile();
    // Collects the text to read and speaks it into the WAV file at path with
    // the panel's voice, rate and volume; false when nothing was written.
    bool WriteReadingToWaveFile(const Text& path);

    // Font panel.
    Text SavedFaceName = QStringLiteral("微软雅黑");
    void ApplyEditorFont();
    void FillFontList();
    int32_t OnComboSelectionChanged(QObject* sender);
    int32_t OnSliderChanged(QObject* sender);
    void BindNoteToolEvents();

    // --- main-window operations ---------------------------------------------
    void LayOutControls(int32_t force);
    // Saves the settings (unless skipSettings), both tree views and the open
    // node; false when the open node could not be saved.
    bool SaveAll(int32_t skipSettings);

    int32_t OnNoteTreeSelectionChanged(QObject* sender, int32_t item);
    int32_t SaveCurrentNode(Text& path);
    void LoadSelectedNode();
    // Puts text into the plain editor (null: only the wrap rule for a text of
    // the length); asEdit replaces the text by an edit that undo takes back,
    // in place of starting the undo history anew.
    void SetPlainText(const Text* text, int64_t length, bool asEdit = false);
    // The 清空 and 粘贴 buttons: the open note's whole text replaced as an
    // edit of its editor, which the editor's undo (Ctrl+Z) takes back; the
    // editor takes the keys.
    void ReplaceOpenNoteText(Text text);
    Text GetWebEditorText(int32_t type, ScriptStatus* status = nullptr);
    // opensNote: the text is the open note's, read from its file (see
    // WebEditorPages::LoadWebEditor).
    bool LoadWebEditor(
        const Text& text, int32_t type, const Text& selection = Text(), bool opensNote = false);
    void RestoreOpenWebSelection();
    void ShowActiveEditor();
    // The editors, which lie on one another where the note shows.
    std::array<QWidget*, 4> StackedEditors();
    void RefreshPreview();

    int32_t IsWebEditorAltMode(int32_t type);
    void SetWebEditorMode(int32_t type, int32_t mode);
    Text GetWebSelectedText(int32_t type);
    Text GetWebTextAfterCursor(int32_t type);
    Text GetWebSelectionRangeText(int32_t type);
    void GetWebSelectionRange(int32_t type, int32_t& start, int32_t& end);
    int32_t GetWebSelectionStart(int32_t type);
    void SetWebSelectionRange(int32_t type, int32_t start, int32_t end, const Text& rangeText);
    static Text SelectionHtmlToText(const Text& html);

    int32_t OnButtonClick(QObject* sender, int32_t flag);
    // What the home-page and logo buttons open: the address in the settings
    // file when a distributor set one, else the file address of the about
    // page in the program folder.
    Text HomePageAddress() const;
    int32_t OnButtonRightClick(QObject* sender);
    int32_t OnTimer(PlatformTimer* timer);
    int32_t OnTrayNotify(int32_t kind);
    // The system asks the program to end (the session ends, a kill): it
    // saves everything and ends, as the tray's exit does once confirmed.
    void EndOnRequest();
    // A close the window manager asked for while input is held: taken up
    // now (true) when a note transfer is under way, as closeEvent would.
    bool TakeUpHeldClose();
    int32_t OnClosing();
    // The open note could not be saved: whether the user closes anyway.
    bool ConfirmCloseWithoutSave();
    bool IsTrayIconShown() const;
    // The web engine check once the window is up (EnsureWebViewRuntime):
    // when the user chose to get the engine's missing parts, the window
    // closes for good without saving and the program ends, also with the
    // tray option on.
    void CheckWebEngine(
        const WebEngineFiles& files, const WebEngineQuestion& ask, const WebEngineOpener& open);

    // The browser box of a web note type: 1 HTML, else Markdown.
    BrowserBox& WebEditorBrowser(int32_t type) { return WebEditors.Browser(type); }
    bool WebPageReady(int32_t type)
    {
        return type == 1 ? WebEditors.HtmlPageReady() : WebEditors.MarkdownPageReady();
    }

    // --- popup menus, languages, settings and backups ----------------------
    // Right click on a tree: updates the tree's menu (PrepareTreeMenu) and
    // shows it; a chosen item goes to OnMenuCommand.
    int32_t OnTreeRightClick(QObject* control);
    void PrepareTreeMenu(QObject* control);
    // Shows the find-options menu (find-options button) or the compute
    // menu (right click on the calculate button); false for other senders.
    bool ShowButtonMenu(QObject* sender);
    // The hover panels close a moment after the mouse left them and their buttons.
    int32_t OnPanelButtonMouseLeave(QObject* control);
    void HideSettingsPanelWhenLeft();
    // What a chosen menu item does.
    int32_t OnMenuCommand(int32_t commandId);
    // flag 0 at start-up (loads the route), 1 after a language switch.
    void ApplyLanguagePack(int32_t flag);
    // The language combo box's choice: switches and applies the language.
    int32_t OnLanguageSelected();
    // direction 0 restores, 1 saves (and writes the settings file).
    void SyncSettings(int32_t direction);
    // manual 1: the backup button; 0: the automatic check. The copy runs on
    // a thread of its own while the title shows how far it got: true when a
    // backup was started. Changes of the store wait until it has been read.
    bool BackupNotes(int32_t manual);
    bool IsBackingUp() const { return backupJob_ != nullptr; }
    // Lets events flow until the running backup is over; whether the last
    // backup was whole.
    bool WaitForBackup();
    // What the last backup found in the store and did not copy (links and
    // the like), as shown to the user.
    const QStringList& LastBackupLeftOut() const { return lastBackupLeftOut_; }
    // What a backup's worker is given, shares with the window, and hands back.
    struct BackupJob;
    // What the help button shows; the product description unless a pack
    // replaces it.
    Text HelpText;
    int32_t LanguageComboFilling = 0; // the language list is being filled

    // Set once the window has been shown the first time and the start-up
    // after it is done.
    bool IsReady() const { return ready_; }

    // Routing handlers of the controls' events; each acts only for the
    // control it serves.
    void OnHoverButtonEnter(QObject* sender);
    void OnPanelMouseMove(QObject* sender, int32_t x, int32_t y);
    int32_t OnFindBoxKey(QObject* sender, int32_t key);
    int32_t OnNoteTreeKeyDown(QObject* sender, int32_t key);
    int32_t OnRecycleItemClick(QObject* sender, int32_t item);
    int32_t OnSplitterMoved(QObject* sender, int32_t position);
    int32_t OnPathSegmentClick(QObject* sender, const Text& path);
    int32_t OnPathTextChanging(QObject* sender, const Text& oldText, const Text& newText);
    int32_t OnWebMessage(QObject* sender, const Text& text);
    int32_t OnNavigationStarting(BrowserBox* browser, const Text& address);
    int32_t OnNewWindowRequested(const Text& address);

    // --- note tools: menu and button commands, page messages, rename and drag ---
    // Gives the selected node the document type (0 plain, 1 HTML, 2 Markdown).
    void ChangeSelectedNodeType(int32_t type);
    // Adds a node of the type beside or below the selected one (flag 1: right click).
    void AddNodeFromButton(int32_t type, int32_t flag);
    // A page message (kind 0 Markdown, 1 HTML) as the page sent it.
    void HandleWebMessage(int32_t kind, const Text& message);
    int32_t OnNoteTreeRenamed(QObject* sender, int32_t item, const Text& oldName, const Text& newName);
    int32_t OnNoteTreeDragOver(
        QObject* sender, const rg_TovrinShuXingKuangZuoBiao& source, const rg_TovrinShuXingKuangZuoBiao& hit);
    int32_t OnNoteTreeDrop(
        QObject* sender, const rg_TovrinShuXingKuangZuoBiao& source, const rg_TovrinShuXingKuangZuoBiao& hit);
    void ToggleItemUnderDrag(int32_t item);
    // Messages of the editor pages waiting for their turn: kind and text.
    QList<QPair<int32_t, Text>> WebMessageQueue;
    int32_t HoverToggleItem = 0;
    uint64_t HoverToggleTick = 0;
    // Items whose rest on their expand box during a drag is waited for.
    QSet<int32_t> DragRestItems;

protected:
    void CreateControls() override;
    void BindEvents() override;
    void OnWindowCreated() override;

    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void InitMembers();
    void CreateControl(QWidget& control, QWidget* parent, int32_t x, int32_t y, int32_t width, int32_t height,
        bool visible = true);
    void SetUpToolbarButton(rg_TovrinAnNiu1& button, const Text& caption, const Text& tip, int32_t icon,
        bool toggle, bool fontThirteen = true);
    void OnCreated();
    void OnWindowReady();
    // Opens the selected web note once the window is on the screen.
    void OpenWebNoteWhenShown(int waitedMs);
    // Opens the web note selected at start within the start's open
    // (startOpen_), which then ends; nothing once it has ended.
    void OpenStartWebNote();
    // The window is ready once its first note is open; the start's notices follow.
    void FinishStart();
    // The notices of the start (the store's, the settings file's), shown once
    // the window is on screen.
    void ShowStartNotices();
    // Hands work to the window's event loop, to run after the callback that posts it.
    void PostDeferredWork(int32_t kind, int32_t item = 0);
    void OnDeferredWork(int32_t kind, int32_t item = 0);
    void OnPageCrashed(int32_t type);
    // Tells the user that the page went with what was typed into it.
    void TellPageCrashed();
    void OnPageReady(int32_t type);
    // A page taken for hung answers again: a save it failed is made now.
    void OnPageAnswersAgain(int32_t type);
    void ShowTrayIcon(bool show);
    // Closes the window past the closing handler (no saving, no hiding to
    // the notification area) and ends the program.
    void EndProgram();
    // The tray's exit: asks, then saves everything and ends the program.
    void ExitFromTray();
    // Saves everything and ends the program; an edit that could not be
    // saved is dropped only when the user says so.
    void SaveAllAndEnd();
    // Tells the user of a failed save or load in the title, where nothing
    // is told yet, or over a notice that the next note to open puts out of
    // date when this one lasts longer (see TitleNotice::GivesWayTo).
    void TellUserOnce(TitleNotice::Case what, const Text& text);
    // The same over whatever the title told before.
    void TellUser(TitleNotice::Case what, const Text& text);

    void ClearToldState();
    // A note has opened: a notice about opening goes from the title.
    void ClearOpenNotice();
    // Reads the open node again from its file into its editor, saving nothing.
    void ReopenOpenNode();
    // A note begins to go into its editor (an open transfer), or a switch
    // begins (the note left is saved first): once that has taken longer than
    // a moment (a page loading on a busy machine, a large document), a notice
    // that names the note selected covers the editors, which may still show
    // the note left behind or an empty page, until the last open or switch
    // transfer ends (OpeningEnds).
    void OpeningBegins();
    void OpeningEnds();
    void ShowOpeningNotice();
    void HideOpeningNotice();
    // The notice that names the note at path, over the editors, after lead
    // (Texts.OpeningNote when empty).
    void ShowNoticeOverEditors(const Text& path, const Text& lead = Text());
    // Makes the label a notice over the editors, once.
    void PrepareNoticeOverEditors(QLabel& notice, const QColor& background, const QColor& text);
    // A note going into or coming out of an editor (an open, a reload, a
    // save, a switch, a close): while one lives, the user's input waits
    // (UserInputHold) and follows once it is over, and what would open, save
    // or close a note meanwhile (a page that crashed or got ready, a change
    // of selection, a tick, a close, a page's message) waits for the end of
    // the outermost one (AfterNoteTransfer). What is under way is asked of
    // the live transfers (InNoteTransfer(kind)): their scope sets and clears
    // it, an exception unwinding it too. Transfers may end in another order
    // than they began (the start's open ends once its note is in).
    class NoteTransfer {
    public:
        enum class Kind {
            Open, // a note read from its file into its editor
            Save, // the open note written to its file
            Switch, // a change of selection: the save of the old note and the open of the new one
            Command, // a command that puts a text into the open note's page
        };
        NoteTransfer(rg_ZhuChuangKouLei& window, Kind kind);
        ~NoteTransfer();
        NoteTransfer(const NoteTransfer&) = delete;
        NoteTransfer& operator=(const NoteTransfer&) = delete;

    private:
        rg_ZhuChuangKouLei& window_;
        Kind kind_;
        UserInputHold hold_;
    };
    int TransfersAlive() const
    {
        return std::accumulate(transfersOfKind_.begin(), transfersOfKind_.end(), 0);
    }
    bool InNoteTransfer() const { return TransfersAlive() > 0; }
    // Whether a transfer of the kind lives: a switch, a save under way.
    bool InNoteTransfer(NoteTransfer::Kind kind) const { return transfersOfKind_[size_t(kind)] > 0; }
    // Runs the work now when no note transfer is under way, else once the
    // outermost one is over (then from the event loop, in the order given).
    void AfterNoteTransfer(std::function<void()> work);
    // Takes up the tree's selection once the transfer under way is over,
    // when it differs from the open node.
    void ReselectAfterTransfer();
    // Why the node at path cannot be edited now; empty when it can.
    Text ReadOnlyReasonOf(Text path);
    // Makes the editor of the open node read-only for the reason, shown in
    // the title, or editable again for an empty reason.
    void SetOpenNodeReadOnly(const Text& reason);
    int32_t SaveOpenNodeTo(Text& path);
    // Saves the open node and opens the tree's selected item, in a switch.
    void SwitchToSelectedNode(int32_t item);
    // Saves the open node before another one opens; false when its file
    // could not be written and the user keeps it open.
    bool SaveBeforeSwitch();
    void WatchWebEditorInput();
    // The window's ending, from a close or an end request to the end (see
    // Ending): a request given while another is under way is the same
    // request, and meets the state of the first.
    enum class Ending {
        None,
        CloseWaits, // a close given during a transfer, made once it is over
        EndWaits, // an end request given during a transfer or a page call, made once it is over
        ExitWaits, // the tray's exit given then: asked once it is over
        Saving, // the close's or the end's save, and its question
        Ended, // the window goes, without saving again
    };
    Ending ending_ = Ending::None;
    // A close or an end request waits for the transfer or page call under
    // way: the open under way gives up (see LeaveOpenIfAsked), and the
    // request is made once nothing goes in or out, after the input that
    // waited for the note has reached it.
    void MakeEndingAfterTransfer(Ending waiting);
    void MakeWaitingEnding();
    // The user refused the close or the end (the question's 取消): the
    // window is as it would be without it, its selected note open.
    void EndingRefused();
    // While a note goes into its editor, the user may ask to leave it: a
    // close, an end request, or a press that goes elsewhere (another note, a
    // command: see AimOfPress). The open then gives up at once, when nothing the user
    // typed or clicked waits to go into the note, and else once that input
    // has waited OpenWaitAfterLeaveMs for the page. Looked at on a timer
    // while an open waits.
    void LeaveOpenIfAsked();
    // Where the keys and clicks that wait in the queue aim, while a note
    // opens or a page call waits: at the open note (into its page, or keys
    // while the page would have the focus), or elsewhere (a press that leaves the open; among them one
    // on another note's row). A turn of the wheel aims at neither.
    struct WaitingInput {
        bool forNote = false;
        bool elsewhere = false;
        bool anotherNote = false;
        bool typedForNote = false; // keys for the note among them
        Text lastNotePressed; // the note whose row the last press on another note's row is on
    };
    WaitingInput WaitingInputAims();
    // The page call under way has waited waitedMs (see
    // BrowserBox::LiveWaitLooks): past
    // PageBusyAfterMs the window says that the page is busy, and gives the
    // call up when the user asked to go elsewhere meanwhile.
    void OnPageCallWaits(qint64 waitedMs);
    // The page calls have stopped waiting: the busy notice goes.
    void PageCallsAnswered();
    void ShowPageBusyNotice();
    // How long (counted as CallGivesWay does) the page call under way waits
    // for a request of the user's to go elsewhere: PageBusyAfterMs for one
    // given meanwhile, RequestsOwnCallWaitMs for the switch's or the close's
    // own save; -1 while the user asks for nothing.
    qint64 WaitForUserRequestMs();
    QTimer callsAnswered_; // runs out once no call has waited for a while
    QLabel pageBusyNotice_;
    // Where a press outside the page of the note that is opening goes: a
    // press that stays (on the note's own row, a scroll bar, an empty part
    // of the window; a button other than the left or the right one), or one
    // that leaves the open, for another note's row or for a command (a
    // button, a box, a menu).
    enum class PressAim { Stays, AnotherNote, Command };
    // The aim of a press of the button (HeldInputWatch::WaitingPress::button)
    // at the screen point, in the toolkit's pixels.
    PressAim AimOfPress(const QPoint& point, int button);
    // The same for a key given to the target (the keyboard focus by then).
    PressAim AimOfKey(const HeldInputWatch::WaitingPress& key, const QWidget* target);
    QTimer openLeaveCheck_;
    UserRequestWaits requestWaits_; // what the waits for a page owe the user's requests
    qint64 OpenPagePid(); // the open note's page's process; 0 for a plain note
    // The backup in progress (backup.cpp): its worker's state, the worker,
    // and the timer that shows its progress in the title.
    std::shared_ptr<BackupJob> backupJob_;
    std::thread backupThread_;
    QTimer backupProgressTimer_;
    bool lastBackupGood_ = false;
    QStringList lastBackupLeftOut_;
    // Takes the worker's outcome once it is done: lists a good automatic
    // backup, tells the user.
    void FinishBackup();
    // Stops a running copy (what it copied is set aside, nothing is listed)
    // and waits for its worker; before the window ends. quietly: the window
    // is being destroyed, so nothing of the backup is shown any more.
    void StopBackup(bool quietly = false);
    // Returns once the running backup has read the store; events other than
    // input keep flowing meanwhile.
    void WaitUntilStoreCopied();
    void ShowBackupProgress();
    // Whether nothing holds a backup back now: no backup under way, no
    // save, change of selection or tree operation.
    bool CanStartBackup() const;
    // The last save of the open node could not write its file, or its page
    // (alive, but hung) did not give the edit: a switch asks first.
    bool lastWriteFailed_ = false;
    bool handlingWebMessage_ = false; // a page message is being handled
    // Requests given during a transfer, which wait for its end and are asked
    // for once, however often they come: they outlive the transfer and are
    // cleared when their work runs.
    bool reselectPending_ = false; // the selection changed during a transfer
    std::array<int, 4> transfersOfKind_ {}; // NoteTransfer objects alive, by kind
    QList<std::function<void()>> afterTransfer_; // AfterNoteTransfer's work
    // The open of the web note selected at start: it begins before the
    // window shows, so that input given to the page before the note is in
    // waits for it, and ends once the note has opened (OpenStartWebNote).
    std::unique_ptr<NoteTransfer> startOpen_;

    // See OpeningBegins: the notice (a child label, hidden but while it
    // shows) and the delay before it shows.
    QLabel openingNotice_;
    QTimer openingNoticeDelay_;

    bool ready_ = false;
    bool readyPosted_ = false;
    bool previewPrepared_ = false;
    // What the title tells of a failed save or load since the last success.
    TitleNotice told_;
    QSystemTrayIcon* trayIcon_ = nullptr; // child object, when shown
    std::array<rg_TovrinAnNiu1*, 7> toggles_ {};
};

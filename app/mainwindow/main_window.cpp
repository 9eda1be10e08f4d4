// The main window's members and the creation of its controls.
#include "app/mainwindow/main_window.h"
#include "platform/held_input_watch.h"

#include "platform/dpi_scale.h"
#include "widgets/icons/icon_cache.h"

#include <QGuiApplication>
#include <QScreen>

namespace {
const Text FontThirteen = QStringLiteral("微软雅黑, 13, 0, 0, 0, 0, 0");
const Text FontEleven = QStringLiteral("微软雅黑, 11, 0, 0, 0, 0, 0");
constexpr int32_t HandCursor = 32649;
} // namespace

// The folder may come with or without its trailing "\". It is added before InitMembers runs,
// because that hands the path to the language pack and the note store, and the pack needs it in
// this form.
rg_ZhuChuangKouLei::rg_ZhuChuangKouLei(const Text& programFolder)
    : ProgramFolderPath(programFolder)
{
    if (!ProgramFolderPath.endsWith(QLatin1Char('\\')))
        ProgramFolderPath += QLatin1Char('\\');
    InitMembers();
}

rg_ZhuChuangKouLei::~rg_ZhuChuangKouLei()
{
    // The backup and the input watch are ended while the members are still whole; once this body
    // is left, the members are destroyed one after another.
    StopBackup(true);
    HeldInputWatch::StopWatching(*this);
    // A start's open that never ended (the window went before it showed).
    startOpen_.reset();
    // The controls are members: take them out of the window's child list
    // before they are destroyed, so that the window never deletes them.
    const QList<QWidget*> children = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // The walk goes over a list taken beforehand, since setParent changes the window's own child
    // list. Only direct children are in it; controls inside a panel keep the panel as their
    // parent.
    for (QWidget* child : children)
        child->setParent(nullptr);
}

// The design size of the window. The coordinates in CreateControls belong to the same 1100 by 700
// layout and go through RoundByDpi as well, so the settings panel, at 953 and 144 wide, ends at
// 1097, just inside the right edge.
int32_t rg_ZhuChuangKouLei::GetDesignWidth()
{
    return RoundByDpi(1100);
}

int32_t rg_ZhuChuangKouLei::GetDesignHeight()
{
    return RoundByDpi(700);
}

// Runs from the constructor, before any control is created. It sets the starting values and
// connects the store, page, voice and timer events to the window; the handlers can therefore be
// called before the controls have been set up.
void rg_ZhuChuangKouLei::InitMembers()
{
    TreeWidthPercent = 26;
    LastClientWidth = 0;
    LastClientHeight = 0;
    // The built-in texts have to be in place before CreateControls, which takes the captions of
    // the start and backup buttons from them.
    Texts = MainWindowTexts();
    TrayIconResourceId = 520;
    // Five days in seconds: 5 × 86400 = 432000. The tip of BackupButton tells the user both this
    // interval and the three kept copies, so a change here needs a change of that text and of its
    // translations.
    BackupInterval = 432000;
    BackupKeepCount = 3;

    setWindowTitle(QStringLiteral("Tovrin·Calvenor(Calvenor) v[版本名称]"));
    // Set before the window is shown, because setWindowFlags hides a window that is already
    // visible.
    setWindowFlags(
        Qt::Window | Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setObjectName(QStringLiteral("Calvenor"));
    // The program's own icon, also in the notification area.
    setWindowIcon(BuiltinWindowIcon(TrayIconResourceId));

    // Apply mode from the start; ApplyLanguagePack loads the route and fills the language list
    // only in this mode. The folder set below has to be known before that, as routes and packs are
    // accepted only from inside it.
    LanguagePack.LanguagePackMode = 1;
    LanguagePack.ProductPrefix = QStringLiteral("Calvenor");
    LanguagePack.ProgramFolderPath = ProgramFolderPath;

    NoteStore.InitStorePaths(ProgramFolderPath);
    // The open note is saved before the store touches node files, so that what was typed is in the
    // file that gets changed. The path that SaveCurrentNode fills in is not needed here; the new
    // one arrives with AfterNodeFilesChange.
    NoteStore.BeforeNodeFilesChange.Bind(this, [this](NoteStoreObject*) {
        Text path;
        SaveCurrentNode(path);
        return 0;
    });
    // Calls WaitUntilStoreCopied before the store is changed, so that the change does not run into
    // a copy still being made of it.
    NoteStore.BeforeStoreChange.Bind(this, [this](NoteStoreObject*) {
        WaitUntilStoreCopied();
        return 0;
    });
    // These connections only name the handlers. None of the timers is started here.
    QObject::connect(&backupProgressTimer_, &QTimer::timeout, this, [this] { ShowBackupProgress(); });
    QObject::connect(&openingNoticeDelay_, &QTimer::timeout, this, [this] { ShowOpeningNotice(); });
    QObject::connect(&openLeaveCheck_, &QTimer::timeout, this, [this] { LeaveOpenIfAsked(); });
    // The slot belongs to the BrowserBox class and not to one browser object, so this single
    // binding serves the window's browsers together.
    BrowserBox::LiveWaitLooks().Bind(this, [this](qint64 waitedMs) {
        OnPageCallWaits(waitedMs);
        return 0;
    });
    // A single shot that begins again each time it is started: PageCallsAnswered runs once, 500 ms
    // after the latest start, and not once for every start in a quick series.
    callsAnswered_.setSingleShot(true);
    callsAnswered_.setInterval(500);
    QObject::connect(&callsAnswered_, &QTimer::timeout, this, [this] { PageCallsAnswered(); });
    // Takes over the open note's path after the change. An empty path means that no note is open
    // any more, so the mark that its content is filled in goes too; with any other path the
    // content stays as it is and the mark is kept.
    NoteStore.AfterNodeFilesChange.Bind(this, [this](NoteStoreObject*, const Text& path) {
        OpenNodePath = path;
        if (path.isEmpty())
            OpenNodeFilled = 0;
        return 0;
    });
    // The end of a reading stops it as the stop button does, without pausing
    // the voice.
    Voice.EndStream.Bind(
        this, [this](SpeechVoice*, int32_t, int32_t) { return OnButtonClick(&StopReadingButton, 1); });
    // This and the next two events bring the type of the page they concern, which the handlers use
    // to tell the editors apart.
    WebEditors.PageCrashed.Bind(this, [this](int32_t type) {
        OnPageCrashed(type);
        return 0;
    });
    WebEditors.PageReady.Bind(this, [this](int32_t type) {
        OnPageReady(type);
        return 0;
    });
    WebEditors.PageAnswersAgain.Bind(this, [this](int32_t type) {
        OnPageAnswersAgain(type);
        return 0;
    });
    // The arguments of the event are not used: whether the panel is to be hidden is left to
    // HideSettingsPanelWhenLeft.
    HoverWatcher.LeaveEvent.Bind(this, [this](rg_TovrinYiRuYiChuShiJianLei*, QWidget*, QWidget*, int32_t) {
        HideSettingsPanelWhenLeft();
        return 0;
    });
}

void rg_ZhuChuangKouLei::CreateAsMainWindow()
{
    const int32_t w = GetDesignWidth();
    const int32_t h = GetDesignHeight();
    // Kept at 0, 0 when there is no primary screen.
    int32_t x = 0;
    int32_t y = 0;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Centres the window in the area the taskbar leaves free, whose own origin need not be 0.
        // With 1920 by 1040 free at 0, 0 and a size of 1100 by 700, this gives 410 and 170. On a
        // smaller screen the difference is negative and qMax holds the window at the area's top
        // left corner, so that the title bar stays in reach.
        x = area.x() + qMax(0, (area.width() - w) / 2);
        y = area.y() + qMax(0, (area.height() - h) / 2);
    }
    CreateWindow(nullptr, x, y, w, h, true);
}

// Places one control given in design units, through whichever of three ways its type needs. The
// parent must be the panel itself for controls within a panel, as x and y count from the parent's
// corner.
void rg_ZhuChuangKouLei::CreateControl(
    QWidget& control, QWidget* parent, int32_t x, int32_t y, int32_t width, int32_t height, bool visible)
{
    // Position and size are rounded separately, so a right or bottom edge can differ by a pixel
    // from the scaled sum of the two.
    const int32_t sx = RoundByDpi(x);
    const int32_t sy = RoundByDpi(y);
    const int32_t sw = RoundByDpi(width);
    const int32_t sh = RoundByDpi(height);
    // Recognised by its address and dealt with before the cast, so that its own CreateWindow is
    // the one called.
    if (&control == &PlainEditor) {
        PlainEditor.CreateWindow(parent, sx, sy, sw, sh, visible);
        return;
    }
    // The cast gives null for a plain Qt widget, which is then placed by hand below.
    if (auto* platformControl = dynamic_cast<PlatformControl*>(&control)) {
        platformControl->CreateWindow(parent, sx, sy, sw, sh, visible);
        return;
    }
    // setParent hides the widget as it changes its parent, so the visibility has to be set after
    // it.
    control.setParent(parent);
    control.setGeometry(sx, sy, sw, sh);
    control.setVisible(visible);
}

// A button of the toolbar or a panel: caption, tip, icon, the toolbar's
// colours and, for a toggle, the pressed colours and the check behaviour.
void rg_ZhuChuangKouLei::SetUpToolbarButton(rg_TovrinAnNiu1& button, const Text& caption, const Text& tip,
    int32_t icon, bool toggle, bool fontThirteen)
{
    button.SetCaption(caption);
    button.SetTip(tip);
    // The settings panel's buttons pass false and keep their own font.
    if (fontThirteen)
        button.SetFont(FontThirteen);
    button.SetBackColourNormal(DefaultColour);
    button.SetBorderColour(DefaultColour); // flat: the border takes the window's background
    button.SetBackColourHover(0xFFD9AE);
    button.SetHoverTextColour(0x800000);
    // Buttons that are not toggles get no pressed colours here; one that needs them, such as
    // MoreButton, sets them itself.
    if (toggle) {
        button.SetCheckable(1);
        button.SetBackColourPressed(0xFFFFFF);
        button.SetBorderColourPressed(0xFF8800);
    }
    // 0 means no icon yet. MakerLogoButton and NewTypeButton pass 0, because they give the icon a
    // size of its own first and set the icon afterwards.
    if (icon > 0)
        button.SetIcon(icon);
}

// Creates the controls in a fixed order. A panel comes before the controls on it, since they take
// it as their parent, and among siblings a later one lies above an earlier one where they overlap.
void rg_ZhuChuangKouLei::CreateControls()
{
    // Done first, so values set further down can already raise events: SetPosition(11) changes the
    // slider's value and fires PositionChanged. A handler bound here must cope with controls that
    // are not created yet.
    BindEvents();
    QWidget* window = this;

    // 101, 102: the auto-save and backup timers run from creation.
    AutoSaveTimer.SetInterval(AutoSavePeriodMs);
    BackupTimer.SetInterval(10000);

    // 103 to 114: the settings panel and what it holds.
    SettingsPanel.OutlineColour = 0xC0C0C0;
    // Created hidden. Its top, 46, is where MoreButton ends (2 + 44), so in design units the
    // pointer finds no gap between the two.
    CreateControl(SettingsPanel, window, 953, 46, 144, 331, false);
    CreateControl(SettingsRuleLower, &SettingsPanel, 0, 236, 139, 2);
    CreateControl(SettingsRuleUpper, &SettingsPanel, 0, 133, 139, 2);

    SetUpToolbarButton(MakerLogoButton, Text(), QStringLiteral("作者主页"), 0, false, false);
    MakerLogoButton.SetIconWidth(129);
    MakerLogoButton.SetIconHeight(40);
    MakerLogoButton.SetIcon(500);
    MakerLogoButton.SetCursorId(HandCursor);
    MakerLogoButton.SetCentred(0);
    CreateControl(MakerLogoButton, &SettingsPanel, 1, 279, 141, 45);

    SetUpToolbarButton(
        ContactButton, QStringLiteral("联系作者"), QStringLiteral("反馈问题和建议"), 501, false, false);
    ContactButton.SetCursorId(HandCursor);
    ContactButton.SetCentred(0);
    CreateControl(ContactButton, &SettingsPanel, 1, 66, 139, 31);

    SetUpToolbarButton(BackupButton, Texts.BackupNow,
        QStringLiteral("立即对全部笔记进行一次备份。软件会每五天触发一次自动备份，始终保留3份最新备份，手动备"
                       "份的除外。"),
        502, false, false);
    BackupButton.SetCentred(0);
    CreateControl(BackupButton, &SettingsPanel, 1, 202, 139, 31);

    SetUpToolbarButton(
        TrayButton, QStringLiteral("托盘显示"), QStringLiteral("关闭窗口后自动隐藏到托盘"), 503, true, false);
    TrayButton.SetCentred(0);
    CreateControl(TrayButton, &SettingsPanel, 1, 170, 139, 31);

    SetUpToolbarButton(TopMostButton, QStringLiteral("总在最前"), QStringLiteral("始终显示本软件在最前面"),
        504, true, false);
    TopMostButton.SetCentred(0);
    CreateControl(TopMostButton, &SettingsPanel, 1, 137, 139, 31);

    SetUpToolbarButton(
        HelpButton, QStringLiteral("疑点说明"), QStringLiteral("关于和帮助"), 505, false, false);
    HelpButton.SetCentred(0);
    CreateControl(HelpButton, &SettingsPanel, 1, 34, 139, 31);

    SetUpToolbarButton(HomePageButton, QStringLiteral("软件主页"), QStringLiteral("可以查看和下载新版本"),
        507, false, false);
    HomePageButton.SetCursorId(HandCursor);
    HomePageButton.SetCentred(0);
    CreateControl(HomePageButton, &SettingsPanel, 1, 1, 139, 31);

    LanguageCombo.Style = 2;
    LanguageCombo.SetCaption(QStringLiteral("语言"));
    LanguageCombo.FontSpec = FontEleven;
    // Entry 0 stands for the built-in language. ApplyLanguagePack adds the pack names to this
    // list, and OnLanguageSelected depends on the default staying first.
    LanguageCombo.SetListText(QStringLiteral("默认"));
    CreateControl(LanguageCombo, &SettingsPanel, 1, 241, 141, 34);

    CreateControl(ToolbarRule3, window, 973, 2, 2, 44);

    // 116: started by the created handler.
    StartupTimer.SetInterval(0);

    // 117 to 119: the panel of the new-node types.
    NewNodeTypePanel.OutlineColour = 0xC0C0C0;
    // The height leaves the outline free: one pixel at the top, a button of 44, one pixel between,
    // another 44 and one at the bottom make 91.
    CreateControl(NewNodeTypePanel, window, 2, 48, 113, 91, false);
    SetUpToolbarButton(NewHtmlNodeButton, QStringLiteral("HTML"),
        QStringLiteral("新建子节点(HTML类型)，右击新建同级节点，如果再按Ctrl键则新建的节点位于尾部或后面"),
        508, false);
    NewHtmlNodeButton.SetMargin(14);
    NewHtmlNodeButton.SetCentred(0);
    CreateControl(NewHtmlNodeButton, &NewNodeTypePanel, 1, 46, 110, 44);
    SetUpToolbarButton(NewMarkdownNodeButton, QStringLiteral("MD"),
        QStringLiteral(
            "新建子节点(Markdown类型)，右击新建同级节点，如果再按Ctrl键则新建的节点位于尾部或后面"),
        508, false);
    NewMarkdownNodeButton.SetMargin(14);
    NewMarkdownNodeButton.SetCentred(0);
    CreateControl(NewMarkdownNodeButton, &NewNodeTypePanel, 1, 1, 110, 44);

    CreateControl(PreviewBrowser, window, 590, 146, 133, 133);
    SetUpToolbarButton(
        PreviewButton, QStringLiteral("网页"), QStringLiteral("使用浏览器查看当前文档的网页效果"), 509, true);
    CreateControl(PreviewButton, window, 877, 2, 92, 44);

    // 122 to 125: the font panel.
    CreateControl(FontPanel, window, 0, 349, 1097, 27, false);
    BoldCheckBox.SetCaption(QStringLiteral("粗体"));
    CreateControl(BoldCheckBox, &FontPanel, 495, 0, 79, 27);
    // The range goes before the position, because QSlider cuts a value to the range it has at that
    // moment.
    FontSizeSlider.SetMaximum(100);
    FontSizeSlider.SetPosition(11);
    CreateControl(FontSizeSlider, &FontPanel, 569, 4, 522, 27);
    FontSizeSlider.SetToolTipText(QStringLiteral("字号"));
    FontCombo.Style = 2;
    FontCombo.SetCaption(QStringLiteral("字体库"));
    CreateControl(FontCombo, &FontPanel, 0, 0, 477, 27);

    // 126 to 131: the read-aloud panel.
    CreateControl(ReadAloudPanel, window, 1, 439, 1097, 27, false);
    for (auto [button, caption, tip, icon] :
        { std::tuple { &StartReadingButton, Texts.StartReading,
              QStringLiteral(
                  "从当前位置开始朗读文本到末尾，如果选择了文本则仅朗读所选。右击则文本转语音保存到文件"),
              510 },
            std::tuple { &StopReadingButton, QStringLiteral("停止朗读"), Text(), 511 } }) {
        // The start button's caption must be one of the three reading texts in Texts:
        // ApplyLanguagePack compares it with them to find out the state of the reading.
        button->SetCaption(caption);
        button->SetTip(tip);
        button->SetIcon(icon);
        button->SetChecked(1);
        button->SetBackColourNormal(DefaultColour);
        button->SetBorderColourNormal(DefaultColour);
    }
    CreateControl(StartReadingButton, &ReadAloudPanel, 488, 0, 113, 27);
    // Starts disabled, as nothing is being read yet.
    StopReadingButton.SetDisabled(1);
    CreateControl(StopReadingButton, &ReadAloudPanel, 604, 0, 113, 27);
    VolumeSlider.SetMaximum(100);
    VolumeSlider.SetPosition(80);
    CreateControl(VolumeSlider, &ReadAloudPanel, 887, 4, 204, 27);
    VolumeSlider.SetToolTipText(QStringLiteral("音量"));
    RateCombo.Style = 2;
    RateCombo.SetCaption(QStringLiteral("语速"));
    RateCombo.SetListText(QStringLiteral("最慢\r\n很慢\r\n慢\r\n正常\r\n快\r\n很快\r\n最快"));
    // Counted from 0, so 3 is "正常", the middle of the seven rates; a change to the list has to
    // keep this index in step.
    RateCombo.SelectItem(3);
    RateCombo.FontSpec = FontEleven;
    RateCombo.setObjectName(QStringLiteral("匹配模式"));
    CreateControl(RateCombo, &ReadAloudPanel, 731, 0, 140, 27);
    VoiceCombo.Style = 2;
    VoiceCombo.SetCaption(QStringLiteral("语音库"));
    VoiceCombo.SetTip(
        QStringLiteral("调用的Windows系统自带TTS引擎语音库，如需更多语音库，自己想办法寻找安装"));
    CreateControl(VoiceCombo, &ReadAloudPanel, 0, 0, 477, 27);

    CreateControl(MarkdownBrowser, window, 734, 146, 133, 133);
    CreateControl(HtmlBrowser, window, 451, 146, 133, 133);

    // 134 to 141: the find panel.
    CreateControl(FindPanel, window, 1, 471, 1097, 27, false);
    for (auto [button, caption, tip] : { std::tuple { &FindInContentButton, QStringLiteral("查当前内容"),
                                             QStringLiteral("仅查找编辑框的当前内容") },
             std::tuple { &FindInNamesButton, QStringLiteral("查笔记名"), QStringLiteral("仅查找笔记名") },
             std::tuple { &FindButton, QStringLiteral("查找"), QStringLiteral("查找笔记名及内容") } }) {
        button->SetCaption(caption);
        button->SetTip(tip);
        button->SetIcon(512);
        button->SetChecked(1);
        button->SetBackColourNormal(DefaultColour);
        button->SetBorderColourNormal(DefaultColour);
    }
    CreateControl(FindInContentButton, &FindPanel, 770, 0, 125, 27);
    CreateControl(FindInNamesButton, &FindPanel, 658, 0, 109, 27);
    MatchModeCombo.Style = 2;
    MatchModeCombo.SetCaption(QStringLiteral("匹配"));
    MatchModeCombo.SetListText(QStringLiteral("常规\r\n通配\r\n正则"));
    // Entry 0, "常规", is the mode a fresh window starts with.
    MatchModeCombo.SelectItem(0);
    MatchModeCombo.FontSpec = FontEleven;
    MatchModeCombo.setObjectName(QStringLiteral("匹配模式"));
    CreateControl(MatchModeCombo, &FindPanel, 903, 0, 184, 27);
    CreateControl(FindButton, &FindPanel, 545, 0, 110, 27);
    FindMenuButton.SetIconWidth(16);
    FindMenuButton.SetIconHeight(14);
    FindMenuButton.SetIcon(513);
    FindMenuButton.SetMargin(0);
    FindMenuButton.FontSpec = FontEleven;
    CreateControl(FindMenuButton, &FindPanel, 509, 0, 33, 27);
    PasteFindTextButton.SetIcon(514);
    PasteFindTextButton.SetMargin(0);
    PasteFindTextButton.FontSpec = FontEleven;
    CreateControl(PasteFindTextButton, &FindPanel, 477, 0, 33, 27);
    FindTextCombo.Style = 1;
    FindTextCombo.HideIndicator = 1;
    FindTextCombo.SetCaption(QStringLiteral("查找内容"));
    CreateControl(FindTextCombo, &FindPanel, 0, 0, 479, 27);

    TreeSaveTimer.SetInterval(0);

    SetUpToolbarButton(FindPanelButton, QStringLiteral("查找"), QStringLiteral("查找节点位置"), 512, true);
    CreateControl(FindPanelButton, window, 207, 2, 92, 44);
    CreateControl(ToolbarRule1, window, 301, 2, 2, 44);

    // Both trees keep the extra value and per-item colours in their records;
    // the note tree keeps each node's type in its user data.
    for (TreeBoxControl* tree : { &RecycleTreeBox, &NoteTreeBox }) {
        tree->SetFontName(QStringLiteral("微软雅黑"));
        tree->FontSize = 11;
        tree->PerItemColours = 1;
        tree->ExtraValueField = 1;
        // Worked out with both options on, as the two lines above set them. If one of them is
        // turned off, its argument here has to follow, or the header size no longer fits the
        // records.
        tree->HeaderSize = TreeItemStore::GetItemHeaderSize(true, true);
    }
    CreateControl(RecycleTreeBox, window, 686, 48, 403, 573, false);

    SetUpToolbarButton(
        DeleteButton, QStringLiteral("删除"), QStringLiteral("删除当前节点，右击彻底删除"), 515, false);
    CreateControl(DeleteButton, window, 115, 2, 92, 44);
    // The narrow button fills the space between its neighbours: NewTextNodeButton ends at 3 + 92 =
    // 95, and this one, 20 wide, reaches 115, where DeleteButton begins.
    SetUpToolbarButton(NewTypeButton, Text(), Text(), 0, false, false);
    NewTypeButton.SetIconWidth(10);
    NewTypeButton.SetIconHeight(7);
    NewTypeButton.SetIcon(513);
    NewTypeButton.SetMargin(0);
    NewTypeButton.HoverWatcher.HoverDelay = 120;
    CreateControl(NewTypeButton, window, 95, 2, 20, 44);

    CreateControl(TreeSplitter, window, 350, 48, 7, 571);

    // The path box shows node paths as they are: a name ending in "]" is no
    // marker of its own.
    PathBox.Separator = QStringLiteral("\\");
    PathBox.PlainMode = 1;
    PathBox.TextColourFirst = 0xFF8800;
    PathBox.TextColour = 0x008000;
    PathBox.TextColourHot = 0xFFFFFF;
    PathBox.TextColourPressed = 0xFFFFFF;
    PathBox.BackColourFirst = 0xF0FFF0;
    PathBox.BackColour = 0xF0FFF0;
    PathBox.BackColourHot = 0x008000;
    PathBox.BackColourPressed = 0x005B00;
    PathBox.BlankColour = 0xFFFFFF;
    PathBox.BlankColourHot = 0xFFFFFF;
    PathBox.BorderColour = 0xC0C0C0;
    PathBox.BorderColourHot = 0x008000;
    CreateControl(PathBox, window, 0, 621, 1091, 27);

    SetUpToolbarButton(CalculateButton, QStringLiteral("计算"),
        QStringLiteral("选中即支持加减乘除表达式回车键或等号键运算，支持括号优先级，支持多个运算数，目前仅用"
                       "于文本节点。右击有菜单设置"),
        516, true);
    CreateControl(CalculateButton, window, 781, 2, 92, 44);
    SetUpToolbarButton(ReadAloudButton, QStringLiteral("朗读"), QStringLiteral("打开朗读面板"), 510, true);
    CreateControl(ReadAloudButton, window, 589, 2, 92, 44);

    CreateControl(PlainEditor, window, 355, 48, 738, 573);
    // In Scintilla, wrap mode 2 breaks a line between any two characters. Chinese text has few
    // spaces, so wrapping at words would leave long stretches unbroken.
    PlainEditor.Call(QsciScintillaBase::SCI_SETWRAPMODE, 2);
    // Each editor fills all of its area: the one raised over the others is
    // painted alone, not the ones beneath it too (a web page's whole image).
    for (QWidget* editor : StackedEditors())
        editor->setAutoFillBackground(true);
    NoteTreeBox.RenameOnClick = 1;
    NoteTreeBox.DragEnabled = 1;
    NoteTreeBox.DropFeedbackMode = 2;
    CreateControl(NoteTreeBox, window, 0, 48, 350, 573);

    SetUpToolbarButton(
        ClearContentButton, QStringLiteral("清空"), QStringLiteral("清空当前节点内容"), 517, false);
    CreateControl(ClearContentButton, window, 488, 2, 92, 44);
    SetUpToolbarButton(
        CopyContentButton, QStringLiteral("复制"), QStringLiteral("复制当前节点内容"), 502, false);
    CreateControl(CopyContentButton, window, 396, 2, 92, 44);
    SetUpToolbarButton(
        PasteContentButton, QStringLiteral("粘贴"), QStringLiteral("粘贴内容到当前节点"), 514, false);
    CreateControl(PasteContentButton, window, 304, 2, 92, 44);
    SetUpToolbarButton(NewTextNodeButton, QStringLiteral("新建"),
        QStringLiteral("新建子节点(文本类型)，右击新建同级节点，如果再按Ctrl键则新建的节点位于尾部或后面"),
        508, false);
    CreateControl(NewTextNodeButton, window, 3, 2, 92, 44);
    CreateControl(ToolbarRule2, window, 582, 2, 2, 44);
    SetUpToolbarButton(FontButton, QStringLiteral("字体"),
        QStringLiteral("打开字体设置面板，目前仅用于文本节点"), 518, true);
    CreateControl(FontButton, window, 685, 2, 92, 44);
    SetUpToolbarButton(MoreButton, QStringLiteral("更多"), Text(), 519, false);
    // MoreButton is not checkable, so SetUpToolbarButton gave it no pressed colours; these are the
    // ones the toggles have.
    MoreButton.SetBackColourPressed(0xFFFFFF);
    MoreButton.SetBorderColourPressed(0xFF8800);
    CreateControl(MoreButton, window, 979, 2, 92, 44);

    // Holds the buttons that were set up above with toggle true. A new toggle has to be added here
    // as well as there.
    toggles_ = { &TrayButton, &TopMostButton, &PreviewButton, &FindPanelButton, &CalculateButton,
        &ReadAloudButton, &FontButton };
}

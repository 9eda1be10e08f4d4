// The real main window's popup menus, language packs, settings and backups
// on a temporary program folder.
#include "tests/app/main_window_support.h"
#include "tests/support/utf16_bytes.h"

#include "app/startup/product_texts.h"
#include "core/globals/info_box_hook.h"
#include "core/globals/program_globals.h"
#include "platform/folder_search.h"
#include "platform/shell_open.h"
#include "tests/support/event_loop_passes.h"
#include "tests/support/process_stand_ins.h"
#include "tests/support/slow_page.h"
#include "widgets/dialog_hooks.h"
#include "widgets/windows/title_helpers.h"

#include <QAction>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QRegularExpression>
#include <QScreen>
#include <QSlider>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString FromUtf16File(const QByteArray& bytes)
{
    const QByteArray body = bytes.mid(2);
    return QString(reinterpret_cast<const QChar*>(body.constData()), body.size() / 2);
}

QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every dotted key of the strings below a JSON object.
void CollectKeys(const QJsonObject& object, const QString& prefix, std::set<QString>* keys)
{
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString key = prefix.isEmpty() ? it.key() : prefix + QLatin1Char('.') + it.key();
        if (it.value().isObject())
            CollectKeys(it.value().toObject(), key, keys);
        else
            keys->insert(key);
    }
}

QJsonObject LanguageObject(const QByteArray& pack, const QString& language)
{
    return QJsonDocument::fromJson(pack)
        .object()
        .value(QStringLiteral("Calvenor多国语言包"))
        .toObject()
        .value(language)
        .toObject();
}

// A note file with no permissions: unreadable while PermissionsHeld lives.
void MakeUnreadable(const QString& path)
{
    WriteTestFile(path, "x");
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::Permissions()));
}

class WindowOptionsTest : public ::testing::Test {
protected:
    void SetUp() override { WriteStandInPages(folder); }
    void TearDown() override
    {
        RegisterTipBox(nullptr);
        ForgetProgramSettings();
    }

    Text Folder() const { return folder.ProgramPath() + QStringLiteral("\\"); }
    QString Native(const QString& relative) const { return folder.NativePathOf(relative); }
    QString SettingsFile() const { return Native(QStringLiteral("软件配置.ini")); }
    QString PackFolder() const { return Native(QStringLiteral("Calvenor多国语言包")); }

    // The English pack that comes with the program, in the test's program folder.
    bool CopyEnglishPack() const
    {
        const QString copy = PackFolder() + QStringLiteral("/语言包_English.json");
        QDir().mkpath(PackFolder());
        return QFile::copy(QStringLiteral(NOTES_PROGRAM_DIR)
                       + QStringLiteral("/Calvenor多国语言包/语言包_English.json"),
                   copy)
            || QFile::exists(copy);
    }

    // The start-up's part: the settings file is loaded before the window.
    std::unique_ptr<rg_ZhuChuangKouLei> OpenWindow(bool backupCheck = false)
    {
        LoadProgramSettings(Folder());
        return OpenMainWindow(Folder(), backupCheck);
    }

    // Collects the window's texts into the built-in pack, as a build of the
    // program does, and returns the pack.
    QByteArray CollectBuiltInPack()
    {
        auto window = OpenWindow();
        window->LanguagePack.LanguagePackMode = 0;
        window->LanguagePack.KeyPrefix = QStringLiteral("多国语言包.中文.");
        window->LanguagePack.PackDocument.Reset();
        window->ApplyLanguagePack(0);
        window->close();
        return ReadBytes(PackFolder() + QStringLiteral("/语言包_中文.json"));
    }

    TempFolder folder;
};

TEST_F(WindowOptionsTest, TheEnglishPackHoldsEveryKeyTheProgramCollects)
{
    const QByteArray builtIn = CollectBuiltInPack();
    const QJsonObject chinese = LanguageObject(builtIn, QStringLiteral("中文"));
    ASSERT_FALSE(chinese.isEmpty()) << builtIn.left(200).constData();
    std::set<QString> collected;
    CollectKeys(chinese, QString(), &collected);
    // The table's size: 31 controls, 28 menu items, 29 + 29 + 9 texts, and
    // the tooltips and list items among them.
    EXPECT_GT(collected.size(), 31u + 28u + 29u + 29u + 9u);
    if (qEnvironmentVariableIsSet("NOTES_DUMP_PACK"))
        WriteTestFile(QString::fromLocal8Bit(qgetenv("NOTES_DUMP_PACK")), builtIn);

    const QByteArray english = ReadBytes(
        QStringLiteral(NOTES_PROGRAM_DIR) + QStringLiteral("/Calvenor多国语言包/语言包_English.json"));
    std::set<QString> translated;
    CollectKeys(LanguageObject(english, QStringLiteral("English")), QString(), &translated);
    for (const QString& key : collected)
        EXPECT_TRUE(translated.count(key)) << key.toStdString();
}

TEST_F(WindowOptionsTest, TreeMenusShowTheirItemsWithPasteStatesAndCaptions)
{
    auto window = OpenWindow();
    MenuObject* menu = window->TreeMenu.GetMenuObject();
    QMenu* popup = menu->Popup();
    ASSERT_NE(popup, nullptr);
    QStringList captions;
    int separators = 0;
    for (QAction* action : popup->actions()) {
        if (action->isSeparator())
            ++separators;
        else
            captions << action->text();
    }
    EXPECT_EQ(separators, 3);
    EXPECT_EQ(captions.size(), 14);
    EXPECT_TRUE(captions.first().startsWith(QStringLiteral("重命名")));
    EXPECT_TRUE(
        captions.first().endsWith(QStringLiteral("\tF2")) || captions.first().contains(QStringLiteral("F2")));

    const int32_t pasteItems[] = { MenuCommand::PasteAsFirstChild, MenuCommand::PasteAsLastChild,
        MenuCommand::PasteBefore, MenuCommand::PasteAfter };
    // Nothing cut or copied: the four paste items are greyed.
    window->PrepareTreeMenu(&window->NoteTreeBox);
    for (int32_t id : pasteItems)
        EXPECT_EQ(menu->GetItemState(id) & MenuItemState::Disabled, MenuItemState::Disabled) << id;
    EXPECT_EQ(menu->GetItemState(MenuCommand::Cut) & MenuItemState::Disabled, 0);
    EXPECT_EQ(menu->GetItemText(MenuCommand::Cut), window->NoteStore.GetCutMenuCaption(0));

    // Something marked: they are enabled.
    window->NoteStore.PasteMarkIndex = 0;
    window->NoteStore.PasteMarkPath = window->NoteTreeBox.GetItemPath(0);
    window->PrepareTreeMenu(&window->NoteTreeBox);
    for (int32_t id : pasteItems)
        EXPECT_EQ(menu->GetItemState(id) & MenuItemState::Disabled, 0) << id;
    EXPECT_EQ(menu->GetItemText(MenuCommand::Cut), window->NoteStore.GetCutMenuCaption(0));

    // The recycle tree's menu is never greyed.
    window->PrepareTreeMenu(&window->RecycleTreeBox);
    MenuObject* recycle = window->RecycleMenu.GetMenuObject();
    for (int32_t id : { MenuCommand::RecycleCut, MenuCommand::RecycleCopy, MenuCommand::RecycleDelete,
             MenuCommand::RecycleEmpty })
        EXPECT_EQ(recycle->GetItemState(id) & MenuItemState::Disabled, 0) << id;
    EXPECT_EQ(recycle->GetItemText(MenuCommand::RecycleCopy), window->NoteStore.GetCopyMenuCaption(1));
    window->NoteStore.PasteMarkIndex = -1;

    // A right click opens the menu at the cursor; it is photographed and closed.
    QCursor::setPos(window->NoteTreeBox.mapToGlobal(QPoint(60, 40)));
    bool shot = false;
    QTimer::singleShot(800, [&] {
        if (popup->isVisible()) {
            QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
            shot = screen.save(ScreenshotPath(QStringLiteral("tree_menu_open.png")));
        }
        popup->close();
    });
    EXPECT_EQ(window->OnTreeRightClick(&window->NoteTreeBox), 0);
    EXPECT_TRUE(shot);
    window->close();
}

TEST_F(WindowOptionsTest, SettingsSurviveARestartByteExact)
{
    WriteTestFile(SettingsFile(),
        Utf16BytesWithMark(QStringLiteral("[主界面]\r\n菜单显示路径框=假\r\n滑块条字号=14\r\n滑块条音量="
                                          "65\r\n组合框语速=5\r\n树宽度占比=250\r\n"
                                          "Tovrin按钮查找.选中=真\r\n")));
    {
        auto window = OpenWindow();
        EXPECT_FALSE(window->TreeMenu.IsItemChecked(MenuCommand::ShowPathBox));
        EXPECT_FALSE(window->PathBox.isVisible());
        EXPECT_EQ(window->FontSizeSlider.Position(), 14);
        EXPECT_EQ(window->VolumeSlider.Position(), 65);
        EXPECT_EQ(window->RateCombo.GetCurrentIndex(), 5);
        EXPECT_EQ(window->TreeWidthPercent, 26.0);
        EXPECT_TRUE(window->FindPanelButton.Checked);
        EXPECT_TRUE(window->FindPanel.isVisible());
        EXPECT_EQ(window->SavedFaceName, QStringLiteral("微软雅黑"));
        // The user changes them back to the program's defaults.
        window->TreeMenu.SetItemChecked(MenuCommand::ShowPathBox, true);
        window->FontSizeSlider.SetPosition(11);
        window->VolumeSlider.SetPosition(80);
        window->RateCombo.SelectItem(3);
        // A place the screen holds, so that restoring keeps it as it is.
        window->setGeometry(20, 40, 600, 400);
        EXPECT_TRUE(WaitUntil([&] { return window->width() == 600; }));
        window->close();
    }
    const QString saved = FromUtf16File(ReadBytes(SettingsFile()));
    for (const char* line :
        { "菜单显示路径框=真", "滑块条字号=11", "滑块条音量=80", "组合框语速=3", "树宽度占比=26" })
        EXPECT_TRUE(saved.contains(QString::fromUtf8(line))) << line << "\n" << saved.toStdString();

    // A run that changes nothing writes nothing.
    const QByteArray before = ReadBytes(SettingsFile());
    {
        QFile file(SettingsFile());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
    }
    const QDateTime stamp = QFileInfo(SettingsFile()).lastModified();
    {
        auto window = OpenWindow();
        EXPECT_TRUE(window->TreeMenu.IsItemChecked(MenuCommand::ShowPathBox));
        EXPECT_EQ(window->FontSizeSlider.Position(), 11);
        EXPECT_EQ(window->VolumeSlider.Position(), 80);
        EXPECT_EQ(window->RateCombo.GetCurrentIndex(), 3);
        window->close();
    }
    EXPECT_EQ(FromUtf16File(ReadBytes(SettingsFile())).toStdString(), FromUtf16File(before).toStdString());
    EXPECT_EQ(QFileInfo(SettingsFile()).lastModified(), stamp);
}

TEST_F(WindowOptionsTest, LanguageSwitchChangesEveryTextAndBack)
{
    ASSERT_TRUE(CopyEnglishPack());
    WriteTestFile(PackFolder() + QStringLiteral("/语言包_Tray.json"),
        QStringLiteral(R"({"Calvenor多国语言包":{"Tray":{"主界面":{"托盘显示按钮":{"标题":"Tray"}}}}})")
            .toUtf8());
    auto window = OpenWindow();
    EXPECT_EQ(window->LanguageCombo.GetText(), QStringLiteral("默认"));
    EXPECT_EQ(window->NewTextNodeButton.Caption, QStringLiteral("新建"));
    EXPECT_TRUE(window->grab().save(ScreenshotPath(QStringLiteral("main_window_chinese.png"))));

    window->LanguageCombo.SelectByText(QStringLiteral("English"));
    window->OnLanguageSelected();
    EXPECT_EQ(window->NewTextNodeButton.Caption, QStringLiteral("New"));
    EXPECT_EQ(window->TrayButton.Caption, QStringLiteral("Tray icon"));
    EXPECT_EQ(window->ContactButton.Caption, QStringLiteral("Contact author"));
    EXPECT_EQ(window->TreeMenu.GetMenuObject()->GetItemText(MenuCommand::MoveUp), QStringLiteral("Move up"));
    EXPECT_EQ(window->Texts.BackupNow, QStringLiteral("Back up now"));
    EXPECT_EQ(window->BackupButton.Caption, QStringLiteral("Back up now"));
    EXPECT_EQ(window->RateCombo.GetItemText(0), QStringLiteral("Slowest"));
    EXPECT_TRUE(window->grab().save(ScreenshotPath(QStringLiteral("main_window_english.png"))));

    // A pack with one text changes only that one.
    window->LanguageCombo.SelectByText(QStringLiteral("Tray"));
    window->OnLanguageSelected();
    EXPECT_EQ(window->TrayButton.Caption, QStringLiteral("Tray"));
    EXPECT_EQ(window->NewTextNodeButton.Caption, QStringLiteral("新建"));
    EXPECT_EQ(window->TreeMenu.GetMenuObject()->GetItemText(MenuCommand::MoveUp), QStringLiteral("上移"));

    // Back to the built-in language, without any Chinese pack.
    window->LanguageCombo.SelectItem(0);
    window->OnLanguageSelected();
    EXPECT_EQ(window->TrayButton.Caption, QStringLiteral("托盘显示"));
    EXPECT_EQ(window->ContactButton.Caption, QStringLiteral("联系作者"));
    EXPECT_EQ(window->RateCombo.GetItemText(0), QStringLiteral("最慢"));
    EXPECT_EQ(window->Texts.BackupNow, QStringLiteral("立即备份"));

    // An unknown language falls back and the route names none.
    window->LanguagePack.SwitchLanguage(QStringLiteral("Klingon"));
    const QJsonObject route
        = QJsonDocument::fromJson(ReadBytes(PackFolder() + QStringLiteral("/路由.json"))).object();
    EXPECT_EQ(route.value(QStringLiteral("使用的语言")).toString(QStringLiteral("?")), QString());
    window->close();
}

// The logo and contact buttons did nothing, and the home-page button opened
// a reserved address that never resolves.
TEST_F(WindowOptionsTest, HomePageAndLogoOpenTheAboutPageAndContactShowsItsText)
{
    const QString page = Native(QStringLiteral("关于.html"));
    ASSERT_TRUE(QFile::copy(BuiltProgramFolder() + QStringLiteral("/关于.html"), page));
    DesktopStandIn desktop;
    auto window = OpenWindow();
    const auto clickOnMorePanel = [&](rg_TovrinAnNiu1& button) {
        MoveMouseTo(window->MoreButton);
        EXPECT_TRUE(WaitUntil([&] { return window->SettingsPanel.isVisible(); }));
        MoveMouseTo(button);
        ClickControl(button);
    };
    clickOnMorePanel(window->HomePageButton);
    clickOnMorePanel(window->MakerLogoButton);
    ASSERT_EQ(desktop.Opened.size(), 2);
    for (const QUrl& url : desktop.Opened) {
        EXPECT_EQ(url, QUrl::fromLocalFile(page));
        EXPECT_TRUE(QFileInfo(url.toLocalFile()).isFile());
    }

    // The page says what the program is, its version, its licence and where
    // new versions come from, and points to no address.
    const QString html = QString::fromUtf8(ReadBytes(page));
    for (const QString& part :
        { QString::fromUtf16(kProductTitle), ProgramVersionText, QStringLiteral("树形笔记本"),
            QStringLiteral("许可"), QStringLiteral("新版本由向你提供这份软件的分发者发放") })
        EXPECT_TRUE(html.contains(part)) << part.toStdString();
    EXPECT_FALSE(html.contains(QStringLiteral("://")));

    // The contact button shows the page's contact text.
    auto contact = AnswerNextBox();
    clickOnMorePanel(window->ContactButton);
    ASSERT_TRUE(WaitUntil([&] { return contact->Shown; }));
    EXPECT_FALSE(contact->Message.isEmpty());
    EXPECT_TRUE(
        html.contains(QStringLiteral("<p id=\"contact-text\">") + contact->Message + QStringLiteral("</p>")))
        << contact->Message.toStdString();
    EXPECT_EQ(contact->Title, QStringLiteral("信息:"));
    EXPECT_EQ(desktop.Opened.size(), 2);

    // A distributor's own address in the settings file takes the page's place.
    ProgramConfig.SetValue(QStringLiteral("主界面"), QStringLiteral("软件主页地址"),
        QStringLiteral("https://example.org/notes/"));
    clickOnMorePanel(window->HomePageButton);
    ASSERT_EQ(desktop.Opened.size(), 3);
    EXPECT_EQ(desktop.Opened.last(), QUrl(QStringLiteral("https://example.org/notes/")));
    window->close();
}

TEST_F(WindowOptionsTest, TheFirstAutomaticBackupComesAboutTenSecondsAfterStart)
{
    auto window = OpenWindow(true);
    ASSERT_TRUE(WaitUntil([&] { return window->BackupTimer.Interval() == 100000; }, 60000));
    ASSERT_TRUE(window->WaitForBackup());
    ProgramConfig.CurrentSection = QStringLiteral("备份");
    const Text list = ProgramConfig.GetText(QStringLiteral("已有列表"), Text());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^元库_[0-9]{14}$")).match(list).hasMatch())
        << list.toStdString();
    EXPECT_GT(ProgramConfig.GetNumber(QStringLiteral("上次时间"), 0), 40000.0);
    EXPECT_TRUE(QFile::exists(Native(QStringLiteral("备份/") + list + QStringLiteral("/树视图.tree"))));
    EXPECT_TRUE(FromUtf16File(ReadBytes(SettingsFile())).contains(list));
    window->close();
}

// Regression: an automatic check that met the window in the middle of a
// change of selection was dropped and the long interval set, so that on a
// busy machine, where the start may take longer than ten seconds to open its
// note, the first backup came a hundred seconds later. A check the window
// cannot take now comes again at the next tick of the short interval. Here
// the open web note's page takes two seconds to hand its text over, and the
// check comes while the switch away from it waits for the page.
TEST_F(WindowOptionsTest, ABackupCheckThatMeetsASwitchComesAgainAtTheNextTick)
{
    auto window = OpenWindow();
    TreeBoxControl& tree = window->NoteTreeBox;
    const Text markdown = QStringLiteral("Calvenor\\MD");
    ASSERT_TRUE(ClickTreeItem(tree, ItemOfPath(tree, markdown)));
    ASSERT_TRUE(WaitUntil([&] { return window->OpenNodePath == markdown && window->OpenNodeFilled == 1; }));
    const int32_t plain = ItemOfPath(tree, QStringLiteral("Calvenor\\文本"));
    ASSERT_GE(plain, 0);
    // As at start: no backup yet, and the first check ten seconds away.
    window->BackupTimer.SetInterval(10000);

    HoldBackPageCall(window->WebEditorBrowser(2), QStringLiteral("window.MarkdownEditor"),
        QStringLiteral("getMarkdown"), 2000);
    bool switched = false;
    bool checkedDuringTheSwitch = false;
    int32_t nextCheckIn = -1;
    QTimer::singleShot(0, window.get(), [&] {
        checkedDuringTheSwitch = !switched;
        window->OnTimer(&window->BackupTimer);
        nextCheckIn = window->BackupTimer.IsRunning() ? window->BackupTimer.Interval() : 0;
    });
    tree.SelectItem(plain);
    switched = true;
    ASSERT_TRUE(checkedDuringTheSwitch);
    EXPECT_FALSE(window->IsBackingUp());
    EXPECT_EQ(nextCheckIn, 10000);

    // The next tick finds the window free and makes the backup.
    ASSERT_TRUE(WaitUntil([&] { return window->BackupTimer.Interval() == 100000; }));
    ASSERT_TRUE(window->WaitForBackup());
    ProgramConfig.CurrentSection = QStringLiteral("备份");
    const Text list = ProgramConfig.GetText(QStringLiteral("已有列表"), Text());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^元库_[0-9]{14}$")).match(list).hasMatch())
        << list.toStdString();
    window->close();
}

TEST_F(WindowOptionsTest, AutomaticBackupsRotateKeepingThreeAndFailuresKeepTheOlderOnes)
{
    auto window = OpenWindow();
    window->BackupTimer.SetInterval(0);
    const QStringList old = { QStringLiteral("元库_20200101000000"), QStringLiteral("元库_20200106000000"),
        QStringLiteral("元库_20200111000000"), QStringLiteral("元库_20200116000000") };
    for (const QString& name : old)
        WriteTestFile(Native(QStringLiteral("备份/") + name + QStringLiteral("/a.txt")), "x");
    auto setList = [&](const QString& list) {
        ProgramConfig.CurrentSection = QStringLiteral("备份");
        ProgramConfig.SetNumber(QStringLiteral("上次时间"), 0);
        ProgramConfig.SetText(QStringLiteral("已有列表"), list);
    };
    auto list = [&] {
        ProgramConfig.CurrentSection = QStringLiteral("备份");
        return ProgramConfig.GetText(QStringLiteral("已有列表"), Text()).split(QLatin1Char(','));
    };

    // A vanished entry, an entry that is not a backup name, and four real ones.
    setList(QStringLiteral("元库_20191231000000,..\\..\\etc,") + old.join(QLatin1Char(',')));
    ASSERT_TRUE(window->BackupNotes(0));
    ASSERT_TRUE(window->WaitForBackup());
    QStringList now = list();
    ASSERT_EQ(now.size(), 3);
    EXPECT_EQ(now[0], old[2]);
    EXPECT_EQ(now[1], old[3]);
    EXPECT_FALSE(QFile::exists(Native(QStringLiteral("备份/") + old[0])));
    EXPECT_FALSE(QFile::exists(Native(QStringLiteral("备份/") + old[1])));
    QThreadPool::globalInstance()->waitForDone(); // the pruned folders are deleted off the window's thread

    // Not due yet: nothing happens.
    EXPECT_FALSE(window->BackupNotes(0));

    // A store file that cannot be read makes the copy fail: nothing listed,
    // nothing deleted, the time stays.
    const QStringList before = list();
    ProgramConfig.SetNumber(QStringLiteral("上次时间"), 0);
    // The next backup's name is its own: a later second than the last one's.
    ASSERT_TRUE(WaitUntil([&] {
        return QStringLiteral("元库_")
            + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"))
            > before.last();
    }));
    MakeUnreadable(Native(QStringLiteral("元库/坏.txt")));
    {
        PermissionsHeld held;
        ASSERT_TRUE(held.IsActive());
        ASSERT_TRUE(window->BackupNotes(0));
        EXPECT_FALSE(window->WaitForBackup());
    }
    EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral("备份失败：无法读取笔记库的文件：")
        + folder.NativePath() + QStringLiteral("/元库/坏.txt（") + qt_error_string(EACCES)
        + QStringLiteral("）")))
        << window->windowTitle().toStdString();
    EXPECT_EQ(list(), before);
    EXPECT_EQ(ProgramConfig.GetNumber(QStringLiteral("上次时间"), 1), 0.0);
    for (const QString& name : before)
        EXPECT_TRUE(QFile::exists(Native(QStringLiteral("备份/") + name))) << name.toStdString();
    EXPECT_EQ(QDir(Native(QStringLiteral("备份"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 3);
    QFile::remove(Native(QStringLiteral("元库/坏.txt")));
    window->close();
}

TEST_F(WindowOptionsTest, ManualBackupCopiesTheStoreAndTellsTheUser)
{
    Text tip;
    RegisterTipBox([&](QWidget*, QWidget*, const Text& text, int32_t, int32_t, int32_t, int32_t, int32_t) {
        tip = text;
    });
    auto window = OpenWindow();
    window->BackupTimer.SetInterval(0);
    ProgramConfig.CurrentSection = QStringLiteral("备份");
    const Text listBefore = ProgramConfig.GetText(QStringLiteral("已有列表"), QStringLiteral("-"));
    window->OnButtonClick(&window->BackupButton, 0);
    EXPECT_TRUE(window->WaitForBackup());
    EXPECT_EQ(tip, QStringLiteral("手动备份成功：") + folder.NativePath() + QStringLiteral("/备份/元库"));
    EXPECT_TRUE(QFile::exists(Native(QStringLiteral("备份/元库/树视图.tree"))));
    EXPECT_EQ(window->BackupButton.Caption, QStringLiteral("立即备份"));
    ProgramConfig.CurrentSection = QStringLiteral("备份");
    EXPECT_EQ(ProgramConfig.GetText(QStringLiteral("已有列表"), QStringLiteral("-")), listBefore);

    // A failed copy keeps the earlier manual backup whole.
    WriteTestFile(Native(QStringLiteral("备份/元库/旧.txt")), "old");
    MakeUnreadable(Native(QStringLiteral("元库/坏.txt")));
    {
        PermissionsHeld held;
        ASSERT_TRUE(held.IsActive());
        ASSERT_TRUE(window->BackupNotes(1));
        EXPECT_FALSE(window->WaitForBackup());
    }
    // Reading the store failed: its file and the system's reason.
    EXPECT_EQ(tip,
        QStringLiteral("手动备份失败：无法读取笔记库的文件：") + folder.NativePath()
            + QStringLiteral("/元库/坏.txt（") + qt_error_string(EACCES) + QStringLiteral("）"));
    EXPECT_EQ(ReadBytes(Native(QStringLiteral("备份/元库/旧.txt"))), QByteArray("old"));
    EXPECT_FALSE(QFile::exists(Native(QStringLiteral("备份/元库.新"))));
    QFile::remove(Native(QStringLiteral("元库/坏.txt")));

    // The next good backup replaces the earlier one whole; the replaced copy
    // and what an interrupted deletion left behind are deleted, other
    // folders are left alone.
    WriteTestFile(Native(QStringLiteral("备份/元库.删除1700000000000/a.txt")), "x");
    WriteTestFile(Native(QStringLiteral("备份/元库.删除别的/a.txt")), "x");
    EXPECT_TRUE(window->BackupNotes(1));
    EXPECT_TRUE(window->WaitForBackup());
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_FALSE(QFile::exists(Native(QStringLiteral("备份/元库/旧.txt"))));
    EXPECT_TRUE(QFile::exists(Native(QStringLiteral("备份/元库/树视图.tree"))));
    QStringList left = QDir(Native(QStringLiteral("备份"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    left.sort();
    EXPECT_EQ(left, QStringList({ QStringLiteral("元库"), QStringLiteral("元库.删除别的") }));
    window->close();
}

// Regression: one link, or one name holding "\", anywhere in the store
// made every backup fail. Both backups copy every file and folder by its
// name, byte for byte, and leave out (and name) links and the entries that
// are neither file nor folder.
TEST_F(WindowOptionsTest, BackupsCopyEveryEntryByItsNameAndLeaveLinksOut)
{
    Text tip;
    RegisterTipBox([&](QWidget*, QWidget*, const Text& text, int32_t, int32_t, int32_t, int32_t, int32_t) {
        tip = text;
    });
    auto window = OpenWindow();
    window->BackupTimer.SetInterval(0);
    const QString store = Native(QStringLiteral("元库"));
    WriteTestFile(Native(QStringLiteral("外面/外.txt")), "outside");
    WriteTestFile(store + QStringLiteral("/Calvenor/反\\斜杠.txt"), QByteArray("\xFF\xFE\x00\x01", 4));
    WriteTestFile(store + QStringLiteral("/夹\\名/内.txt"), "inner");
    WriteTestFile(store + QStringLiteral("/.隐藏"), "hidden");
    WriteTestFile(store + QStringLiteral("/空.txt"), QByteArray());
    const QByteArray undecodable = QFile::encodeName(store) + "/b\xFF.txt";
    const int fd = ::open(undecodable.constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "raw", 3), 3);
    ::close(fd);
    // Links to folders and files, leading out, back up the tree and nowhere,
    // and a pipe.
    const QStringList linksFrom
        = { store + QStringLiteral("/Calvenor/链夹"), store + QStringLiteral("/链.txt"),
              store + QStringLiteral("/夹\\名/回环"), store + QStringLiteral("/悬空.json") };
    const QStringList linksTo = { Native(QStringLiteral("外面")), Native(QStringLiteral("外面/外.txt")),
        store, QStringLiteral("/nonexistent/target") };
    for (qsizetype i = 0; i < linksFrom.size(); ++i)
        ASSERT_TRUE(QFile::link(linksTo[i], linksFrom[i])) << linksFrom[i].toStdString();
    const QString pipe = store + QStringLiteral("/管.txt");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    QStringList leftOut = linksFrom + QStringList { pipe };
    leftOut.sort();

    // What a backup must hold: the store without its links and its pipe.
    const auto storeWithoutLinks = [&] {
        std::map<QByteArray, QByteArray> tree = FolderTreeByNames(store);
        std::erase_if(tree,
            [](const auto& entry) { return entry.second.startsWith("link ") || entry.second == "other"; });
        return tree;
    };

    EXPECT_TRUE(window->BackupNotes(1));
    EXPECT_TRUE(window->WaitForBackup());
    const std::map<QByteArray, QByteArray> expected = storeWithoutLinks();
    ASSERT_EQ(expected.count(QByteArray("Calvenor/反\\斜杠.txt")), 1u);
    ASSERT_EQ(expected.count(QByteArray("夹\\名/内.txt")), 1u);
    ASSERT_EQ(expected.count(QByteArray("b\xFF.txt")), 1u);
    EXPECT_EQ(FolderTreeByNames(Native(QStringLiteral("备份/元库"))), expected);
    EXPECT_EQ(tip,
        QStringLiteral("手动备份成功：") + folder.NativePath() + QStringLiteral("/备份/元库\r\n\r\n")
            + window->Texts.BackupLeftOut + QStringLiteral("\r\n") + leftOut.join(QStringLiteral("\r\n")));

    ProgramConfig.CurrentSection = QStringLiteral("备份");
    ProgramConfig.SetNumber(QStringLiteral("上次时间"), 0);
    ProgramConfig.SetText(QStringLiteral("已有列表"), Text());
    EXPECT_TRUE(window->BackupNotes(0));
    EXPECT_TRUE(window->WaitForBackup());
    ProgramConfig.CurrentSection = QStringLiteral("备份");
    const Text name = ProgramConfig.GetText(QStringLiteral("已有列表"), Text());
    ASSERT_FALSE(name.isEmpty());
    EXPECT_EQ(FolderTreeByNames(Native(QStringLiteral("备份/") + name)), storeWithoutLinks());
    EXPECT_EQ(window->LastBackupLeftOut(), leftOut);

    // A later manual backup replaces the earlier one, which goes whole.
    EXPECT_TRUE(window->BackupNotes(1));
    EXPECT_TRUE(window->WaitForBackup());
    QThreadPool::globalInstance()->waitForDone();
    QStringList backups = QDir(Native(QStringLiteral("备份"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    backups.sort();
    EXPECT_EQ(backups, QStringList({ QStringLiteral("元库"), name }));
    EXPECT_EQ(FolderTreeByNames(Native(QStringLiteral("备份/元库"))), storeWithoutLinks());

    // What lies outside is as it was.
    EXPECT_EQ(ReadBytes(Native(QStringLiteral("外面/外.txt"))), QByteArray("outside"));
    window->close();
    // The test folder's removal cannot reach names that are not UTF-8.
    for (const QString& copy :
        { store, Native(QStringLiteral("备份/元库")), Native(QStringLiteral("备份/") + name) })
        ::unlink((QFile::encodeName(copy) + "/b\xFF.txt").constData());
}

// Holds a backup's worker after the first file it copied, until the test
// releases it or the window tells it to stop.
class HeldBackupCopy {
public:
    HeldBackupCopy()
    {
        instance_ = this;
        AfterBackupFileCopied = [](const std::atomic<bool>& stop) { instance_->Hold(stop); };
    }
    ~HeldBackupCopy()
    {
        Release();
        AfterBackupFileCopied = nullptr;
        instance_ = nullptr;
    }
    HeldBackupCopy(const HeldBackupCopy&) = delete;
    HeldBackupCopy& operator=(const HeldBackupCopy&) = delete;
    void Release() { released_ = true; }
    bool IsHeld() const { return held_; }

private:
    void Hold(const std::atomic<bool>& stop)
    {
        held_ = true;
        while (!released_ && !stop)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    static inline HeldBackupCopy* instance_ = nullptr;
    std::atomic<bool> held_ { false };
    std::atomic<bool> released_ { false };
};

// Every file below a folder with its bytes, by relative path.
std::map<QString, QByteArray> FolderFiles(const QString& folder)
{
    std::map<QString, QByteArray> files;
    TextArray folders;
    TextArray names;
    ListFolderTree(ToProgramPath(folder), folders, names);
    for (const Text& name : names)
        files[name] = ReadBytes(folder + QLatin1Char('/') + QString(name).replace(u'\\', u'/'));
    return files;
}

TEST_F(WindowOptionsTest, ABackupCopiesWhileTheWindowAnswersAndASaveMeanwhileWaitsForTheCopy)
{
    auto window = OpenWindow();
    window->BackupTimer.SetInterval(0);
    TreeBoxControl& tree = window->NoteTreeBox;
    const Text plain = QStringLiteral("Calvenor\\文本");
    ASSERT_TRUE(ClickTreeItem(tree, ItemOfPath(tree, plain)));
    ASSERT_TRUE(WaitUntil([&] { return window->OpenNodePath == plain && window->OpenNodeFilled == 1; }));
    auto& editor = window->PlainEditor;
    TypeText(&editor, QStringLiteral("备份前打的字"));
    const Text before = editor.GetText();

    HeldBackupCopy held;
    ASSERT_TRUE(window->BackupNotes(1));
    // The open note was saved before the copy began; the store as it is now
    // is what the backup must hold.
    EXPECT_EQ(NodeFileText(Folder(), plain), before);
    const std::map<QString, QByteArray> store = FolderFiles(Native(QStringLiteral("元库")));

    // The copy is held in the middle, and the window goes on: its events
    // flow, the title shows the backup, typing reaches the editor.
    ASSERT_TRUE(WaitUntil([&] { return held.IsHeld(); }));
    EXPECT_TRUE(window->IsBackingUp());
    EXPECT_TRUE(WaitUntil([&] { return window->windowTitle().contains(window->Texts.BackingUp); }))
        << window->windowTitle().toStdString();
    TypeText(&editor, QStringLiteral("备份时打的字"));
    const Text during = editor.GetText();
    ASSERT_NE(during, before);

    // A save now waits until the copy has read the store, then writes.
    QTimer::singleShot(300, [&] { held.Release(); });
    QElapsedTimer clock;
    clock.start();
    Text path;
    EXPECT_EQ(window->SaveCurrentNode(path), 1);
    EXPECT_GE(clock.elapsed(), 250);
    EXPECT_EQ(NodeFileText(Folder(), plain), during);
    EXPECT_TRUE(window->WaitForBackup());
    EXPECT_FALSE(window->IsBackingUp());
    EXPECT_FALSE(window->windowTitle().contains(window->Texts.BackingUp));

    // The backup is whole and holds the store as it was when it began.
    EXPECT_EQ(FolderFiles(Native(QStringLiteral("备份/元库"))), store);
    EXPECT_EQ(NodeFileText(Folder() + QStringLiteral("备份\\"), plain), before);
    window->close();
}

// The window's thread waits for a held copy, released from another thread
// two seconds later, in the two waits of a backup: a save that waits until the
// copy has read the store, and the wait for the end of the backup. It is
// woken when the copy gets there, and meanwhile neither polls nor spins: its
// event loop passes only for what comes to it (the progress in the title, a
// call queued to it), as often as while it idles in an event loop of its own
// for as long, and a call queued to it meanwhile runs. Passes are counted,
// not processor time: what a loaded machine adds to the time an event takes
// is no part of the wait.
TEST_F(WindowOptionsTest, TheWaitsForABackupUseNoProcessorTime)
{
    auto window = OpenWindow();
    window->BackupTimer.SetInterval(0);
    TreeBoxControl& tree = window->NoteTreeBox;
    const Text plain = QStringLiteral("Calvenor\\文本");
    ASSERT_TRUE(ClickTreeItem(tree, ItemOfPath(tree, plain)));
    ASSERT_TRUE(WaitUntil([&] { return window->OpenNodePath == plain && window->OpenNodeFilled == 1; }));
    const struct {
        const char* wait;
        bool typeFirst;
        std::function<void()> run;
    } waits[] = {
        { "a save", true,
            [&] {
                Text path;
                EXPECT_EQ(window->SaveCurrentNode(path), 1);
            } },
        { "the end of the backup", false, [&] { EXPECT_TRUE(window->WaitForBackup()); } },
    };
    for (const auto& wait : waits) {
        SCOPED_TRACE(wait.wait);
        HeldBackupCopy held;
        ASSERT_TRUE(window->BackupNotes(1));
        ASSERT_TRUE(WaitUntil([&] { return held.IsHeld(); }));
        if (wait.typeFirst)
            TypeText(&window->PlainEditor, QStringLiteral("备份时打的字"));
        const EventLoopPasses passes;
        std::atomic<bool> called { false };
        const auto callAfterOneSecond = [&] {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            QMetaObject::invokeMethod(
                window.get(), [&] { called = true; }, Qt::QueuedConnection);
            std::this_thread::sleep_for(std::chrono::seconds(1));
        };

        // What comes to the window's thread while the copy is held, and the
        // passes it makes for that: two seconds in an event loop of its own,
        // with a call queued to it after the first; a call queued after the
        // second ends the loop.
        int64_t idlePasses = 0;
        {
            QEventLoop idle;
            std::thread caller([&] {
                callAfterOneSecond();
                QMetaObject::invokeMethod(
                    &idle, [&] { idle.quit(); }, Qt::QueuedConnection);
            });
            const int64_t before = passes.Count();
            idle.exec();
            idlePasses = passes.Count() - before;
            caller.join();
        }
        ASSERT_TRUE(called);

        // The same during the wait: the copy is released once the call has
        // run, however late a loaded machine lets it, and the passes until
        // then are the wait's alone.
        called = false;
        std::atomic<int64_t> waitPasses { -1 };
        const int64_t before = passes.Count();
        std::thread release([&] {
            callAfterOneSecond();
            for (int i = 0; i < 60000 && !called; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            waitPasses = passes.Count() - before;
            held.Release();
        });
        QElapsedTimer clock;
        clock.start();
        wait.run();
        const qint64 waited = clock.elapsed();
        release.join();
        EXPECT_TRUE(window->WaitForBackup());
        EXPECT_FALSE(window->IsBackingUp());
        EXPECT_TRUE(called) << "the window's thread dispatched nothing while it waited";
        EXPECT_GE(waited, 1900);
        // The copy's flush to disk may take seconds on a busy disk; a wait
        // that were not woken would run on.
        EXPECT_LT(waited, 30000);
        EXPECT_LE(waitPasses, 2 * idlePasses + 10) << "the window's thread passed " << waitPasses
                                                   << " times through its event loop while it waited, "
                                                   << idlePasses << " times while it idled as long";
    }
    window->close();
}

TEST_F(WindowOptionsTest, ClosingTheWindowDuringABackupSavesTheNoteAndListsNoHalfBackup)
{
    auto window = OpenWindow();
    window->BackupTimer.SetInterval(0);
    TreeBoxControl& tree = window->NoteTreeBox;
    const Text plain = QStringLiteral("Calvenor\\文本");
    ASSERT_TRUE(ClickTreeItem(tree, ItemOfPath(tree, plain)));
    ASSERT_TRUE(WaitUntil([&] { return window->OpenNodePath == plain && window->OpenNodeFilled == 1; }));
    ProgramConfig.CurrentSection = QStringLiteral("备份");
    ProgramConfig.SetNumber(QStringLiteral("上次时间"), 0);
    ProgramConfig.SetText(QStringLiteral("已有列表"), Text());
    const QRegularExpression automaticName(QStringLiteral("^元库_[0-9]{14}$"));
    const auto automaticFolders = [&] {
        return QDir(Native(QStringLiteral("备份")))
            .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
            .filter(automaticName);
    };

    {
        HeldBackupCopy held;
        ASSERT_TRUE(window->BackupNotes(0));
        ASSERT_TRUE(WaitUntil([&] { return held.IsHeld(); }));
        TypeText(&window->PlainEditor, QStringLiteral("关窗前打的字"));
        const Text typed = window->PlainEditor.GetText();
        EXPECT_TRUE(window->close());
        EXPECT_FALSE(window->IsBackingUp());
        EXPECT_EQ(NodeFileText(Folder(), plain), typed);
    }
    ProgramConfig.CurrentSection = QStringLiteral("备份");
    EXPECT_EQ(ProgramConfig.GetText(QStringLiteral("已有列表"), Text()), Text());
    EXPECT_EQ(ProgramConfig.GetNumber(QStringLiteral("上次时间"), 1), 0.0);
    EXPECT_FALSE(FromUtf16File(ReadBytes(SettingsFile())).contains(QStringLiteral("元库_")));
    EXPECT_TRUE(automaticFolders().isEmpty()) << automaticFolders().join(u',').toStdString();

    // The next backup is whole, and what the cut-short one left goes.
    ASSERT_TRUE(window->BackupNotes(0));
    ASSERT_TRUE(window->WaitForBackup());
    QThreadPool::globalInstance()->waitForDone();
    const QStringList left
        = QDir(Native(QStringLiteral("备份"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(left.size(), 1) << left.join(u',').toStdString();
    EXPECT_EQ(ProgramConfig.GetText(QStringLiteral("已有列表"), Text()), left[0]);
}

// Regression: a window destroyed while its backup ran stopped the backup and
// then put its title back through the program-wide title tip; with another
// window registered for the tips, or none, that tip became a message box
// that nobody answers, and the program hung on its way out.
TEST_F(WindowOptionsTest, AWindowDestroyedDuringABackupStopsItWithoutAWord)
{
    QStringList boxes;
    RegisterInfoBox([&](const Text& text, uint32_t, const Text&) { boxes.append(text); });
    auto window = OpenWindow();
    window->BackupTimer.SetInterval(0);
    {
        HeldBackupCopy held;
        ASSERT_TRUE(window->BackupNotes(0));
        ASSERT_TRUE(WaitUntil([&] { return held.IsHeld(); }));
        RegisteredMainWindow = nullptr; // the window that took the tips is gone
        window.reset();
    }
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
    RegisterInfoBox(nullptr);
    QThreadPool::globalInstance()->waitForDone();
}

TEST_F(WindowOptionsTest, AFullDiskDuringABackupKeepsTheOlderBackupsAndPrunesNothing)
{
    Text tip;
    RegisterTipBox([&](QWidget*, QWidget*, const Text& text, int32_t, int32_t, int32_t, int32_t, int32_t) {
        tip = text;
    });
    auto window = OpenWindow();
    window->BackupTimer.SetInterval(0);
    const QStringList old = { QStringLiteral("元库_20200101000000"), QStringLiteral("元库_20200106000000"),
        QStringLiteral("元库_20200111000000") };
    for (const QString& name : old)
        WriteTestFile(Native(QStringLiteral("备份/") + name + QStringLiteral("/a.txt")), "x");
    WriteTestFile(Native(QStringLiteral("备份/元库/旧.txt")), "old");
    ProgramConfig.CurrentSection = QStringLiteral("备份");
    ProgramConfig.SetNumber(QStringLiteral("上次时间"), 0);
    ProgramConfig.SetText(QStringLiteral("已有列表"), old.join(QLatin1Char(',')));
    // A note larger than the disk takes.
    WriteTestFile(Native(QStringLiteral("元库/大.txt")), QByteArray(64 * 1024, 'x'));
    {
        FileSizeLimit full(16 * 1024);
        ASSERT_TRUE(full.IsActive());
        ASSERT_TRUE(window->BackupNotes(0));
        EXPECT_FALSE(window->WaitForBackup());
        const QString title = window->windowTitle();
        EXPECT_TRUE(title.contains(QStringLiteral("备份失败：无法写入备份：") + folder.NativePath()
                        + QStringLiteral("/备份/元库_"))
            && title.endsWith(QStringLiteral("/大.txt（") + qt_error_string(EFBIG) + QStringLiteral("）")))
            << title.toStdString();
        ASSERT_TRUE(window->BackupNotes(1));
        EXPECT_FALSE(window->WaitForBackup());
    }
    QThreadPool::globalInstance()->waitForDone();
    // Writing the copy failed, not reading the store: the copy's file and
    // the system's reason are named.
    EXPECT_EQ(tip,
        QStringLiteral("手动备份失败：无法写入备份：") + folder.NativePath()
            + QStringLiteral("/备份/元库.新/大.txt（") + qt_error_string(EFBIG) + QStringLiteral("）"));
    ProgramConfig.CurrentSection = QStringLiteral("备份");
    EXPECT_EQ(ProgramConfig.GetText(QStringLiteral("已有列表"), Text()), old.join(QLatin1Char(',')));
    EXPECT_EQ(ProgramConfig.GetNumber(QStringLiteral("上次时间"), 1), 0.0);
    QStringList left = QDir(Native(QStringLiteral("备份"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    left.sort();
    EXPECT_EQ(left, QStringList { QStringLiteral("元库") } + old);
    EXPECT_EQ(ReadBytes(Native(QStringLiteral("备份/元库/旧.txt"))), QByteArray("old"));
    window->close();
}

// A last time that is no earlier moment (not a number, infinite, negative,
// later than now) once kept the difference from ever reaching the interval.
TEST_F(WindowOptionsTest, AutomaticBackupsResumeAfterALastTimeThatIsNoEarlierMoment)
{
    auto window = OpenWindow();
    window->BackupTimer.SetInterval(0);
    for (const char* last : { "-1e308", "1e308", "nan", "inf", "-inf", "-1", "2958465" }) {
        SCOPED_TRACE(last);
        QDir(Native(QStringLiteral("备份"))).removeRecursively();
        ProgramConfig.CurrentSection = QStringLiteral("备份");
        ProgramConfig.SetText(QStringLiteral("上次时间"), QString::fromLatin1(last));
        ProgramConfig.SetText(QStringLiteral("已有列表"), Text());
        EXPECT_TRUE(window->BackupNotes(0));
        EXPECT_TRUE(window->WaitForBackup());
        ProgramConfig.CurrentSection = QStringLiteral("备份");
        const double now = ProgramConfig.GetNumber(QStringLiteral("上次时间"), 0);
        EXPECT_TRUE(std::isfinite(now) && now > 40000 && now < 2958465) << now;
        // And the next check finds nothing due.
        EXPECT_FALSE(window->BackupNotes(0));
    }
    window->close();
}

TEST_F(WindowOptionsTest, HoverPanelsStayWhileTheMouseIsOnTheirButtonsAndCloseWhenItLeaves)
{
    auto window = OpenWindow();
    window->BackupTimer.SetInterval(0);
    const auto moveTo = [](QWidget& widget) {
        QCursor::setPos(widget.mapToGlobal(widget.rect().center()));
        QCoreApplication::processEvents();
    };
    const auto moveAway = [&] {
        QCursor::setPos(window->PlainEditor.mapToGlobal(window->PlainEditor.rect().center()));
        QCoreApplication::processEvents();
    };

    // From the type button onto the HTML button: the panel stays.
    window->OnHoverButtonEnter(&window->NewTypeButton);
    ASSERT_TRUE(window->NewNodeTypePanel.isVisible());
    moveTo(window->NewHtmlNodeButton);
    window->OnPanelButtonMouseLeave(&window->NewTypeButton);
    EXPECT_TRUE(window->NewNodeTypePanel.isVisible());
    // Off to an empty area: it closes.
    moveAway();
    window->OnPanelButtonMouseLeave(&window->NewHtmlNodeButton);
    EXPECT_FALSE(window->NewNodeTypePanel.isVisible());

    window->OnHoverButtonEnter(&window->MoreButton);
    ASSERT_TRUE(window->SettingsPanel.isVisible());
    moveTo(window->BackupButton);
    window->OnPanelButtonMouseLeave(&window->MoreButton);
    EXPECT_TRUE(window->SettingsPanel.isVisible());
    moveAway();
    window->HoverWatcher.Entered = 0;
    window->OnPanelButtonMouseLeave(&window->BackupButton);
    EXPECT_FALSE(window->SettingsPanel.isVisible());
    // Other buttons leave the panels alone.
    window->OnHoverButtonEnter(&window->MoreButton);
    window->OnPanelButtonMouseLeave(&window->FontButton);
    EXPECT_TRUE(window->SettingsPanel.isVisible());
    window->close();
}

TEST_F(WindowOptionsTest, AClickOnTheLanguageListOpensItInsideTheMorePanel)
{
    ASSERT_TRUE(CopyEnglishPack());
    auto window = OpenWindow();
    window->BackupTimer.SetInterval(0);
    rg_TovrinZuGeKuang1& combo = window->LanguageCombo;
    QWidget& surface = combo.ViewPainter;
    int32_t english = -1;
    for (int32_t i = 0; i < combo.ItemCount(); ++i)
        if (combo.GetItemText(i) == QStringLiteral("English"))
            english = i;
    ASSERT_NE(english, -1);

    // The mouse comes over "更多", then down onto the language box.
    MoveMouseTo(window->MoreButton);
    ASSERT_TRUE(WaitUntil([&] { return window->SettingsPanel.isVisible(); }));
    MoveMouseTo(surface);
    QTest::mouseClick(&surface, Qt::LeftButton, Qt::NoModifier, surface.rect().center());
    const auto listShown = [&] {
        return combo.DroppedDown == 1 && combo.isVisible() && combo.height() > combo.FieldHeight
            && window->SettingsPanel.isVisible();
    };
    ASSERT_TRUE(listShown()) << "dropped " << combo.DroppedDown << " panel "
                             << window->SettingsPanel.isVisible();
    // It stays while the mouse rests on it.
    QTest::qWait(400);
    ASSERT_TRUE(listShown());
    EXPECT_TRUE(window->grab().save(ScreenshotPath(QStringLiteral("language_list_open.png"))));

    // The user points at "English" and clicks it.
    const int32_t rowTop = (combo.ListAbove != 0 ? 0 : combo.FieldHeight) + combo.PadPixels() / 2;
    const QPoint row(surface.width() / 2, rowTop + english * combo.GetRowHeight() + combo.GetRowHeight() / 2);
    QCursor::setPos(surface.mapToGlobal(row));
    QTest::mouseMove(&surface, row - QPoint(1, 0));
    QTest::mouseMove(&surface, row);
    EXPECT_TRUE(window->SettingsPanel.isVisible());
    QTest::mouseClick(&surface, Qt::LeftButton, Qt::NoModifier, row);
    EXPECT_EQ(combo.DroppedDown, 0);
    EXPECT_EQ(combo.GetText(), QStringLiteral("English"));
    EXPECT_EQ(window->NewTextNodeButton.Caption, QStringLiteral("New"));
    EXPECT_EQ(window->MoreButton.Caption, QStringLiteral("More"));
    window->close();
}

// After a language was chosen in the list of the "更多" panel, the panel showed
// only its top items until it was opened again: the switch laid the window
// out anew and raised the editor over the panel. The panel stays over the
// editor, every item drawn where the freshly opened panel has it.
TEST_F(WindowOptionsTest, TheMorePanelIsDrawnWholeAfterALanguageSwitch)
{
    ASSERT_TRUE(CopyEnglishPack());
    auto window = OpenWindow();
    window->BackupTimer.SetInterval(0);
    // The find panel open, as in a window in use: the editor then starts
    // lower, and more of the panel lies over it.
    window->FindPanelButton.SetChecked(1);
    window->OnButtonClick(&window->FindPanelButton, 0);
    ShapeBox& panel = window->SettingsPanel;
    rg_TovrinZuGeKuang1& combo = window->LanguageCombo;
    QWidget& surface = combo.ViewPainter;

    // Every item of the panel: on top where it lies in the window, and on
    // the screen as it draws itself.
    const auto items = [&] {
        QList<QWidget*> found;
        for (QObject* child : panel.children())
            if (auto* widget = qobject_cast<QWidget*>(child); widget != nullptr && !widget->isWindow())
                found.append(widget);
        return found;
    };
    const auto drawnWhole = [&](QString* why) {
        const QPoint origin = panel.mapToGlobal(QPoint(0, 0));
        const QImage screen = QGuiApplication::primaryScreen()
                                  ->grabWindow(0, origin.x(), origin.y(), panel.width(), panel.height())
                                  .toImage();
        for (QWidget* item : items()) {
            const QRect place = item->geometry();
            QWidget* top = window->childAt(panel.mapTo(window.get(), place.center()));
            if (!item->isVisible() || (top != item && !item->isAncestorOf(top))) {
                // The window's control that holds what covers the item.
                QWidget* cover = top;
                while (cover != nullptr && cover->parentWidget() != window.get())
                    cover = cover->parentWidget();
                *why = QStringLiteral("%1 at %2,%3 is covered by %4 in %5 (%6 above the panel at %7)")
                           .arg(item->metaObject()->className())
                           .arg(place.x())
                           .arg(place.y())
                           .arg(top != nullptr ? top->metaObject()->className() : "nothing")
                           .arg(cover != nullptr ? cover->metaObject()->className() : "nothing")
                           .arg(window->children().indexOf(cover))
                           .arg(window->children().indexOf(&panel));
                return false;
            }
            // On the screen as the item draws itself now.
            const QImage own = item->grab().toImage().convertToFormat(QImage::Format_RGB32);
            const QImage shown = screen.copy(place).convertToFormat(QImage::Format_RGB32);
            if (shown != own) {
                *why = QStringLiteral("%1 at %2,%3 is not drawn on the screen")
                           .arg(item->metaObject()->className())
                           .arg(place.x())
                           .arg(place.y());
                return false;
            }
        }
        return true;
    };

    MoveMouseTo(window->MoreButton);
    ASSERT_TRUE(WaitUntil([&] { return panel.isVisible(); }));
    QString why;
    ASSERT_TRUE(WaitUntil([&] { return drawnWhole(&why); }, 30000)) << why.toStdString();
    QList<QRect> opened;
    for (QWidget* item : items())
        opened.append(item->geometry());

    // The list opens on a click, and a click on "English" switches.
    for (const Text& language : { QStringLiteral("English"), QStringLiteral("默认") }) {
        SCOPED_TRACE(language.toStdString());
        int32_t row = -1;
        for (int32_t i = 0; i < combo.ItemCount(); ++i)
            if (combo.GetItemText(i) == language)
                row = i;
        ASSERT_NE(row, -1);
        MoveMouseTo(surface);
        QTest::mouseClick(&surface, Qt::LeftButton, Qt::NoModifier, surface.rect().center());
        ASSERT_EQ(combo.DroppedDown, 1);
        const int32_t rowTop = (combo.ListAbove != 0 ? 0 : combo.FieldHeight) + combo.PadPixels() / 2;
        const QPoint point(
            surface.width() / 2, rowTop + row * combo.GetRowHeight() + combo.GetRowHeight() / 2);
        QCursor::setPos(surface.mapToGlobal(point));
        QTest::mouseMove(&surface, point - QPoint(1, 0));
        QTest::mouseMove(&surface, point);
        QTest::mouseClick(&surface, Qt::LeftButton, Qt::NoModifier, point);
        ASSERT_EQ(combo.GetText(), language);
        ASSERT_TRUE(panel.isVisible());

        EXPECT_TRUE(WaitUntil([&] { return drawnWhole(&why); }, 30000)) << why.toStdString();
        QList<QRect> shown;
        for (QWidget* item : items())
            shown.append(item->geometry());
        EXPECT_EQ(shown, opened);
        const QPoint origin = panel.mapToGlobal(QPoint(0, 0));
        QGuiApplication::primaryScreen()
            ->grabWindow(0, origin.x(), origin.y(), panel.width(), panel.height())
            .save(ScreenshotPath(QStringLiteral("more_panel_after_switch_%1.png").arg(row)));
    }
    window->close();
}

TEST_F(WindowOptionsTest, PanelTogglesDropTheirHoverLookWhenTheMouseLeavesAfterASecondVisit)
{
    auto window = OpenWindow();
    window->BackupTimer.SetInterval(0);
    // The pointer jumps to a point and rests there, as a hand on the mouse
    // (or a script) puts it: one move.
    const auto jumpTo = [](QWidget& widget, QPoint point) {
        QCursor::setPos(widget.mapToGlobal(point));
        QTest::mouseMove(&widget, point);
    };
    for (rg_TovrinAnNiu1* toggle : { &window->FindPanelButton, &window->FontButton }) {
        // Open the panel and close it again, both times clicking the middle.
        for (const int32_t checked : { 1, 0 }) {
            jumpTo(*toggle, toggle->rect().center());
            ClickControl(*toggle);
            ASSERT_EQ(toggle->Checked, checked);
            jumpTo(window->NoteTreeBox, QPoint(20, 300));
            EXPECT_TRUE(WaitUntil([&] { return toggle->VisualState == ButtonVisualState::Normal; }, 30000))
                << toggle->Caption.toStdString() << " checked " << checked << " still looks "
                << toggle->VisualState;
        }
    }
    window->close();
}

} // namespace

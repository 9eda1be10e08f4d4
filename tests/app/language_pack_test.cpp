#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "app/languages/language_pack.h"
#include "core/files/file_helpers.h"
#include "platform/byte_stream.h"
#include "platform/files.h"
#include "platform/platform_menu.h"
#include "tests/support/temp_folder.h"
#include "widgets/controls/check_box.h"
#include "widgets/controls/drawn_button.h"

// Readable texts in failure messages.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

class FixedMenu : public PlatformMenu {
    PLATFORM_CLASS(FixedMenu, PlatformMenu)
public:
    Text Definition;
    Text MenuDefinitionText() const override { return Definition; }
};

// A program folder with a Chinese name, its language-pack folder and the
// main window's controls and texts as built.
class LanguagePackTest : public ::testing::Test {
protected:
    TempFolder temp;
    Text program = temp.ProgramPathOf(QStringLiteral("笔记 程序")) + QLatin1Char('\\');
    Text packs = program + QStringLiteral("Calvenor多国语言包\\");
    rg_TovrinDuoYuYanZhiChiLei language;
    QStringList notices;

    rg_TovrinAnNiu1 tray;
    rg_TovrinAnNiu1 find;
    rg_TovrinXuanZhongKuang1 wrap;
    Text startCaption = QStringLiteral("开始朗读");

    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(ToNativePath(packs)));
        language.ProgramFolderPath = program;
        language.LanguagePackMode = 1; // as the main window sets it
        language.Notice.Bind([this](const Text& notice) {
            notices.append(notice);
            return 0;
        });
        tray.SetCaption(QStringLiteral("托盘显示"));
        tray.SetTip(QStringLiteral("关闭时隐藏到托盘"));
        find.SetCaption(QStringLiteral("查找"));
        wrap.SetCaption(QStringLiteral("自动换行"));
    }

    // Writes a pack from key → text pairs below "Calvenor多国语言包.<language>.".
    void WritePack(const Text& fileLanguage, const Text& language, const QList<std::pair<Text, Text>>& texts)
    {
        rg_TovrinJSONLei pack;
        pack.ParseText(Text());
        for (const auto& [key, text] : texts)
            pack.SetText(QStringLiteral("Calvenor多国语言包.") + language + QLatin1Char('.') + key, text);
        WriteRaw(QStringLiteral("语言包_") + fileLanguage + QStringLiteral(".json"),
            pack.GetText(Text(), 0).toUtf8());
    }

    void WriteRaw(const Text& name, const QByteArray& bytes)
    {
        ASSERT_TRUE(WriteFileCreatingFolder(packs + name, bytes));
    }

    void WriteRoute(const Text& used)
    {
        WriteRaw(QStringLiteral("路由.json"), QStringLiteral("{\"使用的语言\":\"%1\"}").arg(used).toUtf8());
    }

    Text RouteLanguage()
    {
        rg_TovrinJSONLei route;
        route.ParseText(QString::fromUtf8(ReadWholeFile(packs + QStringLiteral("路由.json"))));
        return route.GetNode(QStringLiteral("使用的语言"));
    }

    // What the main window does when it applies the pack.
    void Apply()
    {
        language.TranslateControl(&tray, Text(), QStringLiteral("主界面"), false);
        language.TranslateControl(&find, Text(), QStringLiteral("主界面"), false);
        language.TranslateControl(&wrap, Text(), QStringLiteral("主界面"), false);
        language.TranslateText(startCaption, QStringLiteral("开始朗读"), QStringLiteral("常量"));
    }

    void WriteEnglish()
    {
        WritePack(QStringLiteral("English"), QStringLiteral("English"),
            {
                { QStringLiteral("主界面.托盘显示按钮.标题"), QStringLiteral("Tray") },
                { QStringLiteral("主界面.托盘显示按钮.提示"), QStringLiteral("Hide to the tray on close") },
                { QStringLiteral("主界面.查找按钮.标题"), QStringLiteral("Find") },
                { QStringLiteral("主界面.自动换行复选框.标题"), QStringLiteral("Wrap") },
                { QStringLiteral("常量.开始朗读"), QStringLiteral("Read aloud") },
            });
    }
};

} // namespace

TEST_F(LanguagePackTest, RouteNamingAPackAppliesItAtStartAndKeysFollowTheScheme)
{
    WriteEnglish();
    WritePack(QStringLiteral("Français"), QStringLiteral("Français"), {});
    WriteRaw(QStringLiteral("其他.json"), "{}"); // not a pack
    WriteRoute(QStringLiteral("English"));
    language.LanguagePackMode = 0;
    language.LoadRoute(Text());
    EXPECT_EQ(language.LanguagePackMode, 1);
    EXPECT_EQ(language.RoutePath, packs + QStringLiteral("路由.json"));
    EXPECT_EQ(language.CurrentLanguage, QStringLiteral("English"));
    EXPECT_EQ(language.KeyPrefix, QStringLiteral("多国语言包.English."));
    EXPECT_EQ(language.PackPath, packs + QStringLiteral("语言包_English.json"));
    QStringList names = language.LanguageNames;
    names.sort();
    EXPECT_EQ(names, QStringList({ QStringLiteral("English"), QStringLiteral("Français") }));

    Apply();
    EXPECT_EQ(tray.Caption, QStringLiteral("Tray"));
    EXPECT_EQ(tray.Tip, QStringLiteral("Hide to the tray on close"));
    EXPECT_EQ(find.Caption, QStringLiteral("Find"));
    EXPECT_EQ(wrap.Caption, QStringLiteral("Wrap")); // a check box uses its own kind
    EXPECT_EQ(startCaption, QStringLiteral("Read aloud"));
    EXPECT_EQ(RouteLanguage(), QStringLiteral("English"));
    EXPECT_TRUE(notices.isEmpty()) << notices.join(QLatin1Char('\n')).toStdString();
}

TEST_F(LanguagePackTest, APackWithOneKeyChangesOnlyThatText)
{
    WritePack(QStringLiteral("English"), QStringLiteral("English"),
        { { QStringLiteral("主界面.托盘显示按钮.标题"), QStringLiteral("Tray") } });
    WriteRoute(QStringLiteral("English"));
    language.LoadRoute(Text());
    Apply();
    EXPECT_EQ(tray.Caption, QStringLiteral("Tray"));
    EXPECT_EQ(tray.Tip, QStringLiteral("关闭时隐藏到托盘"));
    EXPECT_EQ(find.Caption, QStringLiteral("查找"));
    EXPECT_EQ(wrap.Caption, QStringLiteral("自动换行"));
    EXPECT_EQ(startCaption, QStringLiteral("开始朗读"));
}

TEST_F(LanguagePackTest, SwitchingKeepsBuiltInTextsForMissingKeysAndRestoresThemWithoutAChinesePack)
{
    WriteEnglish();
    WritePack(QStringLiteral("Partial"), QStringLiteral("Partial"),
        { { QStringLiteral("主界面.查找按钮.标题"), QStringLiteral("Suchen") } });
    language.LoadRoute(Text()); // no route file: the built-in language
    EXPECT_TRUE(language.CurrentLanguage.isEmpty());
    EXPECT_EQ(RouteLanguage(), Text()); // the route is created
    Apply();
    EXPECT_EQ(tray.Caption, QStringLiteral("托盘显示"));

    language.SwitchLanguage(QStringLiteral("English"));
    Apply();
    EXPECT_EQ(tray.Caption, QStringLiteral("Tray"));
    EXPECT_EQ(RouteLanguage(), QStringLiteral("English"));

    // Keys the second pack lacks go back to the built-in texts, not English.
    language.SwitchLanguage(QStringLiteral("Partial"));
    Apply();
    EXPECT_EQ(find.Caption, QStringLiteral("Suchen"));
    EXPECT_EQ(tray.Caption, QStringLiteral("托盘显示"));
    EXPECT_EQ(tray.Tip, QStringLiteral("关闭时隐藏到托盘"));
    EXPECT_EQ(startCaption, QStringLiteral("开始朗读"));

    // "默认" selects 中文, which has no pack here: every built-in text returns.
    language.SwitchLanguage(QStringLiteral("English"));
    Apply();
    language.SwitchLanguage(QStringLiteral("中文"));
    EXPECT_TRUE(language.CurrentLanguage.isEmpty());
    Apply();
    EXPECT_EQ(tray.Caption, QStringLiteral("托盘显示"));
    EXPECT_EQ(find.Caption, QStringLiteral("查找"));
    EXPECT_EQ(wrap.Caption, QStringLiteral("自动换行"));
    EXPECT_EQ(startCaption, QStringLiteral("开始朗读"));
    EXPECT_EQ(RouteLanguage(), Text());
}

TEST_F(LanguagePackTest, AnUnknownLanguageRewritesTheRouteWithTheBuiltInLanguage)
{
    WriteEnglish();
    WriteRoute(QStringLiteral("Klingon"));
    language.LoadRoute(Text());
    EXPECT_TRUE(language.CurrentLanguage.isEmpty());
    EXPECT_EQ(RouteLanguage(), Text());
    Apply();
    EXPECT_EQ(tray.Caption, QStringLiteral("托盘显示"));
    EXPECT_TRUE(notices.isEmpty());
}

TEST_F(LanguagePackTest, ARoutePathFromTheSettingsMustLieInsideTheProgramFolder)
{
    WriteEnglish();
    WriteRoute(QStringLiteral("English"));
    // Another route below the language-pack folder, naming no language.
    const Text other = packs + QStringLiteral("其他语言\\路由.json");
    ASSERT_TRUE(WriteFileCreatingFolder(other, "{\"使用的语言\":\"\"}"));
    EXPECT_TRUE(language.IsInsideProgramFolder(other));
    language.LoadRoute(other);
    EXPECT_EQ(language.RoutePath, other);
    EXPECT_TRUE(notices.isEmpty());

    TempFolder outside;
    ASSERT_TRUE(WriteFileCreatingFolder(outside.ProgramPathOf(QStringLiteral("路由.json")), "{}"));
    ASSERT_TRUE(QFile::link(outside.NativePath(), ToNativePath(program + QStringLiteral("链接"))));
    const QStringList refused {
        outside.ProgramPathOf(QStringLiteral("路由.json")), program + QStringLiteral("..\\外面\\路由.json"),
        program + QStringLiteral("链接\\路由.json"), // a link that leads out
        QStringLiteral("路由.json"), // not a full path
        QStringLiteral("C:\\Calvenor多国语言包\\路由.json"),
        program.chopped(1), // the folder itself
    };
    for (const Text& path : refused) {
        notices.clear();
        EXPECT_FALSE(language.IsInsideProgramFolder(path)) << path.toStdString();
        language.LoadRoute(path);
        EXPECT_EQ(language.RoutePath, packs + QStringLiteral("路由.json")) << path.toStdString();
        EXPECT_EQ(language.CurrentLanguage, QStringLiteral("English"));
        ASSERT_EQ(notices.size(), 1);
        EXPECT_TRUE(notices.first().contains(ShownPath(path))) << notices.first().toStdString();
    }
    EXPECT_EQ(ReadWholeFile(outside.ProgramPathOf(QStringLiteral("路由.json"))), QByteArray("{}"));
}

TEST_F(LanguagePackTest, ARoutePathThatIsNoRouteFileOfThePackFolderIsIgnoredAndTheFileKept)
{
    WriteEnglish();
    WriteRoute(QStringLiteral("English"));
    // Files of the program folder a route path might name; each must keep
    // its bytes when the route is loaded and the language switched.
    const QList<std::pair<Text, QByteArray>> files {
        { program + QStringLiteral("元库\\笔记.txt"), QByteArray("n\0o\0t\0e\0") },
        { program + QStringLiteral("备份\\元库\\树视图.tree"), QByteArray(16, '\x01') },
        { program + QStringLiteral("notes"),
            QByteArray("\x7f"
                       "ELF") },
        { program + QStringLiteral("其他语言\\路由.json"), QByteArray("{}") },
        { packs + QStringLiteral("语言包_English.json"),
            ReadWholeFile(packs + QStringLiteral("语言包_English.json")) },
        { packs + QStringLiteral("路由.txt"), QByteArray("{}") },
        { packs + QStringLiteral("笔记.json"), QByteArray("{}") },
    };
    for (const auto& [path, bytes] : files)
        ASSERT_TRUE(WriteFileCreatingFolder(path, bytes));
    for (const auto& [path, bytes] : files) {
        notices.clear();
        EXPECT_FALSE(language.IsRoutePath(path)) << path.toStdString();
        language.LoadRoute(path);
        language.SwitchLanguage(Text());
        EXPECT_EQ(language.RoutePath, packs + QStringLiteral("路由.json")) << path.toStdString();
        ASSERT_EQ(notices.size(), 1) << path.toStdString();
        EXPECT_TRUE(notices.first().contains(ShownPath(path))) << notices.first().toStdString();
        EXPECT_EQ(ReadWholeFile(path), bytes) << path.toStdString();
    }
    // A route file of its own name form in the pack folder or below it is used.
    for (const Text& path :
        { packs + QStringLiteral("路由_测试.json"), packs + QStringLiteral("子\\路由.json") }) {
        notices.clear();
        EXPECT_TRUE(language.IsRoutePath(path)) << path.toStdString();
        language.LoadRoute(path);
        EXPECT_EQ(language.RoutePath, path);
        EXPECT_TRUE(notices.isEmpty());
    }
}

TEST_F(LanguagePackTest, LinksInThePackFolderAreNeverWrittenThroughNorReadWhenTheyLeadOut)
{
    WriteEnglish();
    TempFolder outside;
    const QString outsideRoute = outside.NativePathOf(QStringLiteral("路由.json"));
    const QString outsidePack = outside.NativePathOf(QStringLiteral("语言包_Outside.json"));
    ASSERT_TRUE(WriteFileCreatingFolder(ToProgramPath(outsideRoute), "{\"使用的语言\":\"Outside\"}"));
    ASSERT_TRUE(WriteFileCreatingFolder(ToProgramPath(outsidePack),
        "{\"Calvenor多国语言包\":{\"Outside\":{\"主界面\":{\"查找按钮\":{\"标题\":\"Out\"}}}}}"));
    const QByteArray routeBytes = ReadWholeFile(ToProgramPath(outsideRoute));
    const QByteArray packBytes = ReadWholeFile(ToProgramPath(outsidePack));

    // The route file and a pack are links that lead out.
    ASSERT_TRUE(QFile::link(outsideRoute, ToNativePath(packs + QStringLiteral("路由.json"))));
    ASSERT_TRUE(QFile::link(outsidePack, ToNativePath(packs + QStringLiteral("语言包_Outside.json"))));
    language.LoadRoute(Text());
    EXPECT_TRUE(language.CurrentLanguage.isEmpty());
    language.SwitchLanguage(QStringLiteral("Outside"));
    EXPECT_TRUE(language.CurrentLanguage.isEmpty());
    Apply();
    EXPECT_EQ(find.Caption, QStringLiteral("查找"));
    language.SwitchLanguage(QStringLiteral("English"));
    EXPECT_EQ(language.CurrentLanguage, QStringLiteral("English"));
    EXPECT_EQ(ReadWholeFile(ToProgramPath(outsideRoute)), routeBytes);
    EXPECT_EQ(ReadWholeFile(ToProgramPath(outsidePack)), packBytes);
    EXPECT_TRUE(QFileInfo(ToNativePath(packs + QStringLiteral("路由.json"))).isSymLink());
    EXPECT_FALSE(notices.filter(ShownPath(packs + QStringLiteral("路由.json"))).isEmpty());
    EXPECT_FALSE(notices.filter(ShownPath(packs + QStringLiteral("语言包_Outside.json"))).isEmpty());

    // A route that links to a file inside the program folder is read, never written.
    const Text inside = program + QStringLiteral("别处.json");
    ASSERT_TRUE(WriteFileCreatingFolder(inside, "{\"使用的语言\":\"English\"}"));
    ASSERT_TRUE(QFile::remove(ToNativePath(packs + QStringLiteral("路由.json"))));
    ASSERT_TRUE(QFile::link(ToNativePath(inside), ToNativePath(packs + QStringLiteral("路由.json"))));
    language.LoadRoute(Text());
    EXPECT_EQ(language.CurrentLanguage, QStringLiteral("English"));
    language.SwitchLanguage(Text());
    EXPECT_EQ(ReadWholeFile(inside), QByteArray("{\"使用的语言\":\"English\"}"));
}

TEST_F(LanguagePackTest, BadPacksAreRefusedWithANoticeAndTheBuiltInTextsStay)
{
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    const QByteArray ok = "{\"Calvenor多国语言包\":{\"坏\":{\"主界面\":{\"查找按钮\":{\"标题\":\"Find\"}}}}}";
    const QList<Case> cases {
        { "not JSON", "this is not JSON" },
        { "cut short", ok.left(ok.size() / 2) + "\xff\xfe" },
        { "an array", "[\"Find\"]" },
        { "the language is a text", "{\"Calvenor多国语言包\":{\"坏\":\"Find\"}}" },
        { "another language inside", "{\"Calvenor多国语言包\":{\"English\":{}}}" },
        { "binary", QByteArray(300, '\0') },
        { "too large", "{\"x\":\"" + QByteArray(rg_TovrinDuoYuYanZhiChiLei::MaxPackBytes, 'a') + "\"}" },
    };
    for (const Case& c : cases) {
        notices.clear();
        WriteRaw(QStringLiteral("语言包_坏.json"), c.bytes);
        WriteRoute(QStringLiteral("坏"));
        language.LoadRoute(Text());
        Apply();
        EXPECT_TRUE(language.CurrentLanguage.isEmpty()) << c.what;
        EXPECT_EQ(find.Caption, QStringLiteral("查找")) << c.what;
        EXPECT_EQ(notices.size(), 1) << c.what;
        EXPECT_EQ(RouteLanguage(), Text()) << c.what;
    }
    // The same pack whole is taken, with a byte-order mark too.
    notices.clear();
    WriteRaw(QStringLiteral("语言包_坏.json"), "\xEF\xBB\xBF" + ok);
    language.LoadRoute(Text());
    language.SwitchLanguage(QStringLiteral("坏"));
    Apply();
    EXPECT_EQ(find.Caption, QStringLiteral("Find"));
    EXPECT_TRUE(notices.isEmpty());
}

TEST_F(LanguagePackTest, OverLongTextsAreCutAndWrongShapedKeysIgnored)
{
    const Text longText = Text(rg_TovrinDuoYuYanZhiChiLei::MaxTextLength + 50, QLatin1Char('x'));
    WriteRaw(QStringLiteral("语言包_English.json"),
        QStringLiteral("{\"Calvenor多国语言包\":{\"English\":{\"主界面\":{"
                       "\"托盘显示按钮\":{\"标题\":\"%1\",\"提示\":{\"x\":\"y\"}},"
                       "\"查找按钮\":{\"标题\":12}}}}}")
            .arg(longText)
            .toUtf8());
    WriteRoute(QStringLiteral("English"));
    language.LoadRoute(Text());
    Apply();
    Apply();
    EXPECT_EQ(tray.Caption, longText.left(rg_TovrinDuoYuYanZhiChiLei::MaxTextLength));
    EXPECT_EQ(tray.Tip, QStringLiteral("关闭时隐藏到托盘")); // an object where a text belongs
    EXPECT_EQ(find.Caption, QStringLiteral("查找")); // a number where a text belongs
    EXPECT_EQ(notices.size(), 1); // one notice per pack, not per text
}

TEST_F(LanguagePackTest, MenuItemsAreTranslatedByTheirFirstCaption)
{
    FixedMenu menu;
    menu.Definition = QStringLiteral("2\n0\n顶级菜单\n顶级菜单\n62910\n\n\n0\n0\n0\n0\n0\n-1\n"
                                     "1\n重命名\n重命名\n62929\n\nF2\n0\n0\n0\n0\n0\n-1\n"
                                     "1\n显示路径框\n显示路径框\n62928\n提示甲\n\n0\n0\n0\n1\n0\n-1");
    MenuObject* object = menu.GetMenuObject();
    ASSERT_TRUE(object->IsValid());
    WritePack(QStringLiteral("English"), QStringLiteral("English"),
        {
            { QStringLiteral("树菜单.重命名菜单.标题"), QStringLiteral("Rename") },
            { QStringLiteral("树菜单.显示路径框菜单.提示"), QStringLiteral("Tip A") },
        });
    WritePack(QStringLiteral("Deutsch"), QStringLiteral("Deutsch"),
        { { QStringLiteral("树菜单.重命名菜单.标题"), QStringLiteral("Umbenennen") } });
    language.LoadRoute(Text());
    auto apply = [&] {
        for (int32_t id : { 62929, 62928, 4242 })
            language.TranslateMenuItem(id, menu, Text(), QStringLiteral("树菜单"));
    };
    language.SwitchLanguage(QStringLiteral("English"));
    apply();
    EXPECT_EQ(object->GetItemText(62929), QStringLiteral("Rename"));
    EXPECT_EQ(object->GetItemText(62928), QStringLiteral("显示路径框"));
    EXPECT_EQ(object->GetItemExtraText(62928), QStringLiteral("Tip A"));
    // The remembered name keeps the key when the caption is already English.
    language.SwitchLanguage(QStringLiteral("Deutsch"));
    apply();
    EXPECT_EQ(object->GetItemText(62929), QStringLiteral("Umbenennen"));
    EXPECT_EQ(object->GetItemExtraText(62928), QStringLiteral("提示甲"));
    EXPECT_EQ(language.ItemNames.at(62929), QStringLiteral("重命名"));
    EXPECT_EQ(language.ItemNames.count(4242), 0u);
    language.SwitchLanguage(Text());
    apply();
    EXPECT_EQ(object->GetItemText(62929), QStringLiteral("重命名"));
}

TEST_F(LanguagePackTest, CollectModeWritesTheBuiltInPackThatAppliesUnchanged)
{
    FixedMenu menu;
    menu.Definition = QStringLiteral("2\n0\n顶级菜单\n顶级菜单\n1\n\n\n0\n0\n0\n0\n0\n-1\n"
                                     "1\n忽略大小写\n忽略大小写\n62941\n\n\n0\n0\n0\n1\n0\n-1");
    rg_TovrinAnNiu1 quoted;
    quoted.SetCaption(QStringLiteral("A & <B> 1.5"));
    language.LanguagePackMode = 0;
    language.TranslateControl(&tray, Text(), Text(), false); // the current group, 主界面
    language.TranslateControl(&quoted, Text(), Text(), false);
    language.TranslateControl(&find, QStringLiteral("查找笔记"), Text(), false);
    language.TranslateMenuItem(62941, menu, Text(), QStringLiteral("查找菜单"));
    language.TranslateText(startCaption, QStringLiteral("开始朗读"), QStringLiteral("常量"));
    language.WriteBuiltInPack();

    rg_TovrinJSONLei pack;
    ASSERT_EQ(pack.ParseText(QString::fromUtf8(ReadWholeFile(packs + QStringLiteral("语言包_中文.json")))),
        JsonObject);
    EXPECT_EQ(pack.GetNode(QStringLiteral("Calvenor多国语言包.中文.主界面.托盘显示按钮.标题")),
        QStringLiteral("托盘显示"));
    EXPECT_EQ(pack.GetNode(QStringLiteral("Calvenor多国语言包.中文.主界面.托盘显示按钮.提示")),
        QStringLiteral("关闭时隐藏到托盘"));
    EXPECT_EQ(pack.GetNode(QStringLiteral("Calvenor多国语言包.中文.主界面.查找笔记按钮.标题")),
        QStringLiteral("查找"));
    EXPECT_EQ(pack.GetNode(QStringLiteral("Calvenor多国语言包.中文.查找菜单.忽略大小写菜单.标题")),
        QStringLiteral("忽略大小写"));
    EXPECT_EQ(
        pack.GetNode(QStringLiteral("Calvenor多国语言包.中文.常量.开始朗读")), QStringLiteral("开始朗读"));
    EXPECT_EQ(pack.ResolvePath(QStringLiteral("Calvenor多国语言包.中文.查找菜单.忽略大小写菜单.提示"), 0), 0);
    EXPECT_EQ(RouteLanguage(), Text());

    // Applied as the language 中文, the collected pack changes nothing.
    rg_TovrinDuoYuYanZhiChiLei applying;
    applying.ProgramFolderPath = program;
    applying.LanguagePackMode = 1;
    WriteRoute(QStringLiteral("中文"));
    applying.LoadRoute(Text());
    EXPECT_EQ(applying.CurrentLanguage, QStringLiteral("中文"));
    EXPECT_EQ(RouteLanguage(), Text()); // 中文 is recorded as the built-in language
    const Text before = quoted.Caption;
    applying.TranslateControl(&tray, Text(), Text(), false);
    applying.TranslateControl(&quoted, Text(), Text(), false);
    applying.TranslateMenuItem(62941, menu, Text(), QStringLiteral("查找菜单"));
    EXPECT_EQ(tray.Caption, QStringLiteral("托盘显示"));
    EXPECT_EQ(quoted.Caption, before);
    EXPECT_EQ(menu.GetMenuObject()->GetItemText(62941), QStringLiteral("忽略大小写"));

    // Apply mode writes no built-in pack.
    QFile::remove(ToNativePath(packs + QStringLiteral("语言包_中文.json")));
    applying.WriteBuiltInPack();
    EXPECT_FALSE(FileExists(packs + QStringLiteral("语言包_中文.json")));
}

TEST_F(LanguagePackTest, PackNamesEndAtTheFirstDotAndGivenNamesAreNotRemembered)
{
    WritePack(QStringLiteral("en.US"), QStringLiteral("en"),
        { { QStringLiteral("主界面.托盘按钮.标题"), QStringLiteral("Tray") } });
    language.LoadRoute(Text());
    EXPECT_EQ(language.LanguageNames, QStringList({ QStringLiteral("en") }));
    language.SwitchLanguage(QStringLiteral("en"));
    EXPECT_EQ(language.PackPath, packs + QStringLiteral("语言包_en.US.json"));
    language.TranslateControl(&tray, QStringLiteral("托盘"), Text(), false);
    EXPECT_EQ(tray.Caption, QStringLiteral("Tray"));
    EXPECT_TRUE(language.ControlNames.empty());
    // Controls the packs know nothing of are left alone.
    QObject plain;
    language.TranslateControl(&plain, Text(), Text(), false);
    language.TranslateControl(nullptr, Text(), Text(), false);
    EXPECT_TRUE(language.ControlNames.empty());
}

TEST_F(LanguagePackTest, CloneCopiesTheStateAndOnlyTheSameObjectIsEqual)
{
    WriteEnglish();
    WriteRoute(QStringLiteral("English"));
    language.LoadRoute(Text());
    Apply();
    const std::shared_ptr<PlatformObject> copy = language.Clone();
    auto* clone = static_cast<rg_TovrinDuoYuYanZhiChiLei*>(copy.get());
    EXPECT_EQ(clone->CurrentLanguage, QStringLiteral("English"));
    EXPECT_EQ(clone->ControlNames, language.ControlNames);
    EXPECT_TRUE(language.IsEqual(language));
    EXPECT_FALSE(language.IsEqual(*clone));
    Text text = QStringLiteral("开始朗读");
    clone->TranslateText(text, QStringLiteral("开始朗读"), QStringLiteral("常量"));
    EXPECT_EQ(text, QStringLiteral("Read aloud"));

    ByteStream stream;
    language.SaveToStream(stream);
    rg_TovrinDuoYuYanZhiChiLei loaded;
    stream.Rewind();
    loaded.LoadFromStream(stream);
    EXPECT_EQ(loaded.LanguagePackMode, 1);
    EXPECT_EQ(loaded.CurrentLanguage, QStringLiteral("English"));
    EXPECT_EQ(loaded.RoutePath, language.RoutePath);
    EXPECT_EQ(loaded.PackFiles, language.PackFiles);
}

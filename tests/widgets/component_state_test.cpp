/*
 * Checks that widget state written to a settings file comes back in a later run. Direction 1
 * copies state from a widget into the settings and direction 0 copies it back, through the same
 * Sync calls. The fixture's Run uses a new settings object each time, so the file is what carries
 * values from one run to the next. An entry's name joins a prefix for the kind of widget with the
 * given key or, without one, with the widget's own caption, title or name. Some tests also put odd
 * values into the file by hand to see what a restore makes of them.
 */
#include "core/globals/component_config.h"

#include "platform/dpi_scale.h"
#include "platform/key_state.h"
#include "tests/support/temp_folder.h"
#include "widgets/combo/combo_box.h"
#include "widgets/controls/check_box.h"

#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// One run of the program: the settings loaded from the file, a batch of
// syncs in one direction, and (when saving) the file written.
class SettingsRuns : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.IsValid());
        path = folder.ProgramPathOf(QStringLiteral("软件配置.ini"));
        // The DPI factor outlives a single test and is part of the name of a window position
        // entry. A leftover 1.25 would make lookups of entries named with DPI1 miss.
        SetDpiScale(1.0);
    }
    void TearDown() override
    {
        SetDpiScale(1.0);
        // Key state is held outside the window, so a Ctrl still taken as down would stop window
        // positions from being restored in later tests.
        ClearPointerState();
    }
    // Applies the syncs to one settings object and saves only for direction 1, so a restore leaves
    // the file as it was. The first run of a test finds no file yet, and the result of LoadFile is
    // not checked. A failed ASSERT_TRUE leaves only this function; the calling test goes on.
    void Run(int32_t direction, const std::function<void(rg_TovrinMFCZuJianPeiZhiLei&)>& syncs)
    {
        rg_TovrinMFCZuJianPeiZhiLei config;
        config.LoadFile(path, false);
        config.CurrentSection = QStringLiteral("主界面");
        config.Direction = direction;
        syncs(config);
        if (direction == 1) {
            // No path is given here, yet Stored looks for the values at the fixture's path, so the
            // save has to land in the file that was loaded.
            ASSERT_TRUE(config.SaveFile(Text()));
        }
    }
    // The fallback text tells an absent entry from one that was stored empty.
    Text Stored(const Text& key)
    {
        rg_TovrinMFCZuJianPeiZhiLei config;
        config.LoadFile(path, false);
        config.CurrentSection = QStringLiteral("主界面");
        return config.GetText(key, QStringLiteral("<missing>"));
    }
    // Loads before changing the one entry, so that the others survive the save. The combo box test
    // relies on this: its pinned text must still be there after two calls.
    void Store(const Text& key, const Text& value)
    {
        rg_TovrinMFCZuJianPeiZhiLei config;
        config.LoadFile(path, false);
        config.CurrentSection = QStringLiteral("主界面");
        config.SetText(key, value);
        ASSERT_TRUE(config.SaveFile(path));
    }

    TempFolder folder;
    Text path;
};

TEST_F(SettingsRuns, WindowPositionPerDpiFactor)
{
    SetDpiScale(1.25);
    QWidget window;
    window.setWindowTitle(QStringLiteral("主窗口标题"));
    window.setGeometry(40, 50, 500, 400);
    Run(1, [&](auto& c) { c.SyncWindowPosition(&window, QStringLiteral("主窗口")); });
    // The entry is x, y, width, height and window state, with 0 for a normal window.
    EXPECT_EQ(Stored(QStringLiteral("窗口位置<DPI1.25>主窗口")), QStringLiteral("40,50,500,400,0"));

    // Restored at the same factor: moved back; at another factor: no entry.
    window.setGeometry(10, 10, 300, 300);
    Run(0, [&](auto& c) { c.SyncWindowPosition(&window, QStringLiteral("主窗口")); });
    EXPECT_EQ(window.geometry(), QRect(40, 50, 500, 400));
    SetDpiScale(1.5);
    window.setGeometry(10, 10, 300, 300);
    Run(0, [&](auto& c) { c.SyncWindowPosition(&window, QStringLiteral("主窗口")); });
    EXPECT_EQ(window.geometry(), QRect(10, 10, 300, 300));

    // Ctrl held while restoring: the window stays; saving still writes.
    SetDpiScale(1.25);
    QTest::keyPress(&window, Qt::Key_Control);
    // The file holds 40,50,500,400 for this factor, so a window still at 10,10 shows that Ctrl
    // stopped the restore, not a missing entry.
    Run(0, [&](auto& c) { c.SyncWindowPosition(&window, QStringLiteral("主窗口")); });
    EXPECT_EQ(window.geometry(), QRect(10, 10, 300, 300));
    Run(1, [&](auto& c) { c.SyncWindowPosition(&window, QStringLiteral("主窗口")); });
    EXPECT_EQ(Stored(QStringLiteral("窗口位置<DPI1.25>主窗口")), QStringLiteral("10,10,300,300,0"));
    QTest::keyRelease(&window, Qt::Key_Control);
    ClearPointerState();

    // An empty key takes the title; the first key stays for the run.
    SetDpiScale(1.0);
    // One object serves both syncs because the remembered key lives in it, and GetText reads the
    // values without a file in between. The second sync must overwrite the entry under the old
    // title, with the new place 20,30 and the unchanged size.
    rg_TovrinMFCZuJianPeiZhiLei config;
    config.CurrentSection = QStringLiteral("主界面");
    config.Direction = 1;
    config.SyncWindowPosition(&window, Text());
    window.setWindowTitle(QStringLiteral("新标题"));
    window.move(20, 30);
    config.SyncWindowPosition(&window, Text());
    EXPECT_EQ(config.GetText(QStringLiteral("窗口位置<DPI1>主窗口标题"), Text()),
        QStringLiteral("20,30,300,300,0"));
    EXPECT_EQ(
        config.GetText(QStringLiteral("窗口位置<DPI1>新标题"), QStringLiteral("无")), QStringLiteral("无"));
}

TEST_F(SettingsRuns, WindowEntriesReadLenientlyAndKeptOnScreen)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget window;
    // The window is put at 5,6,300,200 before each restore, so a field that still shows one of
    // these numbers was left alone.
    auto restore = [&](const Text& value) {
        Store(QStringLiteral("窗口位置<DPI1>w"), value);
        window.setGeometry(5, 6, 300, 200);
        Run(0, [&](auto& c) { c.SyncWindowPosition(&window, QStringLiteral("w")); });
        return window.geometry();
    };
    EXPECT_EQ(restore(QStringLiteral("10,20,400,300")), QRect(10, 20, 400, 300)); // state padded as 0
    // Hexadecimal is accepted, so 0x10 gives 16, and the surplus sixth field is ignored.
    EXPECT_EQ(restore(QStringLiteral("0x10,20,400,300,0,99")), QRect(16, 20, 400, 300));
    // Fields are judged one by one: "abc" and "x" keep the current x of 5 and width of 300, while
    // 20 and 300 are taken.
    EXPECT_EQ(restore(QStringLiteral("abc,20,x,300,0")), QRect(5, 20, 300, 300));
    EXPECT_EQ(restore(QStringLiteral("10,20,400,300,2")), QRect(5, 6, 300, 200)); // minimised: not moved
    EXPECT_EQ(restore(QStringLiteral(",,")), QRect(5, 6, 300, 200));
    // A zero size becomes a usable one.
    const QRect tiny = restore(QStringLiteral("10,20,0,0,0"));
    EXPECT_GE(tiny.width(), 200);
    EXPECT_GE(tiny.height(), 120);
    // A screen that is gone: the window comes onto the primary screen.
    const QRect gone = restore(QStringLiteral("-30000,-30000,400,300,0"));
    EXPECT_TRUE(area.contains(gone)) << gone.x() << "," << gone.y();
    EXPECT_EQ(gone.size(), QSize(400, 300));
    // Position plus size would not fit in 32 bits here; the window must still end up whole within
    // the available area.
    const QRect huge = restore(QStringLiteral("2147483647,2147483647,2147483647,2147483647,0"));
    EXPECT_TRUE(area.contains(huge));
    // Maximised: the stored rectangle is not applied.
    restore(QStringLiteral("10,20,400,300,3"));
    EXPECT_TRUE(window.windowState() & Qt::WindowMaximized);
}

TEST_F(SettingsRuns, SliderValuesAreClamped)
{
    QSlider slider;
    // The range reaches beyond 32767 on purpose: the slider itself would accept 40000, so the
    // upper limit seen below must come from the sync.
    slider.setRange(0, 40000);
    slider.setObjectName(QStringLiteral("音量条"));
    slider.setValue(70);
    Run(1, [&](auto& c) { c.SyncSlider(&slider, QStringLiteral("音量")); });
    EXPECT_EQ(Stored(QStringLiteral("滑块条音量")), QStringLiteral("70"));
    for (const auto& [stored, restored] : std::vector<std::pair<Text, int>> {
             { "-5", 0 }, { "40000", 32767 }, { "99999999999", 32767 }, { "abc", 123 }, { "0x20", 32 } }) {
        Store(QStringLiteral("滑块条音量"), stored);
        // A known value before each restore: "abc" must leave it at 123, while 99999999999, too
        // big for 32 bits, must give 32767 and not wrap.
        slider.setValue(123);
        Run(0, [&](auto& c) { c.SyncSlider(&slider, QStringLiteral("音量")); });
        EXPECT_EQ(slider.value(), restored) << stored.toStdString();
    }
    // No key: the slider's name.
    Run(1, [&](auto& c) { c.SyncSlider(&slider, Text()); });
    EXPECT_EQ(Stored(QStringLiteral("滑块条音量条")), QStringLiteral("32"));
}

TEST_F(SettingsRuns, ComboBoxIndexTextPinAndColour)
{
    {
        // These boxes are gone before the next run, so what the later ones show can only come from
        // the file.
        rg_TovrinZuGeKuang1 rate;
        rate.Caption = QStringLiteral("语速");
        rate.SetListText(QStringLiteral("慢\r\n中\r\n快"));
        rate.SelectItem(2);
        rg_TovrinZuGeKuang1 find;
        find.Caption = QStringLiteral("查找内容");
        find.Style = 1;
        find.SetListText(QStringLiteral("旧的\r\n其他"));
        find.SelectByText(QStringLiteral("abc"));
        rg_TovrinZuGeKuang1 colour;
        colour.setObjectName(QStringLiteral("颜色框"));
        colour.ColourMode = 1;
        colour.SetListText(QStringLiteral("自定义|-2\r\n蓝|16711680"));
        // Green is not among the listed colours, so the box falls back on its first entry, marked
        // -2. The file gets the colour itself, 65280 in decimal, and a restore gives row 0 with
        // that colour.
        colour.SetColour(0x00FF00);
        Run(1, [&](auto& c) {
            c.SyncComboBox(&rate, Text(), 0, false);
            c.SyncComboBox(&find, Text(), 1, true);
            c.SyncComboBox(&colour, Text(), 0, false);
        });
    }
    EXPECT_EQ(Stored(QStringLiteral("组合框语速")), QStringLiteral("2"));
    EXPECT_EQ(Stored(QStringLiteral("组合框查找内容.内容")), QStringLiteral("abc"));
    EXPECT_EQ(Stored(QStringLiteral("组合框查找内容.置顶")), QStringLiteral("abc"));
    EXPECT_EQ(Stored(QStringLiteral("组合框颜色框.颜色")), QStringLiteral("65280"));

    // The next run.
    rg_TovrinZuGeKuang1 rate;
    rate.Caption = QStringLiteral("语速");
    rate.SetListText(QStringLiteral("慢\r\n中\r\n快"));
    rg_TovrinZuGeKuang1 find;
    find.Caption = QStringLiteral("查找内容");
    find.Style = 1;
    find.SetListText(QStringLiteral("旧的\r\n其他"));
    rg_TovrinZuGeKuang1 colour;
    colour.setObjectName(QStringLiteral("颜色框"));
    colour.ColourMode = 1;
    colour.SetListText(QStringLiteral("自定义|-2\r\n蓝|16711680"));
    Run(0, [&](auto& c) {
        c.SyncComboBox(&rate, Text(), 0, false);
        c.SyncComboBox(&find, Text(), 1, true);
        c.SyncComboBox(&colour, Text(), 0, false);
    });
    EXPECT_EQ(rate.GetCurrentIndex(), 2);
    // The pinned text was not in the list; it is put in front of the old entries.
    EXPECT_EQ(find.GetItemText(0), QStringLiteral("abc"));
    EXPECT_EQ(find.GetText(), QStringLiteral("abc"));
    EXPECT_EQ(colour.GetCurrentIndex(), 0);
    EXPECT_EQ(colour.GetColour(), 0x00FF00);

    // An index outside the list selects nothing; an unreadable one keeps the choice.
    Store(QStringLiteral("组合框语速"), QStringLiteral("9"));
    Run(0, [&](auto& c) { c.SyncComboBox(&rate, Text(), 0, false); });
    EXPECT_EQ(rate.GetCurrentIndex(), -1);
    rate.SelectItem(1);
    // This is the caption of row 2, but the entry is read as a number and not looked up in the
    // list, so row 1 stays selected.
    Store(QStringLiteral("组合框语速"), QStringLiteral("快"));
    Run(0, [&](auto& c) { c.SyncComboBox(&rate, Text(), 0, false); });
    EXPECT_EQ(rate.GetCurrentIndex(), 1);

    // An empty text leaves the pinned entry; an empty list gets it as its item.
    find.SelectByText(Text());
    Run(1, [&](auto& c) { c.SyncComboBox(&find, Text(), 1, true); });
    EXPECT_EQ(Stored(QStringLiteral("组合框查找内容.置顶")), QStringLiteral("abc"));
    // It has the same caption as the search box and therefore reads the same entries.
    rg_TovrinZuGeKuang1 empty;
    empty.Caption = QStringLiteral("查找内容");
    Run(0, [&](auto& c) { c.SyncComboBox(&empty, Text(), 7, true); });
    ASSERT_EQ(empty.ItemCount(), 1);
    EXPECT_EQ(empty.GetItemText(0), QStringLiteral("abc"));
    EXPECT_EQ(empty.GetCurrentIndex(), -1);
}

TEST_F(SettingsRuns, ChecksAndRegisteredKeys)
{
    rg_TovrinXuanZhongKuang1 bold;
    bold.SetCaption(QStringLiteral("粗体"));
    bold.SetChecked(1);
    rg_TovrinAnNiu1 tray;
    tray.SetCaption(QStringLiteral("托盘显示"));
    tray.SetCheckable(1);
    tray.SetChecked(1);
    QMenu menu;
    QMenu* sub = menu.addMenu(QStringLiteral("查找"));
    QAction* ignoreCase = sub->addAction(QStringLiteral("忽略大小写"));
    // SyncMenuChecks gets this number and the outer menu, and must find the action inside the
    // submenu. The entry is then named after the action's text.
    ignoreCase->setData(62941);
    ignoreCase->setCheckable(true);
    ignoreCase->setChecked(true);
    Run(1, [&](auto& c) {
        c.SyncCheckBox(&bold, Text());
        c.SyncButtonChecked(&tray, Text());
        c.SyncMenuChecks(62941, Text(), &menu);
    });
    EXPECT_EQ(Stored(QStringLiteral("Tovrin选中框粗体")), QStringLiteral("真"));
    EXPECT_EQ(Stored(QStringLiteral("Tovrin按钮托盘显示.选中")), QStringLiteral("真"));
    EXPECT_EQ(Stored(QStringLiteral("菜单忽略大小写")), QStringLiteral("真"));

    // Everything is cleared first, so the checks seen after the restore must come from the file.
    bold.SetChecked(0);
    tray.SetChecked(0);
    ignoreCase->setChecked(false);
    Run(0, [&](auto& c) {
        c.SyncCheckBox(&bold, Text());
        c.SyncButtonChecked(&tray, Text());
        c.SyncMenuChecks(62941, Text(), &menu);
    });
    EXPECT_EQ(bold.Checked, 1);
    EXPECT_EQ(tray.Checked, 1);
    EXPECT_TRUE(ignoreCase->isChecked());

    // Missing entries restore the current state.
    rg_TovrinXuanZhongKuang1 italic;
    italic.SetCaption(QStringLiteral("斜体"));
    Run(0, [&](auto& c) { c.SyncCheckBox(&italic, Text()); });
    EXPECT_EQ(italic.Checked, 0);

    // Two syncs without a key keep the first key, whatever the caption.
    rg_TovrinMFCZuJianPeiZhiLei config;
    config.CurrentSection = QStringLiteral("主界面");
    config.Direction = 1;
    config.SyncCheckBox(&italic, Text());
    italic.SetCaption(QStringLiteral("Italic"));
    italic.SetChecked(1);
    config.SyncCheckBox(&italic, Text());
    EXPECT_EQ(config.GetText(QStringLiteral("Tovrin选中框斜体"), Text()), QStringLiteral("真"));
    EXPECT_EQ(
        config.GetText(QStringLiteral("Tovrin选中框Italic"), QStringLiteral("无")), QStringLiteral("无"));
    // A given key is used as it is and registers nothing.
    config.SyncCheckBox(&italic, QStringLiteral("自选"));
    EXPECT_EQ(config.GetText(QStringLiteral("Tovrin选中框自选"), Text()), QStringLiteral("真"));
    // Only the first call without a key registered one; the repeat reused it and the given key
    // added none.
    EXPECT_EQ(config.KeyRegistry.size(), 1u);
}

} // namespace

/*
 * Checks menus built from a line-based definition text: a layout line, then a fixed number of
 * lines for each item, with levels that nest submenus. PlatformMenu subclasses supply the text,
 * and GetMenuObject turns it into a MenuObject that is kept and handed out again, also to clones.
 * Items are addressed by command id, and changes to them must show on the QMenu already built.
 * TrackPopup waits until the menu closes, so the tests queue their mouse and key steps on timers
 * beforehand.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "platform/platform_menu.h"
#include "platform/virtual_keys.h"

namespace {

// One item of a definition. The defaults suit a plain entry, so most rows need only level, caption
// and id.
struct Row {
    int level;
    const char* caption;
    int id;
    const char* shortcut = "";
    bool separator = false;
    bool checked = false;
    bool disabled = false;
};

// A definition text in layout "2" (or "1", without the image line).
Text Definition(const QList<Row>& rows, bool layout1 = false)
{
    QStringList lines { layout1 ? QStringLiteral("1") : QStringLiteral("2") };
    for (const Row& r : rows) {
        Text name = QString::fromUtf8(r.caption);
        // The name line is the caption without its brackets, so "笔记类型(NodeType)" gives
        // "笔记类型NodeType"; the caption line keeps them.
        name.remove(QLatin1Char('(')).remove(QLatin1Char(')'));
        // The flags are written as 0 or 1, the two values the parser takes; the two fixed zeros
        // are the Ctrl and Shift lines.
        lines << QString::number(r.level) << QString::fromUtf8(r.caption) << name << QString::number(r.id)
              << Text() << QString::fromUtf8(r.shortcut) << QStringLiteral("0") << QStringLiteral("0")
              << QString::number(r.separator) << QString::number(r.checked) << QString::number(r.disabled);
        if (!layout1)
            lines << QStringLiteral("-1");
    }
    return lines.join(QLatin1Char('\n'));
}

// A separator may have an empty caption and id 0, both of which make an ordinary item invalid.
const Row Sep { 1, "", 0, "", true };

// The note tree's menu: one submenu, three separators, "F2" on the first item.
const QList<Row> kTreeMenu {
    { 0, "顶级菜单", 62910 },
    { 1, "重命名", 62929, "F2" },
    Sep,
    { 1, "剪切", 62911 },
    { 1, "复制", 62912 },
    { 1, "粘贴到子级", 62921 },
    { 1, "粘贴到子级末尾", 62913 },
    { 1, "粘贴到同级", 62923 },
    { 1, "粘贴到同级后面", 62922 },
    Sep,
    { 1, "上移", 62915 },
    { 1, "下移", 62916 },
    { 1, "左移", 62917 },
    { 1, "右移", 62918 },
    Sep,
    { 1, "笔记类型(NodeType)", 62924 },
    { 2, "转为文本", 62925 },
    { 2, "转为MD", 62926 },
    { 2, "转为HTML", 62927 },
    { 1, "显示回收库", 62920 },
    { 1, "显示路径框", 62928, "", false, true },
};

class TreeMenu : public PlatformMenu {
    PLATFORM_CLASS(TreeMenu, PlatformMenu)
public:
    Text MenuDefinitionText() const override { return Definition(kTreeMenu); }
};

class BrokenMenu : public PlatformMenu {
    PLATFORM_CLASS(BrokenMenu, PlatformMenu)
public:
    // The layout is unknown and the item is cut short, so nothing can be built from this text.
    Text MenuDefinitionText() const override { return QStringLiteral("3\n0\n顶级菜单"); }
};

QStringList Texts(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* a : menu->actions())
        texts << (a->isSeparator() ? QStringLiteral("--") : a->text());
    return texts;
}

// Finds an action by its full shown text, including a tab and shortcut if it has one. It looks at
// this menu's own level, not into submenus, and returns nullptr if nothing matches.
QAction* ActionOf(QMenu* menu, const Text& text)
{
    for (QAction* a : menu->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

// Runs a step on the popup once it is open (from inside TrackPopup's wait).
void OnPopup(std::function<void(QMenu*)> step, int triesLeft = 500)
{
    // Looks again every 20 ms, up to 501 times or about ten seconds, then gives up without running
    // the step. The step is captured by value because OnPopup has returned long before the timer
    // fires.
    QTimer::singleShot(20, [step, triesLeft] {
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (popup && popup->isVisible())
            step(popup);
        else if (triesLeft > 0)
            OnPopup(step, triesLeft - 1);
    });
}

} // namespace

TEST(PlatformMenu, BuildsTheTreeWithSubmenuSeparatorsShortcutAndCheckMark)
{
    TreeMenu menu;
    MenuObject* object = menu.GetMenuObject();
    ASSERT_TRUE(object->IsValid());
    EXPECT_EQ(object, menu.GetMenuObject()); // built once
    // Counts every row: the level-0 entry, the three separators and the submenu's three items
    // included. The popup itself shows 17, without the level-0 entry and the items of the submenu.
    EXPECT_EQ(object->ItemCount(), 21);
    QMenu* popup = object->Popup();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(Texts(popup),
        QStringList({ QStringLiteral("重命名\tF2"), QStringLiteral("--"), QStringLiteral("剪切"),
            QStringLiteral("复制"), QStringLiteral("粘贴到子级"), QStringLiteral("粘贴到子级末尾"),
            QStringLiteral("粘贴到同级"), QStringLiteral("粘贴到同级后面"), QStringLiteral("--"),
            QStringLiteral("上移"), QStringLiteral("下移"), QStringLiteral("左移"), QStringLiteral("右移"),
            QStringLiteral("--"), QStringLiteral("笔记类型(NodeType)"), QStringLiteral("显示回收库"),
            QStringLiteral("显示路径框") }));
    QAction* type = ActionOf(popup, QStringLiteral("笔记类型(NodeType)"));
    ASSERT_TRUE(type && type->menu());
    EXPECT_EQ(Texts(type->menu()),
        QStringList({ QStringLiteral("转为文本"), QStringLiteral("转为MD"), QStringLiteral("转为HTML") }));
    // The action carries its command id as data; index 1 is the second submenu entry.
    EXPECT_EQ(type->menu()->actions().at(1)->data().toInt(), 62926);

    EXPECT_EQ(object->GetItemText(62929), QStringLiteral("重命名")); // the caption, without its shortcut
    EXPECT_EQ(object->FindItem(62929)->ShortcutKey, QStringLiteral("F2"));
    EXPECT_EQ(object->FindItem(62910)->Caption, QStringLiteral("顶级菜单"));
    EXPECT_EQ(object->FindItem(0), nullptr); // separators are not items to find
    EXPECT_TRUE(menu.IsItemChecked(62928));
    EXPECT_FALSE(menu.IsItemChecked(62920));
    EXPECT_FALSE(menu.IsItemChecked(12345));
}

TEST(PlatformMenu, DefinitionTable)
{
    // Replaces lines, by index from 0, in a valid two-item layout 2 text, so that a case differs
    // from a good definition only in the lines it names.
    auto withLines = [](std::initializer_list<std::pair<int, const char*>> changes) {
        QStringList lines = Definition({ { 0, "顶级菜单", 100 }, { 1, "甲", 101 } }).split(QLatin1Char('\n'));
        for (const auto& [line, value] : changes)
            lines[line] = QString::fromUtf8(value);
        return lines.join(QLatin1Char('\n'));
    };
    auto withLine = [&](int line, const char* value) { return withLines({ { line, value } }); };
    // Lines of the second item (level-1 "甲"): 13 level, 14 caption, 16 id,
    // 18 shortcut, 19 Ctrl, 20 Shift, 21 separator, 22 check, 23 disabled, 24 image.
    struct Case {
        const char* what;
        Text definition;
        bool valid;
        int items;
    };
    // Validity and item count are separate: the version line alone is valid with no items, while
    // an invalid text reports 0 even if its first item was good. The unknown layout case swaps
    // only the first line, so the rest of its text is well formed. The check after the loop uses
    // the Ctrl and Shift case by its index 4, so new cases belong behind it.
    const QList<Case> cases {
        { "layout 2", Definition({ { 0, "顶级菜单", 100 }, { 1, "甲", 101 } }), true, 2 },
        { "layout 1 has no image line", Definition({ { 0, "顶级菜单", 100 }, { 1, "甲", 101 } }, true), true,
            2 },
        { "a closing line feed",
            Definition({ { 0, "顶级菜单", 100 }, { 1, "甲", 101 } }) + QStringLiteral("\n"), true, 2 },
        { "the version alone", QStringLiteral("2"), true, 0 },
        { "Ctrl and Shift on a letter key", withLines({ { 18, "S" }, { 19, "1" }, { 20, "1" } }), true, 2 },
        { "an image index", withLine(24, "7"), true, 2 },
        { "an unknown layout", QStringLiteral("3\n") + Definition({ { 0, "顶级菜单", 100 } }).mid(2), false,
            0 },
        { "an empty text", Text(), false, 0 },
        { "a flag that is not 0 or 1", withLine(22, "2"), false, 0 },
        { "a flag with a blank", withLine(23, " 1"), false, 0 },
        { "a negative level", withLine(13, "-1"), false, 0 },
        { "a level that is not a number", withLine(13, "一"), false, 0 },
        { "a command id above 65535", withLine(16, "65536"), false, 0 },
        { "a negative command id", withLine(16, "-5"), false, 0 },
        { "an image below -1", withLine(24, "-2"), false, 0 },
        { "an unknown key name", withLine(18, "F25"), false, 0 },
        { "a key name in the wrong case", withLine(18, "f2"), false, 0 },
        { "an item without a caption", withLine(14, ""), false, 0 },
        { "an item with command id 0", withLine(16, "0"), false, 0 },
        { "part of an item", Definition({ { 0, "顶级菜单", 100 } }) + QStringLiteral("\n1\n乙\n乙\n102"),
            false, 0 },
        { "a level two below the item before", withLine(13, "2"), false, 0 },
        { "a first item below level 0", Definition({ { 1, "甲", 101 } }), false, 0 },
    };
    for (const Case& c : cases) {
        MenuObject object(c.definition);
        EXPECT_EQ(object.IsValid(), c.valid) << c.what;
        EXPECT_EQ(object.ItemCount(), c.items) << c.what;
        if (!c.valid) {
            // An invalid definition must not leave a partly built popup behind.
            EXPECT_EQ(object.Popup(), nullptr) << c.what;
        }
    }
    // The shortcut with its modifiers is shown after a tab.
    MenuObject ctrlShift(cases[4].definition);
    ASSERT_NE(ctrlShift.Popup(), nullptr);
    EXPECT_EQ(ctrlShift.Popup()->actions().first()->text(), QStringLiteral("甲\tCtrl+Shift+S"));
}

TEST(PlatformMenu, KeyNamesFollowVirtualKeyCodes)
{
    EXPECT_EQ(VirtualKeyOfKeyName(QStringLiteral("F2")), VirtualKey::F1 + 1);
    EXPECT_EQ(VirtualKeyOfKeyName(QStringLiteral("Delete")), VirtualKey::Delete);
    // Letter codes are consecutive, so Z is 25 after A.
    EXPECT_EQ(VirtualKeyOfKeyName(QStringLiteral("Z")), VirtualKey::LetterA + 25);
    // 0 is the answer for no key.
    EXPECT_EQ(VirtualKeyOfKeyName(QStringLiteral("")), 0);
    for (int32_t code = 0; code < 256; ++code) {
        const Text name = KeyNameOfVirtualKey(code);
        if (!name.isEmpty()) {
            // Codes without a name are skipped; a named one must lead back to itself, which also
            // rules out two codes sharing a name.
            EXPECT_EQ(VirtualKeyOfKeyName(name), code);
        }
    }
}

TEST(PlatformMenu, OwnerUpdatesCaptionsChecksAndGreyStateByCommandId)
{
    TreeMenu menu;
    MenuObject* object = menu.GetMenuObject();
    // Fetched once and used throughout: later changes have to reach these existing actions, not a
    // rebuilt menu.
    QMenu* popup = object->Popup();
    EXPECT_TRUE(object->SetItemText(62911, QStringLiteral("剪切 (已剪切：甲)")));
    EXPECT_EQ(object->GetItemText(62911), QStringLiteral("剪切 (已剪切：甲)"));
    EXPECT_TRUE(ActionOf(popup, QStringLiteral("剪切 (已剪切：甲)")));
    EXPECT_TRUE(object->SetItemText(62929, QStringLiteral("Rename")));
    EXPECT_TRUE(ActionOf(popup, QStringLiteral("Rename\tF2"))); // the shortcut stays
    EXPECT_TRUE(object->SetItemText(62924, QStringLiteral("Note type")));
    // A submenu's title belongs to its QMenu and is separate from the text of the action that
    // opens it, so both need the new caption.
    EXPECT_EQ(ActionOf(popup, QStringLiteral("Note type"))->menu()->title(), QStringLiteral("Note type"));
    EXPECT_FALSE(object->SetItemText(4242, QStringLiteral("x"))); // not in the menu: ignored
    EXPECT_TRUE(object->SetItemExtraText(62912, QStringLiteral("提示")));
    EXPECT_EQ(object->GetItemExtraText(62912), QStringLiteral("提示"));

    for (int32_t id : { 62921, 62913, 62923, 62922 })
        EXPECT_TRUE(object->SetItemState(id, MenuItemState::Disabled, 0));
    EXPECT_FALSE(ActionOf(popup, QStringLiteral("粘贴到子级"))->isEnabled());
    EXPECT_EQ(object->GetItemState(62922), MenuItemState::Disabled);
    EXPECT_TRUE(object->SetItemState(62921, 0, MenuItemState::Disabled));
    EXPECT_TRUE(ActionOf(popup, QStringLiteral("粘贴到子级"))->isEnabled());
    EXPECT_FALSE(object->SetItemState(4242, MenuItemState::Disabled, 0));
    // -1 has all bits set, so a caller must compare with it before testing single state flags.
    EXPECT_EQ(object->GetItemState(4242), -1);

    menu.SetItemChecked(62928, false);
    EXPECT_FALSE(menu.IsItemChecked(62928));
    EXPECT_FALSE(ActionOf(popup, QStringLiteral("显示路径框"))->isChecked());
    // Ids are looked up across levels, so an item of the submenu needs no path to it.
    menu.SetItemChecked(62925, true); // inside the submenu
    EXPECT_TRUE(menu.IsItemChecked(62925));
    EXPECT_EQ(object->GetItemState(62925), MenuItemState::Checked);
}

TEST(PlatformMenu, ClonesShareTheBuiltMenuAndResetDropsIt)
{
    TreeMenu menu;
    // Built before the cloning, so that there is a menu object for the clone to share.
    MenuObject* object = menu.GetMenuObject();
    const std::shared_ptr<PlatformObject> copy = menu.Clone();
    ASSERT_TRUE(copy->IsKindOf<PlatformMenu>());
    auto* clone = static_cast<TreeMenu*>(copy.get());
    EXPECT_EQ(clone->GetMenuObject(), object);
    // Equality goes with the shared menu object: it holds here and ends when the clone is reset
    // below.
    EXPECT_TRUE(menu.IsEqual(*clone));
    // The mark lands in the shared object, so the original sees it as well.
    clone->SetItemChecked(62920, true);
    EXPECT_TRUE(menu.IsItemChecked(62920));
    clone->Reset();
    EXPECT_FALSE(menu.IsEqual(*clone));
    // The original still holds the old object, so the new one cannot have been given the same
    // address.
    EXPECT_NE(clone->GetMenuObject(), object); // built afresh on next use
    EXPECT_TRUE(menu.IsItemChecked(62920));
}

TEST(PlatformMenu, AnInvalidDefinitionGivesAMenuThatShowsNothing)
{
    QWidget window;
    // Shown, so that the 0 from TrackPopup below is due to the menu and not to its window.
    window.show();
    BrokenMenu menu;
    EXPECT_FALSE(menu.GetMenuObject()->IsValid());
    EXPECT_EQ(menu.GetMenuObject()->TrackPopup(&window), 0);
    EXPECT_FALSE(menu.GetMenuObject()->SetItemText(62910, QStringLiteral("x")));
    EXPECT_FALSE(menu.IsItemChecked(62928));
    // A level-0 entry without items has no popup either.
    MenuObject lonely(Definition({ { 0, "顶级菜单", 1 } }));
    // A valid definition is thus no promise of a popup: the level-0 entry is counted as an item
    // but has nothing to show.
    EXPECT_TRUE(lonely.IsValid());
    EXPECT_EQ(lonely.TrackPopup(&window), 0);
}

TEST(PlatformMenu, TrackPopupRaisesTheChosenCommandAndKeepsCheckMarks)
{
    QWidget window;
    window.resize(300, 200);
    window.show();
    TreeMenu menu;
    MenuObject* object = menu.GetMenuObject();
    QList<int32_t> commands;
    // Collects the ids raised, to be compared with what TrackPopup returns: a choice must arrive
    // both ways, and once.
    object->Command.Bind(&window, [&](int32_t id) {
        commands.append(id);
        return 0;
    });

    // No step is queued for this call or the next, so both must return at once rather than wait
    // for a choice.
    EXPECT_EQ(object->TrackPopup(nullptr), 0);
    QWidget unshown;
    EXPECT_EQ(object->TrackPopup(&unshown), 0); // a window that was never created

    // A click on a checked item: the command arrives, the mark is the owner's to change.
    QPoint shownAt;
    // Has to be queued before the call below, which returns only after the menu has closed.
    // Capturing by reference is fine because the test is still inside that call when the step
    // runs.
    OnPopup([&](QMenu* popup) {
        shownAt = popup->pos();
        QAction* item = ActionOf(popup, QStringLiteral("显示路径框"));
        QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(item).center());
    });
    EXPECT_EQ(object->TrackPopupAt(&window, QPoint(40, 50)), 62928);
    EXPECT_EQ(shownAt, QPoint(40, 50));
    EXPECT_EQ(commands, QList<int32_t>({ 62928 }));
    // Qt flips a checkable action's mark when it is clicked, so a mark that is still set shows
    // that the flip was not kept.
    EXPECT_TRUE(menu.IsItemChecked(62928));

    // A greyed item cannot be chosen; Escape closes the menu with nothing chosen.
    object->SetItemState(62921, MenuItemState::Disabled, 0);
    OnPopup([&](QMenu* popup) {
        QAction* item = ActionOf(popup, QStringLiteral("粘贴到子级"));
        QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(item).center());
        // The delay lets the menu deal with the click first and stay open. With the popup as
        // context, the timer is dropped if the popup is destroyed before it fires.
        QTimer::singleShot(50, popup, [popup] { QTest::keyClick(popup, Qt::Key_Escape); });
    });
    EXPECT_EQ(object->TrackPopup(&window), 0);
    // Still the one command from the first click: neither the greyed item nor Escape raised
    // another.
    EXPECT_EQ(commands.size(), 1);

    // An item of the submenu, chosen with the keyboard.
    OnPopup([&](QMenu* popup) {
        popup->setActiveAction(ActionOf(popup, QStringLiteral("笔记类型(NodeType)")));
        // The right arrow opens the submenu of the active entry. The submenu is then the active
        // popup, which is why the delayed step asks for it anew.
        QTest::keyClick(popup, Qt::Key_Right);
        QTimer::singleShot(50, [] {
            auto* sub = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(sub, nullptr);
            // If opening the submenu already selected its first item, Down moves to the second,
            // 62926; if nothing was selected, it lands on the first, 62925.
            QTest::keyClick(sub, Qt::Key_Down);
            QTest::keyClick(sub, Qt::Key_Return);
        });
    });
    const int32_t chosen = object->TrackPopup(&window);
    EXPECT_TRUE(chosen == 62926 || chosen == 62925) << chosen; // styles differ in where the keyboard starts
    EXPECT_EQ(commands.last(), chosen);
}

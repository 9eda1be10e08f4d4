/*
 * Turns a menu definition text into a QMenu tree and keeps each item's record beside the QAction
 * that shows it. ParseMenuDefinition checks the whole text before the MenuObject constructor
 * builds anything from it. Later calls look an item up by command id, change its record and bring
 * its action into line. TrackPopupAt runs the popup and raises Command with the chosen id.
 * PlatformMenu builds its MenuObject at the first GetMenuObject call and holds it by shared
 * pointer, so a change made through one clone shows in the others holding that menu.
 */
#include "platform/platform_menu.h"

#include "platform/virtual_keys.h"

#include <QAction>
#include <QCursor>
#include <QMenu>

#include <map>

namespace {

// The names shortcut keys are written with, by virtual-key code.
const std::map<int32_t, Text>& KeyNames()
{
    // Built once, on the first call, and constant from then on. The loops below rely on
    // consecutive codes: i = 11 in the last one gives F1 + 11 the name "F12".
    static const std::map<int32_t, Text> names = [] {
        std::map<int32_t, Text> m {
            { VirtualKey::Back, QStringLiteral("Backspace") },
            { VirtualKey::Tab, QStringLiteral("Tab") },
            { VirtualKey::Return, QStringLiteral("Enter") },
            { VirtualKey::Escape, QStringLiteral("Esc") },
            { VirtualKey::Space, QStringLiteral("Space") },
            { VirtualKey::PageUp, QStringLiteral("PageUp") },
            { VirtualKey::PageDown, QStringLiteral("PageDown") },
            { VirtualKey::End, QStringLiteral("End") },
            { VirtualKey::Home, QStringLiteral("Home") },
            { VirtualKey::Left, QStringLiteral("Left") },
            { VirtualKey::Up, QStringLiteral("Up") },
            { VirtualKey::Right, QStringLiteral("Right") },
            { VirtualKey::Down, QStringLiteral("Down") },
            { VirtualKey::Insert, QStringLiteral("Insert") },
            { VirtualKey::Delete, QStringLiteral("Delete") },
        };
        for (int32_t i = 0; i < 10; ++i)
            m[VirtualKey::Digit0 + i] = QString(QChar('0' + i));
        for (int32_t i = 0; i < 26; ++i)
            m[VirtualKey::LetterA + i] = QString(QChar('A' + i));
        for (int32_t i = 0; i < 24; ++i)
            m[VirtualKey::F1 + i] = QStringLiteral("F%1").arg(i + 1);
        return m;
    }();
    return names;
}

// A decimal field: optional "-" and digits only, within int32.
bool ParseDecimal(const Text& text, int32_t* value)
{
    // The longest int32 text, "-2147483648", has 11 characters; anything that passes this limit
    // also fits a qlonglong.
    if (text.isEmpty() || text.size() > 11)
        return false;
    // toLongLong alone would also take a plus sign or surrounding blanks. isDigit accepts the
    // digits of other scripts, hence the added ASCII test.
    for (qsizetype i = 0; i < text.size(); ++i)
        if (!(text.at(i).isDigit() && text.at(i).unicode() < 128) && !(i == 0 && text.at(i) == u'-'))
            return false;
    bool ok = false;
    // A lone "-" gets past the character test and fails here; "99999999999" converts but is
    // refused by the range. On failure *value keeps what it had.
    const qlonglong v = text.toLongLong(&ok);
    if (!ok || v < INT32_MIN || v > INT32_MAX)
        return false;
    *value = static_cast<int32_t>(v);
    return true;
}

// Strict on purpose of the format: an empty field or "true" is an error, not false.
bool ParseFlag(const Text& text, bool* flag)
{
    if (text != u"0" && text != u"1")
        return false;
    *flag = text == u"1";
    return true;
}

} // namespace

// Walks the map by value, since it is keyed by code. The match is exact and case-sensitive: "F2"
// is found, "f2" gives 0, which ParseMenuDefinition treats as an invalid shortcut.
int32_t VirtualKeyOfKeyName(const Text& name)
{
    for (const auto& [code, keyName] : KeyNames())
        if (keyName == name)
            return code;
    return 0;
}

Text KeyNameOfVirtualKey(int32_t virtualKey)
{
    const auto it = KeyNames().find(virtualKey);
    return it == KeyNames().end() ? Text() : it->second;
}

// Collects into a local list and hands it over only at the end, so after a failure *items is
// empty, never half filled.
bool ParseMenuDefinition(const Text& definition, std::vector<MenuItemRecord>* items)
{
    items->clear();
    const QStringList lines = definition.split(QLatin1Char('\n'));
    int fieldsPerItem = 0;
    // split returns at least one line even for an empty text, so first() is valid here.
    if (lines.first() == u"2")
        fieldsPerItem = 12;
    else if (lines.first() == u"1")
        fieldsPerItem = 11;
    else
        return false;
    std::vector<MenuItemRecord> parsed;
    qsizetype at = 1;
    while (at < lines.size()) {
        // Two items in layout "2" take 1 + 24 lines. A closing line feed adds an empty 26th, which
        // leaves 1 line at index 25: fewer than 12 and blank, so parsing ends well.
        if (lines.size() - at < fieldsPerItem) {
            // Blank lines after the last item (a closing line feed) are
            // ignored; a part of an item is an error.
            for (qsizetype i = at; i < lines.size(); ++i)
                if (!lines.at(i).isEmpty())
                    return false;
            break;
        }
        const QStringList f = lines.mid(at, fieldsPerItem);
        at += fieldsPerItem;
        MenuItemRecord item;
        if (!ParseDecimal(f[0], &item.Level) || item.Level < 0)
            return false;
        item.Caption = f[1];
        item.Name = f[2];
        if (!ParseDecimal(f[3], &item.CommandId) || item.CommandId < 0 || item.CommandId > 65535)
            return false;
        item.TipText = f[4];
        item.ShortcutKey = f[5];
        if (!item.ShortcutKey.isEmpty() && VirtualKeyOfKeyName(item.ShortcutKey) == 0)
            return false;
        if (!ParseFlag(f[6], &item.Ctrl) || !ParseFlag(f[7], &item.Shift) || !ParseFlag(f[8], &item.Separator)
            || !ParseFlag(f[9], &item.Checked) || !ParseFlag(f[10], &item.Disabled))
            return false;
        // Layout "1" has no f[11]; its items keep the record's default image of -1, which is also
        // the lowest value accepted.
        if (fieldsPerItem == 12 && (!ParseDecimal(f[11], &item.Image) || item.Image < -1))
            return false;
        // Separators may leave caption and id empty of meaning, but other items need both:
        // TrackPopupAt returns 0 for "nothing chosen", so 0 cannot be an item's id.
        if (!item.Separator && (item.Caption.isEmpty() || item.CommandId == 0))
            return false;
        // The tree must be well formed: a level-0 item first, and no level
        // deeper than one below the item before it.
        const int32_t previous = parsed.empty() ? -1 : parsed.back().Level;
        // With no item yet, previous is -1 and only level 0 passes. After a level-1 item, level 2
        // is accepted and level 3 refused; going back up by several levels is fine.
        if (item.Level > previous + 1)
            return false;
        parsed.push_back(item);
    }
    *items = std::move(parsed);
    return true;
}

// Goes through the records once in order, creating each action in the menu that the latest
// shallower item opened. On an invalid definition it returns early, leaving valid_ false and the
// item list empty.
MenuObject::MenuObject(const Text& definition)
{
    std::vector<MenuItemRecord> records;
    if (!ParseMenuDefinition(definition, &records))
        return;
    valid_ = true;
    // Sized once and not grown afterwards, so the record pointers that FindItem gives out stay
    // valid as long as this object lives.
    items_.resize(records.size());
    // menuAt[level] is the menu that items of that level go into.
    std::vector<QMenu*> menuAt(1, nullptr);
    for (size_t i = 0; i < records.size(); ++i) {
        Entry& entry = items_[i];
        entry.record = records[i];
        const int32_t level = entry.record.Level;
        // Looking one record ahead is enough, because a deeper item can only follow its parent
        // directly or come after the parent's other descendants.
        const bool opensSubmenu = i + 1 < records.size() && records[i + 1].Level > level;
        // Makes room for level and level + 1 and cuts off deeper entries left from an earlier
        // branch. For level 1 the size becomes 3, so indexes 1 and 2 are usable.
        menuAt.resize(level + 2, nullptr);
        if (level == 0) {
            // A menu-bar entry: it has no action of its own, only its popup.
            if (opensSubmenu) {
                // The raw pointer kept in the entry stays good when menus_ grows: only the
                // unique_ptr moves, not the menu it owns.
                menus_.push_back(std::make_unique<QMenu>(entry.record.Caption));
                entry.submenu = menus_.back().get();
            }
            menuAt[1] = entry.submenu;
            continue;
        }
        QMenu* parent = menuAt[level];
        if (!parent)
            continue; // below a level-0 entry without a popup: cannot happen for a parsed tree
        if (entry.record.Separator) {
            entry.action = parent->addSeparator();
        } else if (opensSubmenu) {
            entry.submenu = parent->addMenu(entry.record.Caption);
            entry.action = entry.submenu->menuAction();
        } else {
            entry.action = parent->addAction(entry.record.Caption);
        }
        // Null after a plain item or a separator, so that no deeper item can land in a submenu
        // opened by an earlier sibling.
        menuAt[level + 1] = entry.submenu;
        if (entry.record.Separator)
            continue;
        entry.action->setData(entry.record.CommandId);
        ShowCaption(entry);
        entry.action->setCheckable(entry.record.Checked);
        entry.action->setChecked(entry.record.Checked);
        entry.action->setEnabled(!entry.record.Disabled);
    }
}

// Defined here because destroying menus_ needs the complete QMenu type, which the header only
// forward-declares.
MenuObject::~MenuObject() = default;

// Rebuilds the action's text from the record, which keeps the bare caption for GetItemText. "Save"
// with Ctrl, Shift and key "S" shows as "Save", a tab, then "Ctrl+Shift+S". This is display only;
// no shortcut is bound to the action here.
void MenuObject::ShowCaption(const Entry& entry)
{
    if (!entry.action)
        return;
    Text shown = entry.record.Caption;
    if (!entry.record.ShortcutKey.isEmpty()) {
        // Qt draws the text after a tab as the shortcut column.
        Text keys;
        if (entry.record.Ctrl)
            keys += QStringLiteral("Ctrl+");
        if (entry.record.Shift)
            keys += QStringLiteral("Shift+");
        shown += QLatin1Char('\t') + keys + entry.record.ShortcutKey;
    }
    entry.action->setText(shown);
}

// Takes the first match in definition order. The parser does not refuse duplicate ids, so a later
// item with the same id cannot be reached by id.
const MenuObject::Entry* MenuObject::Find(int32_t commandId) const
{
    for (const Entry& entry : items_)
        if (!entry.record.Separator && entry.record.CommandId == commandId)
            return &entry;
    return nullptr;
}

// Writing to the returned record does not touch the action; use the Set methods for changes that
// must show.
MenuItemRecord* MenuObject::FindItem(int32_t commandId)
{
    const Entry* entry = Find(commandId);
    return entry ? const_cast<MenuItemRecord*>(&entry->record) : nullptr;
}

Text MenuObject::GetItemText(int32_t commandId) const
{
    const Entry* entry = Find(commandId);
    return entry ? entry->record.Caption : Text();
}

bool MenuObject::SetItemText(int32_t commandId, const Text& text)
{
    Entry* entry = const_cast<Entry*>(Find(commandId));
    if (!entry)
        return false;
    entry->record.Caption = text;
    // A menu-bar entry has no action, so this call does nothing for it and its new caption reaches
    // the screen only as the submenu's title.
    ShowCaption(*entry);
    if (entry->submenu)
        entry->submenu->setTitle(text);
    return true;
}

Text MenuObject::GetItemExtraText(int32_t commandId) const
{
    const Entry* entry = Find(commandId);
    return entry ? entry->record.TipText : Text();
}

bool MenuObject::SetItemExtraText(int32_t commandId, const Text& text)
{
    Entry* entry = const_cast<Entry*>(Find(commandId));
    if (!entry)
        return false;
    entry->record.TipText = text;
    if (entry->action)
        entry->action->setStatusTip(text);
    return true;
}

bool MenuObject::SetItemState(int32_t commandId, int32_t setBits, int32_t clearBits)
{
    const Entry* entry = Find(commandId);
    if (!entry)
        return false;
    // Clearing comes last, so a bit given in both masks ends up clear. From state 2, setting 4 and
    // clearing 2 gives 4.
    const int32_t state = (GetItemState(commandId) | setBits) & ~clearBits;
    MenuItemRecord& record = const_cast<Entry*>(entry)->record;
    record.Disabled = (state & MenuItemState::Disabled) != 0;
    if (QAction* action = entry->action) {
        const bool checked = (state & MenuItemState::Checked) != 0;
        // Only a checked item reserves room for the mark, as in a native menu.
        action->setCheckable(checked);
        action->setChecked(checked);
        action->setEnabled(!record.Disabled);
    } else {
        // Only items without an action keep their live mark in the record; for the others
        // record.Checked remains the starting state.
        record.Checked = (state & MenuItemState::Checked) != 0;
    }
    return true;
}

int32_t MenuObject::GetItemState(int32_t commandId) const
{
    const Entry* entry = Find(commandId);
    if (!entry)
        return -1;
    const bool checked = entry->action ? entry->action->isChecked() : entry->record.Checked;
    const bool disabled = entry->action ? !entry->action->isEnabled() : entry->record.Disabled;
    return (checked ? MenuItemState::Checked : 0) | (disabled ? MenuItemState::Disabled : 0);
}

// A parsed tree starts with a level-0 item, so this is the first item's submenu. It is null when
// no deeper item follows or the menu is empty.
QMenu* MenuObject::Popup() const
{
    for (const Entry& entry : items_)
        if (entry.record.Level == 0)
            return entry.submenu;
    return nullptr;
}

int32_t MenuObject::TrackPopup(QWidget* window)
{
    return TrackPopupAt(window, QCursor::pos() + QPoint(3, 3));
}

// The window serves only as a precondition and is not passed to the popup. exec blocks in its own
// event loop until the menu closes.
int32_t MenuObject::TrackPopupAt(QWidget* window, Point screenPoint)
{
    QMenu* popup = Popup();
    if (!window || !window->testAttribute(Qt::WA_WState_Created) || !popup)
        return 0;
    // Check marks change only through the owner's commands: Qt would flip a
    // checkable item as it is chosen, so the marks are put back afterwards.
    std::vector<std::pair<QAction*, bool>> marks;
    for (const Entry& entry : items_)
        if (entry.action && entry.action->isCheckable())
            marks.emplace_back(entry.action, entry.action->isChecked());
    QAction* chosen = popup->exec(screenPoint);
    // Must run before Command fires; otherwise a mark set by a handler would be overwritten with
    // the old one.
    for (const auto& [action, checked] : marks)
        action->setChecked(checked);
    if (!chosen)
        return 0;
    bool ok = false;
    const int32_t id = chosen->data().toInt(&ok);
    if (!ok || id == 0)
        return 0;
    Command.Fire(id);
    return id;
}

// Built here and not in a constructor, where the virtual MenuDefinitionText would not yet reach
// the derived class. The pointer stays owned by this object and its clones. Clones made before the
// first call copy a null pointer, so each later builds a menu of its own.
MenuObject* PlatformMenu::GetMenuObject()
{
    if (!menu_)
        menu_ = std::make_shared<MenuObject>(MenuDefinitionText());
    return menu_.get();
}

bool PlatformMenu::IsItemChecked(int32_t commandId)
{
    const int32_t state = GetMenuObject()->GetItemState(commandId);
    // The test for state > 0 matters: an unknown id gives -1, which has every bit set and would
    // pass as checked.
    return state > 0 && (state & MenuItemState::Checked) != 0;
}

void PlatformMenu::SetItemChecked(int32_t commandId, bool on)
{
    GetMenuObject()->SetItemState(
        commandId, on ? MenuItemState::Checked : 0, on ? 0 : MenuItemState::Checked);
}

// The class names are compared before the cast that relies on them. Menus are equal by identity,
// not content; two objects that have not built theirs yet match, both being null.
bool PlatformMenu::IsEqual(const PlatformObject& other) const
{
    if (this == &other)
        return true;
    if (std::strcmp(ClassName(), other.ClassName()) != 0 || ObjectFlags != other.ObjectFlags
        || ObjectTag != other.ObjectTag)
        return false;
    return menu_ == static_cast<const PlatformMenu&>(other).menu_;
}

// A refused source leaves this object unchanged.
bool PlatformMenu::AssignFrom(const PlatformObject& other)
{
    if (!other.IsKindOf(ClassName()))
        return false;
    ObjectFlags = other.ObjectFlags;
    ObjectTag = other.ObjectTag;
    menu_ = static_cast<const PlatformMenu&>(other).menu_;
    return true;
}

// A clone may keep the old menu alive. The next GetMenuObject call here builds a new one from the
// definition, without captions or marks changed at run time.
void PlatformMenu::Reset()
{
    ObjectFlags = 0;
    ObjectTag = 0;
    menu_.reset();
}

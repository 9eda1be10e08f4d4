#pragma once
// Popup menus built from their definition text. A menu class derives from
// PlatformMenu and returns its item list from MenuDefinitionText; the menu
// itself (a MenuObject over QMenu) is built on first use and shared by
// clones. The owner updates captions, check marks and grey states by command
// id, shows the popup, and hears the chosen command through Command.
//
// The definition text: lines separated by "\n"; the first line is the layout
// "2" (12 lines per item) or "1" (11 lines, without the image line); then per
// item: level, caption, name, command id, tip text, shortcut key name, Ctrl
// flag, Shift flag, separator flag, check-mark flag, disabled flag, image.
// Level 0 is the menu-bar entry whose submenu is the popup; an item followed
// by a deeper item opens a submenu of the following deeper items.
#include "platform/event_slot.h"
#include "platform/object_protocol.h"

#include <QPointer>

#include <memory>
#include <vector>

class QAction;
class QMenu;
class QWidget;

// State bits of SetItemState and GetItemState.
namespace MenuItemState {
constexpr int32_t Checked = 2;
constexpr int32_t Disabled = 4;
} // namespace MenuItemState

struct MenuItemRecord {
    int32_t Level = 0;
    Text Caption;
    Text Name;
    int32_t CommandId = 0;
    Text TipText;
    Text ShortcutKey; // a key name such as "F2", or empty
    bool Ctrl = false;
    bool Shift = false;
    bool Separator = false;
    bool Checked = false; // the starting state; the live one is the action's
    bool Disabled = false;
    int32_t Image = -1;
};

// The parsed items of a definition text; false when the text is invalid
// (any bad field makes the whole definition invalid).
bool ParseMenuDefinition(const Text& definition, std::vector<MenuItemRecord>* items);

// The virtual-key code of a shortcut key name ("F2", "A", "Delete"); 0 for a
// name the menus do not know. And the other way round (empty for none).
int32_t VirtualKeyOfKeyName(const Text& name);
Text KeyNameOfVirtualKey(int32_t virtualKey);

class MenuObject {
public:
    // Builds the menu; an invalid definition gives a menu without items.
    explicit MenuObject(const Text& definition);
    ~MenuObject();
    MenuObject(const MenuObject&) = delete;
    MenuObject& operator=(const MenuObject&) = delete;

    bool IsValid() const { return valid_; }
    int32_t ItemCount() const { return static_cast<int32_t>(items_.size()); }
    // The first item with the command id (separators are never found); null
    // when the menu has none.
    MenuItemRecord* FindItem(int32_t commandId);

    Text GetItemText(int32_t commandId) const;
    // Replaces the caption (empty clears it); false for an unknown id.
    bool SetItemText(int32_t commandId, const Text& text);
    Text GetItemExtraText(int32_t commandId) const;
    bool SetItemExtraText(int32_t commandId, const Text& text);
    // Sets and then clears MenuItemState bits; shown at once.
    bool SetItemState(int32_t commandId, int32_t setBits, int32_t clearBits);
    // The item's MenuItemState bits; -1 for an unknown id.
    int32_t GetItemState(int32_t commandId) const;

    // Shows the popup (the submenu of the first level-0 item) at the mouse
    // cursor moved 3 pixels right and down, and waits until it closes. A
    // chosen item raises Command with its id and is returned; 0 when nothing
    // was chosen, the window is null or not created, or there is no popup.
    int32_t TrackPopup(QWidget* window);
    // The same at a point of the screen.
    int32_t TrackPopupAt(QWidget* window, Point screenPoint);

    // The popup's menu (null when there is none), for showing and tests.
    QMenu* Popup() const;

    // Raised with the command id of the chosen item.
    EventSlot<int32_t> Command;

private:
    struct Entry {
        MenuItemRecord record;
        QAction* action = nullptr; // not owned: lives in its menu
        QMenu* submenu = nullptr; // owned through menus_
    };
    const Entry* Find(int32_t commandId) const;
    void ShowCaption(const Entry& entry);

    bool valid_ = false;
    std::vector<Entry> items_;
    std::vector<std::unique_ptr<QMenu>> menus_; // top-level popups; deeper menus are their children
};

class PlatformMenu : public PlatformObject {
    PLATFORM_CLASS(PlatformMenu, PlatformObject)
public:
    // The item list of this menu class; the base has none.
    virtual Text MenuDefinitionText() const { return Text(); }

    // The built menu; the first call builds it from MenuDefinitionText.
    MenuObject* GetMenuObject();
    bool IsItemChecked(int32_t commandId);
    void SetItemChecked(int32_t commandId, bool on);

    // Clones share the built menu; equality compares the header and that
    // menu; reset drops this object's reference.
    bool IsEqual(const PlatformObject& other) const override;
    bool AssignFrom(const PlatformObject& other) override;
    void Reset() override;

private:
    std::shared_ptr<MenuObject> menu_;
};

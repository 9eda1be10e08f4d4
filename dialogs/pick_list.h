#pragma once
// The input box's pick list. It stands in for the widget toolkit's combo box
// (rg_TovrinZuGeKuang1) until that box is in the toolkit: a caption and a
// list-only choice of items with the combo box's operations that the input
// box uses, under the combo box's names. Items whose text is "[-]" are
// separators: shown as a line, never chosen and not numbered.
#include "platform/event_slot.h"
#include "platform/runtime_types.h"

#include <QWidget>

class QComboBox;
class QLabel;

class InputPickList : public QWidget {
public:
    explicit InputPickList(QWidget* parent = nullptr);

    // 1: the list shows each item's ordinal number.
    int32_t ShowNumbers = 0;

    void SetCaption(const Text& caption);
    void AddItem(const Text& text);
    // Inserts at the top (index 0).
    void InsertItem(const Text& text);
    void RemoveItem(int32_t index);
    void RemoveAllItems();
    void SetItemText(int32_t index, const Text& text);
    Text GetItemText(int32_t index) const;
    int32_t ItemCount() const { return int32_t(items_.size()); }
    // The first "[-]" item, or -1.
    int32_t FindSeparatorItem() const;
    // -1 when no item is current.
    int32_t GetCurrentIndex() const;
    // Makes the item current (an index out of range: none) and raises
    // SelectionChanged when the current item changed.
    void SelectItem(int32_t index);

    EventSlot<InputPickList*> SelectionChanged;

    QComboBox* List() const { return list_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Rebuild();
    Text Shown(int32_t index) const;

    TextArray items_;
    QLabel* caption_ = nullptr; // owned as a child
    QComboBox* list_ = nullptr; // owned as a child
    bool rebuilding_ = false;
};

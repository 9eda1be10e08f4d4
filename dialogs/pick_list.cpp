/*
 * Keeps the item texts in items_ and refills the combo box from them after each change, so a row
 * and its item share one index, separators included. The refill makes the combo box report index
 * changes that nobody chose; rebuilding_ holds those back, and SelectionChanged is raised only for
 * changes outside a refill.
 */
#include "dialogs/pick_list.h"

#include <QComboBox>
#include <QLabel>
#include <QStandardItemModel>

namespace {
const Text SeparatorText = QStringLiteral("[-]");
} // namespace

InputPickList::InputPickList(QWidget* parent)
    : QWidget(parent)
    , caption_(new QLabel(this))
    , list_(new QComboBox(this))
{
    caption_->hide();
    list_->setMaxVisibleItems(20);
    QObject::connect(list_, &QComboBox::currentIndexChanged, this, [this](int) {
        if (!rebuilding_)
            SelectionChanged.Fire(this);
    });
}

void InputPickList::SetCaption(const Text& caption)
{
    caption_->setText(caption);
    caption_->setVisible(!caption.isEmpty());
    // Called directly to lay the parts out again, since a new caption does not resize the widget;
    // the event argument is not used.
    resizeEvent(nullptr);
}

void InputPickList::resizeEvent(QResizeEvent*)
{
    int left = 0;
    if (caption_->isVisibleTo(this)) {
        left = caption_->sizeHint().width() + 4;
        caption_->setGeometry(0, 0, left - 4, height());
    }
    list_->setGeometry(left, 0, std::max(1, width() - left), height());
}

// Numbers count the items up to this one without separators: in "A", "[-]", "B" the last is shown
// as "2. B".
Text InputPickList::Shown(int32_t index) const
{
    // One line per item in the list; the item keeps its line breaks.
    Text shown = items_[index];
    shown.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (ShowNumbers == 1) {
        int32_t number = 0;
        for (int32_t i = 0; i <= index; ++i)
            number += items_[i] == SeparatorText ? 0 : 1;
        shown = QStringLiteral("%1. ").arg(number) + shown;
    }
    return shown;
}

// Keeps the current row by position, not by text, so callers that shift items must correct it
// afterwards.
void InputPickList::Rebuild()
{
    const int32_t current = GetCurrentIndex();
    rebuilding_ = true;
    list_->clear();
    for (int32_t i = 0; i < ItemCount(); ++i) {
        if (items_[i] == SeparatorText) {
            // A line that cannot be chosen.
            list_->addItem(Text());
            if (auto* model = qobject_cast<QStandardItemModel*>(list_->model())) {
                if (QStandardItem* item = model->item(i))
                    item->setEnabled(false);
            }
            list_->setItemData(i, QStringLiteral("separator"), Qt::AccessibleDescriptionRole);
        } else {
            list_->addItem(Shown(i));
        }
    }
    list_->setCurrentIndex(current < ItemCount() ? current : -1);
    rebuilding_ = false;
}

void InputPickList::AddItem(const Text& text)
{
    items_.append(text);
    Rebuild();
}

// The old index is read first and moved up by one, so the same item stays current and no event is
// raised.
void InputPickList::InsertItem(const Text& text)
{
    const int32_t current = GetCurrentIndex();
    items_.prepend(text);
    Rebuild();
    rebuilding_ = true;
    list_->setCurrentIndex(current >= 0 ? current + 1 : -1);
    rebuilding_ = false;
}

void InputPickList::RemoveItem(int32_t index)
{
    if (index < 0 || index >= ItemCount())
        return;
    const int32_t current = GetCurrentIndex();
    items_.removeAt(index);
    Rebuild();
    rebuilding_ = true;
    // With item 3 current, removing item 1 makes 2 current; removing the current item leaves none.
    // Neither raises SelectionChanged.
    list_->setCurrentIndex(current == index ? -1 : (current > index ? current - 1 : current));
    rebuilding_ = false;
}

void InputPickList::RemoveAllItems()
{
    items_.clear();
    Rebuild();
}

void InputPickList::SetItemText(int32_t index, const Text& text)
{
    if (index < 0 || index >= ItemCount())
        return;
    items_[index] = text;
    Rebuild();
}

Text InputPickList::GetItemText(int32_t index) const
{
    return index >= 0 && index < ItemCount() ? items_[index] : Text();
}

int32_t InputPickList::FindSeparatorItem() const
{
    return int32_t(items_.indexOf(SeparatorText));
}

// The range check matters inside Rebuild, where the combo box may still hold more rows than
// items_.
int32_t InputPickList::GetCurrentIndex() const
{
    const int index = list_->currentIndex();
    return index >= 0 && index < ItemCount() ? index : -1;
}

void InputPickList::SelectItem(int32_t index)
{
    if (index < 0 || index >= ItemCount())
        index = -1;
    if (index == list_->currentIndex())
        return;
    list_->setCurrentIndex(index);
}

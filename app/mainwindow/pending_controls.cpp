/*
 * Keeps a list of items and a chosen index behind a line edit, and paints a stored path as one
 * line of text.
 */
#include "app/mainwindow/pending_controls.h"

#include <QPainter>

PendingComboBox::PendingComboBox(QWidget* parent)
    : PlatformControl(parent)
    , edit_(new QLineEdit(this))
{
}

void PendingComboBox::SetListText(const Text& items)
{
    // Splitting empty text would give one empty item, not an empty list.
    items_ = items.isEmpty() ? TextArray() : items.split(QStringLiteral("\r\n"));
}

void PendingComboBox::SelectItem(int32_t index, int32_t)
{
    // With three items, 2 is kept, while 3 or -1 becomes -1, which empties the edit.
    current_ = index >= 0 && index < items_.size() ? index : -1;
    edit_->setText(current_ >= 0 ? items_[current_] : Text());
}

void PendingComboBox::resizeEvent(QResizeEvent*)
{
    edit_->setGeometry(rect());
}

PendingPathBox::PendingPathBox(QWidget* parent)
    : PlatformControl(parent)
{
}

void PendingPathBox::SetText(const Text& text)
{
    text_ = text;
    update();
}

void PendingPathBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0xF0, 0xFF, 0xF0));
    p.drawText(rect().adjusted(4, 0, 0, 0), Qt::AlignVCenter, text_);
}

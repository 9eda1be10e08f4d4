/*
 * Translates a combined flag word into a modal Qt message box, and the chosen button back into a
 * numeric id. The lowest hex digit of the flags picks the buttons and the next one the icon; the
 * call then blocks until the box is answered.
 */
#include "platform/system_message_box.h"
#include "platform/message_loop.h"

#include <QMessageBox>

int32_t SystemMessageBox(QWidget* owner, const Text& text, const Text& caption, uint32_t type)
{
    QMessageBox box(owner);
    box.setWindowTitle(caption);
    box.setText(text);
    // The whole digit is compared, since the values share bits: 0x30 contains both 0x10 and 0x20.
    // A type of 0x34 gives a warning icon here and Yes and No below.
    switch (type & 0xF0) {
    case MessageBoxFlags::IconError:
        box.setIcon(QMessageBox::Critical);
        break;
    case MessageBoxFlags::IconQuestion:
        box.setIcon(QMessageBox::Question);
        break;
    case MessageBoxFlags::IconWarning:
        box.setIcon(QMessageBox::Warning);
        break;
    case MessageBoxFlags::IconInformation:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        break;
    }
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton escape = QMessageBox::Ok;
    switch (type & 0xF) {
    case MessageBoxFlags::OkCancel:
        buttons = QMessageBox::Ok | QMessageBox::Cancel;
        escape = QMessageBox::Cancel;
        break;
    case MessageBoxFlags::YesNoCancel:
        buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        escape = QMessageBox::Cancel;
        break;
    case MessageBoxFlags::YesNo:
        buttons = QMessageBox::Yes | QMessageBox::No;
        escape = QMessageBox::No;
        break;
    default:
        buttons = QMessageBox::Ok;
        break;
    }
    box.setStandardButtons(buttons);
    box.setEscapeButton(escape);
    {
        UserInputHold::QuestionWait answerable;
        box.exec();
    }
    QAbstractButton* clicked = box.clickedButton();
    // With no clicked button the answer falls back to the escape choice, so a dismissed Yes/No box
    // counts as No.
    const QMessageBox::StandardButton button = clicked ? box.standardButton(clicked) : escape;
    switch (button) {
    case QMessageBox::Yes:
        return MessageBoxResult::Yes;
    case QMessageBox::No:
        return MessageBoxResult::No;
    case QMessageBox::Cancel:
        return MessageBoxResult::Cancel;
    default:
        return MessageBoxResult::Ok;
    }
}

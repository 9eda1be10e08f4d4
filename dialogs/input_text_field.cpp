#include "dialogs/input_text_field.h"

#include "dialogs/dialog_form.h"
#include "widgets/controls/file_drop_receiver.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>

InputTextField::InputTextField(QWidget* parent)
    : QsciScintilla(parent)
{
    setUtf8(true);
    setMarginWidth(1, 0);
    setFrameShape(QFrame::StyledPanel);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
}

Text InputTextField::GetText() const
{
    return text();
}

void InputTextField::SetText(const Text& text)
{
    setText(text);
}

void InputTextField::AppendTextScrollToEnd(const Text& text)
{
    append(text);
    const int last = int(SendScintilla(SCI_GETLENGTH));
    SendScintilla(SCI_GOTOPOS, last);
    SendScintilla(SCI_SCROLLCARET);
}

void InputTextField::SetFontSpec(const Text& fontSpec)
{
    SetControlFontSpec(*this, fontSpec);
    const QFont font = this->font();
    SendScintilla(SCI_STYLESETFONT, STYLE_DEFAULT, font.family().toUtf8().constData());
    SendScintilla(SCI_STYLESETSIZE, STYLE_DEFAULT, font.pointSize() > 0 ? font.pointSize() : 11);
    SendScintilla(SCI_STYLECLEARALL);
}

void InputTextField::SetWrapMode(int32_t mode)
{
    SendScintilla(SCI_SETWRAPMODE, uintptr_t(mode));
}

int32_t InputTextField::WrapModeValue() const
{
    return int32_t(SendScintilla(SCI_GETWRAPMODE));
}

void InputTextField::dragEnterEvent(QDragEnterEvent* event)
{
    if (!DroppedPathsFromMimeData(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        QsciScintilla::dragEnterEvent(event);
}

void InputTextField::dragMoveEvent(QDragMoveEvent* event)
{
    if (!DroppedPathsFromMimeData(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        QsciScintilla::dragMoveEvent(event);
}

void InputTextField::dropEvent(QDropEvent* event)
{
    const TextArray paths = DroppedPathsFromMimeData(event->mimeData());
    if (paths.isEmpty()) {
        QsciScintilla::dropEvent(event);
        return;
    }
    event->acceptProposedAction();
    FilesDropped.Fire(this, paths);
}

/*
 * Adds file drops and a wrap setting to a Scintilla editor: the drag handlers share one test,
 * whether the data yields file paths, and a drop that does fires FilesDropped, while other drags
 * go to the base class.
 */
#include "dialogs/input_text_field.h"

#include "widgets/controls/file_drop_receiver.h"

#include <QDropEvent>
#include <QMimeData>

InputTextField::InputTextField(QWidget* parent)
    : rg_TovrinHuoHuaBianJiKuang1(parent)
{
    setAcceptDrops(true);
    // In a scroll area the viewport lies under the mouse, so it must accept drops too.
    viewport()->setAcceptDrops(true);
}

void InputTextField::SetWrapMode(int32_t mode)
{
    Call(SCI_SETWRAPMODE, (unsigned long)(mode));
}

int32_t InputTextField::WrapModeValue() const
{
    return int32_t(Call(SCI_GETWRAPMODE));
}

void InputTextField::dragEnterEvent(QDragEnterEvent* event)
{
    if (!DroppedPathsFromMimeData(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        rg_TovrinHuoHuaBianJiKuang1::dragEnterEvent(event);
}

void InputTextField::dragMoveEvent(QDragMoveEvent* event)
{
    if (!DroppedPathsFromMimeData(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        rg_TovrinHuoHuaBianJiKuang1::dragMoveEvent(event);
}

void InputTextField::dropEvent(QDropEvent* event)
{
    const TextArray paths = DroppedPathsFromMimeData(event->mimeData());
    if (paths.isEmpty()) {
        rg_TovrinHuoHuaBianJiKuang1::dropEvent(event);
        return;
    }
    event->acceptProposedAction();
    FilesDropped.Fire(this, paths);
}

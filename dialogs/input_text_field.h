#pragma once
// The input box's text field: the toolkit's code-edit box that also takes
// files dropped on it and reports their paths.
#include "platform/event_slot.h"
#include "platform/runtime_types.h"
#include "widgets/editing/code_edit_box.h"

class InputTextField : public rg_TovrinHuoHuaBianJiKuang1 {
public:
    explicit InputTextField(QWidget* parent = nullptr);

    // 0 no wrapping, 2 wrapping at characters (the editor's wrap modes).
    void SetWrapMode(int32_t mode);
    int32_t WrapModeValue() const;

    // The local files and folders dropped on the field, in program form.
    EventSlot<InputTextField*, const TextArray&> FilesDropped;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

#pragma once
// The input box's text field. It stands in for the widget toolkit's
// code-edit box (rg_TovrinHuoHuaBianJiKuang1) until that box is in the
// toolkit: the same editor control with the few operations the input box
// needs, under the code-edit box's names, so that the box can take the
// toolkit's one in its place.
#include "platform/event_slot.h"
#include "platform/runtime_types.h"

// The editor's headers use Qt's plain keywords, which the program switches
// off.
#define signals Q_SIGNALS
#define slots Q_SLOTS
#include <Qsci/qsciscintilla.h>
#undef signals
#undef slots

class InputTextField : public QsciScintilla {
public:
    explicit InputTextField(QWidget* parent = nullptr);

    // The whole text (line breaks as typed or set).
    Text GetText() const;
    void SetText(const Text& text);
    // Appends text at the end and scrolls to it.
    void AppendTextScrollToEnd(const Text& text);
    // "微软雅黑, 11, 0, 0, 0, 0, 0" and the like.
    void SetFontSpec(const Text& fontSpec);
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

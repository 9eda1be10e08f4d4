#pragma once
// The input box: a window in which the user reads or edits a longer text.
// It shows a prompt, an optional pick list of ready-made instructions with
// the user's own ones (kept in the settings file), a large text field, a bar
// of text tools (restore, clear, paste, import file contents, import file
// paths) and the buttons "完成" and "取消" (or "关闭" for a read-only box).
// Files dropped on the text field become their paths.
#include "dialogs/dialog_form.h"
#include "dialogs/input_text_field.h"
#include "platform/painter.h"
#include "widgets/combo/combo_box.h"
#include "widgets/controls/drawn_button.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>

#include <memory>

// The separators of the pick-list text and of the stored own instructions.
extern const Text PickListSeparator; // "===== 列表分割线 ====="
extern const Text OwnInstructionSeparator; // "===== 提示词 ====="

// The text after its leading label in corner brackets ("【名称】"); with
// ownOnly, only when the text holds the label "【自定义】". Otherwise the
// text as it is.
Text StripInstructionLabel(const Text& text, bool ownOnly);

class rg_TovrinShuRuKuangLei : public DialogForm {
    PLATFORM_CLASS(rg_TovrinShuRuKuangLei, DialogForm)
public:
    rg_TovrinShuRuKuangLei();
    ~rg_TovrinShuRuKuangLei() override;

    QPointer<QWidget> OwnerForm; // not owned
    Text OwnInstructions;
    Text SettingsSection;
    int32_t Editable = 0;
    int32_t Result = 0;
    int32_t Closed = 0;
    QLineEdit SpareField; // 101
    InputTextField TextField; // 102
    QWidget ToolBar; // 103
    rg_TovrinAnNiu1 RestoreButton; // 104
    rg_TovrinAnNiu1 ClearButton; // 105
    rg_TovrinAnNiu1 PasteButton; // 106
    rg_TovrinAnNiu1 ImportContentsButton; // 107
    rg_TovrinAnNiu1 ImportPathsButton; // 108
    rg_TovrinAnNiu1 DoneButton; // 109
    QLabel Prompt; // 110
    Painter PromptMeasure; // 111, hidden: measures the prompt's height
    rg_TovrinAnNiu1 CancelButton; // 112
    rg_TovrinZuGeKuang1 PickList; // 113
    rg_TovrinAnNiu1 AddButton; // 114
    rg_TovrinAnNiu1 DeleteButton; // 115
    rg_TovrinAnNiu1 ModifyButton; // 116
    int32_t Suppress = 0;
    // The field's text as given, and as confirmed with "完成".
    Text StoredText;
    // Receives StoredText when the box is confirmed (ShowInputBox).
    std::shared_ptr<Text> ConfirmedText;

    void DescribeFields(FieldList& f) override;

    int32_t GetDesignWidth() override;
    int32_t GetDesignHeight() override;
    int32_t DialogResult() const override { return Result; }

    // Fills the box before it is shown (user-interface thread).
    void Prepare(const Text& initialText, const Text& prompt, const Text& title, const Text& pickListText,
        const Text& pickListCaption);
    // Creates the window owned by owner (the main window when none), shows
    // it centred and runs OnShown.
    void ShowOn(QWidget* owner);

    void OnShown();
    void LayOut();
    void OnCommand(rg_TovrinAnNiu1* button);
    void OnFilesDropped(const TextArray& paths);
    void OnPickListSelected();
    void OnPromptClick();
    void SaveOwnInstructions();

protected:
    void CreateControls() override;
    bool OnClosing() override;
    void OnDestroyed() override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ImportFiles(bool contents);
    void Tell(const Text& message);

    bool asking_ = false;
    std::shared_ptr<int> eventTarget_ = std::make_shared<int>(0);
};

// The holder of an input box reference.
class rg_TovrinShuRuKuangCanKaoLei : public PlatformObject {
    PLATFORM_CLASS(rg_TovrinShuRuKuangCanKaoLei, PlatformObject)
public:
    rg_TovrinShuRuKuangLei* Box = nullptr; // not owned
};

// Shows an input box and waits until it closes; 1 when the user confirmed
// with "完成", else 0. With resultText the box is editable and resultText
// receives the confirmed text; without it the box is read-only. An empty
// title becomes "输入：" or "信息：". An empty pick-list text hides the pick
// list; settingsSection names the settings section of the own instructions.
// owner null means the main window. May be called from any thread.
int32_t ShowInputBox(const Text& initialText, const Text& prompt, const Text& title, Text* resultText,
    const Text& pickListText, const Text& pickListCaption, const Text& settingsSection,
    QWidget* owner = nullptr);

// The text of a file to import: the file's text in its detected encoding.
// False (and a reason in why) for a file that cannot be read or holds no
// text (binary data).
bool ReadImportedText(const Text& path, Text& text);

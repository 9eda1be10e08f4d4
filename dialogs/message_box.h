#pragma once
// The program's message box: a drawn window with an icon, the wrapped
// message and a row of drawn buttons. It takes the Windows message-box flag
// values (buttons in 0x0F, icon in 0xF0, default button in 0x300, top-most
// 0x10000) and answers with the Windows button ids. Pressing the icon copies
// the message to the clipboard.
#include "dialogs/dialog_form.h"
#include "platform/painter.h"
#include "widgets/controls/drawn_button.h"

#include <memory>
#include <vector>

namespace InfoBoxButton {
constexpr int32_t Ok = 1;
constexpr int32_t Cancel = 2;
constexpr int32_t Abort = 3;
constexpr int32_t Retry = 4;
constexpr int32_t Ignore = 5;
constexpr int32_t Yes = 6;
constexpr int32_t No = 7;
} // namespace InfoBoxButton

// The button ids of the set in flag bits 0x0F, in their order.
IntArray InfoBoxButtonSet(int32_t flags);
// The answer when the box is closed without a button: Cancel where the set
// has one, else No, Ignore or OK.
int32_t InfoBoxClosingResult(int32_t flags);

class rg_TovrinXinXiKuangLei : public DialogForm {
    PLATFORM_CLASS(rg_TovrinXinXiKuangLei, DialogForm)
public:
    rg_TovrinXinXiKuangLei();
    ~rg_TovrinXinXiKuangLei() override;

    Painter IconSurface; // id 101
    Painter TextSurface; // id 102
    Painter MeasureSurface; // id 103, hidden: the message is measured and drawn here
    Text Message;
    int32_t Flags = 0;
    int32_t SecondPassWidthPercent = 100;
    int32_t FirstPassWidthPercent = 50;
    int32_t HeightPercent = 95;
    int32_t MinimumWidthPercent = 20;
    int32_t MinimumHeightPercent = 10;
    int32_t ButtonHeight = 60; // design pixels
    int32_t ButtonExtraWidth = 70; // design pixels beyond the caption
    int32_t Result = 0;
    Text CaptionYes = QStringLiteral("是");
    Text CaptionNo = QStringLiteral("否");
    Text CaptionCancel = QStringLiteral("取消");
    Text CaptionRetry = QStringLiteral("重试");
    Text CaptionIgnore = QStringLiteral("忽略");
    Text CaptionAbort = QStringLiteral("放弃");
    Text CaptionOk = QStringLiteral("确定");
    int32_t Ready = 0;
    int32_t Closed = 0;
    std::vector<std::unique_ptr<rg_TovrinAnNiu1>> Buttons; // right to left
    int32_t FontSize = 15;
    int32_t FocusedId = 0;

    void DescribeFields(FieldList& f) override;

    int32_t GetDesignWidth() override;
    int32_t GetDesignHeight() override;
    int32_t DialogResult() const override { return Result; }

    // Replaces the captions of the button set from "A|B|C" (ShowInfoBoxEx).
    void ApplyCaptions(const Text& captions);
    // Creates the window owned by owner (or top-level), lays it out and
    // shows it (user-interface thread).
    void ShowOn(QWidget* owner);
    void LayOut();

    // The caption and icon of a button id.
    Text CaptionOf(int32_t id) const;
    static int32_t IconOf(int32_t id);

    // The lines the layout made (for tests and the picture).
    const TextArray& Lines() const { return lines_; }
    int32_t LineHeight() const { return lineHeight_; }
    rg_TovrinAnNiu1* ButtonById(int32_t id) const;

protected:
    void CreateControls() override;
    bool OnClosing() override;
    void OnDestroyed() override;

private:
    void BindButton(rg_TovrinAnNiu1& button);
    void Answer(int32_t id);
    void HandleButtonKey(rg_TovrinAnNiu1* button, int32_t virtualKey, int32_t up);
    Text FontSpecOfSize(bool bold) const;

    TextArray lines_;
    int32_t lineHeight_ = 0;
    std::shared_ptr<int> eventTarget_ = std::make_shared<int>(0);
};

// The holder of a message box reference.
class rg_TovrinXinXiKuangCanKaoLei : public PlatformObject {
    PLATFORM_CLASS(rg_TovrinXinXiKuangCanKaoLei, PlatformObject)
public:
    rg_TovrinXinXiKuangLei* Box = nullptr; // not owned
};

// Shows a message box and returns the id of the button that closed it, or
// the set's closing answer when it was closed otherwise. May be called from
// any thread; returns when the box has closed. captions holds up to three
// "|"-separated captions for the set's buttons; owner null means the main
// window. With no screen, or while the program closes, the closing answer
// comes back at once.
int32_t ShowInfoBoxEx(const Text& text, int32_t flags, const Text& title, const Text& captions,
    QWidget* owner, int32_t fontSize);
int32_t ShowInfoBox(const Text& text, int32_t flags, const Text& title);

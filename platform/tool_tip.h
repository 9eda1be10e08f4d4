#pragma once
// A control's own tool-tip control: hover tips for the windows it is given,
// shown in its own text colour and margin (the drawn composite controls use
// green tips with a 3-pixel margin).
#include "platform/runtime_types.h"

#include <QObject>
#include <QPointer>

#include <map>

class QLabel;
class QWidget;

class ToolTipControl : public QObject {
public:
    ToolTipControl();
    ~ToolTipControl() override;

    void SetTextColour(int32_t colour); // 0x00BBGGRR
    void SetMargin(int32_t pixels);
    // The tip of a window; an empty text removes it.
    void SetTip(QWidget* tool, const Text& text);
    Text TipOf(QWidget* tool) const;

    // The label shown while a tip is up (for tests); null when none is shown.
    QLabel* VisibleLabel() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Show(QWidget* tool, const QPoint& globalPos);
    void Hide();
    void ApplyStyle();

    std::map<QWidget*, Text> tips_;
    QPointer<QLabel> label_;
    int32_t textColour_ = 0;
    int32_t margin_ = 0;
};

#pragma once
// Stand-ins for controls that are being built elsewhere:
// each offers the part of the real class's interface that the main window
// calls, so that the window can be wired now. They go once the real classes
// are in.
#include "platform/painter.h"

#include <QLineEdit>

class PendingComboBox : public PlatformControl {
    PLATFORM_CLASS(PendingComboBox, PlatformControl)
public:
    explicit PendingComboBox(QWidget* parent = nullptr);
    int32_t Style = 1;
    int32_t NoArrowBox = 0;
    Text ComponentName;
    void SetCaption(const Text& caption) { caption_ = caption; }
    void SetFont(const Text&) { }
    void SetTip(const Text& tip) { setToolTip(tip); }
    void SetListText(const Text& items);
    void SelectItem(int32_t index, int32_t);
    int32_t GetCurrentIndex() const { return current_; }
    Text GetText() const { return edit_->text(); }
    EventSlot<PendingComboBox*, int32_t> SelectionChanged;
    EventSlot<PendingComboBox*, int32_t> EditKeyDown;
    EventSlot<PendingComboBox*> DropDownOpened;
    EventSlot<PendingComboBox*> DropDownClosed;

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    Text caption_;
    TextArray items_;
    int32_t current_ = -1;
    QLineEdit* edit_;
};

class PendingPathBox : public PlatformControl {
    PLATFORM_CLASS(PendingPathBox, PlatformControl)
public:
    explicit PendingPathBox(QWidget* parent = nullptr);
    Text SegmentSeparator = QStringLiteral("\\");
    int32_t Colours[14] = {};
    int32_t SampleMode = 0;
    void SetText(const Text& text);
    Text GetText() const { return text_; }
    EventSlot<PendingPathBox*, const Text&> SegmentClicked;
    EventSlot<PendingPathBox*, const Text&, const Text&> TextChanging;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Text text_;
};

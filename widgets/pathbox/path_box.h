#pragma once
// The breadcrumb bar above the editor: a separator-joined path drawn as a row
// of segments (a link segment first, then the parts with the separator as a
// segment of its own between them). The segment under the pointer is
// highlighted, a press on a segment reports the path up to it, and the bar
// turns into a one-line edit field in which a path can be typed.
#include "platform/layout_manager.h"
#include "platform/platform_timer.h"
#include "platform/tool_tip.h"
#include "widgets/controls/mouse_watchers.h"

#include <QLineEdit>

#include <functional>
#include <memory>

// The path editor: a line edit whose input its path box sees.
class PathEditField : public QLineEdit {
public:
    std::function<void(int32_t kind, int32_t x, int32_t y)> MouseHook; // MouseEventKind
    std::function<void(int32_t virtualKey)> KeyHook;
    std::function<void()> FocusLostHook;
    std::function<void(bool open)> MenuHook;

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
};

class rg_TovrinLuJingKuang : public LayoutManager {
    PLATFORM_CLASS(rg_TovrinLuJingKuang, LayoutManager)
public:
    using Self = rg_TovrinLuJingKuang;
    explicit rg_TovrinLuJingKuang(QWidget* parent = nullptr);
    ~rg_TovrinLuJingKuang() override;

    Painter BufferPainter; // hidden: drawn and measured here
    Painter ViewPainter; // visible: the picture and the mouse
    PlatformTimer CloseTimer; // polls the left button while the pointer is outside the open editor
    PathEditField Edit;
    TextArray Segments;
    Text Separator = QStringLiteral(".");
    rg_TovrinYiRuYiChuShiJianLei HoverWatcher;
    Text PathText;
    int32_t PlainMode = 0;
    Text HintText;
    int32_t TextColourFirst = 0xFFFFFF;
    int32_t TextColour = 0xFF0090;
    int32_t TextColourHot = 0xFFFFFF;
    int32_t TextColourPressed = 0x00FFFF;
    int32_t TextColourMarked = 0x00FFFF;
    int32_t BackColourFirst = 0x0060C0;
    int32_t BackColour = 0x80FFFF;
    int32_t BackColourHot = 0x483D8B;
    int32_t BackColourPressed = 0x5F52B4;
    int32_t BackColourMarked = 0x5F52B4;
    int32_t BlankColour = 0xFFFFFF;
    int32_t BlankColourHot = 0xECECEC;
    int32_t BorderColour = 0xC080FF;
    int32_t BorderColourHot = 0xFF00FF;
    int32_t HotIndex = -1;
    int32_t MarkedIndex = -1;
    int32_t Pressed = 0;
    int32_t MarkClicked = 0;
    IntArray SegmentStarts;
    IntArray SegmentEnds;
    int32_t FirstPadding = 2;
    int32_t SecondPadding = 2;
    int32_t MouseOutside = 1;
    int32_t EditMenuOpen = 0;
    int32_t EditOnRightRelease = 1;
    int32_t EditOnBlankClick = 1;
    int32_t PressInEdit = 0;

    EventSlot<Self*> TextChanged;
    EventSlot<Self*, const Text&, int32_t> HotSegmentChanged; // path, is separator
    EventSlot<Self*, const Text&, int32_t> SegmentClicked;
    EventSlot<Self*, const Text&, int32_t> SegmentRightClicked;
    EventSlot<Self*, const Text&, int32_t> SegmentDoubleClicked;
    EventSlot<Self*, const Text&, const Text&> EditCommitted; // old path, edited text; non-zero keeps the old
    EventSlot<Self*, const Text&> EditStarted;
    EventSlot<Self*> BlankClicked;

    void DescribeFields(FieldList& f) override;
    bool IsEqual(const PlatformObject& other) const override { return &other == this; }
    int32_t GetDesignWidth() override;
    int32_t GetDesignHeight() override;

    void SetPath(const Text& text);
    void SetText(const Text& text);
    void Redraw();
    // The path up to segment k and whether segment k is a separator.
    Text PathUpTo(int32_t k, int32_t* isSeparator = nullptr) const;
    ToolTipControl& ToolTips() { return toolTips_; }

    // Input handlers (public so that tests can drive them).
    void HandleSurfaceMouse(int32_t kind, int32_t x, int32_t y);
    void HandleLeave(QWidget* left);
    void HandleCloseTick();
    void OpenEditor(int32_t x, int32_t y);
    void CloseEditor();
    void HandleEditMouse(int32_t kind, int32_t x, int32_t y);
    void HandleEditKey(int32_t virtualKey);

protected:
    void CreateControls() override;
    void BindEvents() override;

private:
    // Hides the editor and shows the segments again; the focus goes back
    // to them.
    void LeaveEditMode();

    // Whether text drawn in font shows anything; the answer for the last
    // text asked about (the first segment, the same on every path) is kept.
    bool SegmentHasInk(const Text& text, const QFont& font);

    std::shared_ptr<int> eventTarget_ = std::make_shared<int>(0);
    Text inkCheckedText_;
    QFont inkCheckedFont_;
    bool inkShown_ = false;
    ToolTipControl toolTips_;
    bool leavingEdit_ = false; // the editor's focus loss while it is being hidden closes nothing
};

// The position of the first sub at or after start that no backslash
// precedes; -1 when there is none.
qsizetype FindUnescaped(const Text& text, const Text& sub, qsizetype start, bool ignoreCase);

#pragma once
// The program's owner-drawn combo box. The drop-down list is drawn inside
// the control itself: while it is open the control grows by the list's height
// downwards, or moves up by it when there is no room below; a combo box whose
// parent is a child window floats in the top-level window meanwhile, so that
// the list covers its neighbours. Everything is drawn on a hidden canvas and
// copied to the visible surface in one step.
//
// Styles: 1 editable (an edit field is typed into), 2 list only (default).
// Modes: colour list (ColourMode > 0), link items (LinkMode 1 or 2) and a
// date-time edit field (DateTimeEdit 1).
#include "core/containers/object_queue.h"
#include "core/texts/font_spec.h"
#include "platform/layout_manager.h"
#include "platform/platform_timer.h"
#include "platform/tool_tip.h"
#include "widgets/controls/mouse_watchers.h"
#include "widgets/controls/scroll_bar.h"
#include "widgets/drawing/picture_group.h"

#include <QLineEdit>
#include <QPointer>

#include <functional>
#include <memory>

// One item of a combo box.
class rg_TovrinXiangMu : public PlatformObject {
    PLATFORM_CLASS(rg_TovrinXiangMu, PlatformObject)
public:
    ::Text Text; // the shown text; "[-]" makes a separator
    int32_t Value = 0; // the owner's number; the colour in a colour list
    int32_t IconIndex = 0; // -1: no icon
    int32_t Extra = 0; // kept with the item, -1 when not given
    int32_t TextColour = 0; // 0 normal, 1 greyed, 2 and above a colour

    void DescribeFields(FieldList& f) override
    {
        Base::DescribeFields(f);
        f.Add("Text", Text).Add("Value", Value).Add("IconIndex", IconIndex).Add("Extra", Extra);
        f.Add("TextColour", TextColour);
    }
    // Items compare by their values.
    bool IsEqual(const PlatformObject& other) const override;
};

// The edit field of a combo box: a line edit whose input its combo box sees
// first. A handler answering true has handled the input.
class ComboEditField : public QLineEdit {
public:
    explicit ComboEditField(QWidget* parent = nullptr);

    std::function<bool(int32_t kind, int32_t x, int32_t y)> MouseHook; // MouseEventKind
    std::function<bool(int32_t virtualKey, int32_t keyFlags, int32_t up)> KeyHook;
    std::function<bool(int32_t notches)> WheelHook;
    std::function<void(bool gained)> FocusHook;
    std::function<bool()> SwallowTyping; // true: typed characters do not reach the text

protected:
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    int wheelRemainder_ = 0;
};

// A drawing surface that also reports its keyboard focus.
class ComboSurface : public Painter {
public:
    std::function<void(bool gained)> FocusHook;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

class rg_TovrinZuGeKuang1 : public LayoutManager {
    PLATFORM_CLASS(rg_TovrinZuGeKuang1, LayoutManager)
public:
    using Self = rg_TovrinZuGeKuang1;
    explicit rg_TovrinZuGeKuang1(QWidget* parent = nullptr);
    ~rg_TovrinZuGeKuang1() override;

    int32_t Reserved1 = 0;
    int32_t Reserved2 = 0;
    int32_t Reserved3 = 0;
    Text Caption;
    int32_t CaptionWidth = 0;
    int32_t CaptionHeight = 0;
    int32_t ColourMode = 0;
    int32_t CustomColour = 0;
    ComboEditField Edit;
    std::unique_ptr<rg_TovrinGunDongTiao1> ScrollBar; // created on first need
    ComboSurface BufferPainter; // hidden canvas
    ComboSurface ViewPainter; // visible surface; takes the mouse
    PlatformTimer CloseTimer; // polls the left button while the list is open
    ObjectArray Items; // rg_TovrinXiangMu, in display order
    rg_TovrinTuPianZu Icons;
    int32_t FieldHeight = 0;
    int32_t TextHeight = 0;
    int32_t DrawEnabled = 1;
    int32_t Shown = 0;
    rg_TovrinZiTiLei1 Font;
    int32_t LinkMode = 0;
    Text Tip;
    Text ShownTip;
    Text FontSpec;
    int32_t ShowNumbers = 0;
    int32_t EmptyIconIsFirst = 1;
    int32_t IconHeight = 0;
    int32_t IconWidth = 0;
    int32_t KeptRequestedIndex = 0;
    Text FieldSeparator = QStringLiteral("|");
    Text ListText;
    int32_t CurrentIndex = -1;
    int32_t RequestedIndex = -1;
    int32_t DateTimeEdit = 0;
    int32_t DroppedDown = 0;
    int32_t ItemPadding = 5;
    int32_t FrameColour = 0xAD9EB1;
    int32_t HotFrameColour = 0xFF8800;
    int32_t FieldBackColour = 0xECECEC;
    int32_t Hot = 0;
    int32_t IndicatorHot = 0;
    rg_TovrinYiRuYiChuShiJianLei HoverDetector;
    int32_t PaintLeft = 0;
    int32_t PaintTop = 0;
    int32_t LastDroppedDown = 0;
    int32_t FirstVisibleRow = 0;
    TextArray TagNames;
    int32_t PadNumbers = 1;
    int32_t ListAbove = 0;
    int32_t ListHeight = 0;
    rg_TovrinDuiLieLei RedrawQueue;
    int32_t NoteColour = -1;
    int32_t LastOverflow = 0;
    int32_t CaptionColour = 0xC06000;
    Text SavedTip;
    int32_t AskFieldTextColour = 0;
    int32_t NonSeparatorCount = 0;
    int32_t HideIndicator = 0;
    int32_t ResizeGuard = 0;
    int32_t LastHoverRow = -1;
    int32_t HoverRow = -1;
    int32_t MouseEntered = 0;
    Rect SavedRect;
    int32_t Style = 2;
    int32_t Disabled = 0;
    int32_t OpenScroll = 1;
    int32_t PressInside = 0;
    int32_t PressArmed = 0;
    int32_t OpenWhenEmpty = 0;
    int32_t PasteWhenEmpty = 0;
    int32_t FocusOnClose = 0;
    QPointer<QWidget> HomeParent; // not owned
    QPointer<QWidget> FloatParent; // not owned; null when the home parent is top-level
    int32_t DateTimeDigits = 0;
    Text Reserved4;
    // Not streamed: the visible surface takes no part in the tab order.
    int32_t NoTabStop = 0;

    EventSlot<Self*> SelectionChanged;
    EventSlot<Self*> EditTextChanged;
    EventSlot<Self*> DropDownOpening; // non-zero keeps the list closed
    EventSlot<Self*> DropDownClosed;
    EventSlot<Self*, int32_t, int32_t> EditKeyDown; // key, key flags
    EventSlot<Self*, int32_t, int32_t> EditKeyUp;
    EventSlot<Self*, int32_t> FieldTextColour; // colour so far -> colour to use
    EventSlot<Self*, int32_t, int32_t, int32_t> MouseMove; // x, y, key flags
    EventSlot<Self*> MouseEnter;
    EventSlot<Self*> MouseLeave;
    EventSlot<Self*, int32_t, int32_t, int32_t> LeftButtonDown;
    EventSlot<Self*> FieldClick; // 1 keeps the list closed
    EventSlot<Self*, int32_t> ItemClicking; // row; non-zero: not chosen
    EventSlot<Self*> ItemChosen;
    EventSlot<Self*, const Text&> SelectionChanging; // new text; non-zero keeps the old text
    EventSlot<Self*> ColourChanged;
    EventSlot<Self*> GotFocus;
    EventSlot<Self*> LostFocus;
    EventSlot<Self*> RightClick;
    EventSlot<Self*> DoubleClick;
    EventSlot<Self*, QWidget*> EditLostFocus;
    EventSlot<Self*, QWidget*> EditGotFocus;

    void DescribeFields(FieldList& f) override;
    bool IsEqual(const PlatformObject& other) const override { return &other == this; }

    int32_t GetDesignWidth() override;
    int32_t GetDesignHeight() override;

    void CopyFrom(const rg_TovrinZuGeKuang1& other) { AssignFrom(other); }
    void SetCaption(const Text& caption);
    void MeasureCaption();
    void SetTip(const Text& tip);
    void SetIcon(int32_t iconNumber, int32_t slot);
    int32_t GetColour() const;
    void SetColour(int32_t colour);
    rg_TovrinGunDongTiao1* ListScrollBar();
    int32_t FireSelectionChanged();
    void OnSelectionChanged(std::function<int(Self*)> handler, QObject* target);
    void OnDropDownClosed(QObject* target, std::function<int(Self*)> handler);
    void OnEditKeyDown(QObject* target, std::function<int(Self*, int32_t, int32_t)> handler);
    void OnMouseLeave(QObject* target, std::function<int(Self*)> handler);
    ToolTipControl& ToolTips() { return toolTips_; }

    // Items and the item-list text.
    void SetListText(const Text& list);
    void AddItem(const Text& text, int32_t icon, const Text& tagName);
    void InsertItem(const Text& text, int32_t icon, const Text& tagName);
    void RemoveItem(int32_t index);
    void SetItemText(int32_t index, const Text& text);
    Text GetItemText(int32_t index) const;
    int32_t GetItemValue(int32_t index) const;
    int32_t FindSeparatorItem() const;
    int32_t GetCurrentIndex() const;
    void SelectItem(int32_t index);
    void SelectByText(const Text& text);
    Text GetText() const;
    int32_t ItemCount() const { return int32_t(Items.size()); }
    rg_TovrinXiangMu* Item(int32_t index) const;

    // The date-time field.
    int32_t StepDateTimeField(int32_t key);

    // Painting.
    void PaintItem(const rg_TovrinXiangMu& item, bool blank, int32_t rowHeight, int32_t isHover,
        int32_t isCurrent, int32_t iconAndCaptionOnly, int32_t reserveRight, int32_t drawCaption,
        int32_t number);
    void ShowItemTip();

    // Layout and placement.
    void Relayout();
    int32_t ComputeListHeight(int32_t top);
    void UpdateFloatingParent();
    void UpdateListScrollBar(int32_t rangeOnly);
    void OnCreated();
    int32_t GetRowHeight() const;
    int32_t GetVisibleRowCount() const;
    int32_t GetIndicatorLeft() const;
    int32_t PadPixels() const;
    int32_t FieldTextLeft() const;
    int32_t FieldTop() const;

    // The list's behaviour.
    void OnListMouseMove(QWidget* sender, int32_t x, int32_t y, int32_t keyFlags);
    void ToggleList();
    void FinishColourChoice();
    int32_t RaiseColourChanged();
    void OnRightClick(QWidget* sender);

    // Input routing (public so that tests can drive it).
    bool HandleWheel(int32_t notches);
    void HandleSize(int32_t width, int32_t height);
    void HandleShown();
    void HandleLeave();
    void HandleCloseTick();
    void HandleSurfaceMouse(int32_t kind, int32_t x, int32_t y, int32_t keyFlags);
    void HandleSurfaceFocus(bool gained);
    bool HandleEditMouse(int32_t kind);
    bool HandleEditKey(int32_t key, int32_t keyFlags, int32_t up);
    bool HandleEditWheel(int32_t notches);
    void HandleEditFocus(bool gained);
    void HandleEditChanged();

protected:
    void CreateControls() override;
    void BindEvents() override;
    void OnWindowCreated() override;

private:
    // Moves and sizes the control without its size handler relaying out.
    void PlaceSelf(int32_t x, int32_t y, int32_t width, int32_t height);
    void ParseListText(const Text& list);
    void SetEditText(const Text& text);
    void ApplyPen(int32_t colour);
    void ApplyFill(int32_t colour);

    std::shared_ptr<int> eventTarget_ = std::make_shared<int>(0);
    ToolTipControl toolTips_;
    QPointer<QWidget> placeholder_; // holds the control's place in its layout while it floats
    int32_t firstShowDone_ = 0;
    bool reparenting_ = false; // the focus moves only because the control changes windows
};

// The number drawn before a row's text: with padNumbers, zero-filled to the
// digits of nonSeparatorCount; then a full stop. Empty for a number below 1.
Text ComboRowNumberPrefix(int32_t number, int32_t nonSeparatorCount, int32_t padNumbers);

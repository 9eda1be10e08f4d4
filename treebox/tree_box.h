#pragma once
// The program's tree box: a drawn tree on top of TreeItemStore. The store
// holds the items; the control lays out and paints only the rows in view,
// drives its two scroll bars, and turns keys, presses, hovering, in-place
// renaming and drags into item changes and owner events.
//
// Coordinates: the rows are laid out on a surface as wide as the widest row
// (up to 65535 pixels). The visible part of that surface is drawn with an x
// offset (SurfaceLeft, 0 or negative while scrolled horizontally) instead of
// being allocated whole, so every x kept in the row arrays and hit records is
// a surface x; a window x is the surface x plus SurfaceLeft.
#include "core/containers/run_once_latch.h"
#include "core/texts/font_spec.h"
#include "platform/layout_manager.h"
#include "platform/platform_timer.h"
#include "platform/tool_tip.h"
#include "services/json/lenient_json.h"
#include "treebox/tree_item_store.h"
#include "widgets/controls/file_drop_receiver.h"
#include "widgets/controls/scroll_bar.h"

#include <QImage>
#include <QLineEdit>

#include <functional>
#include <memory>

// The hit record: where a pointer position lies among the drawn rows.
class rg_TovrinShuXingKuangZuoBiao : public PlatformObject {
    PLATFORM_CLASS(rg_TovrinShuXingKuangZuoBiao, PlatformObject)
public:
    int32_t X = 0; // surface x
    int32_t Y = 0;
    int32_t Part = 0; // RowPart
    int32_t Zone = 0; // DropZone
    int32_t Item = 0; // -1 none

    void DescribeFields(FieldList& f) override
    {
        Base::DescribeFields(f);
        f.Add("X", X).Add("Y", Y).Add("Part", Part).Add("Zone", Zone).Add("Item", Item);
    }
};

namespace RowPart {
constexpr int32_t ExpandBox = 0;
constexpr int32_t CheckBox = 1;
constexpr int32_t Item = 2; // icon and text
constexpr int32_t Elsewhere = 3;
constexpr int32_t BelowRows = -1;
} // namespace RowPart

namespace DropZone {
constexpr int32_t Before = 0;
constexpr int32_t Onto = 1;
constexpr int32_t After = 2;
} // namespace DropZone

// The visible row surface: a painter that also reports losing the focus.
class TreeRowSurface : public Painter {
    PLATFORM_CLASS(TreeRowSurface, Painter)
public:
    explicit TreeRowSurface(QWidget* parent = nullptr);
    EventSlot<TreeRowSurface*> FocusLost;

protected:
    void focusOutEvent(QFocusEvent* event) override;
};

// The in-place rename box: an edit box that reports losing the focus and the
// keys pressed in it.
class TreeRenameBox : public QLineEdit, public PlatformObject {
    PLATFORM_CLASS(TreeRenameBox, PlatformObject)
public:
    explicit TreeRenameBox(QWidget* parent = nullptr);
    EventSlot<TreeRenameBox*> FocusLost;
    EventSlot<TreeRenameBox*, int32_t, int32_t> KeyDown; // virtual key, key flags

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

class rg_TovrinShuXingKuang : public LayoutManager, public TreeItemStore {
    PLATFORM_CLASS(rg_TovrinShuXingKuang, LayoutManager)
public:
    using Self = rg_TovrinShuXingKuang;
    using HitRecord = rg_TovrinShuXingKuangZuoBiao;
    static constexpr int32_t NoColumn = 2147483647; // a row without an expand box or check box
    static constexpr int32_t LongestRowText = 1000;
    static constexpr int32_t WidestSurface = 65535;

    explicit rg_TovrinShuXingKuang(QWidget* parent = nullptr);
    ~rg_TovrinShuXingKuang() override;

    // ---- Members, in stream order (the store's own members are listed in
    // DescribeFields at their places) ----
    Text ToolTipText; // the box's own tip, joined to a clipped row's text
    rg_TovrinWenJianTuoFangLei FileDropReceiver;
    TextArray DroppedPaths;
    int32_t LeftIndent = 0; // design pixels before every row
    int32_t Level1Indent = 0; // design pixels more before level-1 rows
    rg_TovrinDuiLieWeiYiLei RelayoutLatch;
    int32_t NoCheckBoxLevel = -1; // a level whose rows reserve no check-box room
    int32_t CountSuffixLevel = -1; // a level whose rows show " (N)" descendants
    int32_t RaiseItemTextColour = 0;
    int32_t RaiseSelectedBackColour = 0;
    int32_t RaiseItemDisplayText = 0;
    int32_t DropFeedbackMode = 0; // 0 every target, 1 all but the row outside its parts, 2 only the item area
    int32_t FocusColourMode = 0; // 0 item colours; 1, 2, 3 dim rows outside the selection's focus
    int32_t FocusTextColour = -1;
    int32_t DimTextColour = 0x808080;
    int32_t KeepScrollAtEnd = 0;
    int32_t NoHorizontalScrollBar = 0;
    int32_t GreyedOut = 0;
    Text SpareText;
    rg_TovrinJSONLei JsonDocument;
    rg_TovrinGunDongTiao1 VerticalBar;
    rg_TovrinGunDongTiao1 HorizontalBar;
    Painter HorizontalBarFiller;
    Painter VerticalBarFiller;
    TreeRenameBox RenameBox;
    Painter DrawingSurface; // never shown: every row is drawn here
    TreeRowSurface RowSurface; // shows the picture; takes the mouse and the keys
    PlatformTimer RenameTimer; // 200 ms delayed rename
    PlatformTimer ResizeTimer; // 50 ms poll while a resize drag lasts
    int32_t RenameOnClick = 0;
    int32_t RowsInView = 0;
    int32_t TextColour = 0;
    int32_t TextBackColour = -1;
    int32_t BackColour = 0xFFFFFF;
    int32_t RowHeight = 0;
    int32_t ExpandColumnWidth = 0;
    int32_t CheckBoxSize = 0;
    int32_t IconSize = 0;
    int32_t ExpandBoxSize = 0;
    int32_t TextHeight = 0;
    QList<QImage> ImageList; // the pictures items name by index
    IntArray ImageRasterModes;
    int32_t VerticalBarShown = 0;
    int32_t HorizontalBarShown = 0;
    int32_t HoverItem = -1;
    int32_t MouseRow = 0;
    int32_t LastHoverItem = 0;
    IntArray RowItems;
    IntArray RowExpandBoxX;
    IntArray RowCheckBoxX;
    IntArray RowHitLeft;
    IntArray RowHitRight;
    TreeItemLocator TopRowLocator;
    int32_t FullRowSelect = 0;
    int32_t ClickEmptyClearsSelection = 0;
    int32_t ItemHeight = -1; // design pixels; below 1 the text height
    Text FontName;
    int32_t FontSize = 11;
    int32_t Margin = 6;
    int32_t RowGap = 3;
    int32_t HotTrack = 0;
    int32_t ShowLines = 1;
    int32_t CheckBoxes = 0;
    TreeIndexCache SpareCache1; // never filled
    TreeIndexCache SpareCache2; // never filled
    int32_t Shown = 0; // 1 while the box's window is shown
    int32_t KeyNavigationReady = 1;
    Mutex KeyNavigationLock; // guards KeyNavigationReady
    HitRecord LastDragHit;
    HitRecord MouseHit;
    int64_t LastAutoScrollTick = 0;
    int32_t Dragging = 0;
    int32_t DragEnabled = 0;
    IntToTextMap RowTips; // row slot -> the text of a row not wholly in view
    int32_t MouseDownBusy = 0;
    int32_t DragArmed = 0;
    int32_t SpareFlag = 0;
    HitRecord PressHit;
    // The pointer-state tracker's button event count right after the press
    // that armed the drag (not streamed).
    uint64_t DragPressCount = 0;
    int32_t ReselectNotifies = 0;
    int32_t RenameArmed = 0;
    int32_t ReleaseRow = 0;
    int32_t Renaming = 0;
    // Kept with the rename box (not streamed).
    int32_t RenameItem = -1;
    Text RenameOriginalText;
    // The surface width of the last pass and its left edge in the window.
    int32_t SurfaceWidth = 0;
    int32_t SurfaceLeft = 0;

    // ---- Events (the raising box first; not copied, not streamed). The
    // store's SelectionChanged carries the box as a TreeItemStore. ----
    EventSlot<Self*> LostFocus;
    EventSlot<Self*, const TextArray&> FilesDropped;
    EventSlot<Self*, int32_t, int32_t> ItemTextColour; // item, colour -> colour
    EventSlot<Self*, int32_t, int32_t> SelectedTextColour; // item, colour -> background colour
    EventSlot<Self*, int32_t, Text&> ItemDisplayText; // item, text (may be changed)
    EventSlot<Self*> RightClick;
    EventSlot<Self*, int32_t, const Text&, const Text&> AfterRename; // item, old, new -> nonzero keeps old
    EventSlot<Self*, int32_t, Text&> BeforeRename; // item, name (may be changed) -> nonzero refuses
    EventSlot<Self*, int32_t> HoverItemChanged;
    EventSlot<Self*, int32_t, int32_t> KeyDown; // key code, KeyStateFlags
    EventSlot<Self*, const HitRecord&, const HitRecord&> DragHover; // press, current
    EventSlot<Self*, const HitRecord&, const HitRecord&> Drop; // press, drop
    EventSlot<Self*, int32_t> BeforeExpandToggle; // nonzero cancels
    EventSlot<Self*, int32_t> ExpandToggled;
    EventSlot<Self*, int32_t> BeforeCheckToggle; // nonzero cancels
    EventSlot<Self*, int32_t> CheckToggled;
    EventSlot<Self*, int32_t> ItemMouseDown; // item or -1
    EventSlot<Self*> Hidden;

    // ---- Binders of the owner's events: a QObject target or a shared one;
    // a null target unbinds. ----
    template <typename Target> void OnRightClick(Target target, std::function<int(Self*)> handler)
    {
        BindOwner(RightClick, target, std::move(handler));
    }
    template <typename Target>
    void OnAfterRename(Target target, std::function<int(Self*, int32_t, const Text&, const Text&)> handler)
    {
        BindOwner(AfterRename, target, std::move(handler));
    }
    template <typename Target>
    void OnSelectionChanged(Target target, std::function<int(Self*, int32_t, int32_t, int32_t)> handler)
    {
        std::function<int(TreeItemStore*, int32_t, int32_t, int32_t)> adapted;
        if (handler)
            adapted = [this, handler](TreeItemStore*, int32_t item, int32_t cause, int32_t same) {
                return handler(this, item, cause, same);
            };
        BindOwner(SelectionChanged, target, std::move(adapted));
    }
    template <typename Target>
    void OnHoverItemChanged(Target target, std::function<int(Self*, int32_t)> handler)
    {
        BindOwner(HoverItemChanged, target, std::move(handler));
    }
    template <typename Target>
    void OnKeyDown(Target target, std::function<int(Self*, int32_t, int32_t)> handler)
    {
        BindOwner(KeyDown, target, std::move(handler));
    }
    template <typename Target>
    void OnDragHover(Target target, std::function<int(Self*, const HitRecord&, const HitRecord&)> handler)
    {
        BindOwner(DragHover, target, std::move(handler));
    }
    template <typename Target>
    void OnDrop(Target target, std::function<int(Self*, const HitRecord&, const HitRecord&)> handler)
    {
        BindOwner(Drop, target, std::move(handler));
    }

    // ---- The object ----
    int32_t GetDesignWidth() override;
    int32_t GetDesignHeight() override;
    void DescribeFields(FieldList& f) override;
    bool IsEqual(const PlatformObject& other) const override { return this == &other; }
    bool AssignFrom(const PlatformObject& other) override;
    void LoadFromStream(ByteStream& stream) override;

    void SetFontName(const Text& name) { FontName = name; }
    // Adds a picture (bytes in any format the picture decoder reads) to the
    // image list; its index, or -1 when the bytes are omitted or give no
    // picture of nonzero size (the list keeps its other pictures).
    int32_t AddImage(const std::optional<ByteBuffer>& pictureBytes = std::nullopt);

    // ---- Layout (the store's hooks) ----
    void Relayout(int32_t topItem) override;
    // The row font as a FontSpecText (no styles).
    Text RowFontSpec() const;

    // ---- Painting ----
    int32_t DrawCheckBox(int32_t x, int32_t y, int32_t size, uint8_t state);
    void DrawIcon(int32_t x, int32_t y, int32_t image);

    // ---- Keyboard and mouse (x and y are surface coordinates) ----
    int32_t HitTest(int32_t x, int32_t y, int32_t& part, int32_t& zone);
    // What a left press at x in a drawn row's slot takes: its expand box,
    // its check box, the item (which it selects), or nothing (Elsewhere).
    int32_t PressedPart(int32_t x, int32_t slot) const;
    // The item whose row shows its icon or text at the row surface's point
    // (the surface widget's own pixels), where a press selects it; -1 for
    // an empty place, an expand box or a check box.
    int32_t ItemAt(const QPoint& point) const;
    // The item that a left press at the row surface's point would select
    // first of all; -1 when it would select none (also while a press is
    // being handled).
    int32_t ItemSelectedByPressAt(const QPoint& point) const;
    void HandleKeyDown(int32_t key, int32_t keyFlags);
    void HandleMouseDown(int32_t button, int32_t x, int32_t y); // button 0 left, -1 right
    void HandleLeftButtonUp(int32_t x, int32_t y);
    void HandleDoubleClick(int32_t x);
    void HandleMouseMove(int32_t x, int32_t y);
    void HandleWheel(int32_t notches);
    int32_t FireBeforeExpandToggle(int32_t item) { return BeforeExpandToggle.Fire(this, item); }
    int32_t FireItemMouseDown(int32_t item) { return ItemMouseDown.Fire(this, item); }

    // ---- In-place rename and drag feedback ----
    int32_t BeginRename(int32_t item, int32_t row);
    void FinishRename(QObject* sender);
    int32_t FireDrop(const HitRecord& press, const HitRecord& drop) { return Drop.Fire(this, press, drop); }

    // The row slot of a surface y (pixels above the first row count as slot 0).
    int32_t RowSlotAt(int32_t y) const;
    bool IsDrawnRow(int32_t slot) const { return slot >= 0 && slot < RowItems.size(); }
    // The tool-tip control of the row surface.
    ToolTipControl& RowToolTips() { return toolTips_; }

protected:
    void CreateControls() override;
    void BindEvents() override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

    void RevealItemRow(int32_t index) override;
    void ResetVerticalScroll() override;

private:
    struct RowLayout; // one drawn row of a pass

    template <typename Slot, typename Handler> void BindOwner(Slot& slot, QObject* target, Handler handler)
    {
        if (target == nullptr || !handler)
            slot.Unbind();
        else
            slot.Bind(target, std::move(handler));
    }
    template <typename Slot, typename T, typename Handler>
    void BindOwner(Slot& slot, const std::shared_ptr<T>& target, Handler handler)
    {
        if (!target || !handler)
            slot.Unbind();
        else
            slot.Bind(target, std::move(handler));
    }
    template <typename Slot, typename Handler> void BindOwner(Slot& slot, std::nullptr_t, Handler)
    {
        slot.Unbind();
    }

    // Layout.
    void RunRelayoutPasses(int32_t topItem);
    void ComputeGeometry();
    bool LayOutRows(QList<RowLayout>& rows, bool restartable);
    void LayOutRow(RowLayout& row);
    void PaintRow(const RowLayout& row);
    void PaintConnectingLines(const QList<RowLayout>& rows);
    bool NextSiblingBelowRows(const QList<RowLayout>& rows, int32_t slot);
    void PaintDropMark(const RowLayout& row);
    void UpdateScrollBars();
    int32_t VisibleWidth() const;
    int32_t HorizontalMaximum() const;
    int32_t ClientWidth() const { return width(); }
    int32_t ClientHeight() const { return height(); }
    int32_t VerticalBarWidth() const { return VerticalBar.width(); }
    int32_t HorizontalBarHeight() const { return HorizontalBar.height(); }
    int32_t ExpandColumnX(int32_t level) const;
    int32_t Centred(int32_t difference) const;
    bool LocatorAt(int32_t recordStart, TreeItemLocator& locator) const;
    void ApplyRowFont(bool bold, bool underline);
    int32_t DisplayTextColour(int32_t item, TreeItemLocator& locator);

    // The byte offset of the item's entry in VisibleRowList, searched outward
    // from a hint offset; -1 when it is not a row.
    int32_t RowOffsetNear(int32_t item, int32_t hint) const;
    void SpliceRowsAfterFlip(int32_t item, bool expanded);

    // Routing.
    void HandleSizeChanged();
    void HandleVerticalPosition(int32_t position);
    void HandleHorizontalPosition(int32_t position);
    void HandleThumbReleased();
    void HandleSurfaceMouse(Painter* surface, int32_t kind, int32_t x, int32_t y);
    void HandleRenameTick();
    void HandleResizeTick();
    void StepDrag();
    void EndDrag();
    void CancelDrag();
    void SetRowSurfaceTip(const Text& text);

    std::shared_ptr<int> eventTarget_ = std::make_shared<int>(0);
    ToolTipControl toolTips_;
    rg_TovrinZiTiLei1 rowFont_; // the row font; painting varies bold and underline
    Text rowFontSpec_;
    Text appliedFontSpec_; // the font DrawingSurface has now
    int64_t topLocatorKey_ = -1; // the change of the items TopRowLocator belongs to
    // The first and last rows of the last pass, from which a later top row is
    // found by scanning on while the offset cache is not ready.
    struct KnownRow {
        int32_t item = -1;
        TreeItemLocator locator;
        int64_t key = -1;
    };
    KnownRow knownRows_[2];
    int32_t pendingTopItem_ = -1; // a top item asked for while a pass ran
    int32_t horizontalPosition_ = 1;
    int32_t selectionRowHint_ = 0; // where the selection's row entry was last seen
    bool destroying_ = false;
};

// The tree box as an object: its members and defaults, the child controls it
// creates, the routing of their events to its handlers, the image list and
// the object protocol.
#include "treebox/tree_box.h"

#include "platform/dpi_scale.h"
#include "platform/svg_kit.h"
#include "platform/virtual_keys.h"
#include "platform/window_helpers.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>

namespace {
// Builds the tree box out of its child controls and passes what they report to the box's handlers.
// CreateControls binds the events first and then creates the painters, the two scroll bars and the
// rename box; most of the handlers end in Relayout, which rebuilds the rows in view. Every binding
// names eventTarget_ as its target, so the destructor can cut them together before it stops the
// timers and the task pool. DescribeFields is the one field list behind both assigning and
// loading, and two thread-local variables change how it treats the task pool during those calls.
// Both calls end by dropping the caches and the top row locator, which belong to the items held
// before.
constexpr int32_t TipTextColour = 0x008000;
// In design pixels; CreateControls scales it by the DPI before placing the bars.
constexpr int32_t DesignBarThickness = 17;
} // namespace

TreeRowSurface::TreeRowSurface(QWidget* parent)
    : Painter(parent)
{
}

// The base class finishes its own handling before FocusLost fires, so a handler finds the painter
// already in its unfocused state.
void TreeRowSurface::focusOutEvent(QFocusEvent* event)
{
    Painter::focusOutEvent(event);
    FocusLost.Fire(this);
}

TreeRenameBox::TreeRenameBox(QWidget* parent)
    : QLineEdit(parent)
{
}

void TreeRenameBox::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    FocusLost.Fire(this);
}

// The edit box applies the key before KeyDown fires, so a handler that ends the rename on Return
// sees the text as the key left it. A key without a virtual key code gives 0 and is typed but not
// reported.
void TreeRenameBox::keyPressEvent(QKeyEvent* event)
{
    const int32_t key = VirtualKeyFromQtKey(event->key(), event->modifiers());
    QLineEdit::keyPressEvent(event);
    if (key != 0)
        KeyDown.Fire(this, key, KeyStateFlagsFromModifiers(event->modifiers()));
}

// Sets up only what needs no window; the children get theirs in CreateControls.
rg_TovrinShuXingKuang::rg_TovrinShuXingKuang(QWidget* parent)
    : LayoutManager(parent)
{
    UserDataWidth = 8;
    // The header size follows from the two item format flags, so it is computed from their
    // defaults here rather than written as a number.
    HeaderSize = GetItemHeaderSize(PerItemColours != 0, ExtraValueField != 0);
    setAutoFillBackground(false);
    toolTips_.SetTextColour(TipTextColour);
    // Every file of a drop is reported on its own; the last one completes it.
    FileDropReceiver.DropEvent.Bind(
        eventTarget_, [this](rg_TovrinWenJianTuoFangLei*, int32_t count, int32_t index, const Text& path) {
            // Index 0 starts a new drop and discards the paths of the last one. With three files
            // the calls carry indexes 0, 1 and 2: the list is cleared at 0, grows at each call,
            // and FilesDropped fires once at 2 (2 + 1 == 3) with all three paths.
            if (index == 0)
                DroppedPaths.clear();
            DroppedPaths.append(path);
            if (index + 1 == count)
                FilesDropped.Fire(this, DroppedPaths);
            return 0;
        });
}

rg_TovrinShuXingKuang::~rg_TovrinShuXingKuang()
{
    // Events still on their way from the children find no target.
    destroying_ = true;
    eventTarget_.reset();
    // An interval of 0 stops a timer, here and throughout the box.
    RenameTimer.SetInterval(0);
    ResizeTimer.SetInterval(0);
    // This body runs before members and base classes are destroyed, so the pool is brought down to
    // zero threads while the data its tasks may use still exists.
    if (TaskPool.TargetThreadCount.load() > 0)
        TaskPool.Start(0);
}

int32_t rg_TovrinShuXingKuang::GetDesignWidth()
{
    return RoundByDpi(500);
}

int32_t rg_TovrinShuXingKuang::GetDesignHeight()
{
    return RoundByDpi(350);
}

namespace {
// Set while a box is assigned, so that the field lists of both boxes leave
// the task pool out; and, while a box is loaded, the pool that takes the
// streamed pool's values in place of the box's own.
thread_local bool skipTaskPoolField = false;
// Null except inside LoadFromStream. Being thread-local, it leaves a box that another thread
// streams at the same moment untouched.
thread_local rg_TovrinXianChengChiLei* streamedTaskPool = nullptr;

// The settings of a task pool, without its workers, queue and locks.
void CopyPoolSettings(rg_TovrinXianChengChiLei& to, const rg_TovrinXianChengChiLei& from)
{
    // Settings that are read with load() are taken one by one, not as a single snapshot; a setting
    // changed during the copy may arrive in its old or new value.
    to.SeedRandomPerThread = from.SeedRandomPerThread.load();
    to.MinTaskInterval = from.MinTaskInterval.load();
    to.MaxThreads = from.MaxThreads;
    to.TakeNewestFirst = from.TakeNewestFirst.load();
    to.ColumnCount = from.ColumnCount.load();
    to.NoIdleSleep = from.NoIdleSleep.load();
    to.PauseEveryThreads = from.PauseEveryThreads;
    to.PauseSeconds = from.PauseSeconds;
    to.WaitForThreadCount = from.WaitForThreadCount;
}

// Lists the fields of one index cache. Only the sibling cache passes withNext, which puts its
// second table between Entries and Valid.
void AddCache(FieldList& f, TreeIndexCache& cache, bool withNext)
{
    f.Add("Entries", cache.Entries);
    if (withNext)
        f.Add("NextEntries", cache.NextEntries);
    f.Add("Valid", cache.Valid)
        .Add("PassFlag", cache.PassFlag)
        .Add("Key", cache.Key)
        .Add("Latch", cache.Latch);
}
} // namespace

// Lists the fields for streaming and assigning. The order of the Add calls is the stream order, so
// moving, adding or dropping one changes what is read and written. Fields of the item store stand
// among the box's own, at their places in that order.
void rg_TovrinShuXingKuang::DescribeFields(FieldList& f)
{
    Base::DescribeFields(f);
    f.Add("ToolTipText", ToolTipText)
        .Add("FileDropReceiver", FileDropReceiver)
        .Add("DroppedPaths", DroppedPaths)
        .Add("LeftIndent", LeftIndent)
        .Add("Level1Indent", Level1Indent)
        .Add("RelayoutLatch", RelayoutLatch);
    // There are three cases: while a box is assigned the pool is left out, while one is loaded the
    // temporary pool stands in for it, and otherwise the box's own pool is listed. The skip flag
    // is tested first and wins over the pointer.
    if (!skipTaskPoolField)
        f.Add("TaskPool", streamedTaskPool != nullptr ? *streamedTaskPool : TaskPool);
    f.Add("UseTaskPool", UseTaskPool)
        .Add("NoCheckBoxLevel", NoCheckBoxLevel)
        .Add("CountSuffixLevel", CountSuffixLevel)
        .Add("IndexTasksOff", IndexTasksOff)
        .Add("RaiseItemTextColour", RaiseItemTextColour)
        .Add("RaiseSelectedBackColour", RaiseSelectedBackColour)
        .Add("RaiseItemDisplayText", RaiseItemDisplayText)
        .Add("DropFeedbackMode", DropFeedbackMode)
        .Add("FocusColourMode", FocusColourMode)
        .Add("FocusTextColour", FocusTextColour)
        .Add("DimTextColour", DimTextColour)
        .Add("KeepScrollAtEnd", KeepScrollAtEnd)
        .Add("NoHorizontalScrollBar", NoHorizontalScrollBar)
        .Add("GreyedOut", GreyedOut)
        .Add("SpareText", SpareText)
        .Add("JsonDocument", JsonDocument)
        .Add("VerticalBar", VerticalBar)
        .Add("HorizontalBar", HorizontalBar)
        .Add("HorizontalBarFiller", HorizontalBarFiller)
        .Add("VerticalBarFiller", VerticalBarFiller)
        .Add("RenameBox", RenameBox)
        .Add("DrawingSurface", DrawingSurface)
        .Add("RowSurface", RowSurface)
        .Add("RenameTimer", RenameTimer)
        .Add("ResizeTimer", ResizeTimer)
        .Add("ItemBuffer", ItemBuffer)
        .Add("RenameOnClick", RenameOnClick)
        .Add("ItemMarker", ItemMarker)
        .Add("MarkerLength", MarkerLength)
        .Add("HeaderSize", HeaderSize)
        .Add("ItemCount", ItemCount)
        .Add("RowsInView", RowsInView)
        .Add("TextColour", TextColour)
        .Add("TextBackColour", TextBackColour)
        .Add("BackColour", BackColour)
        .Add("RowHeight", RowHeight)
        .Add("ExpandColumnWidth", ExpandColumnWidth)
        .Add("CheckBoxSize", CheckBoxSize)
        .Add("IconSize", IconSize)
        .Add("ExpandBoxSize", ExpandBoxSize)
        .Add("TextHeight", TextHeight)
        // ImageList: pictures are objects, which the stream leaves out.
        .Add("ImageRasterModes", ImageRasterModes)
        .Add("AutoRedraw", AutoRedraw)
        .Add("TopItem", TopItem)
        .Add("CheckMode", CheckMode)
        .Add("VerticalBarShown", VerticalBarShown)
        .Add("HorizontalBarShown", HorizontalBarShown)
        .Add("HoverItem", HoverItem)
        .Add("SelectionCause", SelectionCause)
        .Add("MouseRow", MouseRow)
        .Add("LastHoverItem", LastHoverItem)
        .Add("RowItems", RowItems)
        .Add("RowExpandBoxX", RowExpandBoxX)
        .Add("RowCheckBoxX", RowCheckBoxX)
        .Add("RowHitLeft", RowHitLeft)
        .Add("RowHitRight", RowHitRight)
        .Add("TopRowLocator", TopRowLocator)
        .Add("PerItemColours", PerItemColours)
        .Add("ExtraValueField", ExtraValueField)
        .Add("FullRowSelect", FullRowSelect)
        .Add("ClickEmptyClearsSelection", ClickEmptyClearsSelection)
        .Add("ItemHeight", ItemHeight)
        .Add("FontName", FontName)
        .Add("FontSize", FontSize)
        .Add("SelectedItem", SelectedItem)
        .Add("Margin", Margin)
        .Add("RowGap", RowGap)
        .Add("HotTrack", HotTrack)
        .Add("ShowLines", ShowLines)
        .Add("CheckBoxes", CheckBoxes)
        .Add("VisibleRowListKey", VisibleRowListKey)
        .Add("VisibleRowCount", VisibleRowCount)
        .Add("VisibleRowList", VisibleRowList);
    AddCache(f, ItemOffsetCache, false);
    AddCache(f, ParentIndexCache, false);
    AddCache(f, SiblingIndexCache, true);
    AddCache(f, SubtreeEndCache, false);
    // The two spare caches hold no index, yet they keep their places in the list.
    AddCache(f, SpareCache1, false);
    AddCache(f, SpareCache2, false);
    f.Add("UserDataWidth", UserDataWidth)
        .Add("Shown", Shown)
        .Add("KeyNavigationReady", KeyNavigationReady)
        .Add("KeyNavigationLock", KeyNavigationLock)
        .Add("LastDragHit", LastDragHit)
        .Add("MouseHit", MouseHit)
        .Add("LastAutoScrollTick", LastAutoScrollTick)
        .Add("Dragging", Dragging)
        .Add("DragEnabled", DragEnabled)
        .Add("RowTips", RowTips)
        .Add("MouseDownBusy", MouseDownBusy)
        .Add("DragArmed", DragArmed)
        .Add("SpareFlag", SpareFlag)
        .Add("PressHit", PressHit)
        .Add("ReselectNotifies", ReselectNotifies)
        .Add("RenameArmed", RenameArmed)
        .Add("ReleaseRow", ReleaseRow)
        .Add("Renaming", Renaming);
}

// Copies the fields through the shared field list, then puts right what must not come from the
// source. Returns false for an object that is not a tree box, true at once for the box itself, and
// otherwise what the base class reports.
bool rg_TovrinShuXingKuang::AssignFrom(const PlatformObject& other)
{
    const auto* source = dynamic_cast<const rg_TovrinShuXingKuang*>(&other);
    if (source == nullptr)
        return false;
    if (source == this)
        return true;
    // The latches of this box's own passes and builders stay its own: a
    // copied running flag would stop them for good.
    rg_TovrinDuiLieWeiYiLei* latches[] = { &RelayoutLatch, &ItemOffsetCache.Latch, &ParentIndexCache.Latch,
        &SiblingIndexCache.Latch, &SubtreeEndCache.Latch };
    // The size 5 and both loops must match the number of entries in latches; a latch added there
    // needs all three raised.
    rg_TovrinDuiLieWeiYiLei kept[5];
    for (int i = 0; i < 5; ++i)
        kept[i].AssignFrom(*latches[i]);
    // The task pool's workers, queue and locks stay this box's own too (its
    // workers may be running): only its settings are copied.
    skipTaskPoolField = true;
    // Runs the field lists of both boxes, so it overwrites the latches saved above. The skip flag
    // is up for this call alone; left set, it would drop the pool from every later field list on
    // this thread.
    const bool assigned = LayoutManager::AssignFrom(other);
    skipTaskPoolField = false;
    for (int i = 0; i < 5; ++i)
        latches[i]->AssignFrom(kept[i]);
    CopyPoolSettings(TaskPool, source->TaskPool);
    // The pictures are not in the field list and are copied by hand. ImageRasterModes came with
    // the fields, so both lists again describe the same pictures index by index.
    ImageList = source->ImageList;
    // The caches and the row list were built for the source's changes.
    InvalidateCaches();
    // The key is not a listed field and still holds this box's old value; -1 ties the locator to
    // no state of the items.
    topLocatorKey_ = -1;
    TopRowLocator.clear();
    return assigned;
}

// Reads the streamed pool into a temporary one and takes over only its settings, so this box's own
// workers, queue and locks are not overwritten while they may be in use.
void rg_TovrinShuXingKuang::LoadFromStream(ByteStream& stream)
{
    rg_TovrinXianChengChiLei streamed;
    streamedTaskPool = &streamed;
    LayoutManager::LoadFromStream(stream);
    // Must be cleared before the method returns: the pointer refers to a local object that ends
    // with it.
    streamedTaskPool = nullptr;
    CopyPoolSettings(TaskPool, streamed);
    InvalidateCaches();
    topLocatorKey_ = -1;
    TopRowLocator.clear();
}

// Decodes a picture, appends it and returns its index, 0 for the first. Missing bytes, bytes that
// do not decode and an empty picture all give -1 and change nothing.
int32_t rg_TovrinShuXingKuang::AddImage(const std::optional<ByteBuffer>& pictureBytes)
{
    // A picture that cannot be used is refused alone; the list keeps the
    // pictures items already name.
    const QImage picture = pictureBytes.has_value() ? DecodePicture(*pictureBytes) : QImage();
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0)
        return -1;
    ImageList.append(picture);
    // Both lists grow together, so that one index finds a picture and its raster mode.
    ImageRasterModes.append(-1);
    // The longer side of the newest picture becomes the icon size for all rows: a 16 by 24 picture
    // gives 24, and a 16 by 16 one added after it brings the size back to 16.
    IconSize = picture.height() > picture.width() ? picture.height() : picture.width();
    // With AutoRedraw off the rows keep their old layout until something else calls Relayout,
    // which spares a pass per picture when many are added. The -1 asks for no particular top row.
    if (AutoRedraw)
        Relayout(-1);
    return int32_t(ImageList.size() - 1);
}

// Creates the child windows at provisional places taken from the box's present size; later layout
// passes work on controls that already exist.
void rg_TovrinShuXingKuang::CreateControls()
{
    toolTips_.SetTextColour(TipTextColour);
    toolTips_.SetMargin(ScaleByDpi(3));
    // Bound before any window exists, so that events raised during creation already reach their
    // handlers.
    BindEvents();
    // A box that has no size yet counts as one pixel, so no child is created with a zero or
    // negative size.
    const int32_t w = qMax(1, width());
    const int32_t h = qMax(1, height());
    const int32_t bar = ScaleByDpi(DesignBarThickness);
    const Text font = RowFontSpec();
    const QFont rowFont = ControlFontFromSpecText(font, QApplication::font(), logicalDpiY()).Font;

    DrawingSurface.SetBackColour(0xFFFFFF);
    DrawingSurface.SetTextColour(0);
    DrawingSurface.setFont(rowFont);
    DrawingSurface.CreateWindow(this, 0, 0, w, h, false);
    RowSurface.SetBackColour(0xFFFFFF);
    RowSurface.SetTextColour(0);
    RowSurface.setFont(rowFont);
    // Strong focus means that the surface takes the keyboard both by Tab and by a click.
    RowSurface.setFocusPolicy(Qt::StrongFocus);
    RowSurface.CreateWindow(this, 0, 0, w, h, true);
    // The focus given to the box goes to the surface that takes the keys.
    setFocusProxy(&RowSurface);

    HorizontalBarFiller.SetBackColour(0xFFFFFF);
    HorizontalBarFiller.CreateWindow(this, 0, qMax(0, h - bar - 1), w, bar + 1, false);
    VerticalBarFiller.SetBackColour(0xFFFFFF);
    // Each filler is one pixel thicker than its bar. With w 300 and bar 17 both start at x 282:
    // the bar ends at 299, and the filler covers the last column up to 300.
    VerticalBarFiller.CreateWindow(this, qMax(0, w - bar - 1), 0, bar + 1, h, false);
    VerticalBar.Vertical = 1;
    // The bar leaves one pixel free at the top and bottom, but is never created shorter than three
    // times its thickness, however small the box is.
    VerticalBar.CreateWindow(this, qMax(0, w - bar - 1), 1, bar, qMax(bar * 3, h - 2), false);
    VerticalBar.UpdateGeometry();
    VerticalBar.Redraw(ScrollBarPart::None, 0, 0);
    // The bars take the keyboard through their visible surfaces, whose keys
    // come to the box.
    VerticalBar.setFocusPolicy(Qt::TabFocus);
    VerticalBar.setFocusProxy(&VerticalBar.ViewPainter);
    HorizontalBar.CreateWindow(this, 1, qMax(0, h - bar - 1), qMax(bar * 3, w - 2), bar, false);
    HorizontalBar.setFocusPolicy(Qt::TabFocus);
    HorizontalBar.setFocusProxy(&HorizontalBar.ViewPainter);

    RenameBox.setParent(this);
    // Parked wholly outside the box, above and to the left: in design pixels it spans x -200 to
    // -120 and y -100 to -76.
    RenameBox.setGeometry(-ScaleByDpi(200), -ScaleByDpi(100), ScaleByDpi(80), ScaleByDpi(24));
    RenameBox.hide();
    RenameTimer.SetInterval(0);
    ResizeTimer.SetInterval(0);
}

// Connects the children to the handlers. Each lambda captures this, so eventTarget_ has to end
// with the box: the destructor resets it first.
void rg_TovrinShuXingKuang::BindEvents()
{
    LayoutManager::SizeChanged.Bind(eventTarget_, [this](LayoutManager*, int32_t, int32_t) {
        HandleSizeChanged();
        return 0;
    });
    VerticalBar.PositionChanged.Bind(eventTarget_, [this](rg_TovrinGunDongTiao1*, int32_t position) {
        HandleVerticalPosition(position);
        return 0;
    });
    HorizontalBar.PositionChanged.Bind(eventTarget_, [this](rg_TovrinGunDongTiao1*, int32_t position) {
        HandleHorizontalPosition(position);
        return 0;
    });
    VerticalBar.ThumbReleased.Bind(eventTarget_, [this](rg_TovrinGunDongTiao1*) {
        HandleThumbReleased();
        return 0;
    });
    // Keys pressed while a scroll bar has the focus go to the same handler as keys on the rows.
    // Only presses pass; releases (up not 0) are dropped.
    for (rg_TovrinGunDongTiao1* bar : { &VerticalBar, &HorizontalBar }) {
        bar->ViewPainter.KeyInput.Bind(
            eventTarget_, [this](Painter*, int32_t key, int32_t flags, int32_t up) {
                if (up == 0)
                    HandleKeyDown(key, flags);
                return 0;
            });
    }
    // The cast on RowSurface gives the braced list a single element type; without it the compiler
    // could not deduce one.
    for (Painter* surface :
        { static_cast<Painter*>(&HorizontalBarFiller), static_cast<Painter*>(&VerticalBarFiller),
            &DrawingSurface, static_cast<Painter*>(&RowSurface) }) {
        surface->MouseInput.Bind(
            eventTarget_, [this](Painter* from, int32_t kind, int32_t x, int32_t y, int32_t) {
                HandleSurfaceMouse(from, kind, x, y);
                return 0;
            });
        surface->WheelInput.Bind(eventTarget_, [this](Painter*, int32_t notches, int32_t, int32_t, int32_t) {
            HandleWheel(notches);
            return 0;
        });
        surface->KeyInput.Bind(eventTarget_, [this](Painter*, int32_t key, int32_t flags, int32_t up) {
            if (up == 0)
                HandleKeyDown(key, flags);
            return 0;
        });
    }
    // Losing the focus ends whatever was half done on the rows, and the owner hears LostFocus only
    // after the drag and the pending rename are gone.
    RowSurface.FocusLost.Bind(eventTarget_, [this](TreeRowSurface*) {
        CancelDrag();
        // A click on the selected name renames it a moment later, unless the
        // user went on elsewhere meanwhile: on a loaded machine the moment can
        // come after a click into the editor, and the words typed there would
        // become the note's name.
        RenameArmed = 0;
        RenameTimer.SetInterval(0);
        LostFocus.Fire(this);
        return 0;
    });
    // Moving the focus away finishes the rename just as Return does; HandleVerticalPosition and
    // HandleHorizontalPosition rely on this to close the box before they scroll.
    RenameBox.FocusLost.Bind(eventTarget_, [this](TreeRenameBox* box) {
        FinishRename(box);
        return 0;
    });
    RenameBox.KeyDown.Bind(eventTarget_, [this](TreeRenameBox* box, int32_t key, int32_t) {
        if (key == VirtualKey::Return)
            FinishRename(box);
        return 0;
    });
    RenameTimer.Tick.Bind(eventTarget_, [this](PlatformTimer*, int32_t) {
        HandleRenameTick();
        return 0;
    });
    ResizeTimer.Tick.Bind(eventTarget_, [this](PlatformTimer*, int32_t) {
        HandleResizeTick();
        return 0;
    });
}

// Shown is set before the layout pass, so the pass already finds the box marked as shown.
void rg_TovrinShuXingKuang::showEvent(QShowEvent* event)
{
    Shown = 1;
    LayoutManager::showEvent(event);
    Relayout(-1);
}

// A drag is ended while the box still counts as shown; the owner hears Hidden last, when the flag
// and the base class are up to date.
void rg_TovrinShuXingKuang::hideEvent(QHideEvent* event)
{
    CancelDrag();
    Shown = 0;
    LayoutManager::hideEvent(event);
    Hidden.Fire(this);
}

// ActivationChange arrives both when the window gains and when it loses activation, so the second
// test picks out the loss.
void rg_TovrinShuXingKuang::changeEvent(QEvent* event)
{
    // A window that takes the keyboard (a message box, another program)
    // takes the mouse with it.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        CancelDrag();
    LayoutManager::changeEvent(event);
}

// Ignores sizes reported during destruction, before the window exists, or when the box has shrunk
// to nothing.
void rg_TovrinShuXingKuang::HandleSizeChanged()
{
    if (destroying_ || width() <= 0 || height() <= 0 || !HasWindow())
        return;
    // Only the heights follow the box here; the widths are left as they are.
    DrawingSurface.resize(DrawingSurface.width(), height());
    RowSurface.resize(RowSurface.width(), height());
    // While the edge is being dragged the rows are laid out once at the end.
    if (!IsKeyDown(VirtualKey::LeftButton))
        Relayout(-1);
    else if (!ResizeTimer.IsRunning())
        ResizeTimer.SetInterval(50);
}

// Polls for the end of an edge drag. If the button is let go 180 ms after the timer started, the
// ticks at 50, 100 and 150 ms do nothing and the one at about 200 ms stops the timer and lays out
// the rows once.
void rg_TovrinShuXingKuang::HandleResizeTick()
{
    if (IsKeyDown(VirtualKey::LeftButton))
        return;
    ResizeTimer.SetInterval(0);
    Relayout(-1);
}

// Turns a scroll position, counted from 1, into the item of that visible row and makes it the top
// row.
void rg_TovrinShuXingKuang::HandleVerticalPosition(int32_t position)
{
    // Comes before the row list is read, because finishing a rename may change the items.
    if (RenameBox.isVisible())
        RowSurface.setFocus(); // ends the rename
    int32_t top = -1;
    // Entries are 6 bytes apart, with the first item number at byte 2. Position 3 needs a list of
    // at least 20 bytes and reads the four bytes from 14 on. A position below 1 or past the list
    // leaves top at -1, so the pass runs without a requested top row.
    if (position >= 1 && VisibleRowList.size() >= qsizetype(position) * 6 + 2)
        top = item_record::ReadInt32(VisibleRowList, int64_t(position - 1) * 6 + 2);
    Relayout(top);
}

void rg_TovrinShuXingKuang::HandleHorizontalPosition(int32_t position)
{
    if (RenameBox.isVisible())
        RowSurface.setFocus();
    // Stored before the pass because Relayout takes only a top item, not a horizontal position.
    horizontalPosition_ = position;
    Relayout(-1);
}

void rg_TovrinShuXingKuang::HandleThumbReleased()
{
    // The layout pass comes first, so that Maximum is read after it.
    Relayout(-1);
    if (KeepScrollAtEnd != 0) {
        // The request serves one release only, and it is cleared before SetPosition, whose change
        // of position may call back into the box.
        KeepScrollAtEnd = 0;
        VerticalBar.SetPosition(VerticalBar.Maximum);
    }
}

// Sends a painter's mouse event to the handler for its kind. Right presses and moves count only on
// the row surface; left presses, releases and double clicks are taken from all four painters.
void rg_TovrinShuXingKuang::HandleSurfaceMouse(Painter* surface, int32_t kind, int32_t x, int32_t y)
{
    // Painters other than the row surface are not scrolled; the row surface's
    // window x becomes a surface x.
    const bool rows = surface == &RowSurface;
    // SurfaceLeft is 0 or negative, so subtracting it adds the scrolled distance: with SurfaceLeft
    // at -120, a click at window x 30 is surface x 150.
    const int32_t sx = rows ? x - SurfaceLeft : x;
    switch (kind) {
    case MouseEventKind::LeftDown:
        HandleMouseDown(0, sx, y);
        break;
    case MouseEventKind::LeftUp:
        HandleLeftButtonUp(sx, y);
        break;
    case MouseEventKind::LeftDoubleClick:
        HandleDoubleClick(sx);
        break;
    case MouseEventKind::RightDown:
        if (rows)
            HandleMouseDown(-1, sx, y);
        break;
    case MouseEventKind::Move:
        if (rows)
            HandleMouseMove(sx, y);
        break;
    default:
        break;
    }
}

void rg_TovrinShuXingKuang::HandleWheel(int32_t notches)
{
    if (VerticalBarShown == 0)
        return;
    {
        // The inner block releases the lock before Redraw, so the bar is not drawn while its
        // position is held.
        MutexLocker locker(VerticalBar.PositionLock);
        // Positive notches scroll towards the top: position 10 with 2 notches becomes 8, and with
        // -3 it becomes 13.
        VerticalBar.Position -= notches;
    }
    VerticalBar.Redraw(ScrollBarPart::None, 0, 0);
}

// Starts the delayed rename. The timer is stopped first, which makes it fire once per click, and a
// rename disarmed in the meantime ends here.
void rg_TovrinShuXingKuang::HandleRenameTick()
{
    RenameTimer.SetInterval(0);
    if (RenameArmed == 0)
        return;
    RenameArmed = 0;
    // The rows may have been laid out anew since the click, so the remembered slot has to be a
    // drawn row still.
    if (IsDrawnRow(MouseRow))
        BeginRename(GetSelectedItem(), MouseRow);
}

void rg_TovrinShuXingKuang::SetRowSurfaceTip(const Text& text)
{
    toolTips_.SetTip(&RowSurface, text);
}

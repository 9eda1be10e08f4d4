#pragma once
// Stand-ins for controls and the note store that are being built elsewhere:
// each offers the part of the real class's interface that the main window
// calls, so that the window can be wired now. They go once the real classes
// are in.
#include "platform/browser_box.h"
#include "platform/painter.h"
#include "treebox/tree_box.h"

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

class PendingTreeBox : public PlatformControl, public rg_TovrinShuXingKuang {
    PLATFORM_CLASS(PendingTreeBox, PlatformControl)
public:
    explicit PendingTreeBox(QWidget* parent = nullptr);
    int32_t LayoutSuspended = 0;
    Text TooltipSuffix;
    EventSlot<PendingTreeBox*> RightClick;
    EventSlot<PendingTreeBox*, int32_t> ItemClick;
    EventSlot<PendingTreeBox*, int32_t> KeyDown;
    void Relayout(int32_t) override { update(); }
    void BeginRename(int32_t, int32_t) { }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
};

// The note store's calls that the window makes, over the same files.
class PendingNoteStore {
public:
    PendingNoteStore();
    rg_TovrinShuXingKuang* NoteTree = nullptr; // not owned
    rg_TovrinShuXingKuang* RecycleTree = nullptr; // not owned
    Text RootNodeName = QStringLiteral("Calvenor");
    Text StoreRoot;
    Text RecycleRoot;
    Text TempRoot;
    Text ViewFileName = QStringLiteral("树视图.tree");
    EventSlot<PendingNoteStore*> BeforeNodeFilesChange;
    EventSlot<PendingNoteStore*, const Text&> AfterNodeFilesChange;

    void InitStorePaths(const Text& programFolder);
    void LoadNoteTree();
    void SaveTreeViews(int32_t withRecycle);
    Text ReadNodeText(Text& path, int32_t noCache);
    int32_t SaveNodeText(const Text& text, Text& path);
    Text ReadNodeMeta(Text& path);
    void WriteNodeMeta(const Text& meta, Text& path);
    int32_t NodeMetaGetInt(const Text& meta, const Text& key);
    Text NodeMetaSetInt(const Text& meta, const Text& key, int32_t value);
    Text GetRecycleItemPath(int32_t item) { return RecycleTree ? RecycleTree->GetItemPath(item) : Text(); }

private:
    void ResolvePath(Text& path);
};

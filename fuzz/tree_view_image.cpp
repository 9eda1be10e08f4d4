// Any bytes as a tree view image. A refused image leaves the box as it was;
// an accepted one answers every query the same by scanning and from the
// index caches, saves the image it was loaded from (the selection repaired)
// and loads that back to the same image.
#include "fuzz/fuzz_check.h"
#include "treebox/tree_item_store.h"

namespace {

// Two runs of the same queries are compared as a whole through the defaulted equality, so one
// differing number or text, or one list longer than the other, makes them unequal.
struct Answers {
    std::vector<int32_t> numbers;
    std::vector<Text> texts;
    bool operator==(const Answers&) const = default;
};

// Appends results in a fixed order, so equal boxes give equal lists. It takes the box by mutable
// reference because it also selects items.
Answers Ask(TreeItemStore& box)
{
    Answers a;
    IntArray top;
    a.numbers.push_back(box.ListChildItems(-1, top));
    a.numbers.insert(a.numbers.end(), top.begin(), top.end());
    for (int32_t i = 0; i < box.ItemCount; ++i) {
        TreeItemLocator locator;
        a.numbers.push_back(box.LocateItem(i, locator, -1));
        a.numbers.insert(a.numbers.end(), locator.begin(), locator.end());
        a.numbers.push_back(box.GetParentItem(i));
        a.numbers.push_back(box.GetPreviousSibling(i));
        a.numbers.push_back(box.GetNextSibling(i));
        a.numbers.push_back(box.GetItemCount(i));
        a.numbers.push_back(box.HasChildren(i));
        a.numbers.push_back(box.GetTopAncestor(i, false));
        IntArray children;
        a.numbers.push_back(box.ListChildItems(i, children));
        a.numbers.insert(a.numbers.end(), children.begin(), children.end());
        a.texts.push_back(box.GetItemText(i));
        a.texts.push_back(box.GetItemPath(i));
        // The result is recorded, not checked against i: siblings with the same text share one
        // path.
        a.numbers.push_back(box.SelectItemByPath(a.texts.back(), true));
    }
    TreeItemLocator none;
    ByteBuffer rows;
    a.numbers.push_back(box.CollectVisibleRows(-1, none, rows));
    return a;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const ByteBuffer image(reinterpret_cast<const char*>(data), qsizetype(size));
    // The same bytes are tried under both item layouts, each on a fresh box; a refusal ends only
    // that pass.
    for (bool noteTree : { false, true }) {
        TreeItemStore box;
        box.AutoRedraw = 0;
        if (noteTree) {
            box.ExtraValueField = 1;
            box.HeaderSize = TreeItemStore::GetItemHeaderSize(true, true);
        }
        // With an item already present, a refused load that had emptied the box would show up in
        // the comparison below.
        box.InsertChildItem(-1, QStringLiteral("before"), 0, 0, false);
        const ByteBuffer before = box.SaveView();
        if (!box.LoadView(image, false)) {
            FUZZ_CHECK(box.SaveView() == before);
            continue;
        }
        FUZZ_CHECK(box.ItemCount >= 0);
        // These answers must be taken before the index tasks start, or there would be no scanned
        // result to compare with.
        const Answers scanned = Ask(box);
        box.StartIndexTasks();
        box.WaitForIndexTasks();
        // An empty box must have no usable offset cache; one with 3 items must have one.
        FUZZ_CHECK(box.IsCacheUsable(box.ItemOffsetCache) == (box.ItemCount > 0));
        FUZZ_CHECK(Ask(box) == scanned);
        const ByteBuffer saved = box.SaveView();
        // Bytes 4 to 7 are left out of both comparisons, since they may differ from the input.
        FUZZ_CHECK(saved.mid(8) == image.mid(8));
        FUZZ_CHECK(saved.left(4) == image.left(4));
        TreeItemStore again;
        again.AutoRedraw = 0;
        // The layout is set by hand before loading, as it was for the first box.
        again.ExtraValueField = box.ExtraValueField;
        again.HeaderSize = box.HeaderSize;
        FUZZ_CHECK(again.LoadView(saved, false));
        FUZZ_CHECK(again.SaveView() == saved);
    }
    return 0;
}

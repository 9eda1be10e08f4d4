// Random trees and random edits, checked against a plain list model: after
// every edit the box's records must equal the model's, and every query must
// give the model's answer, once by scanning and once from the index caches.
#include "tree_fixtures.h"

#include <QRandomGenerator>

#include <algorithm>

namespace {

using item_record::IsExpandedState;
using item_record::ToggledState;

// Keeps the tree as one list in display order in which the levels alone give the structure: an
// item's subtree is the run of deeper items right after it. Each query walks that list and keeps
// no state between calls, so an edit needs only a change to items and selected. The exception is
// offsets, which is right only after Measure.
struct Model {
    std::vector<ItemSpec> items;
    int32_t selected = -1;
    // Bytes in a record beyond the name and the four marker bytes. A one-letter name thus makes a
    // record of 2 + 4 + 30 = 36 bytes.
    int32_t headerSize = 30;

    int32_t Count() const { return int32_t(items.size()); }
    int32_t Level(int32_t i) const { return items[size_t(i)].level; }
    // The first index after the item's subtree.
    int32_t End(int32_t i) const
    {
        // The walk stops at the first item that is not deeper. With levels 0 1 2 1 0, End(1) is 3
        // and End(0) is 4; for the last item it is Count(), so callers must check before using it
        // as an index.
        int32_t e = i + 1;
        while (e < Count() && Level(e) > Level(i))
            ++e;
        return e;
    }
    int32_t Parent(int32_t i) const
    {
        // The nearest earlier item with a smaller level is the parent. Deeper or equal ones on the
        // way belong to earlier siblings. The result is -1 for a top-level item.
        for (int32_t p = i - 1; p >= 0; --p) {
            if (Level(p) < Level(i))
                return p;
        }
        return -1;
    }
    int32_t Previous(int32_t i) const
    {
        // Deeper items are passed over as descendants of an earlier sibling. A shallower one is
        // the parent, and meeting it first means that i is the first child.
        for (int32_t p = i - 1; p >= 0; --p) {
            if (Level(p) == Level(i))
                return p;
            if (Level(p) < Level(i))
                return -1;
        }
        return -1;
    }
    // End(i) is the one place where a next sibling can stand. A shallower item there, or the end
    // of the list, means there is none.
    int32_t Next(int32_t i) const { return End(i) < Count() && Level(End(i)) == Level(i) ? End(i) : -1; }
    IntArray Children(int32_t i) const
    {
        IntArray children;
        // -1 stands for the root above the top-level items, so its children have level 0 and the
        // loop runs from 0 to the end of the list.
        const int32_t level = i < 0 ? 0 : Level(i) + 1;
        for (int32_t c = i + 1; c < (i < 0 ? Count() : End(i)); ++c) {
            if (Level(c) == level)
                children.append(c);
        }
        return children;
    }
    // Record starts, computed again by Measure after every change.
    std::vector<int32_t> offsets;
    void Measure()
    {
        // One entry more than there are items: the last is the total size, so each record's end is
        // the next entry. Names count two bytes per UTF-16 unit.
        offsets.assign(1, 0);
        for (const ItemSpec& item : items)
            offsets.push_back(offsets.back() + int32_t(item.name.size()) * 2 + 4 + headerSize);
    }
    int32_t Offset(int32_t i) const { return offsets[size_t(i)]; }
    int32_t Marker(int32_t i) const { return Offset(i) + int32_t(items[size_t(i)].name.size()) * 2; }
    TreeItemLocator LocatorOf(int32_t i) const
    {
        // First byte, last byte (inclusive) and level. For a one-letter first record that is { 0,
        // 35, 0 }, since the marker is at 2 and 2 + 4 + 30 - 1 = 35.
        return { Offset(i), Marker(i) + 4 + headerSize - 1, Level(i) };
    }
    std::vector<int32_t> Ancestors(int32_t i) const
    {
        std::vector<int32_t> chain;
        // Each parent goes in front of the ones found so far, so the outermost ancestor comes
        // first and the item itself is left out.
        for (int32_t p = Parent(i); p >= 0; p = Parent(p))
            chain.insert(chain.begin(), p);
        return chain;
    }
    Text Path(int32_t i) const
    {
        TextArray names;
        for (int32_t a : Ancestors(i))
            names.append(items[size_t(a)].name);
        names.append(items[size_t(i)].name);
        return names.join(u'\\');
    }
    // The item a path leads to, each name taken among the previous one's children.
    int32_t Find(const Text& path) const
    {
        // Starting at -1 looks up the first name among the top-level items. Each step takes the
        // first match and does not go back: if two siblings are named a and only the second has a
        // child b, the path to that b gives -1.
        int32_t match = -1;
        for (const Text& part : path.split(u'\\')) {
            int32_t found = -1;
            for (int32_t c : Children(match)) {
                if (items[size_t(c)].name == part) {
                    found = c;
                    break;
                }
            }
            if (found < 0)
                return -1;
            match = found;
        }
        return match;
    }
    IntArray Visible(int32_t from, int32_t to) const
    {
        IntArray rows;
        // Holds the level of the collapsed item whose descendants are being skipped; INT_MAX means
        // nothing is hidden. With levels 0 1 2 0 and the first item collapsed, rows 0 and 3
        // remain. Items before from are not looked at, so a collapsed parent outside the range
        // hides nothing.
        int32_t hiddenBelow = INT_MAX;
        for (int32_t i = from; i < to; ++i) {
            if (Level(i) > hiddenBelow)
                continue;
            hiddenBelow = INT_MAX;
            rows.append(i);
            if (!IsExpandedState(items[size_t(i)].state))
                hiddenBelow = Level(i);
        }
        return rows;
    }
    bool Valid() const
    {
        for (int32_t i = 0; i < Count(); ++i) {
            // The first item must be at level 0 and each later one at most one deeper than the
            // item before it. 0 1 2 0 passes, 0 1 0 2 does not.
            if (Level(i) < 0 || Level(i) > (i == 0 ? 0 : Level(i - 1) + 1))
                return false;
        }
        return true;
    }
    void Reveal(int32_t i)
    {
        // Only collapsed ancestors are toggled, since toggling an expanded one would close it. The
        // item's own state stays as it is.
        for (int32_t a : Ancestors(i)) {
            if (!IsExpandedState(items[size_t(a)].state))
                items[size_t(a)].state = ToggledState(items[size_t(a)].state);
        }
    }
    std::vector<ItemSpec> Slice(int32_t from, int32_t to) const
    {
        return std::vector<ItemSpec>(items.begin() + from, items.begin() + to);
    }
};

// Moves a block so that its first item lands on topLevel while the others keep their depth below
// it: levels 2 3 3 with topLevel 0 become 0 1 1. An empty block comes back empty, without a call
// to front().
std::vector<ItemSpec> Shifted(std::vector<ItemSpec> items, int32_t topLevel)
{
    const int32_t difference = items.empty() ? 0 : topLevel - items.front().level;
    for (ItemSpec& item : items)
        item.level += difference;
    return items;
}

// The separator stands before each row number, and once more at the end if the list is closed. No
// rows give a lone separator when closed and an empty buffer when not.
ByteBuffer RowList(const IntArray& rows, bool closed)
{
    ByteBuffer list;
    for (int32_t row : rows) {
        list.append("\x03\x04", 2);
        item_record::AppendInt32(list, row);
    }
    if (closed)
        list.append("\x03\x04", 2);
    return list;
}

// Holds a box and a model that must go through the same edits. Each edit works out the expected
// result on the model, applies the real operation to the box and checks its return value; Run then
// compares the contents. The generator is seeded, so a seed repeats its sequence, but adding or
// reordering a Pick changes what every later draw means.
class RandomEdits {
public:
    explicit RandomEdits(quint32 seed)
        : random_(seed)
    {
        box_.IndexTasksOff = 1;
        // Keeps the item of the latest event, so that the edits can check what was announced as
        // well as what was stored.
        box_.SelectionChanged.Bind([this](TreeItemStore*, int32_t item, int32_t, int32_t) {
            lastEvent_ = item;
            return 0;
        });
        // Zero items is a possible start, so the operations also meet an empty box.
        const int32_t count = Pick(0, 30);
        for (int32_t i = 0; i < count; ++i) {
            // At most one level below the previous item, which keeps the generated tree valid.
            const int32_t level = i == 0 ? 0 : Pick(0, model_.Level(i - 1) + 1);
            model_.items.push_back(ItemSpec { RandomName(), level, uint8_t(Pick(0, 3)) });
        }
        Fill(box_, model_.items);
        box_.Relayout(-1);
    }

    void Run(int32_t edits)
    {
        CheckQueries("start");
        // A failed ASSERT returns only from the function it stands in, so the loop has to ask for
        // failures itself before it goes on with a box and model that disagree.
        for (int32_t e = 0; e < edits && !::testing::Test::HasFailure(); ++e) {
            const std::string what = Edit();
            // Sizes are compared first because the loop below indexes both lists by the same
            // number.
            ASSERT_EQ(ItemsOf(box_).size(), model_.items.size()) << what;
            const std::vector<ItemSpec> items = ItemsOf(box_);
            for (size_t i = 0; i < items.size(); ++i) {
                ASSERT_EQ(items[i].name, model_.items[i].name) << what << " item " << i;
                ASSERT_EQ(items[i].level, model_.items[i].level) << what << " item " << i;
                ASSERT_EQ(items[i].state, model_.items[i].state) << what << " item " << i;
            }
            ASSERT_EQ(box_.ItemCount, model_.Count()) << what;
            ASSERT_EQ(box_.SelectedItem, model_.selected) << what;
            // The row list is kept in step by splicing on expand and collapse.
            ASSERT_EQ(Hex(box_.VisibleRowList), Hex(RowList(model_.Visible(0, model_.Count()), true)))
                << what;
            // Caches that stayed usable through the edit were kept in step by it.
            if (AllUsable()) {
                ASSERT_TRUE(CachesMatchABuild(box_)) << what;
            }
            // Has to follow the cache comparison: CheckQueries begins by invalidating the caches,
            // and after that nothing would show whether the edit kept them right.
            CheckQueries(what);
        }
    }

private:
    // Both ends are included. bounded leaves out its upper limit, hence the + 1.
    int32_t Pick(int32_t low, int32_t high) { return int32_t(random_.bounded(low, high + 1)); }
    Text RandomName()
    {
        // Four letters and at most three per name make repeated names among siblings likely, which
        // the path lookup needs as a case. None is the backslash that separates path parts.
        static const char16_t letters[] = u"ab中文";
        Text name;
        for (int32_t i = Pick(1, 3); i > 0; --i)
            name.append(QChar(letters[Pick(0, 3)]));
        return name;
    }
    // -1 is drawn too, so the operations are also tried without an item. In an empty model it is
    // the only answer.
    int32_t AnyItem() { return model_.Count() == 0 ? -1 : Pick(-1, model_.Count() - 1); }
    bool AllUsable()
    {
        return box_.IsCacheUsable(box_.ItemOffsetCache) && box_.IsCacheUsable(box_.ParentIndexCache)
            && box_.IsCacheUsable(box_.SiblingIndexCache) && box_.IsCacheUsable(box_.SubtreeEndCache);
    }
    std::vector<ItemSpec> RandomTree(int32_t count)
    {
        std::vector<ItemSpec> items;
        for (int32_t i = 0; i < count; ++i) {
            const int32_t level = i == 0 ? 0 : Pick(0, items.back().level + 1);
            items.push_back(ItemSpec { RandomName(), level, uint8_t(Pick(0, 3)) });
        }
        return items;
    }

    // Returns a short name of the edit, which Run puts in its failure messages. One draw in
    // sixteen replaces the tree, one starts the builders first, and the rest are plain single
    // edits.
    std::string Edit()
    {
        switch (Pick(0, 15)) {
        case 0: {
            // A whole new tree in one pass; broken records change nothing.
            std::vector<ItemSpec> items = RandomTree(Pick(0, 30));
            // Reaches from below -1 to one past the last item. Numbers that name no item are
            // expected to end up as no selection.
            const int32_t selected = Pick(-2, int32_t(items.size()));
            if (!items.empty() && Pick(0, 2) == 0) {
                std::vector<ItemSpec> broken = items;
                const int32_t at = Pick(0, int32_t(broken.size()) - 1);
                // One step too deep: level 1 for the first item, otherwise two below the previous
                // one, as in 0 1 3. Either breaks the rule that Valid checks.
                broken[size_t(at)].level = at == 0 ? 1 : broken[size_t(at) - 1].level + 2;
                EXPECT_FALSE(box_.BuildFromRecords(RecordsOf(broken), selected));
                // The model is left alone here, so the comparison in Run proves that the refused
                // build changed neither records nor selection.
                return "refused bulk build";
            }
            EXPECT_TRUE(box_.BuildFromRecords(RecordsOf(items), selected));
            model_.items = items;
            model_.selected = selected >= 0 && selected < int32_t(items.size()) ? selected : -1;
            return "bulk build";
        }
        case 1: {
            // Builders start for the current items, and the next edit comes
            // while they run (it stops them first).
            box_.InvalidateCaches();
            box_.StartIndexTasks();
            return "builders running, then " + SingleEdit();
        }
        default:
            return SingleEdit();
        }
    }

    std::string SingleEdit()
    {
        // The arguments are drawn before the case is chosen, whether it uses them or not. The
        // count and positions must be read before the model changes, as the expected results refer
        // to the old list.
        const int32_t n = model_.Count();
        const int32_t a = AnyItem();
        const int32_t b = AnyItem();
        const bool flag = Pick(0, 1) == 1;
        const Text name = RandomName();
        switch (Pick(0, 10)) {
        case 0: {
            int32_t expected = -1;
            if (a < n) {
                const int32_t level = a < 0 ? 0 : model_.Level(a) + 1;
                // Without a parent the new item goes to the front or the end of the whole list.
                // With one it becomes the first child, right behind a, or the last child, behind
                // a's subtree.
                expected = a < 0 ? (flag ? 0 : n) : (flag ? a + 1 : model_.End(a));
                InsertModel(expected, { ItemSpec { name, level, 0 } });
            }
            EXPECT_EQ(box_.InsertChildItem(a, name, 1, 2, flag), expected);
            return "insert child";
        }
        case 1: {
            if (a < 0)
                return "nothing";
            // After a means after its whole subtree, otherwise the new item would take over a's
            // children. Before a means at a's own index, which pushes a back.
            const int32_t expected = flag ? model_.End(a) : a;
            InsertModel(expected, { ItemSpec { name, model_.Level(a), 0 } });
            EXPECT_EQ(box_.InsertSiblingItem(a, name, 1, 2, flag), expected);
            return "insert sibling";
        }
        case 2: {
            int32_t removed = 0;
            if (a >= 0) {
                const int32_t end = model_.End(a);
                removed = end - a;
                model_.items.erase(model_.items.begin() + a, model_.items.begin() + end);
                // A selection inside the removed run is cleared and one behind it moves up by the
                // number removed. With items 1 and 2 gone, selection 5 becomes 3; one before the
                // run stays.
                if (model_.selected >= a && model_.selected < end)
                    model_.selected = -1;
                else if (model_.selected >= end)
                    model_.selected -= removed;
            }
            // A number no event carries, so the check below fails if the removal sends none.
            lastEvent_ = -100;
            TreeItemLocator locator;
            EXPECT_EQ(box_.RemoveSubtree(a, locator, false, false), removed);
            if (a >= 0) {
                EXPECT_EQ(lastEvent_, model_.selected);
            }
            return "remove";
        }
        case 3: {
            int32_t expected = 0;
            if (a >= 0 && b >= 0 && a != b) {
                const int32_t ea = model_.End(a);
                const int32_t eb = model_.End(b);
                // Holds if one subtree ends before the other begins. If one item lies inside the
                // other's subtree, the swap must be refused.
                if (ea <= b || eb <= a) {
                    const int32_t first = std::min(a, b);
                    const int32_t second = std::max(a, b);
                    const int32_t e1 = model_.End(first);
                    const int32_t e2 = model_.End(second);
                    // The new list is built from five pieces: what precedes the first subtree, the
                    // second at the first's level, the items between, the first at the second's
                    // level, and the rest. The selected number is kept, so it may then name
                    // another item.
                    std::vector<ItemSpec> result = model_.Slice(0, first);
                    for (const ItemSpec& item : Shifted(model_.Slice(second, e2), model_.Level(first)))
                        result.push_back(item);
                    for (const ItemSpec& item : model_.Slice(e1, second))
                        result.push_back(item);
                    for (const ItemSpec& item : Shifted(model_.Slice(first, e1), model_.Level(second)))
                        result.push_back(item);
                    for (const ItemSpec& item : model_.Slice(e2, n))
                        result.push_back(item);
                    model_.items = result;
                    expected = 1;
                }
            }
            EXPECT_EQ(box_.SwapSiblingItems(a, b), expected);
            return "swap";
        }
        case 4: {
            int32_t expected = 0;
            if (a >= 0 && b >= 0 && a != b) {
                const int32_t es = model_.End(a);
                const int32_t et = model_.End(b);
                const int32_t at = flag ? et : b;
                const bool overlap = !(es <= b || et <= a);
                // The block already stands where it should go: a begins where b's subtree ends, or
                // a's subtree ends where b begins. Such a move returns 0.
                const bool already = b < a ? (flag && at == a) : (!flag && es == b);
                if (!overlap && !already) {
                    // Worked out on a copy, because whether the levels still fit is known only
                    // once the new order exists. A refused move just drops the copy.
                    Model moved = model_;
                    std::vector<ItemSpec> block = model_.Slice(a, es);
                    std::vector<ItemSpec> rest = model_.Slice(0, a);
                    for (const ItemSpec& item : model_.Slice(es, n))
                        rest.push_back(item);
                    // at counts in the old list. When the block moves towards the end, its own
                    // length has to come off: items 1 and 2 moved to 5 land at 5 - 2 = 3.
                    const int32_t landing = at > a ? at - (es - a) : at;
                    rest.insert(rest.begin() + landing, block.begin(), block.end());
                    moved.items = rest;
                    if (moved.Valid()) {
                        // A move that succeeds also selects the moved item and expands its
                        // ancestors; a refused one leaves both alone.
                        moved.selected = landing;
                        moved.Reveal(landing);
                        model_ = moved;
                        expected = 1;
                    }
                }
            }
            EXPECT_EQ(box_.MoveSubtree(a, b, flag), expected);
            return "move";
        }
        case 5: {
            int32_t expected = 0;
            const int32_t difference = Pick(-2, 2);
            if (a >= 0) {
                const int32_t level = model_.Level(a);
                const int32_t shifted = level + difference;
                Model changed = model_;
                for (int32_t i = a; i < model_.End(a); ++i)
                    changed.items[size_t(i)].level += difference;
                // Going deeper is limited to one level and needs a previous sibling to become the
                // parent. Going up can still fail in Valid, when the item behind the subtree would
                // be left too deep. A difference of 0 counts as done.
                const bool allowed = shifted >= 0
                    && (shifted <= level || (shifted == level + 1 && model_.Previous(a) >= 0))
                    && changed.Valid();
                if (allowed) {
                    model_ = changed;
                    expected = 1;
                }
            }
            TreeItemLocator locator;
            EXPECT_EQ(box_.ShiftSubtreeLevel(a, difference, locator), expected);
            box_.Relayout(-1);
            return "shift";
        }
        case 6: {
            // The new name may have another length, which moves the start of every later record;
            // the offset checks in ExpectAnswers depend on that being followed.
            if (a >= 0)
                model_.items[size_t(a)].name = name;
            EXPECT_EQ(box_.SetItem(a, name), a >= 0 ? 1 : 0);
            return "rename";
        }
        case 7: {
            if (a >= 0)
                model_.items[size_t(a)].state = ToggledState(model_.items[size_t(a)].state);
            // The last argument asks for a toggle, so the random flag must make no difference: the
            // model flips the state whatever flag is.
            EXPECT_EQ(box_.SetExpanded(a, flag, true), a >= 0 ? 1 : 0);
            return "toggle";
        }
        case 8: {
            // A copy of a's subtree (nothing for -1) inserted at a position of b.
            const int32_t position = Pick(0, 4);
            // Taken before the insertion, since b may lie inside a's own subtree and the copy must
            // not contain itself.
            std::vector<ItemSpec> block = a < 0 ? std::vector<ItemSpec>() : model_.Slice(a, model_.End(a));
            int32_t copied = 0;
            TreeItemLocator locator;
            ByteBuffer records = box_.ExtractSubtree(a, copied, locator);
            EXPECT_EQ(copied, a < 0 ? -1 : int32_t(block.size()));
            int32_t expected = -1;
            int32_t level = 0;
            if (b < 0) {
                // Without an anchor, positions 0 and 2 append and the others put the block in
                // front, at level 0 in both cases.
                expected = position == 0 || position == 2 ? n : 0;
            } else if (position <= 3) {
                // Positions 0 and 1 make the block a child of b, 2 and 3 a sibling. Position 4 is
                // refused with an anchor and leaves expected at -1. An empty block still returns
                // the place it would have gone to.
                level = model_.Level(b) + (position <= 1 ? 1 : 0);
                expected = position == 1 ? b + 1 : position == 3 ? b : model_.End(b);
            }
            if (expected >= 0)
                InsertModel(expected, Shifted(block, level));
            EXPECT_EQ(box_.InsertSubtree(b, records, -1, position, flag), expected);
            // With flag set the insertion leaves the relayout to its caller, and Run compares the
            // row list next.
            if (flag)
                box_.Relayout(-1);
            return "insert subtree";
        }
        case 9: {
            const ByteBuffer image = box_.SaveView();
            EXPECT_TRUE(box_.LoadView(image, false));
            // Saving again must give the same bytes. The model does not change, so Run also checks
            // that loading restored the records and the selection.
            EXPECT_EQ(Hex(box_.SaveView()), Hex(image));
            return "view round trip";
        }
        default: {
            model_.selected = a;
            if (a >= 0)
                model_.Reveal(a);
            box_.SelectItem(a);
            EXPECT_EQ(lastEvent_, a);
            return "select";
        }
        }
    }

    void InsertModel(int32_t at, const std::vector<ItemSpec>& items)
    {
        model_.items.insert(model_.items.begin() + at, items.begin(), items.end());
        // An item at the insertion point is pushed back as well, hence >= and not >. No selection
        // (-1) stays, as at is 0 or more.
        if (model_.selected >= at)
            model_.selected += int32_t(items.size());
    }

    void CheckQueries(const std::string& after)
    {
        box_.AutoRedraw = 0;
        // Without usable caches the first pass has to scan the records. UseCaches then prepares
        // the second pass over the same tree, so a difference between the two ways shows up. An
        // empty tree gets only the first pass.
        box_.InvalidateCaches();
        ExpectAnswers(after + ", scanning", false);
        if (model_.Count() > 0) {
            ASSERT_TRUE(UseCaches(box_)) << after;
            ExpectAnswers(after + ", cached", true);
        }
        box_.AutoRedraw = 1;
        box_.Relayout(-1);
    }

    void ExpectAnswers(const std::string& where, bool cached)
    {
        // LocatorOf, Marker and Offset read the record starts, which the last edit may have moved.
        model_.Measure();
        const int32_t n = model_.Count();
        SCOPED_TRACE(where);
        IntArray top;
        TreeItemLocator rootLocator;
        EXPECT_EQ(box_.ListChildItems(-1, top, rootLocator), int32_t(model_.Children(-1).size()));
        EXPECT_EQ(top, model_.Children(-1));
        ByteBuffer whole;
        TreeItemLocator none;
        EXPECT_EQ(box_.CollectVisibleRows(-1, none, whole), int32_t(model_.Visible(0, n).size()));
        for (int32_t i = 0; i < n; ++i) {
            SCOPED_TRACE(i);
            const TreeItemLocator expected = model_.LocatorOf(i);
            TreeItemLocator locator;
            ASSERT_EQ(box_.LocateItem(i, locator, -1), 1);
            EXPECT_EQ(locator, expected);
            EXPECT_EQ(box_.GetItemText(i), model_.items[size_t(i)].name);
            EXPECT_EQ(box_.NameBeforeMarker(model_.Marker(i)), model_.items[size_t(i)].name);
            EXPECT_EQ(box_.GetItemCount(i), model_.End(i) - i - 1);
            EXPECT_EQ(box_.HasChildren(i), model_.End(i) > i + 1 ? 1 : 0);

            SubtreeRange range;
            TreeItemLocator rangeLocator;
            EXPECT_EQ(box_.GetSubtreeRange(i, rangeLocator, range, true), model_.End(i) - i);
            // The last byte is inclusive, and a subtree at the end of the list reaches to the end
            // of the buffer. Two one-letter records at levels 0 and 1 give { 0, 71, 1 } for the
            // first.
            const int32_t end
                = model_.End(i) < n ? model_.Offset(model_.End(i)) : int32_t(box_.ItemBuffer.size());
            EXPECT_EQ(range, (SubtreeRange { expected[0], end - 1, model_.Level(i) + 1 }));
            EXPECT_EQ(box_.CountItemsInRange(range), model_.End(i) - i);

            const int32_t parent = model_.Parent(i);
            TreeItemLocator parentLocator;
            int32_t parentMarker = 0;
            TreeItemLocator itemLocator;
            EXPECT_EQ(box_.GetParentItem(i, itemLocator, parentLocator, parentMarker), parent);
            EXPECT_EQ(parentLocator, parent < 0 ? TreeItemLocator({ -1, -1, -1 }) : model_.LocatorOf(parent));
            EXPECT_EQ(parentMarker, parent < 0 ? -1 : model_.Marker(parent));
            const std::vector<int32_t> ancestors = model_.Ancestors(i);
            EXPECT_EQ(box_.GetTopAncestor(i, true), ancestors.empty() ? i : ancestors.front());

            const int32_t previous = model_.Previous(i);
            TreeItemLocator siblingLocator;
            TreeItemLocator fresh;
            EXPECT_EQ(box_.GetPreviousSibling(i, fresh, siblingLocator, parentMarker), previous);
            if (previous >= 0) {
                EXPECT_EQ(siblingLocator, model_.LocatorOf(previous));
            }
            const int32_t next = model_.Next(i);
            // Cleared so that each query starts from an empty locator and not from the answer of
            // the one before.
            fresh.clear();
            EXPECT_EQ(box_.GetNextSibling(i, fresh, siblingLocator, parentMarker), next);
            if (next >= 0) {
                EXPECT_EQ(siblingLocator, model_.LocatorOf(next));
                // The marker tells which way the answer came: the cached path reports -2, the scan
                // the real marker of the parent, or -1 at the top level.
                EXPECT_EQ(parentMarker, cached ? -2 : (parent < 0 ? -1 : model_.Marker(parent)));
            }

            IntArray children;
            QList<TreeItemLocator> childLocators;
            fresh.clear();
            EXPECT_EQ(
                box_.ListChildItems(i, children, fresh, &childLocators), int32_t(model_.Children(i).size()));
            EXPECT_EQ(children, model_.Children(i));
            // EXPECT does not stop the test, so the loop keeps within both lists even if their
            // sizes differ.
            for (qsizetype c = 0; c < childLocators.size() && c < children.size(); ++c)
                EXPECT_EQ(childLocators[c], model_.LocatorOf(children[c]));

            ByteBuffer rows;
            fresh.clear();
            // Starts behind i, so the item's own state does not count: a collapsed item still
            // lists the rows it would show when opened.
            const IntArray visible = model_.Visible(i + 1, model_.End(i));
            EXPECT_EQ(box_.CollectVisibleRows(i, fresh, rows), int32_t(visible.size()));
            EXPECT_EQ(Hex(rows), Hex(RowList(visible, false)));

            const Text path = model_.Path(i);
            EXPECT_EQ(box_.GetItemPath(i), path);
            const int32_t saved = box_.SelectedItem;
            // With names repeated among siblings the first of them is taken.
            const int32_t found = model_.Find(path);
            EXPECT_EQ(box_.SelectItemByPath(path, false), found >= 0 ? 1 : 0);
            EXPECT_EQ(box_.SelectedItem, found >= 0 ? found : saved);
            // The lookup moves the selection if it finds something. It is put back directly, so
            // that the later queries and Run see the selection the edit left.
            box_.SelectedItem = saved;
            if (cached) {
                EXPECT_EQ(box_.ItemIndexFromOffset(expected[0], 0, false), i);
            }
        }
    }

    QRandomGenerator random_;
    ScanningBox box_;
    Model model_;
    int32_t lastEvent_ = -100;
};

} // namespace

TEST(TreeRandomEdits, EveryQueryMatchesTheModelScanningAndCached)
{
    // Each seed gets a fresh box and model. The loop ends at the first seed that fails, and the
    // trace names it so that the run can be repeated.
    for (quint32 seed = 1; seed <= 40 && !HasFailure(); ++seed) {
        SCOPED_TRACE(seed);
        RandomEdits(seed).Run(30);
    }
}

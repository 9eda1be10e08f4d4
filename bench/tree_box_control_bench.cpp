// The tree box control's frame costs: a relayout with the painting of one
// screen at the top, the middle and the bottom of large trees, expanding and
// collapsing a node with 10,000 children, and a held Down key. Each should
// stay well under a 16 ms frame.
#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include "platform/application.h"
#include "platform/virtual_keys.h"
#include "treebox/tree_box.h"

#include <QApplication>

namespace {

// A shown box of 300 x 600 pixels in its own window.
struct ShownBox {
    QWidget window;
    rg_TovrinShuXingKuang box;

    ShownBox()
    {
        window.resize(320, 620);
        box.CreateWindow(&window, 0, 0, 300, 600);
        window.show();
        QApplication::processEvents();
    }

    // Replaces the items with records at these levels and states, and
    // builds the index caches for them.
    void Load(int32_t count, const std::function<int32_t(int32_t)>& levelOf, uint8_t state)
    {
        ByteBuffer records;
        records.reserve(qsizetype(count) * 60);
        for (int32_t i = 0; i < count; ++i) {
            item_record::AppendNewRecord(
                records, QStringLiteral("笔记 %1").arg(i), levelOf(i), -1, 0, true, false);
            records[records.size() - box.HeaderSize + item_record::kStateOffset] = char(state);
        }
        box.ItemBuffer = records;
        box.ItemCount = count;
        box.InvalidateCaches();
        box.StartIndexTasks();
        box.WaitForIndexTasks();
        box.Relayout(0);
    }
};

// Rows: every hundredth item a top-level parent, expanded, with 99 children.
int32_t NestedLevel(int32_t i)
{
    return i % 100 == 0 ? 0 : 1;
}

void RelayoutOneScreen(benchmark::State& state)
{
    ShownBox shown;
    rg_TovrinShuXingKuang& box = shown.box;
    const int32_t rows = int32_t(state.range(0));
    shown.Load(rows, NestedLevel, 2);
    const int32_t where = int32_t(state.range(1)); // 0 top, 1 middle, 2 bottom
    const int32_t top = where == 0 ? 0 : where == 1 ? rows / 2 : rows - box.RowsInView + 1;
    for (auto _ : state) {
        // As after a scroll: the top row is located anew.
        box.TopRowLocator.clear();
        box.Relayout(top);
    }
    state.counters["rows_drawn"] = double(box.RowItems.size());
}
BENCHMARK(RelayoutOneScreen)
    ->ArgsProduct({ { 100000, 1000000 }, { 0, 1, 2 } })
    ->Unit(benchmark::kMillisecond);

// The same while the index caches are not built (right after a change, until
// the builders are done): the top row is found by scanning the items.
void RelayoutOneScreenWithoutCaches(benchmark::State& state)
{
    ShownBox shown;
    rg_TovrinShuXingKuang& box = shown.box;
    const int32_t rows = int32_t(state.range(0));
    shown.Load(rows, NestedLevel, 2);
    box.IndexTasksOff = 1;
    box.InvalidateCaches();
    box.Relayout(0);
    const int32_t where = int32_t(state.range(1));
    const int32_t top = where == 0 ? 0 : where == 1 ? rows / 2 : rows - box.RowsInView + 1;
    for (auto _ : state) {
        box.TopRowLocator.clear();
        box.Relayout(top);
    }
}
BENCHMARK(RelayoutOneScreenWithoutCaches)
    ->ArgsProduct({ { 100000, 1000000 }, { 0, 1, 2 } })
    ->Unit(benchmark::kMillisecond);

// One row down and one row up per iteration without the caches: down scans
// on from the last top row, up from the first item.
void ScrollDownAndUpWithoutCaches(benchmark::State& state)
{
    ShownBox shown;
    rg_TovrinShuXingKuang& box = shown.box;
    const int32_t rows = int32_t(state.range(0));
    shown.Load(rows, NestedLevel, 2);
    box.IndexTasksOff = 1;
    box.InvalidateCaches();
    const int32_t top = rows - box.RowsInView - 10;
    box.Relayout(top);
    for (auto _ : state) {
        box.Relayout(top + 1);
        box.Relayout(top);
    }
}
BENCHMARK(ScrollDownAndUpWithoutCaches)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void ExpandAndCollapseTenThousandChildren(benchmark::State& state)
{
    ShownBox shown;
    rg_TovrinShuXingKuang& box = shown.box;
    // Item 500 holds 10,000 children; the other 1,000 top-level items are leaves.
    shown.Load(
        11000, [](int32_t i) { return i > 500 && i <= 10500 ? 1 : 0; }, 0);
    for (auto _ : state) {
        box.SetExpanded(500, true, false);
        box.SetExpanded(500, false, false);
    }
    state.counters["rows"] = double(box.VisibleRowCount);
}
BENCHMARK(ExpandAndCollapseTenThousandChildren)->Unit(benchmark::kMillisecond);

void HeldDownKey(benchmark::State& state)
{
    ShownBox shown;
    rg_TovrinShuXingKuang& box = shown.box;
    shown.Load(
        100000, [](int32_t) { return 0; }, 0);
    box.SelectItem(0);
    for (auto _ : state)
        box.HandleKeyDown(VirtualKey::Down, 0);
    state.counters["selected"] = double(box.SelectedItem);
}
BENCHMARK(HeldDownKey)->Iterations(100000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return bench_support::RunInApplication(argc, argv);
}

// The store's long kill run: a child works on two blocks of 2,000 notes each
// (copies, cuts, deletes, restores, purges, renames, new notes and text saves)
// and is killed with SIGKILL at a random moment, 300 times with short lives
// and 300 times with longer ones; after each kill the store is loaded as at a
// start and checked (tests/notestore/store_kill_rounds.h).
// The counters tell how much the children finished; any fault ends the run
// with an error that names it.
#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include "tests/notestore/store_kill_rounds.h"

#include <QDir>

#include <cstdio>

namespace {

void KillRounds(benchmark::State& state)
{
    for (auto _ : state) {
        store_kills::Settings settings;
        settings.blocks = 2;
        settings.notesPerBlock = 2000;
        settings.kills = int(state.range(0));
        settings.longestMs = int(state.range(1));
        settings.reportEvery = 25;
        const QString folder = QDir::tempPath() + QStringLiteral("/notes-store-kills/程序");
        store_kills::Rounds rounds(folder, settings);
        const store_kills::Outcome outcome = rounds.Run();
        QDir(QDir::tempPath() + QStringLiteral("/notes-store-kills")).removeRecursively();
        state.counters["kills"] = outcome.kills;
        state.counters["block_operations"] = outcome.operationsDone;
        state.counters["copies"] = outcome.copiesDone;
        state.counters["cuts"] = outcome.cutsDone;
        state.counters["deletes"] = outcome.deletesDone;
        state.counters["purges"] = outcome.purgesDone;
        state.counters["largest_store"] = outcome.largestStore;
        state.counters["faults"] = double(outcome.faults.size());
        if (!outcome.faults.isEmpty()) {
            std::fprintf(stderr, "%s\n", outcome.faults.join(u'\n').toLocal8Bit().constData());
            state.SkipWithError("a kill left the store damaged");
        }
    }
}

} // namespace

// Kills, and the longest a child works before its kill (in ms): short lives,
// which cut most block operations short, and lives long enough to finish
// copies of a whole block and the purges and deletes for good they allow.
BENCHMARK(KillRounds)->Args({ 300, 1500 })->Args({ 300, 8000 })->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char** argv)
{
    return bench_support::RunInCoreApplication(argc, argv);
}

// Items per second of the computing routines on a large item bank: 100,000
// three-parameter items with free lower asymptotes and variance-covariance
// matrices (the tests' random bank: most items are integrated by 800
// trapezoid steps over the closed interval -4..4), through the steps a run
// with matrices takes (Lord's chi-square, exact areas, closed-interval
// areas).  Argument: the number of threads, 0 for every core.
#include <benchmark/benchmark.h>

#include "driver/calls.hpp"
#include "recio/parallel_items.hpp"
#include "tests/support/item_bank.hpp"

#include "quiet_console.hpp"

namespace {

using namespace torvex;

constexpr std::int32_t ITEMS = 100000;

void BM_ComputingRoutines(benchmark::State& state) {
    const testing::ItemBank bank = testing::random_bank(ITEMS, 3, false);
    testing::ResultVectors r = testing::result_columns(ITEMS);
    recio::set_item_threads(static_cast<int>(state.range(0)));
    bench::QuietConsole console;
    for (auto _ : state) {
        calls::lordcs(bank, bank.g1, bank.g2, r);
        calls::exact(bank, bank.g1, bank.g2, r);
        calls::closed(bank, bank.g1, bank.g2, r);
        benchmark::DoNotOptimize(r.CUA.data());
        benchmark::ClobberMemory();
    }
    recio::set_item_threads(0);
    state.SetItemsProcessed(state.iterations() * ITEMS);
    if (!console.diagnostics().empty()) state.SkipWithError("unexpected diagnostics");
}
BENCHMARK(BM_ComputingRoutines)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

// Item parameter replication of three-parameter items with free c and
// matrices over [-4, 4] (the closed areas by the trapezoid sum in every
// draw): wall time for items x draws on a number of threads.  The items'
// covariances are those of calibrations on 2,000 examinees.
#include <benchmark/benchmark.h>
#include <omp.h>

#include "replication/replicate.hpp"
#include "tests/support/simulated_items.hpp"

namespace {

using namespace torvex;

struct Bank {
    GroupParameters reference, focal;
};

Bank make_bank(std::size_t items) {
    testing::ItemSimulation simulation(ModelKind::ThreeParameterFreeC, 1.7, 2000, 1.1f, -0.2f, 7);
    Bank bank;
    bank.reference.resize(items);
    bank.focal.resize(items);
    for (std::size_t i = 0; i < items; ++i) {
        const testing::SimulatedItem s = simulation.item();
        bank.reference.set_item(i, s.reference);
        bank.focal.set_item(i, s.focal);
    }
    return bank;
}

// Arguments: items, draws, threads.
void BM_Replication(benchmark::State& state) {
    const Bank bank = make_bank(static_cast<std::size_t>(state.range(0)));
    const RunSettings run{.model = ModelKind::ThreeParameterFreeC, .VARCOV = true, .D = 1.7f,
                          .equating = {1.1f, -0.2f}, .THETA1 = -4.0f, .THETA2 = 4.0f};
    replication::Settings settings;
    settings.draws = static_cast<std::int32_t>(state.range(1));
    omp_set_num_threads(static_cast<int>(state.range(2)));
    for (auto _ : state) {
        auto r = replication::replicate(run, settings, bank.reference, bank.focal);
        benchmark::DoNotOptimize(r.data());
    }
    state.counters["draws_per_s"] = benchmark::Counter(
        static_cast<double>(state.range(0) * state.range(1)), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Replication)
    ->Args({1000, 1000, 15})
    ->Args({1000, 1000, 1})
    ->Args({100, 1000, 1})
    ->Args({300, 1000, 1})
    ->Args({100, 300, 1})
    ->Args({100, 3000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();

// Item parameter replication of three-parameter items with free c and
// matrices over [-4, 4] (the closed areas by the trapezoid sum in every
// draw): wall time for items x draws on a number of threads.  The items'
// covariances are those of calibrations on 2,000 examinees.
#include <benchmark/benchmark.h>

#include "parallel/pool.hpp"
#include "indices/closed_areas.hpp"
#include "indices/curve.hpp"
#include "indices/heights.hpp"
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
    torvex::parallel::set_threads(static_cast<int>(state.range(2)));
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

// The same with A and K linked again in every draw from all items as
// anchors.  Arguments: items, draws, threads, and the method (0 mean-mean,
// 1 Haebara over 40 grid points).
void BM_ReplicationRelinked(benchmark::State& state) {
    const Bank bank = make_bank(static_cast<std::size_t>(state.range(0)));
    const RunSettings run{.model = ModelKind::ThreeParameterFreeC, .VARCOV = true, .D = 1.7f,
                          .equating = {1.1f, -0.2f}, .THETA1 = -4.0f, .THETA2 = 4.0f};
    replication::Settings settings;
    settings.draws = static_cast<std::int32_t>(state.range(1));
    settings.relink = true;
    replication::Relink relink;
    relink.method = state.range(3) == 0 ? linking::Method::MeanMean : linking::Method::Haebara;
    for (int i = 1; i <= state.range(0); ++i) relink.anchors.push_back(i);
    torvex::parallel::set_threads(static_cast<int>(state.range(2)));
    for (auto _ : state) {
        auto r = replication::replicate(run, settings, bank.reference, bank.focal, {}, nullptr,
                                        &relink);
        benchmark::DoNotOptimize(r.data());
    }
}
BENCHMARK(BM_ReplicationRelinked)
    ->Args({1000, 1000, 15, 0})
    ->Args({1000, 1000, 15, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// One curve's heights at the trapezoid's 800 abilities over [-4, 4]: the
// vector routine of the trapezoid sums against curve_height one ability
// at a time (the same floats).  Argument: 1 vector, 0 one at a time.
void BM_TrapezoidHeights(benchmark::State& state) {
    const RunSettings run{.model = ModelKind::ThreeParameterFreeC, .VARCOV = false, .D = 1.7f,
                          .equating = {1.0f, 0.0f}, .THETA1 = -4.0f, .THETA2 = 4.0f};
    const TrapezoidGrid grid = trapezoid_grid(run);
    std::vector<float> out(grid.theta.size());
    float b = -1.0f;
    for (auto _ : state) {
        b = b > 1.0f ? -1.0f : b + 0.001f;
        if (state.range(0) == 1) {
            curve_heights(grid.theta, 1.7f, 1.2f, b, 0.2f, out);
        } else {
            for (std::size_t k = 0; k < out.size(); ++k)
                out[k] = curve_height(grid.theta[k], 1.7f, 1.2f, b, 0.2f);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.counters["per_height"] = benchmark::Counter(
        static_cast<double>(out.size()),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TrapezoidHeights)->Arg(1)->Arg(0);

}  // namespace

BENCHMARK_MAIN();

// Cost of the closed-interval areas where they integrate numerically: 100
// three-parameter items with unequal discriminations and unequal lower
// asymptotes over an interval of width 200, N = 20,000 trapezoid steps per
// item.  Reports the time per trapezoid step and the allocations per call
// (operator new is counted).
#include <benchmark/benchmark.h>

#include "driver/calls.hpp"

#include "count_allocations.hpp"
#include "quiet_console.hpp"

namespace {

void BM_ClosedTrapezoid(benchmark::State& state) {
    using namespace torvex;
    RunSpec run;
    run.NPAR = 3;
    run.FIXC = false;
    run.D = 1.703f;
    run.NITEM = static_cast<std::int32_t>(state.range(0));
    run.A = 1.1f;
    run.K = -0.2f;
    run.THETA1 = -100.0f;
    run.THETA2 = 100.0f;
    GroupTable g1, g2;
    ResultTable r;
    for (int i = 1; i <= MAX_ITEMS; ++i) {
        g1.A(i) = 0.6f + 0.01f * i;
        g1.B(i) = -2.0f + 0.04f * i;
        g1.C(i) = 0.15f;
        g2.A(i) = 1.4f - 0.005f * i;
        g2.B(i) = -1.5f + 0.03f * i;
        g2.C(i) = 0.25f;
    }

    bench::QuietConsole console;

    const long before = bench::allocations();
    for (auto _ : state) {
        calls::closed(run, g1, g2, r);
        benchmark::DoNotOptimize(r.CUA(run.NITEM));
        benchmark::ClobberMemory();
    }
    const long allocated = bench::allocations() - before;

    const double steps_per_call = static_cast<double>(run.NITEM) * 20000.0;
    state.counters["per_step"] = benchmark::Counter(
        steps_per_call, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_call"] =
        static_cast<double>(allocated) / static_cast<double>(state.iterations());
    if (!console.diagnostics().empty()) state.SkipWithError("unexpected diagnostics");
}
// 100 items on every core, and 1 item (one thread): the single item shows
// that the trapezoid loop itself allocates nothing; with 100 the item loop
// adds its per-thread logs.
BENCHMARK(BM_ClosedTrapezoid)->Arg(100)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

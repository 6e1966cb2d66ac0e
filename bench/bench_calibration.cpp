// Marginal maximum likelihood calibration: its speed on simulated
// responses.
//
//   bench_calibration --benchmark_filter=Target      the two targets: the 2PL,
//       50 items x 10,000 persons, and the 3PL, 100 items x 100,000 persons,
//       each with its covariance matrix (observed information), on one
//       thread (/1) and on all the process may use (/0)
//   bench_calibration --benchmark_filter=Growth      the time against persons,
//       items and quadrature points (2PL), one at a time
//
// The responses come from a small generator of its own (counter-free: a
// fixed seed per size), abilities N(0, 1), slopes 0.6 to 2, difficulties
// -2 to 2, c from 0.1 to 0.25 in the 3PL.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>

#include "calibration/calibrate.hpp"
#include "parallel/pool.hpp"

namespace {

using namespace torvex;
using namespace torvex::calibration;

Responses simulate(int items, int persons, bool guessing, std::uint64_t seed) {
    std::mt19937_64 engine(seed);
    std::normal_distribution<double> normal(0.0, 1.0);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    std::vector<double> a(items), b(items), c(items, 0.0);
    for (int j = 0; j < items; ++j) {
        a[j] = 0.6 + 1.4 * uniform(engine);
        b[j] = -2.0 + 4.0 * uniform(engine);
        if (guessing) c[j] = 0.1 + 0.15 * uniform(engine);
    }
    Responses r;
    r.items = items;
    r.cells.reserve(static_cast<std::size_t>(items) * persons);
    for (int i = 0; i < persons; ++i) {
        const double theta = normal(engine);
        for (int j = 0; j < items; ++j) {
            const double p = c[j] + (1.0 - c[j]) / (1.0 + std::exp(-1.702 * a[j] * (theta - b[j])));
            r.cells.push_back(uniform(engine) < p ? 1 : 0);
        }
        r.weight.push_back(1.0);
    }
    return r;
}

// With a thread count (the benchmark's first argument, 0: all the process
// may use), the loops use at most that many.
void run(benchmark::State& state, const Responses& data, const CalibrationSettings& s, int threads = 0) {
    parallel::set_threads(threads);
    Calibration cal;
    for (auto _ : state) {
        cal = calibrate(data, s);
        benchmark::DoNotOptimize(cal.log_likelihood);
    }
    state.counters["cycles"] = cal.cycles;
    state.counters["converged"] = cal.status == RunStatus::Converged ? 1 : 0;
    state.counters["threads"] = parallel::threads();
    parallel::set_threads(0);
}

CalibrationSettings settings(ModelKind model, int points = 61) {
    CalibrationSettings s;
    s.model = model;
    s.D = 1.702;
    s.points = points;
    return s;
}

void TargetTwoParameter(benchmark::State& state) {
    static const Responses data = simulate(50, 10000, false, 1);
    run(state, data, settings(ModelKind::TwoParameter), static_cast<int>(state.range(0)));
}
BENCHMARK(TargetTwoParameter)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void TargetThreeParameter(benchmark::State& state) {
    static const Responses data = simulate(100, 100000, true, 2);
    run(state, data, settings(ModelKind::ThreeParameterFreeC), static_cast<int>(state.range(0)));
}
BENCHMARK(TargetThreeParameter)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The covariance's share: the 2PL target without it.
void TargetTwoParameterNoCovariance(benchmark::State& state) {
    static const Responses data = simulate(50, 10000, false, 1);
    CalibrationSettings s = settings(ModelKind::TwoParameter);
    s.covariance = CovarianceMethod::None;
    run(state, data, s, static_cast<int>(state.range(0)));
}
BENCHMARK(TargetTwoParameterNoCovariance)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void GrowthPersons(benchmark::State& state) {
    const Responses data = simulate(50, static_cast<int>(state.range(0)), false, 3);
    run(state, data, settings(ModelKind::TwoParameter));
}
BENCHMARK(GrowthPersons)->Arg(5000)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond)->UseRealTime();

void GrowthItems(benchmark::State& state) {
    const Responses data = simulate(static_cast<int>(state.range(0)), 10000, false, 4);
    run(state, data, settings(ModelKind::TwoParameter));
}
BENCHMARK(GrowthItems)->Arg(25)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

void GrowthPoints(benchmark::State& state) {
    static const Responses data = simulate(50, 10000, false, 1);
    run(state, data, settings(ModelKind::TwoParameter, static_cast<int>(state.range(0))));
}
BENCHMARK(GrowthPoints)->Arg(21)->Arg(41)->Arg(61)->Arg(121)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

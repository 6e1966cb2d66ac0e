// Item parameter replication of graded response items of five categories
// with their 5 x 5 covariance matrices (every replicated index in every
// draw: the signed area, the unsigned area over the whole line, both areas
// over [-4, 4], NCDIF and the expected differences at 121 Gauss-Hermite
// points, Lord's chi-square): wall time for items x draws on a number of
// threads, side by side.  Before timing, the results on one thread and on
// every thread are compared byte for byte (over a smaller bank).
//
//   build/release/bench/bench_polytomous_replication --benchmark_repetitions=3
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "parallel/pool.hpp"
#include "replication/polytomous.hpp"

namespace {

using namespace torvex;

constexpr int STEPS = 4;
constexpr int SIZE = (STEPS + 1) * (STEPS + 1);

struct Bank {
    std::vector<replication::PolytomousEstimates> items;
    std::vector<double> matrices;  // two per item
};

// Items as a calibration gives them: a in [0.5, 2.5], ordered thresholds
// about a location, DIF in a few, covariance matrices A D A' of a
// correlation matrix D scaled to standard errors near 0.1.
Bank make_bank(int items) {
    Bank bank;
    bank.matrices.resize(static_cast<std::size_t>(items) * 2 * SIZE);
    bank.items.resize(static_cast<std::size_t>(items));
    std::mt19937_64 random(20270104);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::normal_distribution<double> normal(0.0, 1.0);
    for (int i = 0; i < items; ++i) {
        PolytomousItem r;
        r.a = static_cast<float>(0.5 + 2.0 * unit(random));
        r.steps = STEPS;
        const double location = normal(random);
        for (int k = 0; k < STEPS; ++k)
            r.b[static_cast<std::size_t>(k)] = static_cast<float>(location - 1.5 + k + 0.3 * unit(random));
        PolytomousItem f = r;
        const double shift = i % 7 == 0 ? 0.3 : 0.0;
        for (int k = 0; k < STEPS; ++k)
            f.b[static_cast<std::size_t>(k)] =
                static_cast<float>(f.b[static_cast<std::size_t>(k)] + shift + 0.05 * normal(random));
        for (int g = 0; g < 2; ++g) {
            double* s = &bank.matrices[static_cast<std::size_t>((2 * i + g) * SIZE)];
            for (int u = 0; u <= STEPS; ++u)
                for (int v = 0; v <= STEPS; ++v) {
                    const double se_u = 0.08 + 0.01 * u, se_v = 0.08 + 0.01 * v;
                    const double rho = u == v ? 1.0 : (u == 0 || v == 0) ? -0.2 : 0.4;
                    s[u * (STEPS + 1) + v] = rho * se_u * se_v;
                }
        }
        const std::span<const double> all(bank.matrices);
        bank.items[static_cast<std::size_t>(i)] = {
            PolytomousFamily::Graded, r, f, all.subspan(static_cast<std::size_t>(2 * i * SIZE), SIZE),
            all.subspan(static_cast<std::size_t>((2 * i + 1) * SIZE), SIZE)};
    }
    return bank;
}

const RunSettings RUN{.model = ModelKind::TwoParameter, .has_matrices = true, .D = 1.7f,
                      .equating = {1.1f, -0.2f}, .theta_low = -4.0f, .theta_high = 4.0f};

bool same(const replication::IndexReplication& x, const replication::IndexReplication& y) {
    return std::memcmp(&x.p, &y.p, sizeof x.p) == 0 &&
           std::memcmp(&x.cutoff, &y.cutoff, sizeof x.cutoff) == 0 && x.status == y.status;
}

void check_threads() {
    const Bank bank = make_bank(100);
    replication::Settings settings;
    settings.draws = 200;
    parallel::set_threads(1);
    const auto one = replication::replicate_polytomous(RUN, settings, bank.items);
    parallel::set_threads(0);
    const auto all = replication::replicate_polytomous(RUN, settings, bank.items);
    for (std::size_t i = 0; i < one.size(); ++i) {
        bool ok = same(one[i].lord, all[i].lord);
        for (int k = 0; k < replication::INDEX_COUNT; ++k)
            ok = ok && same(one[i].item.index[k], all[i].item.index[k]);
        if (!ok) {
            std::fprintf(stderr, "item %zu differs between 1 and every thread\n", i);
            std::exit(1);
        }
    }
}

// Arguments: items, draws, threads (0: every thread).
void BM_PolytomousReplication(benchmark::State& state) {
    const Bank bank = make_bank(static_cast<int>(state.range(0)));
    replication::Settings settings;
    settings.draws = static_cast<std::int32_t>(state.range(1));
    parallel::set_threads(static_cast<int>(state.range(2)));
    for (auto _ : state) {
        auto r = replication::replicate_polytomous(RUN, settings, bank.items);
        benchmark::DoNotOptimize(r.data());
    }
    parallel::set_threads(0);
    state.counters["draws_per_s"] = benchmark::Counter(
        static_cast<double>(state.range(0) * state.range(1)),
        benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PolytomousReplication)
    ->Args({1000, 1000, 15})
    ->Args({1000, 1000, 8})
    ->Args({1000, 1000, 4})
    ->Args({1000, 1000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv) {
    check_threads();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

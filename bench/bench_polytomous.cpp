// Every index of a bank of 10,000 polytomous items of 5 categories with
// their covariance matrices (the signed area with its test, the unsigned
// area over the whole line, both areas over [-4, 4], Lord's chi-square and
// NCDIF with the expected differences over the normal distribution), for
// the graded and the generalized partial credit models, on one thread and
// on every thread side by side.  Before timing, the results of one thread
// and of all threads are compared byte for byte.
//
//   build/release/bench/bench_polytomous --benchmark_repetitions=3
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "parallel/pool.hpp"
#include "polytomous/indices.hpp"

namespace {

using namespace torvex;

constexpr int ITEMS = 10000;
constexpr int STEPS = 4;
constexpr int SIZE = (STEPS + 1) * (STEPS + 1);

struct Bank {
    std::vector<PolytomousPair> pairs;
    std::vector<double> matrices;  // two per item
};

// Items as a calibration gives them: a in [0.5, 2.5], thresholds about a
// location (ordered for the graded model, shuffled steps for the partial
// credit one), focal items with DIF in a few, and covariance matrices
// A D A' of a correlation matrix D scaled to standard errors near 0.1.
Bank make_bank(PolytomousFamily family) {
    Bank bank;
    bank.matrices.resize(static_cast<std::size_t>(ITEMS) * 2 * SIZE);
    bank.pairs.resize(ITEMS);
    std::mt19937_64 random(20270103);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::normal_distribution<double> normal(0.0, 1.0);
    for (int i = 0; i < ITEMS; ++i) {
        PolytomousItem r;
        r.a = 0.5 + 2.0 * unit(random);
        r.steps = STEPS;
        const double location = normal(random);
        for (int k = 0; k < STEPS; ++k) r.b[static_cast<std::size_t>(k)] = location - 1.5 + k + 0.3 * unit(random);
        if (family == PolytomousFamily::GeneralizedPartialCredit)
            std::swap(r.b[1], r.b[2]);
        PolytomousItem f = r;
        f.a *= 1.0 + 0.2 * normal(random) * (i % 5 == 0);
        const double shift = i % 7 == 0 ? 0.3 : 0.0;
        for (int k = 0; k < STEPS; ++k) f.b[static_cast<std::size_t>(k)] += shift + 0.05 * normal(random);
        for (int g = 0; g < 2; ++g) {
            double* s = &bank.matrices[static_cast<std::size_t>((2 * i + g) * SIZE)];
            const double se = 0.08 + 0.04 * unit(random);
            for (int p = 0; p <= STEPS; ++p)
                for (int q = 0; q <= STEPS; ++q)
                    s[p * (STEPS + 1) + q] = se * se * (p == q ? 1.0 : (p == 0 || q == 0 ? 0.2 : 0.4));
        }
        bank.pairs[static_cast<std::size_t>(i)] = {
            r, f,
            {&bank.matrices[static_cast<std::size_t>(2 * i * SIZE)], static_cast<std::size_t>(SIZE)},
            {&bank.matrices[static_cast<std::size_t>((2 * i + 1) * SIZE)], static_cast<std::size_t>(SIZE)}};
    }
    return bank;
}

PolytomousSettings settings_of(PolytomousFamily family) {
    PolytomousSettings s;
    s.family = family;
    s.D = 1.702;
    s.theta_low = -4.0;
    s.theta_high = 4.0;
    return s;
}

std::vector<PolytomousIndices> run(const Bank& bank, PolytomousFamily family, int threads) {
    std::vector<PolytomousIndices> out(bank.pairs.size());
    parallel::set_threads(threads);
    polytomous_bank(settings_of(family), bank.pairs, 0.0, 1.0, out);
    parallel::set_threads(0);
    return out;
}

// The bytes of every result's values (padding left out).
std::vector<double> values_of(const std::vector<PolytomousIndices>& r) {
    std::vector<double> v;
    for (const PolytomousIndices& x : r) {
        v.insert(v.end(), {x.signed_area.area, x.signed_area.variance, x.signed_area.z,
                           static_cast<double>(x.signed_area.p), x.line.signed_area, x.line.unsigned_area,
                           x.interval.signed_area, x.interval.unsigned_area, x.lord.chi_square,
                           static_cast<double>(x.lord.p), static_cast<double>(x.dfit.NCDIF),
                           static_cast<double>(x.dfit.SIGNED), static_cast<double>(x.dfit.UNSIGNED),
                           static_cast<double>(x.line.status == Status::Computed),
                           static_cast<double>(x.interval.status == Status::Computed)});
    }
    return v;
}

void BM_Bank(benchmark::State& state) {
    const auto family = static_cast<PolytomousFamily>(state.range(0));
    const int threads = static_cast<int>(state.range(1)) == 0 ? parallel::thread_choice().threads
                                                             : static_cast<int>(state.range(1));
    static Bank banks[2] = {make_bank(PolytomousFamily::Graded),
                            make_bank(PolytomousFamily::GeneralizedPartialCredit)};
    const Bank& bank = banks[state.range(0)];
    const std::vector<double> one = values_of(run(bank, family, 1));
    const std::vector<double> all = values_of(run(bank, family, threads));
    if (std::memcmp(one.data(), all.data(), one.size() * sizeof(double)) != 0) {
        std::fprintf(stderr, "results differ between 1 and %d threads\n", threads);
        std::abort();
    }
    int computed = 0;
    for (std::size_t i = 13; i < one.size(); i += 15) computed += one[i] == 1.0 && one[i + 1] == 1.0;
    for (auto _ : state) benchmark::DoNotOptimize(run(bank, family, threads));
    state.counters["threads"] = threads;
    state.counters["items_computed"] = computed;
    state.SetLabel(family_info(family).name);
}
BENCHMARK(BM_Bank)
    ->ArgsProduct({{0, 1}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Each index alone over the bank on one thread: where the time goes.
void BM_Index(benchmark::State& state) {
    const auto family = static_cast<PolytomousFamily>(state.range(0));
    static Bank banks[2] = {make_bank(PolytomousFamily::Graded),
                            make_bank(PolytomousFamily::GeneralizedPartialCredit)};
    const Bank& bank = banks[state.range(0)];
    const PolytomousSettings s = settings_of(family);
    static const char* const names[] = {"signed area", "line areas", "interval areas", "lord",
                                        "normal dfit"};
    for (auto _ : state)
        for (const PolytomousPair& pair : bank.pairs) switch (state.range(1)) {
                case 0: benchmark::DoNotOptimize(polytomous_signed_area(s, pair)); break;
                case 1: benchmark::DoNotOptimize(polytomous_line_areas(s, pair)); break;
                case 2: benchmark::DoNotOptimize(polytomous_interval_areas(s, pair)); break;
                case 3: benchmark::DoNotOptimize(polytomous_lord_chi_square(s, pair)); break;
                default: benchmark::DoNotOptimize(polytomous_normal_dfit(s, 0.0, 1.0, pair)); break;
            }
    state.SetLabel(std::string(family_info(family).name) + " " + names[state.range(1)]);
}
BENCHMARK(BM_Index)->ArgsProduct({{0, 1}, {0, 1, 2, 3, 4}})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

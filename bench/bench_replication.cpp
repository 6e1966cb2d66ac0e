// Item parameter replication of three-parameter items with free c and
// matrices over [-4, 4] (the closed areas by the trapezoid sum in every
// draw): wall time for items x draws on a number of threads.  The items'
// covariances are those of calibrations on 2,000 examinees.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "parallel/pool.hpp"
#include "indices/closed_areas.hpp"
#include "indices/curve.hpp"
#include "indices/heights.hpp"
#include "linking/item_linking.hpp"
#include "replication/dtf.hpp"
#include "replication/joint.hpp"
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
    const RunSettings run{.model = ModelKind::ThreeParameterFreeC, .has_matrices = true, .D = 1.7f,
                          .equating = {1.1f, -0.2f}, .theta_low = -4.0f, .theta_high = 4.0f};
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

// The test's DTF against its draws over the same bank (every item drawn
// in every draw as its own replication draws it): beside BM_Replication's
// figures, what the DTF's p-value adds to a run.  Arguments: items, draws,
// threads.
void BM_DtfReplication(benchmark::State& state) {
    const Bank bank = make_bank(static_cast<std::size_t>(state.range(0)));
    const RunSettings run{.model = ModelKind::ThreeParameterFreeC, .has_matrices = true, .D = 1.7f,
                          .equating = {1.1f, -0.2f}, .theta_low = -4.0f, .theta_high = 4.0f};
    replication::Settings settings;
    settings.draws = static_cast<std::int32_t>(state.range(1));
    std::vector<replication::DtfItem> items(bank.reference.items());
    for (std::size_t i = 0; i < items.size(); ++i)
        items[i] = {bank.reference.item(i), bank.focal.item(i)};
    const AbilityPoints points = replication::default_abilities(run);
    torvex::parallel::set_threads(static_cast<int>(state.range(2)));
    for (auto _ : state) {
        auto r = replication::replicate_dtf(run, settings, points, items);
        benchmark::DoNotOptimize(r.p);
    }
}
BENCHMARK(BM_DtfReplication)
    ->Args({1000, 1000, 15})
    ->Args({1000, 1000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// The same with A and K linked again in every draw from all items as
// anchors.  Arguments: items, draws, threads, and the method (0 mean-mean,
// 1 Haebara over 40 grid points).
void BM_ReplicationRelinked(benchmark::State& state) {
    const Bank bank = make_bank(static_cast<std::size_t>(state.range(0)));
    const RunSettings run{.model = ModelKind::ThreeParameterFreeC, .has_matrices = true, .D = 1.7f,
                          .equating = {1.1f, -0.2f}, .theta_low = -4.0f, .theta_high = 4.0f};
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

// Both groups with full covariance matrices over 1,000 three-parameter
// items (3,000 rows): each item's block of a calibration on 3,000
// examinees on the diagonal, and between items a common part of 0.3
// sqrt(v_i v_j) for every pair of rows of the same parameter (rank one per
// parameter, as a calibration's scale identification correlates the
// items).  Each item's c is raised to 4 standard errors of its c above 0
// where it was below, in both groups: a whole vector is drawn again when
// any of its 1,000 c falls below 0, and with the simulated c (the
// estimates of c in [0.1, 0.25], standard errors up to 0.06) one vector in
// about 56 would be in range, too few for 100 attempts (docs/replication.md,
// "Joint draws").  Every draw takes all items of a group jointly (joint.hpp), A
// and K linked again by Haebara (40 points from -4 to 4) in every draw,
// every index.  Arguments: draws, threads, anchors (the first ones).
struct FullBank {
    GroupParameters reference, focal;
    std::vector<double> matrix[2];
    linking::GroupCovariance covariance[2];
};

const FullBank& full_bank() {
    static const FullBank bank = [] {
        constexpr std::size_t ITEMS = 1000, PER = 3, ROWS = ITEMS * PER;
        testing::ItemSimulation simulation(ModelKind::ThreeParameterFreeC, 1.7, 3000, 1.1f,
                                           -0.2f, 7);
        FullBank b;
        b.reference.resize(ITEMS);
        b.focal.resize(ITEMS);
        using P = Parameter;
        for (std::size_t i = 0; i < ITEMS; ++i) {
            testing::SimulatedItem s = simulation.item();
            const float c = std::max({s.reference[P::C], 4.0f * std::sqrt(s.reference[P::VC]),
                                      4.0f * std::sqrt(s.focal[P::VC])});
            s.reference[P::C] = s.focal[P::C] = c;
            b.reference.set_item(i, s.reference);
            b.focal.set_item(i, s.focal);
        }
        const P variance[PER] = {P::VA, P::VB, P::VC};
        const P cells[PER][PER] = {
            {P::VA, P::CAB, P::CAC}, {P::CAB, P::VB, P::CBC}, {P::CAC, P::CBC, P::VC}};
        for (int g = 0; g < 2; ++g) {
            const GroupParameters& group = g == 0 ? b.reference : b.focal;
            std::vector<double>& S = b.matrix[g];
            S.assign(ROWS * ROWS, 0.0);
            std::vector<double> sd(ROWS);
            for (std::size_t r = 0; r < ROWS; ++r)
                sd[r] = std::sqrt(double(group[variance[r % PER]][r / PER]));
            for (std::size_t r = 0; r < ROWS; ++r)
                for (std::size_t c = 0; c < ROWS; ++c) {
                    double x = r % PER == c % PER ? 0.3 * sd[r] * sd[c] : 0.0;
                    if (r / PER == c / PER) x += group[cells[r % PER][c % PER]][r / PER];
                    S[r * ROWS + c] = x;
                }
            linking::GroupCovariance& cov = b.covariance[g];
            cov.full = S;
            cov.size = ROWS;
            cov.rows.resize(ITEMS);
            for (std::size_t i = 0; i < ITEMS; ++i)
                for (std::size_t k = 0; k < PER; ++k) cov.rows[i][k] = i * PER + k;
        }
        return b;
    }();
    return bank;
}

void BM_ReplicationFullMatrices(benchmark::State& state) {
    const FullBank& bank = full_bank();
    const RunSettings run{.model = ModelKind::ThreeParameterFreeC, .has_matrices = true, .D = 1.7f,
                          .equating = {1.1f, -0.2f}, .theta_low = -4.0f, .theta_high = 4.0f};
    replication::Settings settings;
    settings.draws = static_cast<std::int32_t>(state.range(0));
    settings.relink = true;
    replication::Relink relink;
    relink.method = linking::Method::Haebara;
    for (int i = 1; i <= state.range(2); ++i) relink.anchors.push_back(i);
    torvex::parallel::set_threads(static_cast<int>(state.range(1)));
    replication::Drawing drawing;
    for (auto _ : state) {
        auto r = replication::replicate(run, settings, bank.reference, bank.focal, {}, nullptr,
                                        &relink, {&bank.covariance[0], &bank.covariance[1]},
                                        &drawing);
        benchmark::DoNotOptimize(r.data());
    }
    state.counters["redraws_reference"] = static_cast<double>(drawing[0].redraws);
    state.counters["redraws_focal"] = static_cast<double>(drawing[1].redraws);
}
BENCHMARK(BM_ReplicationFullMatrices)
    ->Args({1000, 15, 1000})
    ->Args({1000, 1, 1000})
    ->Args({1000, 15, 100})
    ->Args({1000, 1, 100})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// The joint draws of one group alone (its factor and 1,000 vectors of 3,000
// rows).  Argument: threads.
void BM_JointDraws(benchmark::State& state) {
    const FullBank& bank = full_bank();
    const RunSettings run{.model = ModelKind::ThreeParameterFreeC, .has_matrices = true, .D = 1.7f,
                          .equating = {1.1f, -0.2f}, .theta_low = -4.0f, .theta_high = 4.0f};
    replication::Settings settings;
    torvex::parallel::set_threads(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto j = replication::joint_draws(run, settings, 0, bank.covariance[0], bank.reference,
                                          bank.focal);
        benchmark::DoNotOptimize(j.values.data());
    }
}
BENCHMARK(BM_JointDraws)
    ->Arg(15)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// One curve's heights at the trapezoid's 800 abilities over [-4, 4]: the
// vector routine of the trapezoid sums against curve_height one ability
// at a time (the same floats).  Argument: 1 vector, 0 one at a time.
void BM_TrapezoidHeights(benchmark::State& state) {
    const RunSettings run{.model = ModelKind::ThreeParameterFreeC, .has_matrices = false, .D = 1.7f,
                          .equating = {1.0f, 0.0f}, .theta_low = -4.0f, .theta_high = 4.0f};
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

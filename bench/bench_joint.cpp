// Several focal groups at once: every focal group linked to the reference
// by Haebara over all items (40-point grid), the standard errors of every
// group's constants with their covariances across groups (the joint delta
// method), and every item's joint Wald test, plain and with the linking
// error, for N three-parameter items (free c, each item's full 3 x 3
// sampling covariance over a, b and c) in one reference and F focal
// groups.  Arguments: the items, the focal groups, and the threads (0:
// every core).  The first run of each size on one thread is kept, and every
// later run must give the same bits.
#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <random>
#include <tuple>
#include <vector>

#include "joint/wald.hpp"
#include "linking/anchors.hpp"
#include "linking/criterion.hpp"
#include "linking/joint_linking.hpp"
#include "linking/methods.hpp"
#include "parallel/pool.hpp"
#include "tests/support/simulated_items.hpp"

namespace {

using namespace torvex;

struct Bank {
    RunSettings run;
    // Index 0 holds the reference group's matrix and index g + 1 that of focal group g. A bank
    // from make_bank leaves this empty.
    std::vector<std::vector<double>> full;  // with full matrices: each group's, 3N x 3N
    GroupParameters reference;
    std::vector<GroupParameters> focal;
    linking::GroupCovariance reference_covariance;
    std::vector<linking::GroupCovariance> focal_covariance;
};

// Gathers the six variance and covariance columns into one 3 x 3 block per item, in the order a,
// b, c. This form says nothing about covariances between items; make_full_bank replaces it with a
// whole matrix.
linking::GroupCovariance blocks(const GroupParameters& g) {
    using P = Parameter;
    // Each covariance stands at two mirrored places, which keeps the block symmetric: cells[0][2]
    // and cells[2][0] both read CAC.
    const P cells[3][3] = {{P::VA, P::CAB, P::CAC}, {P::CAB, P::VB, P::CBC}, {P::CAC, P::CBC, P::VC}};
    linking::GroupCovariance c;
    c.blocks.resize(g.items());
    for (std::size_t i = 0; i < g.items(); ++i) {
        const ItemParameters item = g.item(i);
        for (std::size_t p = 0; p < 3; ++p)
            for (std::size_t q = 0; q < 3; ++q) c.blocks[i][p][q] = item[cells[p][q]];
    }
    return c;
}

// Simulates one bank with per-item covariances. Each focal group has a simulation of its own whose
// settings move with g: for g = 2 the two float arguments are 1.1 and 0.0, and the last one is
// 1002.
Bank make_bank(std::size_t items, std::size_t focal_groups) {
    Bank bank;
    bank.run.model = ModelKind::ThreeParameterFreeC;
    bank.run.has_matrices = true;
    bank.run.D = 1.7f;
    bank.reference.resize(items);
    bank.focal.resize(focal_groups);
    std::vector<testing::ItemSimulation> simulations;
    for (std::size_t g = 0; g < focal_groups; ++g) {
        bank.focal[g].resize(items);
        simulations.emplace_back(bank.run.model, 1.7, 1000, static_cast<float>(1.0 + 0.05 * g),
                                 static_cast<float>(-0.2 + 0.1 * g), 1000 + g);
    }
    for (std::size_t i = 0; i < items; ++i) {
        for (std::size_t g = 0; g < focal_groups; ++g) {
            const testing::SimulatedItem s = simulations[g].item();
            // Every simulated item comes with a reference side, but the bank has one reference
            // group, so that side is taken from simulation 0 alone.
            if (g == 0) bank.reference.set_item(i, s.reference);
            bank.focal[g].set_item(i, s.focal);
        }
    }
    // The blocks are read from the parameter columns as they stand now, so this has to follow the
    // loop that fills them.
    bank.reference_covariance = blocks(bank.reference);
    for (const GroupParameters& f : bank.focal) bank.focal_covariance.push_back(blocks(f));
    return bank;
}

// The same bank with a full matrix in every group: each item's own block
// plus a random low-rank part shared across all items, so that every cell
// between items is non-zero (the items' variances in the columns stay
// their blocks' diagonals plus that part).
Bank make_full_bank(std::size_t items, std::size_t focal_groups) {
    Bank bank = make_bank(items, focal_groups);
    // One generator serves all groups in turn, so the numbers depend on the order of the fill
    // calls below: the reference first, then the focal groups.
    std::mt19937_64 random(20270103);
    std::normal_distribution<double> normal;
    // Three rows per item: parameter p of item i is row 3i + p, so b of item 2 (from 0) is row 7.
    const std::size_t m = 3 * items;
    const auto fill = [&](GroupParameters& g, linking::GroupCovariance& c, std::vector<double>& S) {
        std::vector<double> G(m * 10);
        for (double& x : G) x = normal(random);
        S.assign(m * m, 0.0);
        // S becomes 1e-6 times G times its transpose, with G of m rows and 10 columns. That is
        // symmetric with no negative eigenvalue and has rank 10 at most, so it can be added to the
        // items' blocks and the sum is still a covariance matrix if they are.
        for (std::size_t r = 0; r < m; ++r)
            for (std::size_t q = 0; q < m; ++q) {
                double v = 0.0;
                for (std::size_t k = 0; k < 10; ++k) v += G[r * 10 + k] * G[q * 10 + k];
                S[r * m + q] = 1e-6 * v;
            }
        // Adds each item's own block on the diagonal of S. It reads c.blocks, so it must run
        // before they are cleared below.
        for (std::size_t i = 0; i < items; ++i)
            for (std::size_t p = 0; p < 3; ++p)
                for (std::size_t q = 0; q < 3; ++q)
                    S[(3 * i + p) * m + 3 * i + q] += c.blocks[i][p][q];
        // Writes the diagonal blocks back to the columns, so that an item's own variances agree
        // with the full matrix up to float rounding. For item 1, CAC is the cell at row 3, column
        // 5.
        for (std::size_t i = 0; i < items; ++i) {
            using P = Parameter;
            const auto at = [&](std::size_t p, std::size_t q) {
                return static_cast<float>(S[(3 * i + p) * m + 3 * i + q]);
            };
            g[P::VA][i] = at(0, 0);
            g[P::VB][i] = at(1, 1);
            g[P::VC][i] = at(2, 2);
            g[P::CAB][i] = at(0, 1);
            g[P::CAC][i] = at(0, 2);
            g[P::CBC][i] = at(1, 2);
        }
        // From here the group is described by the full matrix, its size and the row of each
        // parameter, in place of the blocks.
        c.blocks.clear();
        c.full = S;
        c.size = m;
        c.rows.resize(items);
        for (std::size_t i = 0; i < items; ++i)
            for (std::size_t p = 0; p < 3; ++p) c.rows[i][p] = 3 * i + p;
    };
    // The slots must exist before fill is handed references to them.
    bank.full.resize(focal_groups + 1);
    fill(bank.reference, bank.reference_covariance, bank.full[0]);
    for (std::size_t g = 0; g < focal_groups; ++g)
        fill(bank.focal[g], bank.focal_covariance[g], bank.full[g + 1]);
    return bank;
}

// Builds a bank at its first use and keeps it for the life of the process, so benchmarks of the
// same size share it. The reference returned stays valid when other sizes are added, because a
// std::map does not move its elements on insertion.
const Bank& bank_of(std::size_t items, std::size_t groups) {
    static std::map<std::pair<std::size_t, std::size_t>, Bank> banks;
    auto it = banks.find({items, groups});
    if (it == banks.end()) it = banks.emplace(std::pair{items, groups}, make_bank(items, groups)).first;
    return it->second;
}

struct Results {
    std::vector<double> constants;
    std::vector<float> plain, linked;
    bool operator==(const Results& o) const {
        // Compares without a tolerance. A NaN equals nothing, itself included, so one NaN in these
        // vectors makes two runs count as different.
        return constants == o.constants && plain == o.plain && linked == o.linked;
    }
};

// Every focal group linked, with the joint error of all constants.
struct Linked {
    std::vector<linking::FocalLinking> links;
    std::vector<Equating> equating;
    linking::JointLinking joint;
};

// Links each focal group on its own in parallel, then derives the joint error from all the links
// together.
Linked link_all(const Bank& bank) {
    const std::size_t F = bank.focal.size(), n = bank.reference.items();
    std::vector<int> anchors(n);
    // Anchors are numbered from 1, and every item is one: item 0 becomes anchor 1.
    for (std::size_t i = 0; i < n; ++i) anchors[i] = static_cast<int>(i) + 1;
    const linking::Criterion criterion;
    const linking::Quadrature points = linking::quadrature(criterion);
    Linked out;
    // Both vectors get their full size before the loop, so each task writes only to its own slot g
    // and needs no lock.
    out.links.resize(F);
    out.equating.resize(F);
    const ModelKind model = bank.run.model;
    const double D = bank.run.D;
    parallel::for_each(F, 1, [&](std::size_t g) {
        const GroupParameters& f = bank.focal[g];
        const linking::AnchorParameters a = linking::anchor_parameters(
            model,
            {bank.reference[Parameter::A], bank.reference[Parameter::B], bank.reference[Parameter::C]},
            {f[Parameter::A], f[Parameter::B], f[Parameter::C]}, anchors);
        const linking::Constants k = linking::link(linking::Method::Haebara, model, D, a, criterion);
        linking::FocalLinking& l = out.links[g];
        // The derivatives are taken at the double-precision constants just found, before these are
        // narrowed to float for the tests.
        l.jacobian =
            linking::linking_jacobian(linking::Method::Haebara, model, D, a, k.A, k.K, points, false);
        l.reference_anchors = anchors;
        l.focal_anchors = anchors;
        // This is a pointer into the bank, not a copy: the bank must outlive the links.
        l.covariance = &bank.focal_covariance[g];
        out.equating[g] = {static_cast<float>(k.A), static_cast<float>(k.K)};
    });
    // Needs every group's link, so it waits for the loop to end. The reference covariance goes in
    // once, since all groups are linked to the same reference items and their constants therefore
    // vary together.
    out.joint = linking::joint_linking(out.links, bank.reference_covariance);
    return out;
}

// Both joint Wald tests of every item.
void test_all(const Bank& bank, const Linked& linked, Results& out) {
    const std::size_t F = bank.focal.size(), n = bank.reference.items();
    const ConstantsCovariance constants{F, linked.joint.constants};
    out.constants = linked.joint.constants;
    // The timed loops pass the same Results again, so after the first iteration these sizes
    // already match and nothing is allocated here.
    out.plain.resize(n);
    out.linked.resize(n);
    parallel::for_chunks(n, 256, [&](std::size_t begin, std::size_t end) {
        // Made once per chunk and refilled for each item: chunks do not share it, and there is no
        // allocation per item for it.
        std::vector<JointGroup> groups(F);
        for (std::size_t i = begin; i < end; ++i) {
            for (std::size_t g = 0; g < F; ++g)
                groups[g] = {bank.focal[g].item(i), linked.equating[g], linked.joint.groups[g].item(i), g};
            const ItemParameters r = bank.reference.item(i);
            // The two calls differ only in the constants' covariance, so any gap between the
            // statistics comes from the linking error.
            out.plain[i] = joint_wald(bank.run, r, groups).statistic;
            out.linked[i] = joint_wald(bank.run, r, groups, constants).statistic;
        }
    });
}

// What a run computes: each group's constants, the joint linking error,
// and both joint tests of every item.
void run_all(const Bank& bank, Results& out) { test_all(bank, link_all(bank), out); }

// Reads the third benchmark argument, so it suits only benchmarks registered with three. For 0 it
// returns the number choose_threads picks, which lets the counter show an actual thread count.
int threads_of(const benchmark::State& state) {
    return state.range(2) == 0 ? parallel::choose_threads().threads
                                : static_cast<int>(state.range(2));
}

void BM_JointTests(benchmark::State& state) {
    const auto items = static_cast<std::size_t>(state.range(0));
    const auto groups = static_cast<std::size_t>(state.range(1));
    const Bank& bank = bank_of(items, groups);
    // Keyed by items and groups but not by threads, so the runs of one size with different thread
    // counts are held against the same results.
    static std::map<std::pair<std::size_t, std::size_t>, Results> one_thread;
    auto reference = one_thread.find({items, groups});
    if (reference == one_thread.end()) {
        // The one-thread run happens before the timed loop and is not part of the measured time.
        parallel::set_threads(1);
        Results r;
        run_all(bank, r);
        reference = one_thread.emplace(std::pair{items, groups}, std::move(r)).first;
    }
    parallel::set_threads(threads_of(state));
    Results out;
    for (auto _ : state) {
        run_all(bank, out);
        benchmark::DoNotOptimize(out.linked.data());
        benchmark::ClobberMemory();
    }
    parallel::set_threads(0);
    // Checks what the last iteration left in out; earlier iterations were overwritten. A
    // difference marks the benchmark as failed.
    if (!(out == reference->second)) state.SkipWithError("results differ from one thread's");
    state.counters["threads"] = threads_of(state);
    // Counts the reference too: 4 focal groups are reported as 5.
    state.counters["groups"] = static_cast<double>(groups + 1);
}
// The first two rows compare thread counts, the next two vary the items and the last two the focal
// groups. Real time is used because the work is spread over several threads.
BENCHMARK(BM_JointTests)
    ->Args({10000, 4, 0})
    ->Args({10000, 4, 1})
    ->Args({2500, 4, 0})
    ->Args({5000, 4, 0})
    ->Args({10000, 2, 0})
    ->Args({10000, 8, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// With a full matrix in every group.
void BM_JointTestsFull(benchmark::State& state) {
    const auto items = static_cast<std::size_t>(state.range(0));
    const auto groups = static_cast<std::size_t>(state.range(1));
    // A map apart from the one in bank_of, since the same key there stands for a bank without full
    // matrices.
    static std::map<std::pair<std::size_t, std::size_t>, Bank> banks;
    auto it = banks.find({items, groups});
    if (it == banks.end()) it = banks.emplace(std::pair{items, groups}, make_full_bank(items, groups)).first;
    parallel::set_threads(threads_of(state));
    Results out;
    for (auto _ : state) {
        run_all(it->second, out);
        benchmark::DoNotOptimize(out.linked.data());
    }
    parallel::set_threads(0);
    state.counters["threads"] = threads_of(state);
}
// Sizes are smaller here because a matrix grows with the square of the items: 2000 items give 6000
// x 6000 doubles, 288 MB for each group's matrix.
BENCHMARK(BM_JointTestsFull)
    ->Args({1000, 4, 0})
    ->Args({2000, 4, 0})
    ->Args({2000, 4, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The parts apart: the linking with the joint error, and the tests.
void BM_JointLinkingOnly(benchmark::State& state) {
    const Bank& bank = bank_of(static_cast<std::size_t>(state.range(0)),
                               static_cast<std::size_t>(state.range(1)));
    parallel::set_threads(threads_of(state));
    for (auto _ : state) {
        // The result is built and destroyed within each iteration, so its allocations are part of
        // the time.
        const Linked linked = link_all(bank);
        benchmark::DoNotOptimize(linked.joint.constants.data());
    }
    parallel::set_threads(0);
    state.counters["threads"] = threads_of(state);
}
BENCHMARK(BM_JointLinkingOnly)
    ->Args({10000, 4, 0})
    ->Args({10000, 4, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_JointTestsOnly(benchmark::State& state) {
    const Bank& bank = bank_of(static_cast<std::size_t>(state.range(0)),
                               static_cast<std::size_t>(state.range(1)));
    // The linking is done once, on one thread and outside the timed loop; the thread count under
    // test is set only afterwards, for test_all.
    parallel::set_threads(1);
    const Linked linked = link_all(bank);
    parallel::set_threads(threads_of(state));
    Results out;
    for (auto _ : state) {
        test_all(bank, linked, out);
        benchmark::DoNotOptimize(out.linked.data());
    }
    parallel::set_threads(0);
    state.counters["threads"] = threads_of(state);
}
BENCHMARK(BM_JointTestsOnly)
    ->Args({10000, 4, 0})
    ->Args({10000, 4, 1})
    ->Args({10000, 2, 0})
    ->Args({10000, 8, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

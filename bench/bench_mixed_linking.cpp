// Linking from mixed-format anchors with the standard errors of A and K:
// N anchors, three in five of them 3PL items (free c), one in five graded
// and one in five generalized partial credit items of five categories,
// linked by Haebara over the default grid of 40 points, then the Jacobian
// of (A, K) and the covariances of every item with A and K from each
// item's own block or from full matrices over all the items (synthetic,
// positive definite: each item's block plus a part shared by all;
// items_linking).  Arguments: the anchors, the criterion (0 Haebara, 1
// Stocking-Lord), the covariance (0 blocks, 1 full) and the threads (0:
// every core the process may use, 1: one).
#include <benchmark/benchmark.h>

#include <cmath>
#include <optional>
#include <random>
#include <vector>

#include "linking/criterion.hpp"
#include "linking/mixed.hpp"
#include "parallel/pool.hpp"

namespace {

using namespace torvex;
using namespace torvex::linking;

struct Bank {
    MixedAnchors anchors;
    std::vector<int> items;  // each anchor's item, dichotomous anchors first
    MixedGroupCovariance covariance[2];
};

// The blocks as one full matrix, plus 1e-4 times a shared rank-one part
// v v' with entries of v in [0, 1]: every cell between items non-zero.
MixedGroupCovariance full_covariance(const MixedGroupCovariance& blocks, std::vector<double>& full) {
    MixedGroupCovariance c;
    std::size_t size = 0;
    for (const std::vector<double>& b : blocks.blocks) {
        const auto n = static_cast<std::size_t>(std::lround(std::sqrt(static_cast<double>(b.size()))));
        std::vector<std::optional<std::size_t>> rows;
        for (std::size_t r = 0; r < n; ++r) rows.push_back(size + r);
        c.rows.push_back(rows);
        size += n;
    }
    full.assign(size * size, 0.0);
    for (std::size_t r = 0; r < size; ++r)
        for (std::size_t q = 0; q < size; ++q)
            full[r * size + q] = 1e-4 * std::fmod(0.37 * r, 1.0) * std::fmod(0.37 * q, 1.0);
    for (std::size_t i = 0; i < blocks.blocks.size(); ++i) {
        const std::size_t n = c.rows[i].size(), at = *c.rows[i][0];
        for (std::size_t r = 0; r < n; ++r)
            for (std::size_t q = 0; q < n; ++q)
                full[(at + r) * size + at + q] += blocks.blocks[i][r * n + q];
    }
    c.full = full;
    c.size = size;
    return c;
}

// Reference parameters drawn at random; the focal ones on a scale with
// A = 1.1, K = -0.25, disturbed by noise.
Bank make_bank(std::size_t n) {
    std::mt19937_64 random(20270103);
    std::normal_distribution<double> normal;
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    const double A = 1.1, K = -0.25;
    Bank bank;
    GroupValues y, x;
    std::vector<int> dichotomous, polytomous;
    for (std::size_t j = 0; j < n; ++j) {
        const double a = 0.6 + 0.9 * uniform(random);
        if (j % 5 < 3) {
            const double b = normal(random), c = 0.1 + 0.15 * uniform(random);
            y.a.push_back(a), y.b.push_back(b), y.c.push_back(c);
            x.a.push_back(a * A * (1.0 + 0.03 * normal(random)));
            x.b.push_back((b - K) / A + 0.05 * normal(random));
            x.c.push_back(c);
            dichotomous.push_back(static_cast<int>(j + 1));
            for (MixedGroupCovariance& c : bank.covariance)
                c.blocks.push_back({0.004, 0.001, 0.0004, 0.001, 0.01, 0.0008, 0.0004, 0.0008, 0.001});
            continue;
        }
        const double centre = normal(random);
        std::vector<double> vy{a}, vx{a * A * (1.0 + 0.03 * normal(random))};
        for (int k = 0; k < 4; ++k) {
            const double b = centre - 1.5 + k + 0.1 * normal(random);
            vy.push_back(b);
            vx.push_back((b - K) / A + 0.05 * normal(random));
        }
        bank.anchors.polytomous.push_back({j % 5 == 3 ? PolytomousFamily::Graded
                                                      : PolytomousFamily::GeneralizedPartialCredit,
                                           polytomous_item(vy), polytomous_item(vx)});
        std::vector<double> S(25, 0.0);
        for (int r = 0; r < 5; ++r)
            for (int q = 0; q < 5; ++q) S[static_cast<std::size_t>(r * 5 + q)] = r == q ? 0.01 : 0.002;
        polytomous.push_back(static_cast<int>(j + 1));
        for (MixedGroupCovariance& c : bank.covariance) c.blocks.push_back(S);
    }
    bank.anchors.dichotomous = anchor_parameters(ModelKind::ThreeParameterFreeC, y, x);
    bank.items = dichotomous;
    bank.items.insert(bank.items.end(), polytomous.begin(), polytomous.end());
    return bank;
}

void BM_MixedLinking(benchmark::State& state) {
    const Bank bank = make_bank(static_cast<std::size_t>(state.range(0)));
    const Method method = state.range(1) == 0 ? Method::Haebara : Method::StockingLord;
    std::vector<double> storage;
    const MixedGroupCovariance full =
        state.range(2) == 1 ? full_covariance(bank.covariance[0], storage) : MixedGroupCovariance{};
    const MixedGroupCovariance& reference = state.range(2) == 1 ? full : bank.covariance[0];
    const MixedGroupCovariance& focal = state.range(2) == 1 ? full : bank.covariance[1];
    const Criterion criterion;
    const ParameterLayout layout = parameter_layout(bank.anchors);
    // The same bits on any number of threads: the one-thread figures first.
    parallel::set_threads(1);
    const Constants one = link(method, ModelKind::ThreeParameterFreeC, 1.7, bank.anchors, criterion);
    const double one_var = items_linking(linking_jacobian(method, ModelKind::ThreeParameterFreeC, 1.7,
                                                          bank.anchors, one.A, one.K,
                                                          quadrature(criterion), false),
                                         layout, bank.items, bank.items, reference, focal)
                               .error.var_A;
    parallel::set_threads(static_cast<int>(state.range(3)));
    for (auto _ : state) {
        const Constants c = link(method, ModelKind::ThreeParameterFreeC, 1.7, bank.anchors, criterion);
        const MixedItemsLinking linked = items_linking(
            linking_jacobian(method, ModelKind::ThreeParameterFreeC, 1.7, bank.anchors, c.A, c.K,
                             quadrature(criterion), criterion.symmetric),
            layout, bank.items, bank.items, reference, focal);
        const LinkingError& e = linked.error;
        benchmark::DoNotOptimize(e.var_A);
        state.counters["A"] = c.A;
        state.counters["se_A"] = std::sqrt(e.var_A);
        state.counters["evaluations"] = c.iterations;
        state.counters["same_bits"] = c.A == one.A && c.K == one.K && e.var_A == one_var;
    }
    state.counters["threads"] = parallel::threads();
    parallel::set_threads(0);
}

}  // namespace

BENCHMARK(BM_MixedLinking)
    ->ArgsProduct({{1000}, {0, 1}, {0, 1}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();

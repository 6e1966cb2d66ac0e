// The test's DTF under item parameter replication: its p-value against an
// independent computation from the same draws, its size without DIF and
// its power with a large shift, the mixed-format path, and the same bits
// on any number of threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "parallel/pool.hpp"
#include "replication/draw.hpp"
#include "replication/dtf.hpp"
#include "replication/relink.hpp"
#include "support/simulated_items.hpp"

namespace torvex::replication {
namespace {

using P = Parameter;

RunSettings two_pl() {
    return {.model = ModelKind::TwoParameter, .has_matrices = true, .D = 1.7f,
            .equating = {1.1f, -0.2f}, .theta_low = -4.0f, .theta_high = 4.0f};
}

// Simulated items on 1,000 examinees a group, `shift` added to every b.
std::vector<DtfItem> bank(const RunSettings& run, int items, double shift, std::uint64_t seed) {
    testing::ItemSimulation simulation(run.model, run.D, 1000, run.equating.A, run.equating.K,
                                       seed);
    std::vector<DtfItem> out(static_cast<std::size_t>(items));
    for (DtfItem& item : out) {
        const testing::SimulatedItem s = simulation.item(shift);
        item.reference = s.reference;
        item.focal = s.focal;
    }
    return out;
}

// E_F[(sum_i P_iF* - P_iR)^2] by the logistic written out, the focal item
// carried to the reference scale as a/A, A b + K.
double direct_dtf(const RunSettings& run, const AbilityPoints& points,
                  const std::vector<std::pair<ItemParameters, ItemParameters>>& items) {
    const double A = run.equating.A, K = run.equating.K, D = run.D;
    auto curve = [D](double a, double b, double t) { return 1.0 / (1.0 + std::exp(-D * a * (t - b))); };
    double sum = 0.0;
    for (std::size_t q = 0; q < points.size(); ++q) {
        double total = 0.0;
        for (const auto& [r, f] : items)
            total += curve(f[P::A] / A, A * f[P::B] + K, points.theta[q]) -
                     curve(r[P::A], r[P::B], points.theta[q]);
        sum += points.weight[q] * total * total;
    }
    return sum;
}

// The p-value and cutoff equal those of the draws' DTF computed here from
// the very draws (draw_item of each item's row and the draw's number),
// under both nulls; an item not taken is left out of both.
TEST(DtfReplication, PValueIsTheShareOfDrawsAtLeastTheObserved) {
    const RunSettings run = two_pl();
    std::vector<DtfItem> items = bank(run, 15, 0.0, 3);
    items[4].taken = false;
    const AbilityPoints points = default_abilities(run);
    Settings settings;
    settings.draws = 300;
    settings.seed = 17;
    for (const Null null : {Null::Oshima, Null::Cervantes}) {
        settings.null = null;
        const IndexReplication r = replicate_dtf(run, settings, points, items);
        ASSERT_EQ(r.status, Status::Computed);
        std::vector<std::pair<ItemParameters, ItemParameters>> observed;
        for (const DtfItem& item : items)
            if (item.taken) observed.emplace_back(item.reference, item.focal);
        const double expected = direct_dtf(run, points, observed);
        EXPECT_NEAR(r.observed, expected, 1e-6 * expected);
        std::vector<double> draws;
        for (std::uint32_t d = 0; d < 300; ++d) {
            std::vector<std::pair<ItemParameters, ItemParameters>> drawn;
            for (std::uint32_t i = 0; i < items.size(); ++i) {
                if (!items[i].taken) continue;
                const Draw x = draw_item(item_sampling(run, null, items[i].reference,
                                                       items[i].focal),
                                         settings.seed, i, d);
                ASSERT_EQ(x.status, Status::Computed);
                drawn.emplace_back(x.reference, x.focal);
            }
            draws.push_back(direct_dtf(run, points, drawn));
        }
        const auto extreme = std::count_if(draws.begin(), draws.end(),
                                           [&](double d) { return d >= expected; });
        EXPECT_FLOAT_EQ(r.p, static_cast<float>((1.0 + extreme) / 301.0));
        EXPECT_EQ(r.draws, 300);
        std::sort(draws.begin(), draws.end());
        // Rank ceil(0.95 * 301) = 286 of the 300.
        EXPECT_NEAR(r.cutoff, draws[285], 1e-5 * draws[285]);
    }
}

// Without DIF the p-value is not small; with every b shifted by 0.5 no
// draw reaches the observed DTF.  No item taken: missing_input.
TEST(DtfReplication, SizeAndPowerAndNoItems) {
    const RunSettings run = two_pl();
    const AbilityPoints points = default_abilities(run);
    Settings settings;
    settings.draws = 200;
    settings.seed = 5;
    const IndexReplication none = replicate_dtf(run, settings, points, bank(run, 20, 0.0, 8));
    ASSERT_EQ(none.status, Status::Computed);
    EXPECT_GT(none.p, 0.05f);
    EXPECT_LT(none.observed, none.cutoff);
    const IndexReplication shifted = replicate_dtf(run, settings, points, bank(run, 20, 0.5, 8));
    ASSERT_EQ(shifted.status, Status::Computed);
    EXPECT_FLOAT_EQ(shifted.p, 1.0f / 201.0f);
    EXPECT_GT(shifted.observed, shifted.cutoff);
    std::vector<DtfItem> empty = bank(run, 3, 0.0, 8);
    for (DtfItem& item : empty) item.taken = false;
    EXPECT_EQ(replicate_dtf(run, settings, points, empty).status, Status::MissingInput);
}

// Items given as graded items with two categories (their blocks the
// two-parameter items') replicate to the bits of the two-parameter items,
// with A and K fixed and with every draw linked again; and the result is
// the same on 1, 2 and 15 threads.
TEST(DtfReplication, MixedTestAndAnyNumberOfThreadsGiveTheSameBits) {
    const RunSettings run = two_pl();
    const std::vector<DtfItem> items = bank(run, 12, 0.1, 21);
    const AbilityPoints points = default_abilities(run);
    Settings settings;
    settings.draws = 150;
    settings.seed = 4;
    GroupParameters g1, g2;
    g1.resize(items.size());
    g2.resize(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        g1.set_item(i, items[i].reference);
        g2.set_item(i, items[i].focal);
    }
    Relink relink;
    relink.anchors = {1, 2, 3, 4, 5, 6};
    const std::vector<DrawConstants> relinked = draw_constants(run, settings, relink, g1, g2);
    // Items 3 and 8 as graded items with one step.
    std::vector<PolytomousEstimates> graded;
    std::vector<std::vector<double>> blocks;
    for (std::size_t i : {std::size_t{3}, std::size_t{8}}) {
        for (const ItemParameters* p : {&items[i].reference, &items[i].focal})
            blocks.push_back({(*p)[P::VA], (*p)[P::CAB], (*p)[P::CAB], (*p)[P::VB]});
    }
    for (std::size_t k = 0; k < 2; ++k) {
        const DtfItem& item = items[k == 0 ? 3 : 8];
        PolytomousEstimates e;
        e.family = PolytomousFamily::Graded;
        for (auto [from, to] : {std::pair{&item.reference, &e.reference},
                                std::pair{&item.focal, &e.focal}}) {
            to->a = (*from)[P::A];
            to->steps = 1;
            to->b[0] = (*from)[P::B];
        }
        e.reference_covariance = blocks[2 * k];
        e.focal_covariance = blocks[2 * k + 1];
        graded.push_back(e);
    }
    std::vector<DtfItem> mixed = items;
    mixed[3].polytomous = &graded[0];
    mixed[8].polytomous = &graded[1];
    auto same = [](const IndexReplication& x, const IndexReplication& y) {
        return std::memcmp(&x.observed, &y.observed, sizeof x.observed) == 0 &&
               std::memcmp(&x.p, &y.p, sizeof x.p) == 0 &&
               std::memcmp(&x.cutoff, &y.cutoff, sizeof x.cutoff) == 0 && x.draws == y.draws &&
               x.status == y.status;
    };
    for (const bool again : {false, true}) {
        const std::span<const DrawConstants> constants =
            again ? std::span<const DrawConstants>(relinked) : std::span<const DrawConstants>();
        const IndexReplication two = replicate_dtf(run, settings, points, items, constants);
        ASSERT_EQ(two.status, Status::Computed);
        for (int threads : {1, 2, 15}) {
            parallel::set_threads(threads);
            EXPECT_TRUE(same(replicate_dtf(run, settings, points, items, constants), two))
                << threads << " threads";
            EXPECT_TRUE(same(replicate_dtf(run, settings, points, mixed, constants), two))
                << "mixed, " << threads << " threads";
        }
        parallel::set_threads(0);
    }
}

}  // namespace
}  // namespace torvex::replication

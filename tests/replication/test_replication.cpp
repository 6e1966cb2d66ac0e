// Item parameter replication: the generator's deviates, the null's draws,
// the p-values and cutoffs, the statuses, the independence of the thread
// count, and a small check of size and power by simulation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "indices/closed_areas.hpp"
#include "indices/exact_areas.hpp"
#include "indices/interval_areas.hpp"
#include "replication/draw.hpp"
#include "replication/generator.hpp"
#include "linking/anchors.hpp"
#include "linking/linking_error.hpp"
#include "parallel/pool.hpp"
#include "replication/relink.hpp"
#include "replication/replicate.hpp"
#include "support/simulated_items.hpp"

namespace torvex::replication {
namespace {

using P = Parameter;

RunSettings three_pl() {
    return {.model = ModelKind::ThreeParameterFreeC, .has_matrices = true, .D = 1.7f,
            .equating = {1.1f, -0.2f}, .theta_low = -4.0f, .theta_high = 4.0f};
}
RunSettings two_pl() {
    RunSettings run = three_pl();
    run.model = ModelKind::TwoParameter;
    return run;
}

// A set of simulated items of the run's model, on 1,000 examinees a group.
struct Bank {
    GroupParameters reference, focal;
};
Bank bank(const RunSettings& run, int items, double shift, std::uint64_t seed) {
    testing::ItemSimulation simulation(run.model, run.D, 1000, run.equating.A, run.equating.K,
                                       seed);
    Bank b;
    b.reference.resize(static_cast<std::size_t>(items));
    b.focal.resize(static_cast<std::size_t>(items));
    for (int i = 0; i < items; ++i) {
        const testing::SimulatedItem s = simulation.item(shift);
        b.reference.set_item(static_cast<std::size_t>(i), s.reference);
        b.focal.set_item(static_cast<std::size_t>(i), s.focal);
    }
    return b;
}

TEST(Generator, DeviatesDependOnlyOnTheirPlaceAndAreStandardNormal) {
    const std::array<double, 4> once = normal_deviates(5, {3, 7, 1, 0});
    EXPECT_EQ(once, normal_deviates(5, {3, 7, 1, 0}));
    // Every part of the place, and the seed, gives other deviates.
    for (const auto& [seed, place] :
         {std::pair<std::uint64_t, DrawPlace>{6, {3, 7, 1, 0}}, {5, {4, 7, 1, 0}},
          {5, {3, 8, 1, 0}}, {5, {3, 7, 0, 0}}, {5, {3, 7, 1, 1}}, {5ull << 32, {3, 7, 1, 0}}})
        EXPECT_NE(once, normal_deviates(seed, place));
    // Moments over 40,000 deviates: within about four standard errors.
    double sum = 0, squares = 0, fourth = 0, cross = 0;
    const int n = 10000;
    for (std::uint32_t d = 0; d < n; ++d) {
        const std::array<double, 4> z = normal_deviates(1, {0, d, 0, 0});
        for (double x : z) sum += x, squares += x * x, fourth += x * x * x * x;
        cross += z[0] * z[2];
    }
    EXPECT_NEAR(sum / (4 * n), 0.0, 0.02);
    EXPECT_NEAR(squares / (4 * n), 1.0, 0.03);
    EXPECT_NEAR(fourth / (4 * n), 3.0, 0.2);
    EXPECT_NEAR(cross / n, 0.0, 0.04);
}

// Both groups' draws centre on the null's estimates with each group's own
// covariance (c several standard errors inside [0, 1), where redraws do not
// move the centre); c stays in [0, 1) and a above 0.
TEST(Draws, CentreAndCovarianceOfEachNull) {
    const RunSettings run = three_pl();
    ItemParameters g1{{1.2f, 0.3f, 0.15f, 0.02f, 0.03f, 0.0009f, 0.004f, 0.001f, 0.002f}};
    ItemParameters g2{{0.9f, 0.6f, 0.2f, 0.012f, 0.025f, 0.001f, 0.003f, 0.0004f, 0.001f}};
    const double A = run.equating.A, K = run.equating.K;
    const struct {
        Null null;
        double a, b, c;  // the centre on the reference scale
    } cases[] = {{Null::Oshima, 1.2, 0.3, 0.15}, {Null::Cervantes, 0.9 / A, A * 0.6 + K, 0.2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(null_word(c.null));
        const ItemSampling s = item_sampling(run, c.null, g1, g2);
        ASSERT_EQ(s.status, Status::Computed);
        const int n = 20000;
        double mean[2][3] = {}, var_b[2] = {}, cov_ab[2] = {};
        for (std::uint32_t d = 0; d < n; ++d) {
            const Draw draw = draw_item(s, 11, 0, d);
            ASSERT_EQ(draw.status, Status::Computed);
            for (int g = 0; g < 2; ++g) {
                const ItemParameters& x = g == 0 ? draw.reference : draw.focal;
                const GroupSampling& own = g == 0 ? s.reference : s.focal;
                ASSERT_GT(x[P::A], 0.0f);
                ASSERT_GE(x[P::C], 0.0f);
                ASSERT_LT(x[P::C], 1.0f);
                // The centre on the reference scale; the covariance on the
                // group's own.
                mean[g][0] += (g == 0 ? x[P::A] : x[P::A] / A) / n;
                mean[g][1] += (g == 0 ? x[P::B] : A * x[P::B] + K) / n;
                mean[g][2] += x[P::C] / n;
                var_b[g] += (x[P::B] - own.centre[1]) * (x[P::B] - own.centre[1]) / n;
                cov_ab[g] += (x[P::A] - own.centre[0]) * (x[P::B] - own.centre[1]) / n;
            }
        }
        for (int g = 0; g < 2; ++g) {
            EXPECT_NEAR(mean[g][0], c.a, 0.005);
            EXPECT_NEAR(mean[g][1], c.b, 0.005);
        }
        EXPECT_NEAR(mean[0][2], c.c, 0.002);
        EXPECT_NEAR(mean[1][2], c.c, 0.002);
        EXPECT_NEAR(var_b[0], g1[P::VB], 0.001);
        EXPECT_NEAR(var_b[1], g2[P::VB], 0.001);
        EXPECT_NEAR(cov_ab[0], g1[P::CAB], 0.0006);
        EXPECT_NEAR(cov_ab[1], g2[P::CAB], 0.0006);
    }
}

// A c near 0 and an a near 0: the draws outside a > 0 and [0, 1) are drawn
// again, so every draw is inside; about half of c's first draws were not.
TEST(Draws, OutOfRangeDrawsAreDrawnAgain) {
    const RunSettings run = three_pl();
    const ItemParameters g{{0.05f, 0.3f, 0.0f, 0.0016f, 0.03f, 0.0009f, 0.0f, 0.0f, 0.0f}};
    const ItemSampling s = item_sampling(run, Null::Oshima, g, g);
    int c_below = 0;
    for (std::uint32_t d = 0; d < 4000; ++d) {
        const Draw draw = draw_item(s, 2, 9, d);
        ASSERT_EQ(draw.status, Status::Computed);
        for (const ItemParameters* x : {&draw.reference, &draw.focal}) {
            ASSERT_GT((*x)[P::A], 0.0f);
            ASSERT_GE((*x)[P::C], 0.0f);
            ASSERT_LT((*x)[P::C], 1.0f);
        }
        // The first attempt's deviate of c, as draw_item saw it.
        c_below += normal_deviates(2, {9, d, 0, 0})[2] < 0 ? 1 : 0;
    }
    EXPECT_NEAR(c_below, 2000, 200);
}

TEST(Replication, ObservedValuesAreTheKernelsAndCutoffsMatchPValues) {
    for (const RunSettings& run : {three_pl(), two_pl()}) {
        const Bank b = bank(run, 40, 0.4, 3);
        Settings settings;
        settings.draws = 199;
        const std::vector<ItemReplication> r = replicate(run, settings, b.reference, b.focal);
        for (std::size_t i = 0; i < r.size(); ++i) {
            const ClosedAreas c = interval_areas(run, b.reference.item(i), b.focal.item(i));
            EXPECT_EQ(r[i][Index::CSA].observed, c.closed_signed_area);
            EXPECT_EQ(r[i][Index::CUA].observed, c.closed_unsigned_area);
            std::vector<double> scratch;
            const DfitItem d = dfit_item(run, default_abilities(run), b.reference.item(i),
                                         b.focal.item(i), scratch);
            EXPECT_EQ(r[i][Index::NCDIF].observed, d.NCDIF);
            EXPECT_EQ(r[i][Index::UNSIGNED_DIFFERENCE].observed, d.UNSIGNED);
            if (run.has(Statistic::ESA)) {
                const ExactAreas e = exact_areas(run, b.reference.item(i), b.focal.item(i));
                EXPECT_EQ(r[i][Index::ESA].observed, e.signed_area);
                EXPECT_EQ(r[i][Index::EUA].observed, e.unsigned_area);
                EXPECT_EQ(r[i][Index::H].observed, e.h_statistic);
            }
            for (const IndexInfo& info : INDICES) {
                const IndexReplication& x = r[i][info.index];
                if (!replicable(run, info.index)) {
                    EXPECT_EQ(x.status, Status::NotForModel) << info.name;
                    continue;
                }
                ASSERT_EQ(x.status, Status::Computed) << info.name;
                EXPECT_EQ(x.draws, 199);
                // p = (1 + k) / 200; above the cutoff, p is at most alpha.
                EXPECT_GE(x.p, 1.0f / 200);
                EXPECT_LE(x.p, 1.0f);
                const double k = x.p * 200.0 - 1.0;
                EXPECT_NEAR(k, std::round(k), 1e-3);
                const float magnitude = info.is_signed ? std::fabs(x.observed) : x.observed;
                if (magnitude > x.cutoff) {
                    EXPECT_LE(x.p, 0.05f) << info.name;
                }
                if (magnitude < x.cutoff) {
                    EXPECT_GT(x.p, 0.05f) << info.name;
                }
            }
        }
    }
}

// The cutoff is the draw of rank ceil((1 - alpha)(n + 1)) of the n draws
// (the largest when that rank exceeds n): the draws' CUA recomputed here
// from the same draws by the kernel, sorted, at counts and levels where
// ceil((1 - alpha) n) is another rank.
TEST(Replication, CutoffIsTheDrawOfRankCeilOneMinusAlphaTimesNPlusOne) {
    const RunSettings run = two_pl();
    const Bank b = bank(run, 1, 0.3, 11);
    struct Case {
        int draws;
        double alpha;
        std::size_t rank;  // from 1
    };
    for (const Case& c : {Case{100, 0.05, 96}, Case{100, 0.10, 91}, Case{50, 0.05, 49},
                          Case{199, 0.05, 190}, Case{10, 0.05, 10}}) {
        SCOPED_TRACE(std::to_string(c.draws) + " draws, alpha " + std::to_string(c.alpha));
        Settings settings;
        settings.draws = c.draws;
        settings.alpha = c.alpha;
        const std::vector<ItemReplication> r = replicate(run, settings, b.reference, b.focal);
        const ItemSampling sampling =
            item_sampling(run, settings.null, b.reference.item(0), b.focal.item(0));
        std::vector<float> cua;
        for (int d = 0; d < c.draws; ++d) {
            const Draw drawn = draw_item(sampling, settings.seed, 0, static_cast<std::uint32_t>(d));
            ASSERT_EQ(drawn.status, Status::Computed);
            cua.push_back(interval_areas(run, drawn.reference, drawn.focal).closed_unsigned_area);
        }
        std::sort(cua.begin(), cua.end());
        ASSERT_EQ(r[0][Index::CUA].draws, c.draws);
        EXPECT_EQ(r[0][Index::CUA].cutoff, cua[c.rank - 1]);
        // A neighbouring rank gives another value (no ties at these ranks).
        EXPECT_NE(cua[c.rank - 1], cua[c.rank - 2]);
    }
}

TEST(Replication, StatusesOfItemsThatCannotBeReplicated) {
    const RunSettings run = three_pl();
    const ItemParameters good{{1.2f, 0.3f, 0.2f, 0.02f, 0.03f, 0.001f, 0.004f, 0.001f, 0.002f}};
    ItemParameters not_definite = good;
    not_definite[P::CAB] = 0.5f;  // beyond sqrt(var a * var b)
    ItemParameters no_c_range = good;
    no_c_range[P::C] = 3.0f;  // every draw of c far above 1
    const ItemParameters two{{1.1f, 0.2f, 0, 0.02f, 0.03f, 0, 0.004f, 0, 0}};
    RunSettings without = run;
    without.has_matrices = false;
    RunSettings two_run = two_pl();
    two_run.equating = {1.0f, 0.0f};
    Settings settings;
    settings.draws = 50;
    const struct {
        const char* what;
        RunSettings run;
        ItemParameters reference, focal;
        bool missing;
        Index index;
        Status status;
    } cases[] = {
        {"no matrices", without, good, good, false, Index::CSA, Status::NotForModel},
        {"exact areas under a free c", run, good, good, false, Index::ESA, Status::NotForModel},
        {"missing input", run, good, good, true, Index::CUA, Status::MissingInput},
        {"covariance not positive definite", run, good, not_definite, false, Index::CSA,
         Status::NotPositiveDefinite},
        {"c out of range", run, no_c_range, good, false, Index::CUA, Status::DrawsOutOfRange},
        {"equal discriminations", two_run, two, two, false, Index::H,
         Status::EqualDiscriminations},
        {"the others of that item", two_run, two, two, false, Index::EUA, Status::Computed},
    };
    for (const auto& c : cases) {
        const ItemReplication r = replicate_item(c.run, settings,
                                                 evaluation(c.run, default_abilities(c.run)), 0,
                                                 c.reference, c.focal, c.missing);
        EXPECT_EQ(status_name(r[c.index].status), std::string(status_name(c.status))) << c.what;
    }
}

// Draws left out (their anchors could not be linked): with at least 90 %
// of the draws usable the index is reported from them, below that it is
// too_few_draws with the usable count, and no p-value is given.
TEST(Replication, TooFewUsableDraws) {
    const RunSettings run = three_pl();
    const ItemParameters item{{1.2f, 0.3f, 0.2f, 0.02f, 0.03f, 0.001f, 0.004f, 0.001f, 0.002f}};
    Settings settings;
    settings.draws = 500;
    const Evaluation shared = evaluation(run, default_abilities(run));
    const struct {
        int linked;
        Status status;
    } cases[] = {{500, Status::Computed}, {450, Status::Computed}, {449, Status::TooFewDraws},
                 {1, Status::TooFewDraws}, {0, Status::TooFewDraws}};
    for (const auto& c : cases) {
        std::vector<DrawConstants> constants(500);
        for (int d = 0; d < c.linked; ++d)
            constants[static_cast<std::size_t>(d)] = {run.equating, true, shared.abilities};
        const ItemReplication r =
            replicate_item(run, settings, shared, 0, item, item, false, constants);
        for (Index index : {Index::CSA, Index::CUA, Index::NCDIF}) {
            EXPECT_EQ(status_name(r[index].status), std::string(status_name(c.status)))
                << c.linked << " " << index_info(index).name;
            EXPECT_EQ(r[index].draws, c.linked);
        }
    }
}

// Every result bit for bit the same on 1, 2 and 15 threads.
TEST(Replication, SameBitsOnAnyNumberOfThreads) {
    const RunSettings run = three_pl();
    const Bank b = bank(run, 60, 0.3, 5);
    Settings settings;
    settings.draws = 100;
    settings.seed = 42;
    std::vector<std::vector<ItemReplication>> results;
    for (int threads : {1, 2, 15}) {
        parallel::set_threads(threads);
        results.push_back(replicate(run, settings, b.reference, b.focal));
    }
    parallel::set_threads(0);
    for (std::size_t t = 1; t < results.size(); ++t) {
        ASSERT_EQ(results[t].size(), results[0].size());
        for (std::size_t i = 0; i < results[0].size(); ++i)
            for (int k = 0; k < INDEX_COUNT; ++k) {
                const IndexReplication& x = results[0][i].index[k];
                const IndexReplication& y = results[t][i].index[k];
                EXPECT_EQ(std::memcmp(&x.p, &y.p, sizeof x.p), 0);
                EXPECT_EQ(std::memcmp(&x.cutoff, &y.cutoff, sizeof x.cutoff), 0);
                EXPECT_EQ(x.status, y.status);
            }
    }
    // Another seed gives other draws.
    settings.seed = 43;
    const auto other = replicate(run, settings, b.reference, b.focal);
    int differ = 0;
    for (std::size_t i = 0; i < other.size(); ++i)
        differ += other[i][Index::CUA].cutoff != results[0][i][Index::CUA].cutoff ? 1 : 0;
    EXPECT_GT(differ, 50);
}

// Linking again in every draw: by mean-mean from 40 anchors, the draws'
// A and K spread as the delta method's standard errors say (at the null's
// centres, from each item's own block), within 5 % (the Monte Carlo error
// of a standard deviation over 2,000 draws is 1.6 %).
TEST(Relink, DrawnConstantsSpreadAsTheLinkingError) {
    RunSettings run = two_pl();
    const Bank b = bank(run, 40, 0.0, 21);
    Settings settings;
    settings.draws = 2000;
    Relink relink;
    relink.method = linking::Method::MeanMean;
    for (int i = 1; i <= 40; ++i) relink.anchors.push_back(i);
    const std::vector<DrawConstants> constants =
        draw_constants(run, settings, relink, b.reference, b.focal);
    double sum_A = 0, sum_K = 0, sq_A = 0, sq_K = 0;
    for (const DrawConstants& c : constants) {
        ASSERT_TRUE(c.linked);
        sum_A += c.equating.A, sum_K += c.equating.K;
        sq_A += c.equating.A * c.equating.A, sq_K += c.equating.K * c.equating.K;
    }
    const double n = static_cast<double>(constants.size());
    const double sd_A = std::sqrt(sq_A / n - (sum_A / n) * (sum_A / n));
    const double sd_K = std::sqrt(sq_K / n - (sum_K / n) * (sum_K / n));
    EXPECT_NEAR(sum_A / n, run.equating.A, 3 * sd_A / std::sqrt(n) + 1e-3);
    EXPECT_NEAR(sum_K / n, run.equating.K, 3 * sd_K / std::sqrt(n) + 1e-3);

    // The delta method at the draws' centres: the reference estimates in
    // both groups, the focal one carried to the focal scale.
    linking::GroupValues reference, focal;
    std::vector<linking::ItemCovariance> blocks[2];
    const double A = run.equating.A, K = run.equating.K;
    for (std::size_t i = 0; i < 40; ++i) {
        const ItemParameters r = b.reference.item(i), f = b.focal.item(i);
        reference.a.push_back(r[P::A]), reference.b.push_back(r[P::B]), reference.c.push_back(0);
        focal.a.push_back(r[P::A] * A), focal.b.push_back((r[P::B] - K) / A), focal.c.push_back(0);
        blocks[0].push_back({r[P::VA], r[P::VB], 0, r[P::CAB], 0, 0});
        blocks[1].push_back({f[P::VA], f[P::VB], 0, f[P::CAB], 0, 0});
    }
    const linking::LinkingError e = linking::linking_error(
        linking::Method::MeanMean, run.model, run.D,
        linking::anchor_parameters(run.model, reference, focal), A, K, {}, false,
        linking::own_blocks(blocks[0], blocks[1]));
    EXPECT_NEAR(sd_A / std::sqrt(e.var_A), 1.0, 0.05);
    EXPECT_NEAR(sd_K / std::sqrt(e.var_K), 1.0, 0.05);

    // Relinked replication from the first 20 items: the same bits on any
    // number of threads; the other 20, whose parameters do not enter A and
    // K, get wider null distributions than with A and K fixed (an anchor's
    // own error partly cancels in the linking).
    relink.anchors.resize(20);
    settings.draws = 400;
    parallel::set_threads(1);
    const auto one = replicate(run, settings, b.reference, b.focal, {}, nullptr, &relink);
    parallel::set_threads(15);
    const auto fifteen = replicate(run, settings, b.reference, b.focal, {}, nullptr, &relink);
    parallel::set_threads(0);
    const auto fixed = replicate(run, settings, b.reference, b.focal);
    int wider = 0;
    for (std::size_t i = 0; i < one.size(); ++i) {
        EXPECT_EQ(one[i][Index::ESA].p, fifteen[i][Index::ESA].p);
        EXPECT_EQ(one[i][Index::NCDIF].cutoff, fifteen[i][Index::NCDIF].cutoff);
        EXPECT_EQ(one[i][Index::ESA].status, Status::Computed);
        if (i >= 20) wider += one[i][Index::ESA].cutoff > fixed[i][Index::ESA].cutoff ? 1 : 0;
    }
    EXPECT_GE(wider, 17);
}

// Size and power, small: 800 items without DIF give a share of p-values
// below 0.05 near 0.05 (within about 3.5 standard errors, 0.0077 each);
// a shift of 0.5 in b is flagged far more often.  The full check over 5,000
// items is bench/replication_validity.
TEST(Replication, SizeAndPowerBySimulation) {
    const struct {
        RunSettings run;
        std::vector<Index> indices;
    } cases[] = {{three_pl(), {Index::CSA, Index::CUA, Index::NCDIF, Index::SIGNED_DIFFERENCE,
                                Index::UNSIGNED_DIFFERENCE}},
                 {two_pl(), {Index::ESA, Index::EUA, Index::H}}};
    Settings settings;
    settings.draws = 200;
    for (const auto& c : cases) {
        SCOPED_TRACE(model_info(c.run.model).name);
        for (const double shift : {0.0, 0.5}) {
            const Bank b = bank(c.run, 800, shift, 17);
            const auto r = replicate(c.run, settings, b.reference, b.focal);
            for (Index index : c.indices) {
                int below = 0;
                for (const ItemReplication& item : r) below += item[index].p < 0.05f ? 1 : 0;
                const double share = below / 800.0;
                if (shift == 0.0) {
                    EXPECT_NEAR(share, 0.05, 0.027) << index_info(index).name;
                } else {
                    EXPECT_GT(share, 0.3) << index_info(index).name;
                }
            }
        }
    }
}

}  // namespace
}  // namespace torvex::replication

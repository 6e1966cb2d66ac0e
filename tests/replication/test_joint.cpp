// Joint draws from a group's full covariance matrix: the draws' mean and
// covariance are the null's centre and the matrix, a block-diagonal matrix
// draws what the items' own blocks draw, a vector out of range is drawn
// again whole, the statuses of a matrix that cannot be drawn from, and the
// same bits on any number of threads.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "linking/item_linking.hpp"
#include "numeric/cholesky.hpp"
#include "replication/joint.hpp"
#include "replication/replicate.hpp"
#include "support/simulated_items.hpp"
#include "parallel/pool.hpp"

namespace torvex::replication {
namespace {

using P = Parameter;

RunSettings run_of(ModelKind model) {
    return {.model = model, .has_matrices = true, .D = 1.7f, .equating = {1.1f, -0.2f},
            .theta_low = -4.0f, .theta_high = 4.0f};
}

// Items simulated on 1,000 examinees a group, and each group's full matrix
// over them: the items' own blocks on the diagonal (rows item by item, a,
// b, c as the model draws them) and, with `shared` > 0, a common part
// shared * sqrt(v_i v_j) for every pair of rows of the same parameter (a
// rank-one term per parameter, so the matrix stays positive definite), as
// a calibration's scale identification correlates the items.
struct Bank {
    GroupParameters reference, focal;
    std::vector<double> matrix[2];
    std::size_t rows = 0;
    linking::GroupCovariance covariance[2];
};
Bank bank(const RunSettings& run, int items, double shared, std::uint64_t seed) {
    const ModelInfo& m = model_info(run.model);
    testing::ItemSimulation simulation(run.model, run.D, 1000, run.equating.A, run.equating.K,
                                       seed);
    Bank b;
    b.reference.resize(static_cast<std::size_t>(items));
    b.focal.resize(static_cast<std::size_t>(items));
    for (int i = 0; i < items; ++i) {
        const testing::SimulatedItem s = simulation.item();
        b.reference.set_item(static_cast<std::size_t>(i), s.reference);
        b.focal.set_item(static_cast<std::size_t>(i), s.focal);
    }
    std::vector<P> drawn;
    if (m.has_a) drawn.push_back(P::A);
    drawn.push_back(P::B);
    if (m.free_c) drawn.push_back(P::C);
    const std::size_t per = drawn.size();
    b.rows = per * static_cast<std::size_t>(items);
    auto cell = [](const ItemParameters& g, P p, P q) {
        if (p == q) return double(p == P::A ? g[P::VA] : p == P::B ? g[P::VB] : g[P::VC]);
        if ((p == P::A && q == P::B) || (p == P::B && q == P::A)) return double(g[P::CAB]);
        if ((p == P::A && q == P::C) || (p == P::C && q == P::A)) return double(g[P::CAC]);
        return double(g[P::CBC]);
    };
    for (int g = 0; g < 2; ++g) {
        const GroupParameters& group = g == 0 ? b.reference : b.focal;
        std::vector<double>& S = b.matrix[g];
        S.assign(b.rows * b.rows, 0.0);
        linking::GroupCovariance& c = b.covariance[g];
        c.rows.resize(static_cast<std::size_t>(items));
        for (std::size_t i = 0; i < static_cast<std::size_t>(items); ++i)
            for (std::size_t k = 0; k < per; ++k) {
                const std::size_t r = i * per + k;
                c.rows[i][static_cast<std::size_t>(drawn[k])] = r;
                for (std::size_t j = 0; j < static_cast<std::size_t>(items); ++j)
                    for (std::size_t l = 0; l < per; ++l) {
                        const std::size_t s = j * per + l;
                        double& x = S[r * b.rows + s];
                        if (i == j) x = cell(group.item(i), drawn[k], drawn[l]);
                        if (k == l)
                            x += shared * std::sqrt(cell(group.item(i), drawn[k], drawn[k]) *
                                                    cell(group.item(j), drawn[k], drawn[k]));
                    }
            }
        c.full = S;
        c.size = b.rows;
    }
    return b;
}

// The draws' mean and covariance over 4,000 draws are the null's centre and
// the matrix, within 4 Monte Carlo standard errors, for a 3PL and a 2PL
// bank whose items covary.
TEST(JointDraws, FollowTheCentreAndTheFullMatrix) {
    for (ModelKind model : {ModelKind::ThreeParameterFreeC, ModelKind::TwoParameter}) {
        const RunSettings run = run_of(model);
        Bank b = bank(run, 5, 0.4, 3);
        // c far inside [0, 1) (5 standard errors), so that no draw is cut.
        for (GroupParameters* g : {&b.reference, &b.focal})
            for (std::size_t i = 0; i < 5; ++i) {
                ItemParameters item = g->item(i);
                item[P::C] = 0.5f;
                g->set_item(i, item);
            }
        Settings settings;
        settings.draws = 4000;
        settings.seed = 11;
        for (std::uint32_t g = 0; g < 2; ++g) {
            const JointDraws j = joint_draws(run, settings, g, b.covariance[g], b.reference, b.focal);
            ASSERT_EQ(j.status, Status::Computed);
            EXPECT_EQ(j.redraws, 0u);
            const std::size_t n = j.rows, D = j.draws;
            std::vector<double> mean(n, 0.0);
            for (std::size_t r = 0; r < n; ++r) {
                for (std::size_t d = 0; d < D; ++d) mean[r] += j.value(r, d);
                mean[r] /= static_cast<double>(D);
            }
            for (std::size_t i = 0; i < 5; ++i) {
                const ItemSampling s = item_sampling(run, Null::Oshima, b.reference.item(i),
                                                     b.focal.item(i));
                for (int k = 0; k < s.size; ++k) {
                    const std::size_t r = *j.row_of[i][static_cast<std::size_t>(s.drawn[k])];
                    const double centre = g == 0 ? s.reference.centre[k] : s.focal.centre[k];
                    const double sd = std::sqrt(b.matrix[g][r * n + r]);
                    EXPECT_NEAR(mean[r], centre, 4 * sd / std::sqrt(double(D))) << r;
                }
            }
            for (std::size_t r = 0; r < n; ++r)
                for (std::size_t s = 0; s <= r; ++s) {
                    double cov = 0.0;
                    for (std::size_t d = 0; d < D; ++d)
                        cov += (j.value(r, d) - mean[r]) * (j.value(s, d) - mean[s]);
                    cov /= static_cast<double>(D - 1);
                    const double vr = b.matrix[g][r * n + r], vs = b.matrix[g][s * n + s];
                    const double expected = b.matrix[g][r * n + s];
                    const double se = std::sqrt((vr * vs + expected * expected) / double(D));
                    EXPECT_NEAR(cov, expected, 4 * se) << r << "," << s;
                }
        }
    }
}

// With a block-diagonal matrix every item takes the deviates its own block
// takes, so the p-values and cutoffs are those of the items' own blocks
// (the same floats, but for a draw whose last bit rounds the other way);
// with the items' covariances the items' own replication changes.
TEST(JointDraws, BlockDiagonalMatricesDrawWhatTheItemsOwnBlocksDraw) {
    const RunSettings run = run_of(ModelKind::TwoParameter);
    const Bank diagonal = bank(run, 30, 0.0, 8);
    const Bank covarying = bank(run, 30, 0.5, 8);
    Settings settings;
    settings.draws = 200;
    settings.seed = 4;
    Relink relink;
    relink.method = linking::Method::MeanMean;
    for (int i = 1; i <= 10; ++i) relink.anchors.push_back(i);
    Drawing drawing;
    const auto own = replicate(run, settings, diagonal.reference, diagonal.focal, {}, nullptr,
                               &relink, {}, &drawing);
    EXPECT_EQ(drawing[0].covariance, DrawCovariance::PerItem);
    const auto joint =
        replicate(run, settings, diagonal.reference, diagonal.focal, {}, nullptr, &relink,
                  {&diagonal.covariance[0], &diagonal.covariance[1]}, &drawing);
    EXPECT_EQ(drawing[0].covariance, DrawCovariance::Full);
    EXPECT_EQ(drawing[1].covariance, DrawCovariance::Full);
    const auto full =
        replicate(run, settings, covarying.reference, covarying.focal, {}, nullptr, &relink,
                  {&covarying.covariance[0], &covarying.covariance[1]});
    int differ = 0;
    for (std::size_t i = 0; i < own.size(); ++i)
        for (const IndexInfo& info : INDICES) {
            if (!replicable(run, info.index)) continue;
            const IndexReplication &x = own[i][info.index], &y = joint[i][info.index];
            ASSERT_EQ(x.status, Status::Computed);
            ASSERT_EQ(y.status, Status::Computed);
            EXPECT_NEAR(x.p, y.p, 1.5 / (settings.draws + 1)) << i << info.name;
            EXPECT_NEAR(x.cutoff, y.cutoff, 1e-5 * std::fabs(x.cutoff) + 1e-7) << i << info.name;
            differ += std::fabs(full[i][info.index].cutoff - x.cutoff) > 1e-3 * x.cutoff;
        }
    EXPECT_GT(differ, 80);
}

// A vector with any item out of range is drawn again whole, the redraws
// counted; a centre no draw can reach leaves every item draws_out_of_range,
// and a matrix that is not positive definite not_positive_definite.
TEST(JointDraws, OutOfRangeVectorsAreDrawnAgainWhole) {
    const RunSettings run = run_of(ModelKind::ThreeParameterFreeC);
    Bank b = bank(run, 4, 0.2, 5);
    // Item 1's c near 0 in both groups: about half its draws fall below.
    for (GroupParameters* g : {&b.reference, &b.focal}) {
        ItemParameters item = g->item(1);
        item[P::C] = 0.0f;
        g->set_item(1, item);
    }
    Settings settings;
    settings.draws = 300;
    const JointDraws j = joint_draws(run, settings, 0, b.covariance[0], b.reference, b.focal);
    ASSERT_EQ(j.status, Status::Computed);
    EXPECT_GT(j.redraws, 200u);  // about one a draw
    for (std::size_t d = 0; d < j.draws; ++d) {
        ASSERT_EQ(j.drawn[d], 1);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_GT(j.value(*j.row_of[i][0], d), 0.0f);
            EXPECT_GE(j.value(*j.row_of[i][2], d), 0.0f);
            EXPECT_LT(j.value(*j.row_of[i][2], d), 1.0f);
        }
    }
    Drawing drawing;
    const auto r = replicate(run, settings, b.reference, b.focal, {}, nullptr, nullptr,
                             {&b.covariance[0], nullptr}, &drawing);
    EXPECT_EQ(drawing[0].redraws, j.redraws);
    EXPECT_EQ(drawing[1].covariance, DrawCovariance::PerItem);
    EXPECT_GT(drawing[1].redraws, 60u);  // item 1's own focal draws

    // An item whose c cannot be drawn in range (its centre far below 0) is
    // left out of the range rule when it misses an input; else every item
    // of the group's draws is out of range.
    ItemParameters item = b.reference.item(3);
    item[P::C] = -5.0f;
    b.reference.set_item(3, item);
    const auto out = replicate(run, settings, b.reference, b.focal, {}, nullptr, nullptr,
                               {&b.covariance[0], nullptr});
    for (const ItemReplication& x : out) EXPECT_EQ(x[Index::CUA].status, Status::DrawsOutOfRange);
    Relink relink;  // the draws' linking fails with them, and says so
    relink.method = linking::Method::MeanMean;
    relink.anchors = {1, 2, 3, 4};
    const auto relinked = replicate(run, settings, b.reference, b.focal, {}, nullptr, &relink,
                                    {&b.covariance[0], nullptr});
    for (const ItemReplication& x : relinked)
        EXPECT_EQ(x[Index::CUA].status, Status::DrawsOutOfRange);
    const std::vector<std::uint32_t> missing{0, 0, 0, 1};
    const auto left_out = replicate(run, settings, b.reference, b.focal, missing, nullptr,
                                    nullptr, {&b.covariance[0], nullptr});
    EXPECT_EQ(left_out[0][Index::CUA].status, Status::Computed);
    EXPECT_EQ(left_out[3][Index::CUA].status, Status::MissingInput);

    std::vector<double> singular = b.matrix[1];
    const std::size_t n = b.rows;
    for (std::size_t s = 0; s < n; ++s) singular[1 * n + s] = singular[0 * n + s];  // row 1 = row 0
    for (std::size_t s = 0; s < n; ++s) singular[s * n + 1] = singular[s * n + 0];
    linking::GroupCovariance bad = b.covariance[1];
    bad.full = singular;
    const auto none = replicate(run, settings, b.reference, b.focal, {}, nullptr, nullptr,
                                {nullptr, &bad});
    for (const ItemReplication& x : none)
        EXPECT_EQ(x[Index::CUA].status, Status::NotPositiveDefinite);
}

// Joint draws with relinking: the same bits on 1, 2 and all threads, over
// more draws than one block.
TEST(JointDraws, SameBitsOnAnyNumberOfThreads) {
    const RunSettings run = run_of(ModelKind::ThreeParameterFreeC);
    const Bank b = bank(run, 20, 0.3, 9);
    Settings settings;
    settings.draws = static_cast<std::int32_t>(JOINT_BLOCK) + 5;
    settings.seed = 77;
    Relink relink;
    relink.method = linking::Method::MeanMean;
    for (int i = 1; i <= 10; ++i) relink.anchors.push_back(i);
    std::vector<std::vector<ItemReplication>> results;
    std::vector<Drawing> drawings(3);
    int t = 0;
    for (int threads : {1, 2, 16}) {
        torvex::parallel::set_threads(threads);
        results.push_back(replicate(run, settings, b.reference, b.focal, {}, nullptr, &relink,
                                    {&b.covariance[0], &b.covariance[1]}, &drawings[t++]));
    }
    torvex::parallel::set_threads(0);
    for (std::size_t k = 1; k < results.size(); ++k) {
        EXPECT_EQ(drawings[k][0].redraws, drawings[0][0].redraws);
        EXPECT_EQ(drawings[k][1].redraws, drawings[0][1].redraws);
        for (std::size_t i = 0; i < results[0].size(); ++i)
            for (int x = 0; x < INDEX_COUNT; ++x) {
                const IndexReplication& u = results[0][i].index[x];
                const IndexReplication& v = results[k][i].index[x];
                EXPECT_EQ(std::memcmp(&u.p, &v.p, sizeof u.p), 0);
                EXPECT_EQ(std::memcmp(&u.cutoff, &v.cutoff, sizeof u.cutoff), 0);
                EXPECT_EQ(u.status, v.status);
            }
    }
    EXPECT_EQ(results[0][0][Index::CUA].status, Status::Computed);
}

}  // namespace
}  // namespace torvex::replication

// Replication of graded and partial credit items: a two-category item is
// the two-parameter item (the same draws, p-values, cutoffs and DFIT
// figures), the results do not depend on the thread count, the draws
// follow each group's matrix, and out-of-range draws are drawn again.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "linking/item_linking.hpp"
#include "linking/methods.hpp"
#include "parallel/pool.hpp"
#include "replication/polytomous.hpp"
#include "replication/joint.hpp"
#include "replication/relink.hpp"
#include "replication/replicate.hpp"

namespace torvex::replication {
namespace {

using P = Parameter;

RunSettings two_pl() {
    return {.model = ModelKind::TwoParameter, .has_matrices = true, .D = 1.7f,
            .equating = {1.1f, -0.2f}, .theta_low = -4.0f, .theta_high = 4.0f};
}

struct TwoPl {
    float a, b, va, vb, cab;
};
ItemParameters parameters(const TwoPl& p) {
    ItemParameters out;
    out[P::A] = p.a;
    out[P::B] = p.b;
    out[P::VA] = p.va;
    out[P::VB] = p.vb;
    out[P::CAB] = p.cab;
    return out;
}
PolytomousItem one_step(const TwoPl& p) {
    PolytomousItem out;
    out.a = p.a;
    out.steps = 1;
    out.b[0] = p.b;
    return out;
}
std::vector<double> block(const TwoPl& p) { return {p.va, p.cab, p.cab, p.vb}; }

// Reference and focal (on its own scale) of a few items, with DIF and
// without; the last with a slope a tenth of a standard error above 0, so
// that its draws are drawn again.
const struct {
    TwoPl reference, focal;
} ITEMS[] = {
    {{1.2f, 0.3f, 0.02f, 0.01f, 0.002f}, {1.3f, 0.6f, 0.025f, 0.012f, -0.001f}},
    {{0.8f, -1.1f, 0.01f, 0.03f, 0.004f}, {0.75f, -0.8f, 0.012f, 0.035f, 0.003f}},
    {{1.6f, 1.4f, 0.05f, 0.02f, 0.01f}, {1.1f, 1.5f, 0.04f, 0.03f, 0.0f}},
    {{0.06f, 0.2f, 0.09f, 0.2f, 0.0f}, {0.08f, 0.1f, 0.1f, 0.25f, 0.01f}},
};

// The unsigned area over the whole line is the one index whose two
// kernels differ in their last digits: the dichotomous closed form is
// evaluated in single precision (and loses digits to cancellation where
// both slopes are small), the polytomous area integrated in double to
// 1e-10.  Its draws may round to floats an ulp or two apart, so that a
// draw next to the observed value may count on one side or the other.
void expect_close(const IndexReplication& x, const IndexReplication& y, const std::string& what) {
    EXPECT_EQ(status_name(x.status), std::string(status_name(y.status))) << what;
    EXPECT_EQ(x.draws, y.draws) << what;
    EXPECT_NEAR(x.p, y.p, 2.5 / (x.draws + 1)) << what;
    EXPECT_NEAR(x.cutoff, y.cutoff, 1e-4 * std::fabs(y.cutoff)) << what;
    EXPECT_NEAR(x.observed, y.observed, 1e-4 * std::fabs(y.observed)) << what;
}

void expect_same(const IndexReplication& x, const IndexReplication& y, const std::string& what) {
    EXPECT_EQ(status_name(x.status), std::string(status_name(y.status))) << what;
    EXPECT_EQ(x.draws, y.draws) << what;
    EXPECT_EQ(x.p, y.p) << what;
    EXPECT_EQ(x.cutoff, y.cutoff) << what;
    EXPECT_EQ(std::fabs(x.observed), std::fabs(y.observed)) << what;
}

// A graded or partial credit item with two categories replicates as the
// two-parameter item, the same floats for every index but the unsigned
// area over the whole line (expect_close): under both nulls, with A and K fixed and with every
// draw linked again by mean-mean over the dichotomous anchors.
TEST(PolytomousReplication, TwoCategoriesGiveTheTwoParameterFigures) {
    const RunSettings run = two_pl();
    Settings settings;
    settings.draws = 200;
    settings.seed = 9;
    const Evaluation shared = evaluation(run, default_abilities(run));
    GroupParameters g1, g2;
    g1.resize(std::size(ITEMS));
    g2.resize(std::size(ITEMS));
    for (std::size_t i = 0; i < std::size(ITEMS); ++i) {
        g1.set_item(i, parameters(ITEMS[i].reference));
        g2.set_item(i, parameters(ITEMS[i].focal));
    }
    Relink relink;
    relink.anchors = {1, 2, 3};
    const std::vector<DrawConstants> relinked = draw_constants(run, settings, relink, g1, g2);
    for (const Null null : {Null::Oshima, Null::Cervantes})
        for (const bool linking_again : {false, true})
            for (const PolytomousFamily family :
                 {PolytomousFamily::Graded, PolytomousFamily::GeneralizedPartialCredit})
                for (std::uint32_t i = 0; i < std::size(ITEMS); ++i) {
                    settings.null = null;
                    const std::span<const DrawConstants> constants =
                        linking_again ? std::span<const DrawConstants>(relinked)
                                      : std::span<const DrawConstants>();
                    const std::vector<double> reference = block(ITEMS[i].reference),
                                              focal = block(ITEMS[i].focal);
                    const PolytomousEstimates e{family, one_step(ITEMS[i].reference),
                                                one_step(ITEMS[i].focal), reference, focal};
                    const PolytomousReplication poly =
                        replicate_polytomous_item(run, settings, shared, i, e, false, constants);
                    const ItemReplication two =
                        replicate_item(run, settings, shared, i, g1.item(i), g2.item(i), false,
                                       constants);
                    const std::string what = std::string(family_info(family).name) + " " +
                                             null_word(null) + (linking_again ? " relinked" : "") +
                                             " item " + std::to_string(i);
                    for (const IndexInfo& info : INDICES) {
                        if (info.index == Index::H) {
                            EXPECT_EQ(poly.item[Index::H].status, Status::NotForModel);
                            continue;
                        }
                        if (info.index == Index::EUA)
                            expect_close(poly.item[info.index], two[info.index], what + " eua");
                        else
                            expect_same(poly.item[info.index], two[info.index],
                                        what + " " + info.name);
                    }
                    EXPECT_EQ(poly.item.redraws, two.redraws) << what;
                    EXPECT_EQ(poly.lord.status, Status::Computed) << what;
                }
    // The last item's slope is drawn again (the tests above compare the
    // redraws with the two-parameter item's, which are then not 0).
    const std::vector<double> reference = block(ITEMS[3].reference), focal = block(ITEMS[3].focal);
    const PolytomousReplication r = replicate_polytomous_item(
        run, settings, shared, 3,
        {PolytomousFamily::Graded, one_step(ITEMS[3].reference), one_step(ITEMS[3].focal),
         reference, focal});
    EXPECT_GT(r.item.redraws[0], 50u);
    EXPECT_GT(r.item.redraws[1], 50u);
}

// A bank of five-category items: every index's results are the same bits
// on 1, 2 and 15 threads, and the draws' thresholds are in order.
PolytomousItem graded(double a, std::initializer_list<double> b) {
    PolytomousItem item;
    item.a = a;
    item.steps = static_cast<int>(b.size());
    std::copy(b.begin(), b.end(), item.b.begin());
    return item;
}

// A covariance of (a, b_1..b_m): variance v on the diagonal, every b
// correlated 0.3 with the others and -0.2 with a.
std::vector<double> covariance(int n, double v) {
    std::vector<double> s(static_cast<std::size_t>(n * n));
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            s[static_cast<std::size_t>(i * n + j)] =
                i == j ? v : (i == 0 || j == 0) ? -0.2 * v : 0.3 * v;
    return s;
}

TEST(PolytomousReplication, SameBitsOnAnyNumberOfThreads) {
    const RunSettings run = two_pl();
    Settings settings;
    settings.draws = 40;
    settings.seed = 3;
    const std::vector<double> matrix = covariance(5, 0.01);
    std::vector<PolytomousEstimates> bank;
    for (int i = 0; i < 16; ++i) {
        const double s = 0.1 * (i % 7) - 0.3;
        const PolytomousFamily family =
            i % 2 == 0 ? PolytomousFamily::Graded : PolytomousFamily::GeneralizedPartialCredit;
        bank.push_back({family, graded(1.0 + 0.05 * i, {-1.5, -0.5, 0.4, 1.3}),
                        graded(0.9 + 0.05 * i, {-1.4 + s, -0.6 + s, 0.5, 1.2 + s}), matrix,
                        matrix});
    }
    std::vector<std::vector<PolytomousReplication>> results;
    for (int threads : {1, 2, 15}) {
        parallel::set_threads(threads);
        results.push_back(replicate_polytomous(run, settings, bank));
    }
    parallel::set_threads(0);
    for (std::size_t t = 1; t < results.size(); ++t)
        for (std::size_t i = 0; i < bank.size(); ++i) {
            for (int k = 0; k <= INDEX_COUNT; ++k) {
                const IndexReplication& x =
                    k == INDEX_COUNT ? results[0][i].lord : results[0][i].item.index[k];
                const IndexReplication& y =
                    k == INDEX_COUNT ? results[t][i].lord : results[t][i].item.index[k];
                EXPECT_EQ(std::memcmp(&x.p, &y.p, sizeof x.p), 0);
                EXPECT_EQ(std::memcmp(&x.cutoff, &y.cutoff, sizeof x.cutoff), 0);
                EXPECT_EQ(x.status, y.status);
            }
            EXPECT_EQ(results[0][i].lord.status, Status::Computed);
            EXPECT_EQ(results[0][i].item[Index::CUA].status, Status::Computed);
        }
}

// The draws of a five-category item centre on the null's estimates with
// each group's matrix (more than four parameters: the second quartet of
// deviates is drawn too), the focal group on its own scale.
TEST(PolytomousReplication, DrawsFollowEachGroupsMatrix) {
    const RunSettings run = two_pl();
    const std::vector<double> reference = covariance(5, 0.004), focal = covariance(5, 0.009);
    const PolytomousEstimates e{PolytomousFamily::Graded, graded(1.2, {-1.5, -0.5, 0.4, 1.3}),
                                graded(1.0, {-1.0, -0.2, 0.7, 1.5}), reference, focal};
    const double A = run.equating.A, K = run.equating.K;
    const PolytomousSampling s = polytomous_sampling(run, Null::Oshima, e);
    ASSERT_EQ(s.status, Status::Computed);
    const int n = 20000;
    std::array<std::array<double, 5>, 2> mean{};
    std::array<double, 2> var_b4{}, cov_a_b4{};
    for (std::uint32_t d = 0; d < n; ++d) {
        const PolytomousDraw x = draw_polytomous(s, 4, 2, d);
        ASSERT_EQ(x.status, Status::Computed);
        for (int g = 0; g < 2; ++g) {
            const PolytomousItem& item = g == 0 ? x.reference : x.focal;
            const PolytomousGroupSampling& own = g == 0 ? s.reference : s.focal;
            for (int j = 0; j < 5; ++j) {
                const double v = item.parameter(j);
                // On the reference scale.
                mean[g][j] += (g == 0 ? v : j == 0 ? v / A : A * v + K) / n;
            }
            const double da = item.a - own.centre[0], db = item.b[3] - own.centre[4];
            var_b4[g] += db * db / n;
            cov_a_b4[g] += da * db / n;
        }
    }
    for (int g = 0; g < 2; ++g)
        for (int j = 0; j < 5; ++j) EXPECT_NEAR(mean[g][j], e.reference.parameter(j), 0.005);
    EXPECT_NEAR(var_b4[0], 0.004, 0.0002);
    EXPECT_NEAR(var_b4[1], 0.009, 0.0004);
    EXPECT_NEAR(cov_a_b4[0], -0.0008, 0.0001);
    EXPECT_NEAR(cov_a_b4[1], -0.0018, 0.0002);
}

// Graded thresholds out of order are drawn again, whole; partial credit
// steps in any order are not.  Items that cannot be drawn get their
// statuses.
TEST(PolytomousReplication, RedrawsAndStatuses) {
    const RunSettings run = two_pl();
    Settings settings;
    settings.draws = 50;
    const Evaluation shared = evaluation(run, default_abilities(run));
    // Thresholds 0.1 apart, each with a standard error of 0.1.
    const PolytomousItem close = graded(1.0, {-0.1, 0.0, 0.1});
    const std::vector<double> loose = covariance(4, 0.01);
    // Nineteen thresholds 0.01 apart with standard errors of 1: in order in
    // about one draw of 19! .
    PolytomousItem crowded = graded(1.0, {});
    crowded.steps = 19;
    for (int k = 0; k < 19; ++k) crowded.b[static_cast<std::size_t>(k)] = 0.01 * k;
    const std::vector<double> wide = covariance(20, 1.0);
    std::vector<double> singular = covariance(4, 0.01);
    singular[1] = singular[4] = 0.5;  // cov(a, b_1) beyond sqrt(var a var b_1)
    const std::vector<double> none;
    const struct {
        const char* what;
        PolytomousFamily family;
        PolytomousItem item;
        std::span<const double> focal;
        bool missing;
        Status status;
        bool redrawn;
    } cases[] = {
        {"graded thresholds out of order", PolytomousFamily::Graded, close, loose, false,
         Status::Computed, true},
        {"partial credit steps in any order", PolytomousFamily::GeneralizedPartialCredit, close,
         loose, false, Status::Computed, false},
        {"never in order", PolytomousFamily::Graded, crowded, wide, false,
         Status::DrawsOutOfRange, true},
        {"not positive definite", PolytomousFamily::Graded, close, singular, false,
         Status::NotPositiveDefinite, false},
        {"missing input", PolytomousFamily::Graded, close, loose, true, Status::MissingInput,
         false},
        {"no matrices", PolytomousFamily::Graded, close, none, false, Status::NotForModel, false},
    };
    for (const auto& c : cases) {
        const std::span<const double> reference =
            c.focal.empty() ? std::span<const double>() : c.item.steps == 19 ? std::span<const double>(wide) : std::span<const double>(loose);
        const PolytomousEstimates e{c.family, c.item, c.item, reference, c.focal};
        const PolytomousReplication r =
            replicate_polytomous_item(run, settings, shared, 0, e, c.missing);
        for (const Index index : {Index::ESA, Index::CUA, Index::NCDIF})
            EXPECT_EQ(status_name(r.item[index].status), std::string(status_name(c.status)))
                << c.what;
        // Lord's chi-square of the estimates themselves needs the summed
        // matrix to be positive definite.
        const Status lord = c.status == Status::NotPositiveDefinite ? Status::BadDeterminant : c.status;
        EXPECT_EQ(status_name(r.lord.status), std::string(status_name(lord))) << c.what;
        EXPECT_EQ(r.item.redraws[0] + r.item.redraws[1] > 0, c.redrawn) << c.what;
        // Every accepted graded draw has its thresholds in order.
        if (c.status == Status::Computed) {
            const PolytomousSampling s = polytomous_sampling(run, settings.null, e);
            for (std::uint32_t d = 0; d < 50; ++d) {
                const PolytomousDraw x = draw_polytomous(s, settings.seed, 0, d);
                for (const PolytomousItem* item : {&x.reference, &x.focal})
                    EXPECT_TRUE(check_item(family_info(c.family), *item).good());
            }
        }
    }
}

// A mixed test's full matrix that is block-diagonal draws what each item's
// own block draws: the polytomous items' replication is the same with the
// joint draws as with their blocks, and the dichotomous item's the same
// as from a matrix of its own.
TEST(PolytomousReplication, JointDrawsOfABlockDiagonalMatrixAreTheBlocksDraws) {
    const RunSettings run = two_pl();
    Settings settings;
    settings.draws = 130;  // more than two blocks of joint draws
    settings.seed = 17;
    const Evaluation shared = evaluation(run, default_abilities(run));
    const std::vector<double> five_r = covariance(5, 0.004), five_f = covariance(5, 0.006),
                              three_r = covariance(3, 0.005), three_f = covariance(3, 0.007);
    const PolytomousEstimates graded_item{
        PolytomousFamily::Graded, graded(1.2, {-1.5, -0.5, 0.4, 1.3}),
        graded(1.0, {-1.0, -0.2, 0.7, 1.5}), five_r, five_f};
    const PolytomousEstimates partial_item{
        PolytomousFamily::GeneralizedPartialCredit, graded(0.9, {0.4, -0.3}),
        graded(0.8, {0.6, -0.1}), three_r, three_f};
    const TwoPl two_r{1.1f, 0.2f, 0.01f, 0.02f, 0.002f}, two_f{1.0f, 0.4f, 0.012f, 0.022f, 0.001f};
    GroupParameters g1, g2;
    g1.resize(3);
    g2.resize(3);
    g1.set_item(0, parameters(two_r));
    g2.set_item(0, parameters(two_f));
    // Rows: the 2PL item's a, b (0, 1), the graded item's (2..6), the
    // partial credit item's (7..9).
    const std::size_t n = 10;
    const auto full = [&](const TwoPl& t, const std::vector<double>& five,
                          const std::vector<double>& three) {
        std::vector<double> m(n * n, 0.0);
        m[0] = t.va, m[1] = m[n] = t.cab, m[n + 1] = t.vb;
        for (std::size_t i = 0; i < 5; ++i)
            for (std::size_t j = 0; j < 5; ++j) m[(2 + i) * n + 2 + j] = five[i * 5 + j];
        for (std::size_t i = 0; i < 3; ++i)
            for (std::size_t j = 0; j < 3; ++j) m[(7 + i) * n + 7 + j] = three[i * 3 + j];
        return m;
    };
    const std::vector<double> full_r = full(two_r, five_r, three_r),
                              full_f = full(two_f, five_f, three_f);
    const std::vector<PolytomousRows> rows = {{1, &graded_item, {2, 3, 4, 5, 6}},
                                              {2, &partial_item, {7, 8, 9}}};
    std::array<JointDraws, 2> mixed, alone;
    const std::vector<double> alone_r = {two_r.va, two_r.cab, two_r.cab, two_r.vb},
                              alone_f = {two_f.va, two_f.cab, two_f.cab, two_f.vb};
    for (std::uint32_t g = 0; g < 2; ++g) {
        linking::GroupCovariance c;
        c.full = g == 0 ? full_r : full_f;
        c.size = n;
        c.rows = {{0, 1, std::nullopt}, {}, {}};
        mixed[g] = mixed_joint_draws(run, settings, g, c, g1, g2, rows);
        ASSERT_EQ(mixed[g].status, Status::Computed);
        ASSERT_EQ(mixed[g].redraws, 0u);
        linking::GroupCovariance own;
        own.full = g == 0 ? alone_r : alone_f;
        own.size = 2;
        own.rows = {{0, 1, std::nullopt}};
        alone[g] = joint_draws(run, settings, g, own, g1, g2);
    }
    const GroupJoints joint{&mixed[0], &mixed[1]}, joint_alone{&alone[0], &alone[1]};
    for (const auto& [row, item] : {std::pair{1u, &graded_item}, std::pair{2u, &partial_item}}) {
        const PolytomousReplication blocks =
            replicate_polytomous_item(run, settings, shared, row, *item);
        const PolytomousReplication drawn =
            replicate_polytomous_item(run, settings, shared, row, *item, false, {}, joint);
        expect_same(drawn.lord, blocks.lord, "lord");
        for (const IndexInfo& info : INDICES)
            if (info.index != Index::H)
                expect_same(drawn.item[info.index], blocks.item[info.index], info.name);
    }
    // Graded thresholds 0.1 apart with standard errors of 0.1 in the same
    // matrix: vectors out of order are drawn again whole, and every vector
    // kept has them in order.
    const std::vector<double> loose = covariance(4, 0.01);
    const PolytomousEstimates close{PolytomousFamily::Graded, graded(1.0, {-0.1, 0.0, 0.1}),
                                    graded(1.0, {-0.1, 0.0, 0.1}), loose, loose};
    std::vector<double> with_close(14 * 14, 0.0);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) with_close[i * 14 + j] = full_r[i * n + j];
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t j = 0; j < 4; ++j) with_close[(10 + i) * 14 + 10 + j] = close.reference_covariance[i * 4 + j];
    linking::GroupCovariance c;
    c.full = with_close;
    c.size = 14;
    c.rows = {{0, 1, std::nullopt}, {}, {}, {}};
    std::vector<PolytomousRows> more = rows;
    more.push_back({3, &close, {10, 11, 12, 13}});
    const JointDraws redrawn = mixed_joint_draws(run, settings, 0, c, g1, g2, more);
    EXPECT_GT(redrawn.redraws, 20u);
    for (std::size_t d = 0; d < redrawn.draws; ++d) {
        ASSERT_EQ(redrawn.drawn[d], 1);
        EXPECT_LT(redrawn.value(10 + 1, d), redrawn.value(10 + 2, d));
        EXPECT_LT(redrawn.value(10 + 2, d), redrawn.value(10 + 3, d));
    }

    const ItemReplication x = replicate_item(run, settings, shared, 0, g1.item(0), g2.item(0),
                                             false, {}, joint);
    const ItemReplication y = replicate_item(run, settings, shared, 0, g1.item(0), g2.item(0),
                                             false, {}, joint_alone);
    for (const IndexInfo& info : INDICES) expect_same(x[info.index], y[info.index], info.name);
}

// Relinking over polytomous anchors: two-category graded anchors give each
// draw the constants the same anchors give as two-parameter items (by
// mean-mean and by Haebara), and five-category anchors beside them the
// same constants on 1 and 15 threads, spread about the run's.
TEST(PolytomousReplication, RelinkingOverPolytomousAnchors) {
    const RunSettings run = two_pl();
    Settings settings;
    settings.draws = 40;
    settings.seed = 5;
    GroupParameters g1, g2;
    g1.resize(std::size(ITEMS));
    g2.resize(std::size(ITEMS));
    std::vector<std::vector<double>> blocks;
    std::vector<PolytomousEstimates> two;
    for (std::size_t i = 0; i < std::size(ITEMS); ++i) {
        g1.set_item(i, parameters(ITEMS[i].reference));
        g2.set_item(i, parameters(ITEMS[i].focal));
        blocks.push_back(block(ITEMS[i].reference));
        blocks.push_back(block(ITEMS[i].focal));
    }
    for (std::size_t i = 0; i < 3; ++i)
        two.push_back({PolytomousFamily::Graded, one_step(ITEMS[i].reference),
                       one_step(ITEMS[i].focal), blocks[2 * i], blocks[2 * i + 1]});
    const std::vector<PolytomousAnchorRow> rows = {{0, &two[0]}, {1, &two[1]}, {2, &two[2]}};
    for (const linking::Method method : {linking::Method::MeanMean, linking::Method::Haebara}) {
        Relink dichotomous;
        dichotomous.method = method;
        dichotomous.anchors = {1, 2, 3};
        Relink polytomous = dichotomous;
        polytomous.anchors = {};
        const auto x = draw_constants(run, settings, dichotomous, g1, g2);
        const auto y = draw_constants(run, settings, polytomous, g1, g2, {}, rows);
        for (std::size_t d = 0; d < x.size(); ++d) {
            ASSERT_EQ(x[d].linked, y[d].linked) << d;
            EXPECT_NEAR(x[d].equating.A, y[d].equating.A, 2e-6) << d;
            EXPECT_NEAR(x[d].equating.K, y[d].equating.K, 2e-6) << d;
        }
    }
    // Two dichotomous anchors and two five-category ones (rows 4, 5).
    const std::vector<double> five = covariance(5, 0.004);
    const PolytomousEstimates graded_a{PolytomousFamily::Graded, graded(1.2, {-1.5, -0.5, 0.4, 1.3}),
                                       graded(1.1 * 1.2, {(-1.5 + 0.2) / 1.1, (-0.5 + 0.2) / 1.1,
                                                          (0.4 + 0.2) / 1.1, (1.3 + 0.2) / 1.1}),
                                       five, five};
    const PolytomousEstimates partial{PolytomousFamily::GeneralizedPartialCredit,
                                      graded(0.9, {0.4, -0.3, 1.0, 0.2}),
                                      graded(0.9 * 1.1, {0.6 / 1.1, -0.1 / 1.1, 1.2 / 1.1, 0.4 / 1.1}),
                                      five, five};
    const std::vector<PolytomousAnchorRow> mixed_rows = {{4, &graded_a}, {5, &partial}};
    Relink mixed;
    mixed.method = linking::Method::StockingLord;
    mixed.anchors = {1, 2};
    std::vector<std::vector<DrawConstants>> results;
    for (int threads : {1, 15}) {
        parallel::set_threads(threads);
        results.push_back(draw_constants(run, settings, mixed, g1, g2, {}, mixed_rows));
    }
    parallel::set_threads(0);
    double spread = 0.0;
    for (std::size_t d = 0; d < results[0].size(); ++d) {
        ASSERT_TRUE(results[0][d].linked);
        EXPECT_EQ(results[0][d].equating.A, results[1][d].equating.A);
        EXPECT_EQ(results[0][d].equating.K, results[1][d].equating.K);
        EXPECT_NEAR(results[0][d].equating.A, run.equating.A, 0.3);
        spread += std::fabs(results[0][d].equating.K - run.equating.K);
    }
    EXPECT_GT(spread, 0.0);
}

}  // namespace
}  // namespace torvex::replication

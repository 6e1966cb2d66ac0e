// Linking from mixed-format anchors (3PL beside graded and partial credit
// items): the constants against a minimiser of each criterion written here
// with its own curves, the two-category items against the same items under
// the 2PL, the Jacobian against differences of the linking itself, the
// standard errors against the spread of constants over drawn parameter
// sets, and the items' covariances with A and K.
#include <gtest/gtest.h>

#include <Eigen/Cholesky>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <cmath>
#include <iostream>
#include <random>
#include <vector>

#include "linking/criterion.hpp"
#include "linking/error.hpp"
#include "linking/item_linking.hpp"
#include "linking/mixed.hpp"
#include "parallel/pool.hpp"

namespace torvex::linking {
namespace {

// Both sides of a comparison must use the same factor: curves multiplies the slope by it and the
// tests pass it to link and linking_jacobian.
constexpr double D = 1.7;

// An anchor as this test sees it: '3' a three-parameter item, 'G' graded,
// 'P' generalized partial credit; b holds the difficulty or the m
// thresholds or steps.
struct Item {
    char kind;
    double a;
    std::vector<double> b;
    // Read in the '3' branch of curves alone; graded and partial credit items leave it at zero.
    double c = 0.0;
};

// The test's own curves: the category probabilities P_0..P_m (a
// three-parameter item as its two categories).
std::vector<double> curves(const Item& it, double theta) {
    // The lower asymptote c lifts the logistic curve, so p runs from c to 1. At theta equal to b
    // it is halfway, (1 + c) / 2, for example 0.59 when c is 0.18.
    if (it.kind == '3') {
        const double p = it.c + (1.0 - it.c) / (1.0 + std::exp(-D * it.a * (theta - it.b[0])));
        return {1.0 - p, p};
    }
    const std::size_t m = it.b.size();
    std::vector<double> p(m + 1);
    if (it.kind == 'G') {
        // star[k] is the chance of category k or higher. The two ends are fixed, star[0] at 1 and
        // star[m + 1] at 0, so one difference formula gives P_0 = 1 - star[1] and P_m = star[m]
        // without special cases. The differences are positive only while the thresholds increase.
        std::vector<double> star(m + 2, 0.0);
        star[0] = 1.0;
        for (std::size_t k = 1; k <= m; ++k)
            star[k] = 1.0 / (1.0 + std::exp(-D * it.a * (theta - it.b[k - 1])));
        for (std::size_t k = 0; k <= m; ++k) p[k] = star[k] - star[k + 1];
    } else {
        // z is the running sum of the step terms, so category k gets exp of the first k terms and
        // category 0 gets exp(0) = 1. Dividing by the sum makes them probabilities for steps in
        // any order; the bank's {0.5, -0.4} is a decreasing pair.
        double z = 0.0, sum = 0.0;
        for (std::size_t k = 0; k <= m; ++k) {
            if (k > 0) z += D * it.a * (theta - it.b[k - 1]);
            p[k] = std::exp(z);
            sum += p[k];
        }
        for (double& x : p) x /= sum;
    }
    return p;
}

// The expected category number. For a three-parameter item this is 0 (1 - p) + 1 p = p, so
// dichotomous and polytomous items add up in one test score.
double score(const Item& it, double theta) {
    const std::vector<double> p = curves(it, theta);
    double e = 0.0;
    for (std::size_t k = 0; k < p.size(); ++k) e += static_cast<double>(k) * p[k];
    return e;
}

// theta* = s theta + t carries an item's parameters: a/s, s b + t.
Item carried(Item it, double s, double t) {
    // Dividing the slope by s while the b's are stretched by s leaves a (theta - b) as it was:
    // (a/s)(s theta + t - s b - t) = a (theta - b). An item and its carried copy therefore have
    // equal curves at matching abilities, and c needs no change. The item is taken by value, so
    // the caller's copy stays.
    it.a /= s;
    for (double& b : it.b) b = s * b + t;
    return it;
}

// Y holds the reference group's items and X the focal group's, paired by index: Y[j] and X[j] are
// one item. Whatever removes or adds an item must do so in both.
struct Bank {
    std::vector<Item> Y, X;
};

// Anchors whose focal parameters are the reference ones on a scale with
// A = 1.15, K = -0.3, disturbed a little so that the criteria do not
// vanish at their minimum.
Bank mixed_bank() {
    // The four three-parameter items come first. Because of that the bank's order is also the
    // order of the anchors built from it, dichotomous before polytomous, and later tests count on
    // the polytomous items starting at index 4.
    const std::vector<Item> Y = {
        {'3', 1.1, {-0.8}, 0.18}, {'3', 0.7, {0.4}, 0.22}, {'3', 1.4, {1.2}, 0.12},
        {'3', 0.9, {-1.5}, 0.2},  {'G', 1.2, {-1.4, -0.2, 0.9}},
        {'G', 0.8, {-0.6, 0.7}},  {'P', 1.0, {-0.9, 0.3, 0.1, 1.4}},
        {'P', 0.6, {0.5, -0.4}},
    };
    Bank bank{Y, {}};
    int i = 0;
    for (const Item& y : Y) {
        // The focal scale is (theta - K) / A, that is theta / 1.15 + 0.3 / 1.15. The first item's
        // b of -0.8 becomes -0.5 / 1.15, about -0.435, and its slope 1.1 becomes 1.265; linking
        // with A and K brings both back.
        Item x = carried(y, 1.0 / 1.15, 0.3 / 1.15);  // the inverse of A, K
        // The slope moves by at most 4 percent, so it stays positive.
        x.a *= 1.0 + 0.04 * std::sin(1.0 + i);
        // Each b moves by at most 0.07. The closest graded thresholds are 1.1 / 1.15, about 0.96,
        // apart after carrying, so they stay in increasing order, which the graded family
        // requires.
        for (std::size_t k = 0; k < x.b.size(); ++k) x.b[k] += 0.07 * std::cos(2.0 * i + k);
        if (x.kind == '3') x.c = y.c;
        bank.X.push_back(x);
        ++i;
    }
    return bank;
}

// Slope first, then the b's in order: entry 0 is a and entry k is the k-th threshold or step, the
// order that the covariance blocks in these tests follow too.
PolytomousItem item_of(const Item& it) {
    std::vector<double> v{it.a};
    v.insert(v.end(), it.b.begin(), it.b.end());
    return polytomous_item(v);
}

// Splits the bank into the two forms the linking takes: columns of a, b and c for the
// three-parameter items, and a list of reference and focal pairs for the others. The model decides
// only how anchor_parameters treats the columns; the c's are handed over whatever it is.
MixedAnchors anchors_of(const Bank& bank, ModelKind model) {
    GroupValues y, x;
    MixedAnchors out;
    for (std::size_t j = 0; j < bank.Y.size(); ++j) {
        const Item &iy = bank.Y[j], &ix = bank.X[j];
        if (iy.kind == '3') {
            y.a.push_back(iy.a), y.b.push_back(iy.b[0]), y.c.push_back(iy.c);
            x.a.push_back(ix.a), x.b.push_back(ix.b[0]), x.c.push_back(ix.c);
        } else {
            out.polytomous.push_back({iy.kind == 'G' ? PolytomousFamily::Graded
                                                     : PolytomousFamily::GeneralizedPartialCredit,
                                      item_of(iy), item_of(ix)});
        }
    }
    out.dichotomous = anchor_parameters(model, y, x);
    return out;
}

// The criterion over the test's own grid: 40 points on [-4, 4], equal
// weights.
double own_criterion(const Bank& bank, bool haebara, bool symmetric, double A, double K) {
    // Scale 0 compares on the reference scale, with the focal items carried there. The symmetric
    // form adds scale 1, the same comparison on the focal scale with the reference items carried
    // back, and the two totals are summed without halving.
    double total = 0.0;
    for (int scale = 0; scale < (symmetric ? 2 : 1); ++scale) {
        for (int q = 0; q < 40; ++q) {
            // Forty points leave 39 gaps, so q = 0 falls on -4 and q = 39 exactly on 4.
            const double theta = -4.0 + 8.0 * q / 39.0, w = 1.0 / 40.0;
            double diff = 0.0;
            for (std::size_t j = 0; j < bank.Y.size(); ++j) {
                const Item fixed = scale == 0 ? bank.Y[j] : bank.X[j];
                // The way back inverts A theta + K: theta / A - K / A, hence the slope 1 / A and
                // the shift -K / A.
                const Item moving =
                    scale == 0 ? carried(bank.X[j], A, K) : carried(bank.Y[j], 1.0 / A, -K / A);
                if (!haebara) {
                    // Stocking and Lord's criterion sums the score differences over the items
                    // before squaring, so items that differ in opposite directions can cancel.
                    // Haebara's, below, squares item by item and they cannot.
                    diff += score(fixed, theta) - score(moving, theta);
                    continue;
                }
                const std::vector<double> f = curves(fixed, theta), m = curves(moving, theta);
                if (fixed.kind == '3') {
                    // One category is enough here: with two categories the differences are d and
                    // -d, so the other square would repeat this one.
                    total += w * (f[1] - m[1]) * (f[1] - m[1]);
                } else {
                    // The half keeps the item types on one footing. A polytomous item of two
                    // categories gives 0.5 (d^2 + d^2) = d^2, exactly what the dichotomous branch
                    // adds for the same curves.
                    for (std::size_t k = 0; k < f.size(); ++k)
                        total += 0.5 * w * (f[k] - m[k]) * (f[k] - m[k]);
                }
            }
            if (!haebara) total += w * diff * diff;
        }
    }
    return total;
}

// Nelder and Mead's simplex over (A, K), restarted from its best point
// until a restart no longer moves it.
std::array<double, 2> nelder_mead(const std::function<double(double, double)>& f,
                                  std::array<double, 2> start) {
    // The search needs values of f alone, no derivatives, so it can check the linking's constants
    // without sharing any of its derivative code.
    auto value = [&](const std::array<double, 2>& x) { return f(x[0], x[1]); };
    for (int restart = 0; restart < 6; ++restart) {
        // Each restart builds a fresh triangle with sides of 0.05 along A and K around the best
        // point so far. A triangle that has collapsed onto a line could otherwise stop short of
        // the minimum.
        std::array<std::array<double, 2>, 3> s = {start, start, start};
        s[1][0] += 0.05;
        s[2][1] += 0.05;
        std::array<double, 3> v = {value(s[0]), value(s[1]), value(s[2])};
        for (int it = 0; it < 4000; ++it) {
            std::array<int, 3> o = {0, 1, 2};
            // Sorts indices, not the corners themselves: o[0] is the best corner, o[1] the middle
            // one and o[2] the worst. Replacing s[o[2]] and v[o[2]] together keeps points and
            // values paired.
            std::sort(o.begin(), o.end(), [&](int i, int j) { return v[i] < v[j]; });
            const auto best = s[o[0]], mid = s[o[1]], worst = s[o[2]];
            // The triangle's extent in A or in K, whichever is larger, so the loop ends only when
            // both coordinates have closed in.
            const double size = std::max(std::fabs(worst[0] - best[0]) + std::fabs(mid[0] - best[0]),
                                         std::fabs(worst[1] - best[1]) + std::fabs(mid[1] - best[1]));
            if (size < 1e-12) break;
            const std::array<double, 2> c = {(best[0] + mid[0]) / 2, (best[1] + mid[1]) / 2};
            auto along = [&](double t) {
                // A point on the line from the centroid c of the two better corners through the
                // worst one: t = 1 is the worst corner, 0 the centroid, -1 its reflection, -2 the
                // expansion beyond that, and -0.5 and 0.5 the contractions outside and inside the
                // triangle.
                return std::array<double, 2>{c[0] + t * (worst[0] - c[0]), c[1] + t * (worst[1] - c[1])};
            };
            const auto r = along(-1.0);
            const double vr = value(r);
            if (vr < v[o[0]]) {
                const auto e = along(-2.0);
                // The reflection already beats the best corner, so a step twice as long is tried
                // and the better of the two points is kept.
                const double ve = value(e);
                s[o[2]] = ve < vr ? e : r, v[o[2]] = std::min(ve, vr);
            } else if (vr < v[o[1]]) {
                s[o[2]] = r, v[o[2]] = vr;
            } else {
                // The reflection is no better than the middle corner. The contraction goes to its
                // side if it at least beats the worst corner, and otherwise stays on the worst
                // corner's side.
                const auto k = along(vr < v[o[2]] ? -0.5 : 0.5);
                const double vk = value(k);
                if (vk < std::min(vr, v[o[2]])) {
                    s[o[2]] = k, v[o[2]] = vk;
                } else {
                    // No trial point helped, so the other two corners move halfway to the best
                    // one. best is a copy taken before the corners are overwritten, and its own
                    // value needs no new evaluation.
                    for (int i : {o[1], o[2]}) {
                        s[i] = {(s[i][0] + best[0]) / 2, (s[i][1] + best[1]) / 2};
                        v[i] = value(s[i]);
                    }
                }
            }
        }
        // The loop may end right after a corner was replaced, when the last ordering no longer
        // holds, so the best corner is looked up afresh.
        const int b = static_cast<int>(std::min_element(v.begin(), v.end()) - v.begin());
        // Compared with this restart's starting point, so it must be worked out before start is
        // overwritten. The first pass can never end the search, even if it did not move: at least
        // one fresh triangle has to confirm the point.
        const bool settled = std::fabs(s[b][0] - start[0]) + std::fabs(s[b][1] - start[1]) < 1e-11;
        start = s[b];
        if (settled && restart > 0) break;
    }
    return start;
}

TEST(MixedLinking, ConstantsMatchAMinimiserOfTheirOwn) {
    const Bank bank = mixed_bank();
    const MixedAnchors anchors = anchors_of(bank, ModelKind::ThreeParameterFreeC);

    // The moment methods over every b (each threshold or step one) and
    // every slope.
    std::vector<double> aY, aX, bY, bX;
    // Each item gives one slope but as many b's as it has thresholds or steps. The bank thus
    // yields 8 slopes and 15 b's per group, and an item with four steps weighs four times in the
    // mean of the b's.
    for (std::size_t j = 0; j < bank.Y.size(); ++j) {
        aY.push_back(bank.Y[j].a), aX.push_back(bank.X[j].a);
        bY.insert(bY.end(), bank.Y[j].b.begin(), bank.Y[j].b.end());
        bX.insert(bX.end(), bank.X[j].b.begin(), bank.X[j].b.end());
    }
    auto mean = [](const std::vector<double>& v) {
        double s = 0;
        for (double x : v) s += x;
        return s / static_cast<double>(v.size());
    };
    // Divides by n. Dividing by n - 1 would give the same A, since both groups have equally many
    // b's and the factor cancels in the ratio.
    auto sd = [&](const std::vector<double>& v) {
        double s = 0;
        for (double x : v) s += (x - mean(v)) * (x - mean(v));
        return std::sqrt(s / static_cast<double>(v.size()));
    };
    // Linking divides focal slopes by A and maps focal b's to A b + K. Matching the mean slopes
    // gives A = mean(aX) / mean(aY), and matching the spreads of the b's gives A = sd(bY) /
    // sd(bX). K then aligns the mean b's in both methods.
    const double mmA = mean(aX) / mean(aY), msA = sd(bY) / sd(bX);
    const Constants mm = link(Method::MeanMean, ModelKind::ThreeParameterFreeC, D, anchors, {});
    const Constants ms = link(Method::MeanSigma, ModelKind::ThreeParameterFreeC, D, anchors, {});
    EXPECT_NEAR(mm.A, mmA, 1e-13);
    EXPECT_NEAR(mm.K, mean(bY) - mmA * mean(bX), 1e-13);
    EXPECT_NEAR(ms.A, msA, 1e-13);
    EXPECT_NEAR(ms.K, mean(bY) - msA * mean(bX), 1e-13);

    for (Method method : {Method::Haebara, Method::StockingLord}) {
        for (bool symmetric : {false, true}) {
            SCOPED_TRACE(std::string(method_word(method)) + (symmetric ? " symmetric" : ""));
            // Apart from symmetric, the defaults stand. They have to mean the grid written out in
            // own_criterion, 40 equally weighted points on [-4, 4], or the comparisons below fail.
            Criterion criterion;
            criterion.symmetric = symmetric;
            const Constants c =
                link(method, ModelKind::ThreeParameterFreeC, D, anchors, criterion);
            const bool haebara = method == Method::Haebara;
            const auto own = nelder_mead(
                [&](double A, double K) { return own_criterion(bank, haebara, symmetric, A, K); },
                {1.0, 0.0});
            // The criterion is flat at its minimum, changing with the square of the distance, so a
            // search on values finds the point far less precisely than the value. Hence 1e-7 for
            // the constants, but 1e-14 for the criterion, which is evaluated at the same A and K
            // on both sides.
            EXPECT_NEAR(c.A, own[0], 1e-7);
            EXPECT_NEAR(c.K, own[1], 1e-7);
            EXPECT_NEAR(c.criterion, own_criterion(bank, haebara, symmetric, c.A, c.K), 1e-14);
            EXPECT_NEAR(c.A, 1.15, 0.05);  // near the scale the bank was made on
        }
    }
}

// The same 2PL items, some given as graded or partial credit items of two
// categories.
TEST(MixedLinking, TwoCategoryItemsAreTwoParameterItems) {
    const std::vector<std::array<double, 4>> items = {  // aY, bY, aX, bX
        {1.1, -0.9, 1.3, -0.5}, {0.7, 0.3, 0.85, 0.6},  {1.5, 1.1, 1.6, 1.3},
        {0.9, -1.6, 1.05, -1.2}, {1.2, 0.0, 1.35, 0.35}, {0.6, 0.8, 0.75, 1.1}};
    // Each item's own covariance in each group: va, vb, cab.
    auto block = [](std::size_t j, int g) {
        // Variances s and 2s with covariance -0.4s, a correlation of about -0.28, so the block is
        // positive definite. Item 0 of the reference group has 0.002, 0.004 and -0.0008. The
        // values differ by item and group, so that a block put in the wrong place changes the
        // result.
        const double s = 0.002 * (1.0 + 0.3 * static_cast<double>(j) + 0.5 * g);
        return std::array<double, 3>{s, 2.0 * s, -0.4 * s};
    };
    GroupValues y2, x2, y, x;
    std::vector<ItemCovariance> cy2, cx2, cy, cx;
    std::vector<std::vector<double>> py, px;
    MixedAnchors mixed;
    for (std::size_t j = 0; j < items.size(); ++j) {
        const auto& it = items[j];
        y2.a.push_back(it[0]), y2.b.push_back(it[1]), x2.a.push_back(it[2]), x2.b.push_back(it[3]);
        const auto by = block(j, 0), bx = block(j, 1);
        // The order is the variances of a, b and c, then the covariances ab, ac and bc. The items
        // have no c to estimate, so its places are zero.
        cy2.push_back({by[0], by[1], 0, by[2], 0, 0});
        cx2.push_back({bx[0], bx[1], 0, bx[2], 0, 0});
        // Items 0 and 3 stay dichotomous, 1 and 4 become graded, 2 and 5 partial credit. The
        // covariances must be pushed in the same branch as the parameters, since they are matched
        // by position.
        if (j % 3 == 0) {  // stays a 2PL item
            y.a.push_back(it[0]), y.b.push_back(it[1]), x.a.push_back(it[2]), x.b.push_back(it[3]);
            cy.push_back(cy2.back()), cx.push_back(cx2.back());
            continue;
        }
        mixed.polytomous.push_back({j % 3 == 1 ? PolytomousFamily::Graded
                                               : PolytomousFamily::GeneralizedPartialCredit,
                                    polytomous_item(std::vector<double>{it[0], it[1]}),
                                    polytomous_item(std::vector<double>{it[2], it[3]})});
        // The same covariance as a 2 by 2 matrix by rows, slope first: var a, cov ab, cov ab, var
        // b.
        py.push_back({by[0], by[2], by[2], by[1]});
        px.push_back({bx[0], bx[2], bx[2], bx[1]});
    }
    const AnchorParameters two = anchor_parameters(ModelKind::TwoParameter, y2, x2);
    mixed.dichotomous = anchor_parameters(ModelKind::TwoParameter, y, x);
    const ParameterCovariance two_cov = own_blocks(cy2, cx2);
    const ParameterCovariance mixed_cov = own_blocks(mixed, cy, cx, py, px);

    // The mixed set holds the items in another order, 0, 3, 1, 2, 4, 5, so sums can round
    // differently; the test asks for agreement to 1e-12 and not for equal bits. The divisor b must
    // not be zero.
    auto relative = [](double a, double b) { return std::fabs(a - b) / std::fabs(b); };
    for (Method method :
         {Method::MeanMean, Method::MeanSigma, Method::Haebara, Method::StockingLord}) {
        for (bool symmetric : {false, true}) {
            SCOPED_TRACE(std::string(method_word(method)) + (symmetric ? " symmetric" : ""));
            Criterion criterion;
            criterion.symmetric = symmetric;
            const Quadrature points = quadrature(criterion);
            const Constants c2 = link(method, ModelKind::TwoParameter, D, two, criterion);
            const Constants cm = link(method, ModelKind::TwoParameter, D, mixed, criterion);
            EXPECT_LT(relative(cm.A, c2.A), 1e-12);
            EXPECT_LT(relative(cm.K, c2.K), 1e-12);
            const LinkingError e2 = linking_error(method, ModelKind::TwoParameter, D, two, c2.A,
                                                  c2.K, points, symmetric, two_cov);
            // The mixed side goes in two steps, Jacobian and then covariance, while the line above
            // takes the single call for dichotomous anchors. Each is given its own linked
            // constants.
            const LinkingError em = linking_error(
                linking_jacobian(method, ModelKind::TwoParameter, D, mixed, cm.A, cm.K, points,
                                 symmetric),
                mixed_cov);
            EXPECT_LT(relative(em.var_A, e2.var_A), 1e-12);
            EXPECT_LT(relative(em.var_K, e2.var_K), 1e-12);
            EXPECT_LT(relative(em.cov_AK, e2.cov_AK), 1e-12);
        }
    }
}

// Sets entry `entry` of anchor `anchor` of group g to v.
void set_entry(MixedAnchors& p, Group g, std::size_t anchor, int entry, double v) {
    // Anchors are numbered as in ParameterLayout: the dichotomous ones first, then polytomous
    // anchor j at nd + j. For a dichotomous anchor entry 0 is a, 1 is b and any other value c.
    const bool ref = g == Group::Reference;
    const std::size_t nd = p.dichotomous.size();
    if (anchor < nd) {
        AnchorParameters& d = p.dichotomous;
        auto& column = entry == 0 ? (ref ? d.aY : d.aX) : entry == 1 ? (ref ? d.bY : d.bX)
                                                                      : (ref ? d.cY : d.cX);
        column[anchor] = v;
        return;
    }
    PolytomousItem& it = ref ? p.polytomous[anchor - nd].reference : p.polytomous[anchor - nd].focal;
    it.parameter(entry) = v;
}
// The reading half of set_entry. Both must resolve group, anchor and entry alike, because the
// tests read an entry, change it and write it back.
double get_entry(const MixedAnchors& p, Group g, std::size_t anchor, int entry) {
    const bool ref = g == Group::Reference;
    const std::size_t nd = p.dichotomous.size();
    if (anchor < nd) {
        const AnchorParameters& d = p.dichotomous;
        const auto& column = entry == 0 ? (ref ? d.aY : d.aX) : entry == 1 ? (ref ? d.bY : d.bX)
                                                                            : (ref ? d.cY : d.cX);
        return column[anchor];
    }
    const PolytomousItem& it =
        ref ? p.polytomous[anchor - nd].reference : p.polytomous[anchor - nd].focal;
    return it.parameter(entry);
}

TEST(MixedLinking, JacobianMatchesDifferencesOfTheLinking) {
    Bank bank = mixed_bank();
    // Three 3PL items, a graded and a partial credit item.
    for (std::vector<Item>* g : {&bank.Y, &bank.X}) {
        // Each erase shifts the later items down, so the positions refer to what is left. Of the
        // items 0 to 7 this drops 3, then 5, then 7, and keeps 0, 1, 2, 4 and 6. Both groups get
        // the same treatment to stay paired.
        g->erase(g->begin() + 3);
        g->erase(g->begin() + 4);
        g->erase(g->begin() + 5);
    }
    struct Case {
        Method method;
        bool symmetric;
        ModelKind model = ModelKind::ThreeParameterFreeC;
    };
    // Under the one-parameter model A is 1 and the dichotomous anchors'
    // a and c are not estimated.
    for (const Case& c : {Case{Method::MeanMean, false}, Case{Method::MeanSigma, false},
                          Case{Method::Haebara, false}, Case{Method::Haebara, true},
                          Case{Method::StockingLord, false}, Case{Method::StockingLord, true},
                          Case{Method::Haebara, false, ModelKind::OneParameter},
                          Case{Method::StockingLord, true, ModelKind::OneParameter}}) {
        SCOPED_TRACE(std::string(method_word(c.method)) + (c.symmetric ? " symmetric" : "") +
                     (c.model == ModelKind::OneParameter ? " 1PL" : ""));
        const ModelKind model = c.model;
        const MixedAnchors anchors = anchors_of(bank, model);
        const ParameterLayout layout = parameter_layout(anchors);
        ASSERT_EQ(layout.anchors(), 5u);
        const bool one = model == ModelKind::OneParameter;
        Criterion criterion;
        criterion.symmetric = c.symmetric;
        // The Jacobian is taken at the linked constants, the point whose movement the differences
        // below measure.
        const Constants at = link(c.method, model, D, anchors, criterion);
        const LinkingJacobian J = linking_jacobian(c.method, model, D, anchors, at.A, at.K,
                                                   quadrature(criterion), c.symmetric);
        ASSERT_EQ(J.dA.size(), layout.count());
        double largest = 0.0;
        for (Group g : {Group::Reference, Group::Focal}) {
            for (std::size_t j = 0; j < layout.anchors(); ++j) {
                for (int e = 0; e < layout.entries(j); ++e) {
                    const std::size_t i = layout.index(g, j, e);
                    // These entries are held fixed by the model, so their derivatives must be
                    // exactly zero, not merely small. No difference is taken for them.
                    if (one && j < layout.dichotomous && e != 1) {
                        EXPECT_EQ(J.dA[i], 0.0);
                        EXPECT_EQ(J.dK[i], 0.0);
                        continue;
                    }
                    // A stays at 1 whatever the entry, so its derivative is exactly zero. The
                    // derivative of K is still compared below, for the slopes of the polytomous
                    // anchors as well.
                    if (one) {
                        EXPECT_EQ(J.dA[i], 0.0);
                    }
                    const double v = get_entry(anchors, g, j, e);
                    // A compromise for central differences: their own error shrinks with h
                    // squared, about 1e-10, while an error of 1e-12 in a linked constant grows to
                    // 1e-12 / 2e-5 = 5e-8. Both stay well under the tolerance of 1e-6.
                    const double h = 1e-5;
                    MixedAnchors up = anchors, down = anchors;
                    set_entry(up, g, j, e, v + h);
                    set_entry(down, g, j, e, v - h);
                    const Constants cu = link(c.method, model, D, up, criterion);
                    const Constants cd = link(c.method, model, D, down, criterion);
                    EXPECT_NEAR(J.dA[i], (cu.A - cd.A) / (2 * h), 1e-6) << "entry " << i;
                    EXPECT_NEAR(J.dK[i], (cu.K - cd.K) / (2 * h), 1e-6) << "entry " << i;
                    largest = std::max(largest, std::fabs(J.dA[i]) + std::fabs(J.dK[i]));
                }
            }
        }
        EXPECT_GT(largest, 0.05);  // the derivatives are not all nearly zero
    }
}

TEST(MixedLinking, StandardErrorsMatchTheSpreadOfDrawnLinkings) {
    Bank bank = mixed_bank();
    // The bank was made with lower asymptotes, which the two-parameter model does not have.
    for (Item& it : bank.Y) it.c = 0.0;
    for (Item& it : bank.X) it.c = 0.0;
    const ModelKind model = ModelKind::TwoParameter;
    const MixedAnchors anchors = anchors_of(bank, model);
    const ParameterLayout layout = parameter_layout(anchors);

    // Each anchor's own block in each group: variances growing with the
    // entry, the slope correlated with the b's.
    std::vector<ItemCovariance> dy, dx;
    std::vector<std::vector<double>> py, px;
    for (std::size_t j = 0; j < layout.anchors(); ++j) {
        for (int g = 0; g < 2; ++g) {
            const int n = j < layout.dichotomous ? 2 : layout.entries(j);
            const double s = 0.0015 * (1.0 + 0.2 * static_cast<double>(j) + 0.4 * g);
            std::vector<double> S(static_cast<std::size_t>(n * n), 0.0);
            for (int r = 0; r < n; ++r) {
                for (int q = 0; q < n; ++q) {
                    const double sr = std::sqrt(s * (1.0 + r)), sq = std::sqrt(s * (1.0 + q));
                    // The correlation is -0.3 between the slope and any b and 0.2 between two b's.
                    // With variances s and 2s, the slope and the first b have covariance -0.3
                    // sqrt(2) s, about -0.42 s.
                    S[static_cast<std::size_t>(r * n + q)] =
                        r == q ? s * (1.0 + r) : (r == 0 || q == 0 ? -0.3 : 0.2) * sr * sq;
                }
            }
            // For n = 2 the matrix by rows is var a, cov ab, cov ab, var b, so S[3] is the
            // variance of b and S[1] the covariance. The zeros are the places of c.
            if (j < layout.dichotomous) {
                (g == 0 ? dy : dx).push_back({S[0], S[3], 0.0, S[1], 0.0, 0.0});
            } else {
                (g == 0 ? py : px).push_back(S);
            }
        }
    }
    const ParameterCovariance covariance = own_blocks(anchors, dy, dx, py, px);

    // Draws of every estimated entry (c is not estimated), by blocks.
    std::vector<std::size_t> entries;
    // This nesting of group, anchor and entry fixes which row of S belongs to which parameter. The
    // loop that applies the draws walks the same nesting and must change with it.
    for (Group g : {Group::Reference, Group::Focal})
        for (std::size_t j = 0; j < layout.anchors(); ++j)
            for (int e = 0; e < (j < layout.dichotomous ? 2 : layout.entries(j)); ++e)
                entries.push_back(layout.index(g, j, e));
    const auto m = static_cast<Eigen::Index>(entries.size());
    // Holds the estimated entries alone. The rows of c are zero, which would make the matrix
    // singular, and the Cholesky factorisation needs it positive definite.
    Eigen::MatrixXd S(m, m);
    for (Eigen::Index r = 0; r < m; ++r)
        for (Eigen::Index s = 0; s < m; ++s)
            S(r, s) = covariance(entries[static_cast<std::size_t>(r)],
                                 entries[static_cast<std::size_t>(s)]);
    const Eigen::LLT<Eigen::MatrixXd> llt(S);
    ASSERT_EQ(llt.info(), Eigen::Success);
    // With S = L L' and z independent standard normals, L z has covariance S.
    const Eigen::MatrixXd L = llt.matrixL();

    const int draws = 2000;
    // The fixed seed makes a run repeatable. The standard fixes the generator's sequence but not
    // the normal distribution's algorithm, so another standard library may draw other values.
    std::mt19937_64 random(20270103);
    std::normal_distribution<double> normal;
    std::vector<MixedAnchors> drawn;
    for (int k = 0; k < draws; ++k) {
        Eigen::VectorXd z(m);
        for (Eigen::Index r = 0; r < m; ++r) z(r) = normal(random);
        const Eigen::VectorXd v = L * z;
        // Every draw starts from the original anchors, so the disturbances do not pile up from one
        // draw to the next.
        MixedAnchors q = anchors;
        std::size_t at = 0;
        for (Group g : {Group::Reference, Group::Focal})
            for (std::size_t j = 0; j < layout.anchors(); ++j)
                for (int e = 0; e < (j < layout.dichotomous ? 2 : layout.entries(j)); ++e)
                    set_entry(q, g, j, e,
                              get_entry(anchors, g, j, e) + v(static_cast<Eigen::Index>(at++)));
        drawn.push_back(std::move(q));
    }

    Criterion criterion;
    // The same criterion serves the linkings of the draws and the quadrature of the Jacobian. Both
    // sides must describe one and the same linking, or the spread would not match the standard
    // errors.
    criterion.points = 20;
    for (Method method :
         {Method::MeanMean, Method::MeanSigma, Method::Haebara, Method::StockingLord}) {
        SCOPED_TRACE(method_word(method));
        const Constants at = link(method, model, D, anchors, criterion);
        const LinkingError e = linking_error(
            linking_jacobian(method, model, D, anchors, at.A, at.K, quadrature(criterion), false),
            covariance);
        double sA = 0, sK = 0, sAA = 0, sKK = 0;
        for (const MixedAnchors& q : drawn) {
            const Constants c = link(method, model, D, q, criterion);
            sA += c.A, sK += c.K, sAA += c.A * c.A, sKK += c.K * c.K;
        }
        const double N = draws;
        // The usual sample variance with divisor N - 1, worked out from the running sums and sums
        // of squares.
        const double vA = (sAA - sA * sA / N) / (N - 1), vK = (sKK - sK * sK / N) / (N - 1);
        // With 2000 nearly normal draws a standard deviation has a relative error of about 1 /
        // sqrt(2 x 1999), or 1.6 percent, so the limit of 5 percent is some three of those.
        EXPECT_NEAR(std::sqrt(vA / e.var_A), 1.0, 0.05);
        EXPECT_NEAR(std::sqrt(vK / e.var_K), 1.0, 0.05);
        std::cout << method_word(method) << ": SE(A) " << std::sqrt(e.var_A) << " vs "
                  << std::sqrt(vA) << ", SE(K) " << std::sqrt(e.var_K) << " vs " << std::sqrt(vK)
                  << "\n";
    }
}

// Enough polytomous anchors for the parallel loops to share them out.
TEST(MixedLinking, SameBitsOnAnyNumberOfThreads) {
    Bank bank = mixed_bank();
    // A copy of the original bank to read from, since bank itself grows inside the loop.
    const Bank one = bank;
    for (int copy = 1; copy < 25; ++copy) {
        // Index 4 is the first polytomous item. The 24 copies of four items and the original four
        // make the 100 checked below.
        for (std::size_t j = 4; j < one.Y.size(); ++j) {
            Item y = one.Y[j], x = one.X[j];
            // One shift for all the b's of an item keeps graded thresholds in order. It runs from
            // -0.38 at copy 1 to 0.08 at copy 24; the focal shift grows slightly faster, so the
            // copies do not all ask for the same constants.
            for (double& b : y.b) b += 0.02 * copy - 0.4;
            for (double& b : x.b) b += 0.021 * copy - 0.4;
            bank.Y.push_back(y), bank.X.push_back(x);
        }
    }
    const MixedAnchors anchors = anchors_of(bank, ModelKind::ThreeParameterFreeC);
    ASSERT_EQ(anchors.polytomous.size(), 100u);
    for (Method method : {Method::Haebara, Method::StockingLord}) {
        Criterion criterion;
        criterion.symmetric = true;
        // Constants, criterion and every derivative for one thread and for four, compared with
        // exact equality. Sums whose order depended on how the work is shared out could differ in
        // the last bits and fail here.
        std::vector<double> figures[2];
        for (int t = 0; t < 2; ++t) {
            parallel::set_threads(t == 0 ? 1 : 4);
            const Constants c = link(method, ModelKind::ThreeParameterFreeC, D, anchors, criterion);
            const LinkingJacobian J = linking_jacobian(method, ModelKind::ThreeParameterFreeC, D,
                                                       anchors, c.A, c.K, quadrature(criterion), true);
            figures[t] = {c.A, c.K, c.criterion};
            figures[t].insert(figures[t].end(), J.dA.begin(), J.dA.end());
            figures[t].insert(figures[t].end(), J.dK.begin(), J.dK.end());
        }
        parallel::set_threads(0);
        EXPECT_EQ(figures[0], figures[1]) << method_word(method);
    }
}

// A run of six items, five of them the anchors of JacobianMatches...'s
// bank (3PL items 1, 2, 4; a graded item 5; a partial credit item 6), item
// 3 a partial credit item that is no anchor.
TEST(MixedLinking, ItemsCovariancesWithTheConstants) {
    Bank bank = mixed_bank();
    for (std::vector<Item>* g : {&bank.Y, &bank.X}) {
        // Keeps items 0, 1, 2, 4 and 6 of the bank, the positions shifting after each erase: three
        // 3PL items, a graded one with three thresholds and a partial credit one with four steps.
        g->erase(g->begin() + 3);
        g->erase(g->begin() + 4);
        g->erase(g->begin() + 5);
    }
    const ModelKind model = ModelKind::ThreeParameterFreeC;
    const MixedAnchors anchors = anchors_of(bank, model);
    const ParameterLayout layout = parameter_layout(anchors);
    const Criterion criterion;
    const Constants at = link(Method::Haebara, model, D, anchors, criterion);
    const LinkingJacobian J =
        linking_jacobian(Method::Haebara, model, D, anchors, at.A, at.K, quadrature(criterion), false);
    // Item numbers count from 1, so they are used below as items[k] - 1.
    const std::vector<int> items = {1, 2, 4, 5, 6};   // the anchors' items, dichotomous first
    const std::vector<int> widths = {3, 3, 3, 3, 4, 5};  // each item's entries

    // Each group's full matrix: a block per item, and the b_1 of item 3
    // correlated with the graded anchor's a.
    std::vector<double> full[2], blocked[2];
    // One covariance in two forms: with_blocks holds a separate matrix per item, with_full one
    // matrix for the whole group plus the rows that each item occupies. Only the second can
    // express correlations between items.
    MixedGroupCovariance with_full[2], with_blocks[2];
    std::vector<std::size_t> first;  // each item's first row
    std::size_t size = 0;
    // The widths give the first rows 0, 3, 6, 9, 12 and 16 and a size of 21.
    for (int w : widths) first.push_back(size), size += static_cast<std::size_t>(w);
    for (int g = 0; g < 2; ++g) {
        full[g].assign(size * size, 0.0);
        with_blocks[g].blocks.resize(widths.size());
        with_full[g].rows.resize(widths.size());
        for (std::size_t i = 0; i < widths.size(); ++i) {
            const auto n = static_cast<std::size_t>(widths[i]);
            std::vector<double>& block = with_blocks[g].blocks[i];
            block.assign(n * n, 0.0);
            for (std::size_t r = 0; r < n; ++r) {
                with_full[g].rows[i].push_back(first[i] + r);
                for (std::size_t q = 0; q < n; ++q) {
                    // Slope and first b get the covariance -0.0004, other pairs within an item
                    // 0.0002. The variances are at least 0.002 and differ by item, entry and
                    // group, so that mixed up positions show.
                    const double v = r == q ? 0.002 * (1.0 + 0.1 * static_cast<double>(i + r + g))
                                            : 0.0004 * (r + q == 1 ? -1.0 : 0.5);
                    block[r * n + q] = v;
                    full[g][(first[i] + r) * size + first[i] + q] = v;
                }
            }
        }
        // Copied before the correlation between items is put in, so that blocked stays
        // block-diagonal.
        blocked[g] = full[g];
        // Row 7 is the b_1 of item 3 and row 12 the slope of item 5, the graded anchor. Both
        // mirrored cells are set to keep the matrix symmetric.
        const std::size_t x = first[2] + 1, y = first[4];
        full[g][x * size + y] = full[g][y * size + x] = 0.0006;
        for (MixedGroupCovariance* c : {&with_full[g]}) c->size = size;
        with_full[g].full = full[g];
    }
    const MixedItemsLinking own =
        items_linking(J, layout, items, items, with_blocks[0], with_blocks[1]);
    // Keeps the rows and size of the full form but swaps in the matrix without the correlation, so
    // the full-matrix route can be held against the separate blocks.
    MixedGroupCovariance block_diagonal[2] = {with_full[0], with_full[1]};
    for (int g = 0; g < 2; ++g) block_diagonal[g].full = blocked[g];
    const MixedItemsLinking same =
        items_linking(J, layout, items, items, block_diagonal[0], block_diagonal[1]);
    const MixedItemsLinking correlated =
        items_linking(J, layout, items, items, with_full[0], with_full[1]);

    // Own blocks and a block-diagonal matrix agree, and give J S J'.
    std::vector<ItemCovariance> dy, dx;
    std::vector<std::vector<double>> py, px;
    for (std::size_t k = 0; k < items.size(); ++k) {
        for (int g = 0; g < 2; ++g) {
            const std::vector<double>& b = with_blocks[g].blocks[static_cast<std::size_t>(items[k] - 1)];
            // In a 3 by 3 block by rows the variances sit at 0, 4 and 8 and the covariances ab, ac
            // and bc at 1, 2 and 5. Polytomous blocks are passed on whole.
            if (k < layout.dichotomous)
                (g == 0 ? dy : dx).push_back({b[0], b[4], b[8], b[1], b[2], b[5]});
            else
                (g == 0 ? py : px).push_back(b);
        }
    }
    const LinkingError direct = linking_error(J, own_blocks(anchors, dy, dx, py, px));
    EXPECT_NEAR(own.error.var_A, direct.var_A, 1e-15);
    EXPECT_NEAR(own.error.var_K, direct.var_K, 1e-15);
    EXPECT_NEAR(own.error.cov_AK, direct.cov_AK, 1e-15);
    EXPECT_NEAR(same.error.var_A, direct.var_A, 1e-15);
    // Shows that the tolerance of 1e-15 above is tight: the variance itself is at least ten orders
    // of magnitude larger.
    EXPECT_GT(direct.var_A, 1e-5);
    for (int g = 0; g < 2; ++g) {
        const auto& a = g == 0 ? own.reference : own.focal;
        const auto& b = g == 0 ? same.reference : same.focal;
        ASSERT_EQ(a.size(), widths.size());
        for (std::size_t i = 0; i < widths.size(); ++i) {
            ASSERT_EQ(a[i].size(), static_cast<std::size_t>(widths[i]));
            for (std::size_t e = 0; e < a[i].size(); ++e)
                for (int u = 0; u < 2; ++u) EXPECT_NEAR(a[i][e][u], b[i][e][u], 1e-16);
        }
        // Item 3 is no anchor: without correlations it has none with A, K.
        for (const auto& e : a[2]) EXPECT_EQ(e[0], 0.0);
    }

    // The correlated item's covariance is its row of S times J; the
    // variance of A and K takes the new entry twice.
    const Group groups[2] = {Group::Reference, Group::Focal};
    for (int g = 0; g < 2; ++g) {
        const auto& c = g == 0 ? correlated.reference : correlated.focal;
        for (int u = 0; u < 2; ++u) {
            // The sum runs over the anchors' entries, and item 3 is not among them, so its own
            // block adds nothing. The one nonzero term is 0.0006 times the derivative for the
            // graded anchor's slope.
            double expected = 0.0;
            for (std::size_t k = 0; k < items.size(); ++k)
                for (int e = 0; e < layout.entries(k); ++e) {
                    const std::size_t row = first[static_cast<std::size_t>(items[k] - 1)] +
                                            static_cast<std::size_t>(e);
                    const std::size_t i = layout.index(groups[g], k, e);
                    expected += full[g][(first[2] + 1) * size + row] * (u == 0 ? J.dA[i] : J.dK[i]);
                }
            EXPECT_NEAR(c[2][1][static_cast<std::size_t>(u)], expected, 1e-16);
            // Guards against both sides being zero, which the comparison above would accept.
            EXPECT_NE(c[2][1][static_cast<std::size_t>(u)], 0.0);
        }
    }

    // A dichotomous item's part as the dichotomous tests take it.
    const LinkingCovariance d = correlated.dichotomous_item(3);
    EXPECT_EQ(d.var_A, correlated.error.var_A);
    for (std::size_t p = 0; p < 3; ++p)
        for (std::size_t u = 0; u < 2; ++u) {
            EXPECT_EQ(d.reference[p][u], correlated.reference[3][p][u]);
            EXPECT_EQ(d.focal[p][u], correlated.focal[3][p][u]);
        }

    // A polytomous item's part as the polytomous tests take it.
    const PolytomousLinking pl = correlated.polytomous_item(2, at.A, at.K);
    EXPECT_EQ(pl.A, at.A);
    EXPECT_EQ(pl.cov_AK, correlated.error.cov_AK);
    for (std::size_t e = 0; e < 3; ++e) {
        EXPECT_EQ(pl.reference[e], correlated.reference[2][e]);
        EXPECT_EQ(pl.focal[e], correlated.focal[2][e]);
    }

    // Without polytomous anchors the figures are the dichotomous
    // items_linking's, bit for bit.
    MixedAnchors three;
    three.dichotomous = anchors.dichotomous;
    // Taken at the constants of the mixed linking, not at those the three anchors would give by
    // themselves. That is enough here, since both calls below receive the same J3 and are only
    // compared with each other.
    const LinkingJacobian J3 = linking_jacobian(Method::Haebara, model, D, three, at.A, at.K,
                                                quadrature(criterion), false);
    GroupCovariance old_style[2];
    MixedGroupCovariance new_style[2];
    for (int g = 0; g < 2; ++g) {
        // Positions 0, 1 and 3 are the 3PL items 1, 2 and 4. They are stored without a gap and so
        // numbered 1 to 3 below.
        for (std::size_t i : {0u, 1u, 3u}) {
            const std::vector<double>& b = with_blocks[g].blocks[i];
            old_style[g].blocks.push_back({{{b[0], b[1], b[2]}, {b[3], b[4], b[5]}, {b[6], b[7], b[8]}}});
            new_style[g].blocks.push_back(b);
        }
    }
    const std::vector<int> numbers = {1, 2, 3};
    const ItemsLinking was = items_linking(J3, numbers, old_style[0], old_style[1]);
    const MixedItemsLinking is = items_linking(J3, parameter_layout(three), numbers, numbers,
                                               new_style[0], new_style[1]);
    EXPECT_EQ(is.error.var_A, was.error.var_A);
    EXPECT_EQ(is.error.var_K, was.error.var_K);
    EXPECT_EQ(is.error.cov_AK, was.error.cov_AK);
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t p = 0; p < 3; ++p)
            for (std::size_t u = 0; u < 2; ++u) EXPECT_EQ(is.focal[i][p][u], was.focal[i][p][u]);

    // An anchor whose item has the wrong number of entries is refused.
    const std::vector<int> wrong = {1, 2, 4, 3, 6};  // the graded anchor pointed at item 3
    EXPECT_THROW(items_linking(J, layout, wrong, items, with_blocks[0], with_blocks[1]), Error);
}

TEST(MixedLinking, RefusesAnchorsItsFamilyRefuses) {
    const Bank bank = mixed_bank();
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*spoil)(MixedAnchors&);
    };
    const Case cases[] = {
        {"categories differ", [](MixedAnchors& p) { p.polytomous[0].focal.steps = 2; }},
        {"thresholds not increasing",
         [](MixedAnchors& p) { p.polytomous[0].reference.b[1] = p.polytomous[0].reference.b[0]; }},
        {"slope not positive", [](MixedAnchors& p) { p.polytomous[2].focal.a = 0.0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built afresh for each case, so one case's damage does not reach the next.
        MixedAnchors p = anchors_of(bank, ModelKind::ThreeParameterFreeC);
        c.spoil(p);
        // Written out instead of EXPECT_THROW because the error's fault and anchor are checked as
        // well; reaching the line after link is itself a failure.
        try {
            link(Method::Haebara, ModelKind::ThreeParameterFreeC, D, p, {});
            ADD_FAILURE() << "linked";
        } catch (const Error& e) {
            EXPECT_EQ(e.fault(), Fault::BadSetting);
            // Anchors count from 0 with the four dichotomous ones first, so polytomous[0] is
            // reported as 4 and polytomous[2] as 6. The slope case is recognised by the first
            // letter of its label, so renaming a label can change the number expected here.
            EXPECT_EQ(e.anchor(), c.what[0] == 's' ? 6 : 4);
        }
    }
    // Two b's alone cannot give a spread; one polytomous anchor of three
    // categories can.
    MixedAnchors one;
    one.dichotomous = anchor_parameters(ModelKind::TwoParameter, GroupValues{}, GroupValues{});
    one.polytomous.push_back({PolytomousFamily::Graded, polytomous_item(std::vector<double>{1.0, -0.5, 0.5}),
                              polytomous_item(std::vector<double>{1.1, -0.3, 0.6})});
    const Constants c = link(Method::MeanSigma, ModelKind::TwoParameter, D, one, {});
    // The reference thresholds -0.5 and 0.5 have a standard deviation of 0.5, the focal ones -0.3
    // and 0.6 one of 0.45, and 0.5 / 0.45 = 1 / 0.9.
    EXPECT_NEAR(c.A, 1.0 / 0.9, 1e-14);
    // Equal focal b's have no spread to divide by. The family changes to partial credit because a
    // graded item is already refused for thresholds that do not increase, which would hide the
    // error meant here.
    one.polytomous[0].focal.b[1] = one.polytomous[0].focal.b[0];
    one.polytomous[0].family = PolytomousFamily::GeneralizedPartialCredit;
    EXPECT_THROW(link(Method::MeanSigma, ModelKind::TwoParameter, D, one, {}), Error);
}

}  // namespace
}  // namespace torvex::linking

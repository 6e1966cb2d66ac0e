/*
 * Extends the linking to anchor sets that hold polytomous items beside dichotomous ones. For the
 * criterion, the polytomous part is computed at each ability point and joined with
 * parts::dichotomous_value. For the Jacobian, H and M are filled over both kinds and handed to
 * parts::solve_jacobian. ParameterLayout fixes where each parameter sits in the long vector, and
 * the derivative and covariance code must agree on it. Most public functions here fall back to the
 * dichotomous version when there are no polytomous anchors. Parallel loops write to separate
 * slots, and sums over those slots are taken serially afterwards.
 */
#include "linking/mixed.hpp"
#include "linking/moments.hpp"

#include <Eigen/Core>

#include <algorithm>
#include <cmath>
#include <string>

#include "linking/curve_parts.hpp"
#include "linking/error.hpp"
#include "linking/polytomous_terms.hpp"
#include "parallel/pool.hpp"

namespace torvex::linking {

namespace {

using poly::Curves;
using poly::Order;
using poly::Side;

// An empty vector counts as all equal; front() is not called then, because the predicate never
// runs.
bool all_equal(const std::vector<double>& v) {
    return std::all_of(v.begin(), v.end(), [&](double x) { return x == v.front(); });
}

// Returns a reference into the anchor, so the result is valid only as long as the anchor is.
const PolytomousItem& item_of(const PolytomousAnchor& p, Group g) {
    return g == Group::Reference ? p.reference : p.focal;
}

Group other(Group g) { return g == Group::Reference ? Group::Focal : Group::Reference; }

// The side on which the moving group's items are mapped onto group
// `fixed`'s scale.
Side moving_side(Group fixed) {
    return fixed == Group::Reference ? Side::ToReference : Side::ToFocal;
}

// Anchors per chunk of the parallel loops, and ability points per chunk.
constexpr std::size_t ANCHOR_CHUNK = 8;
// A single point is a whole chunk, since the work at one point already runs over all polytomous
// anchors.
constexpr std::size_t POINT_CHUNK = 1;

// One ability point's Haebara part on the scale of group `fixed`: half the
// sum over the polytomous anchors' categories of w (f_k - m_k)^2, with its
// gradient in (A, K).
parts::ScoreSum haebara_point(const std::vector<PolytomousAnchor>& anchors, Group fixed,
                              double D, double theta, double w, double A, double K) {
    // ScoreSum is reused here with another meaning: diff holds a finished criterion value, not a
    // score difference.
    parts::ScoreSum s;
    Curves f, m;
    for (const PolytomousAnchor& anchor : anchors) {
        const FamilyInfo& family = family_info(anchor.family);
        // The fixed curves do not depend on A and K, so heights are enough; only the moving curves
        // need first derivatives.
        poly::categories(family, D, item_of(anchor, fixed), Side::Fixed, theta, A, K,
                         Order::Heights, f);
        poly::categories(family, D, item_of(anchor, other(fixed)), moving_side(fixed), theta, A,
                         K, Order::First, m);
        for (int k = 0; k < f.n; ++k) {
            const auto i = static_cast<std::size_t>(k);
            const double d = f.p[i] - m.p[i];
            // The half makes a two-category item count like a dichotomous one, whose two
            // categories miss by equal and opposite amounts. Heights of 0.7 and 0.3 against 0.6
            // and 0.4 give 0.5 * w * (0.01 + 0.01) = 0.01 w, the same as w * 0.1^2.
            s.diff += 0.5 * w * d * d;
            // The derivative of w d^2 / 2 is w d times that of d, and d falls as the moving curve
            // rises, hence the minus sign.
            s.dA -= w * d * m.d[i][0];
            s.dK -= w * d * m.d[i][1];
        }
    }
    return s;
}

// One ability point's polytomous part of Stocking and Lord's difference of
// test scores (fixed - moving) and the moving scores' derivatives.
parts::ScoreSum score_point(const std::vector<PolytomousAnchor>& anchors, Group fixed, double D,
                            double theta, double A, double K) {
    parts::ScoreSum s;
    Curves f, m;
    ExpectedScore ef, em;
    for (const PolytomousAnchor& anchor : anchors) {
        const FamilyInfo& family = family_info(anchor.family);
        poly::expected(family, D, item_of(anchor, fixed), Side::Fixed, theta, A, K,
                       Order::Heights, f, ef);
        poly::expected(family, D, item_of(anchor, other(fixed)), moving_side(fixed), theta, A, K,
                       Order::First, m, em);
        // Nothing is squared or weighted here: the difference has to be added to the dichotomous
        // anchors' difference first.
        s.diff += score_difference(ef, em);
        // These are the moving score's own derivatives, with a plus sign, unlike in haebara_point.
        // Index 0 is where poly::expected puts the derivatives of the score.
        s.dA += m.d[0][0];
        s.dK += m.d[0][1];
    }
    return s;
}

// Each point's part, computed in parallel, each point's written by its own
// chunk.
template <class Point>
std::vector<parts::ScoreSum> per_point(const Quadrature& points, Point point) {
    // Sized before the loop, so that threads write to existing, separate elements and need no
    // lock.
    std::vector<parts::ScoreSum> out(points.theta.size());
    parallel::for_each(out.size(), POINT_CHUNK, [&](std::size_t q) { out[q] = point(q); });
    return out;
}

void add_scale_value(CriterionValue& total, CurveCriterion kind, double D,
                     const MixedAnchors& anchors, Group fixed, const Quadrature& points,
                     double A, double K) {
    if (kind == CurveCriterion::StockingLord) {
        // Stocking-Lord squares the total difference, so the polytomous part must enter before the
        // square. Differences of 0.3 and -0.1 give 0.2^2 = 0.04 times the weight, whereas separate
        // squares would give 0.10.
        const std::vector<parts::ScoreSum> extra = per_point(points, [&](std::size_t q) {
            return score_point(anchors.polytomous, fixed, D, points.theta[q], A, K);
        });
        parts::dichotomous_value(total, kind, D, anchors.dichotomous, fixed, points, A, K, &extra);
        return;
    }
    parts::dichotomous_value(total, kind, D, anchors.dichotomous, fixed, points, A, K, nullptr);
    // Haebara's criterion is a plain sum over the anchors, so the polytomous part can be added
    // after the dichotomous one.
    const std::vector<parts::ScoreSum> part = per_point(points, [&](std::size_t q) {
        return haebara_point(anchors.polytomous, fixed, D, points.theta[q], points.weight[q], A,
                             K);
    });
    // Added in the order of the points on one thread, so rounding does not depend on how the
    // parallel loop was scheduled.
    for (const parts::ScoreSum& s : part) {
        total.value += s.diff;
        total.dA += s.dA;
        total.dK += s.dK;
    }
}

// The polytomous anchors' part of the second derivatives on the scale of
// group `fixed`.  Haebara: each anchor's own terms; Stocking-Lord: the
// residuals of the test scores first (per point, into `extra`), the
// dichotomous part with them, then each anchor's columns with the
// residuals used (`totals`).
void add_scale_second(Eigen::Matrix2d& H, parts::Mixed& M, CurveCriterion kind, double D,
                      const MixedAnchors& anchors, const ParameterLayout& layout, Group fixed,
                      const Quadrature& points, double A, double K) {
    const std::size_t nd = anchors.dichotomous.size();
    const std::size_t np = anchors.polytomous.size();
    const std::size_t nq = points.theta.size();
    // Stays empty for Haebara, which does not read it.
    std::vector<parts::Residual> totals;
    if (kind == CurveCriterion::StockingLord) {
        std::vector<parts::Residual> extra(nq);
        parallel::for_each(nq, POINT_CHUNK, [&](std::size_t q) {
            Curves f, m;
            ExpectedScore ef, em;
            parts::Residual& r = extra[q];
            for (const PolytomousAnchor& anchor : anchors.polytomous) {
                const FamilyInfo& family = family_info(anchor.family);
                poly::expected(family, D, item_of(anchor, fixed), Side::Fixed, points.theta[q], A,
                               K, Order::Heights, f, ef);
                // The moving score needs second derivatives here for r_uv; the fixed score
                // contributes to r alone, so heights suffice for it.
                poly::expected(family, D, item_of(anchor, other(fixed)), moving_side(fixed),
                               points.theta[q], A, K, Order::Second, m, em);
                r.r += score_difference(ef, em);
                for (int u = 0; u < 2; ++u) {
                    // The residual is fixed minus moving, so the moving score's derivatives enter
                    // with a minus sign.
                    r.ru[u] -= m.d[0][static_cast<std::size_t>(u)];
                    for (int v = 0; v < 2; ++v)
                        r.ruv[u][v] -= m.dd[0][static_cast<std::size_t>(u)][static_cast<std::size_t>(v)];
                }
            }
        });
        totals.resize(nq);
        // This call completes H for Stocking-Lord, polytomous part included, and fills `totals`.
        // It has to finish before the loop over the anchors reads them.
        parts::dichotomous_second(H, M, kind, D, anchors.dichotomous, fixed, points, A, K, &extra,
                                  &totals);
    } else {
        parts::dichotomous_second(H, M, kind, D, anchors.dichotomous, fixed, points, A, K,
                                  nullptr, nullptr);
    }

    // Each anchor's columns of M (its own, written by its chunk alone) and,
    // for Haebara, its part of H, summed in the anchors' order afterwards.
    std::vector<Eigen::Matrix2d> h(kind == CurveCriterion::Haebara ? np : 0,
                                   Eigen::Matrix2d::Zero());
    parallel::for_each(np, ANCHOR_CHUNK, [&](std::size_t j) {
        const PolytomousAnchor& anchor = anchors.polytomous[j];
        const FamilyInfo& family = family_info(anchor.family);
        // The reference item's count is used for both groups, which relies on the two items of a
        // pair having the same number of parameters, as in parameter_layout.
        const int n = anchor.reference.parameters();
        Curves f, m;
        ExpectedScore ef, em;
        for (std::size_t q = 0; q < nq; ++q) {
            const double theta = points.theta[q];
            const double w = points.weight[q];
            // Adds one residual's share to the anchor's columns in both groups; k selects the
            // category, or 0 for the expected score. `weight` already contains the factor from
            // differentiating the square.
            auto add_columns = [&](std::size_t k, double r, const double ru[2], double weight) {
                for (int e = 0; e < n; ++e) {
                    const auto c1 = static_cast<Eigen::Index>(layout.index(fixed, nd + j, e));
                    const auto c2 =
                        static_cast<Eigen::Index>(layout.index(other(fixed), nd + j, e));
                    const auto ei = static_cast<std::size_t>(e);
                    for (int u = 0; u < 2; ++u) {
                        const auto ui = static_cast<std::size_t>(u);
                        // The fixed curve has no mixed derivative with A or K, so only r_u r_p
                        // remains for its parameters.
                        M(u, c1) += weight * ru[u] * f.dp[k][ei];
                        // For the moving item both r_p and r_up are negative, so the whole bracket
                        // is subtracted.
                        M(u, c2) -= weight * (ru[u] * m.dp[k][ei] + r * m.dx[k][ui][ei]);
                    }
                }
            };
            if (kind == CurveCriterion::StockingLord) {
                poly::expected(family, D, item_of(anchor, fixed), Side::Fixed, theta, A, K,
                               Order::Second, f, ef);
                poly::expected(family, D, item_of(anchor, other(fixed)), moving_side(fixed),
                               theta, A, K, Order::Second, m, em);
                // The residual of the full test score is used and not this anchor's own, since a
                // change in one anchor's parameter acts on the square of the sum.
                add_columns(0, totals[q].r, totals[q].ru, 2.0 * w);
                continue;
            }
            poly::categories(family, D, item_of(anchor, fixed), Side::Fixed, theta, A, K,
                             Order::Second, f);
            poly::categories(family, D, item_of(anchor, other(fixed)), moving_side(fixed), theta,
                             A, K, Order::Second, m);
            // Half the sum over the categories: weight w where a dichotomous
            // anchor's is 2w.
            for (int k = 0; k < f.n; ++k) {
                const auto ki = static_cast<std::size_t>(k);
                const double r = f.p[ki] - m.p[ki];
                // The signs are taken here once, so add_columns and the product ru[u] * ru[v] both
                // work with derivatives of the residual.
                const double ru[2] = {-m.d[ki][0], -m.d[ki][1]};
                for (int u = 0; u < 2; ++u)
                    for (int v = 0; v < 2; ++v)
                        h[j](u, v) += w * (ru[u] * ru[v] -
                                           r * m.dd[ki][static_cast<std::size_t>(u)]
                                                   [static_cast<std::size_t>(v)]);
                add_columns(ki, r, ru, w);
            }
        }
    });
    // Floating-point addition depends on order, so a serial sum gives the same H for any number of
    // threads.
    for (const Eigen::Matrix2d& part : h) H += part;
}

// Differentiates the pooled moment formulas. It follows the dichotomous version, but its means run
// over all b's and all a's, whose counts differ once an item has several thresholds. A must be the
// slope the method gave for these anchors.
LinkingJacobian mixed_moment_jacobian(Method method, ModelKind model, const MixedAnchors& p,
                                      const ParameterLayout& layout, double A) {
    const std::size_t nd = p.dichotomous.size();
    LinkingJacobian J{std::vector<double>(layout.count(), 0.0),
                      std::vector<double>(layout.count(), 0.0)};
    // Each b entry of a group, in the order all_b gives them.
    auto b_entries = [&](Group g) {
        std::vector<std::size_t> e;
        // Entry 1 is the b of a dichotomous anchor; its c, entry 2, plays no part in the moment
        // methods. For a polytomous anchor entry 0 is a and the others are b's.
        for (std::size_t j = 0; j < nd; ++j) e.push_back(layout.index(g, j, 1));
        for (std::size_t j = 0; j < p.polytomous.size(); ++j)
            for (int k = 1; k < layout.entries(nd + j); ++k) e.push_back(layout.index(g, nd + j, k));
        return e;
    };
    auto a_entries = [&](Group g) {
        std::vector<std::size_t> e;
        for (std::size_t j = 0; j < layout.anchors(); ++j) e.push_back(layout.index(g, j, 0));
        return e;
    };
    const std::vector<double> bY = all_b(p, Group::Reference), bX = all_b(p, Group::Focal);
    const std::vector<std::size_t> eY = b_entries(Group::Reference), eX = b_entries(Group::Focal);
    // Counts b parameters, not anchors: three dichotomous anchors and one polytomous anchor with
    // three thresholds give nb = 6.
    const double nb = static_cast<double>(bY.size());
    const double mX = mean(bX);
    for (std::size_t i = 0; i < bY.size(); ++i) {
        // The direct part of K = mean(b_Y) - A * mean(b_X), with A held. Position i must name the
        // same parameter in eY and bY, which is why the two orders have to agree.
        J.dK[eY[i]] = 1.0 / nb;
        J.dK[eX[i]] = -A / nb;
    }
    // A is constant under this model, so no derivative passes through it.
    if (model == ModelKind::OneParameter) return J;
    if (method == Method::MeanMean) {
        const std::vector<double> aY = all_a(p, Group::Reference);
        double sY = 0.0;
        for (double a : aY) sY += a;
        const std::vector<std::size_t> fY = a_entries(Group::Reference),
                                       fX = a_entries(Group::Focal);
        // Runs over the anchors and not the b's, because each anchor has one a.
        for (std::size_t i = 0; i < fY.size(); ++i) {
            J.dA[fX[i]] = 1.0 / sY;
            J.dA[fY[i]] = -A / sY;
        }
    } else {
        const double mY = mean(bY);
        const double sY = spread(bY, mY), sX = spread(bX, mX);
        for (std::size_t i = 0; i < bY.size(); ++i) {
            // Same derivative of a ratio of spreads as for dichotomous anchors, with the number of
            // pooled b's as n.
            J.dA[eY[i]] = (bY[i] - mY) / (nb * sY * sX);
            J.dA[eX[i]] = -A * (bX[i] - mX) / (nb * sX * sX);
        }
    }
    // Adds the effect of A on K, so it must follow the branch that fills dA. Under mean-mean this
    // is what gives the a entries a derivative of K.
    for (std::size_t i = 0; i < J.dK.size(); ++i) J.dK[i] -= mX * J.dA[i];
    return J;
}

}  // namespace

// One a per anchor, dichotomous first, then polytomous. That is the order of the layout's anchors,
// and the Jacobian depends on it.
std::vector<double> all_a(const MixedAnchors& anchors, Group group) {
    std::vector<double> out = group == Group::Reference ? anchors.dichotomous.aY
                                                        : anchors.dichotomous.aX;
    for (const PolytomousAnchor& p : anchors.polytomous) out.push_back(item_of(p, group).a);
    return out;
}

// Dichotomous b's first, then each polytomous item's thresholds in turn. Callers pair the two
// groups' lists by position, so both have to come out in the same order and length.
std::vector<double> all_b(const MixedAnchors& anchors, Group group) {
    std::vector<double> out = group == Group::Reference ? anchors.dichotomous.bY
                                                        : anchors.dichotomous.bX;
    for (const PolytomousAnchor& p : anchors.polytomous) {
        const auto b = item_of(p, group).thresholds();
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

// A dichotomous anchor takes 3 entries (a, b, c); a polytomous one takes as many as its item has
// parameters.
int ParameterLayout::entries(std::size_t anchor) const {
    return anchor < dichotomous ? 3 : width[anchor - dichotomous];
}

// Both groups' dichotomous entries come first, then the reference group's polytomous entries, then
// the focal group's. This lets code that knows only parameter_index address the same columns.
std::size_t ParameterLayout::index(Group group, std::size_t anchor, int entry) const {
    if (anchor < dichotomous)
        return parameter_index(dichotomous, group, anchor, static_cast<Parameter>(entry));
    // With 2 dichotomous anchors and polytomous widths 4 and 3, the starts are 0 and 4 and
    // group_width is 7. Entry 1 of the second focal polytomous anchor is then 12 + 7 + 4 + 1 = 24.
    return 6 * dichotomous + (group == Group::Focal ? group_width : 0) +
           start[anchor - dichotomous] + static_cast<std::size_t>(entry);
}

ParameterLayout parameter_layout(const MixedAnchors& anchors) {
    ParameterLayout layout;
    layout.dichotomous = anchors.dichotomous.size();
    for (const PolytomousAnchor& p : anchors.polytomous) {
        // The start is recorded before the width is added, so it is the sum of the widths of the
        // earlier anchors, beginning at 0.
        layout.start.push_back(layout.group_width);
        layout.width.push_back(p.reference.parameters());
        layout.group_width += static_cast<std::size_t>(p.reference.parameters());
    }
    return layout;
}

void check_anchors(Method method, const MixedAnchors& anchors) {
    for (std::size_t j = 0; j < anchors.polytomous.size(); ++j) {
        const PolytomousAnchor& p = anchors.polytomous[j];
        const FamilyInfo& family = family_info(p.family);
        // The pairs are checked before anything else, since the later steps compare and combine
        // the two items entry by entry.
        const ItemCheck check = check_pair(family, p.reference, p.focal);
        if (check.good()) continue;
        // Polytomous anchors are numbered after the dichotomous ones. The message counts from 1,
        // while the index passed to Error counts from 0.
        const int index = static_cast<int>(anchors.dichotomous.size() + j);
        std::string where = check.group == 0   ? " in the reference group"
                            : check.group == 1 ? " in the focal group"
                                               : "";
        throw Error(Fault::BadSetting,
                    "polytomous anchor " + std::to_string(index + 1) + " (" + family.name +
                        ") cannot be linked from: " + item_fault_name(check.fault) + where,
                    index);
    }
    if (anchors.polytomous.empty()) return check_anchors(method, anchors.dichotomous);
    // The methods that need two anchors need two b's: one polytomous anchor
    // of three or more categories has them.
    const int needed = anchors_needed(method);
    const std::vector<double> bY = all_b(anchors, Group::Reference),
                              bX = all_b(anchors, Group::Focal);
    // Counts b's where the dichotomous check counts anchors, so a single anchor with two
    // thresholds satisfies a method that needs 2.
    if (anchors.size() < 1 || static_cast<int>(bY.size()) < needed) {
        throw Error(Fault::TooFewAnchors,
                    std::string(method_word(method)) + " linking needs at least " +
                        std::to_string(needed) +
                        " b parameters (a polytomous anchor's thresholds or steps each count), "
                        "and " +
                        std::to_string(bY.size()) + (bY.size() == 1 ? " is" : " are") + " left");
    }
    // Equal b's leave no spread to take a slope from. The comparison is over the pooled list, so
    // one anchor's own thresholds are enough to make it differ.
    if (needed == 2 && (all_equal(bY) || all_equal(bX))) {
        throw Error(Fault::ZeroSpread,
                    std::string(method_word(method)) +
                        " linking needs anchors whose b parameters differ, in each group; in " +
                        (all_equal(bY) ? "the reference" : "the focal") +
                        " group they are all equal");
    }
}

Constants mean_mean(ModelKind model, const MixedAnchors& p) {
    if (p.polytomous.empty()) return mean_mean(model, p.dichotomous);
    Constants c;
    // The a's are averaged per anchor but the b's per threshold, so an item with three thresholds
    // counts once in A and three times in K.
    c.A = model == ModelKind::OneParameter
              ? 1.0
              : mean(all_a(p, Group::Focal)) / mean(all_a(p, Group::Reference));
    c.K = mean(all_b(p, Group::Reference)) - c.A * mean(all_b(p, Group::Focal));
    return c;
}

Constants mean_sigma(ModelKind model, const MixedAnchors& p) {
    if (p.polytomous.empty()) return mean_sigma(model, p.dichotomous);
    const std::vector<double> bY = all_b(p, Group::Reference), bX = all_b(p, Group::Focal);
    Constants c;
    // The ratio of pooled spreads. check_anchors rejects equal b's beforehand, which keeps the
    // denominator from being zero.
    c.A = model == ModelKind::OneParameter ? 1.0 : spread(bY, mean(bY)) / spread(bX, mean(bX));
    c.K = mean(bY) - c.A * mean(bX);
    return c;
}

CriterionValue criterion_value(CurveCriterion kind, bool symmetric, double D,
                               const MixedAnchors& anchors, const Quadrature& points, double A,
                               double K) {
    if (anchors.polytomous.empty())
        return criterion_value(kind, symmetric, D, anchors.dichotomous, points, A, K);
    // One total collects the value and the gradient of both scales; the symmetric form adds the
    // focal scale to the reference one without averaging.
    CriterionValue total;
    add_scale_value(total, kind, D, anchors, Group::Reference, points, A, K);
    if (symmetric) add_scale_value(total, kind, D, anchors, Group::Focal, points, A, K);
    return total;
}

LinkingJacobian linking_jacobian(Method method, ModelKind model, double D,
                                 const MixedAnchors& anchors, double A, double K,
                                 const Quadrature& points, bool symmetric) {
    if (anchors.polytomous.empty())
        return linking_jacobian(method, model, D, anchors.dichotomous, A, K, points, symmetric);
    // The layout is built once here and shared by the steps below, so that all of them use the
    // same column numbers.
    const ParameterLayout layout = parameter_layout(anchors);
    switch (method) {
        case Method::MeanMean:
        case Method::MeanSigma: return mixed_moment_jacobian(method, model, anchors, layout, A);
        case Method::Haebara:
        case Method::StockingLord: {
            const CurveCriterion kind = method == Method::Haebara ? CurveCriterion::Haebara
                                                                  : CurveCriterion::StockingLord;
            Eigen::Matrix2d H = Eigen::Matrix2d::Zero();
            parts::Mixed M = parts::Mixed::Zero(2, static_cast<Eigen::Index>(layout.count()));
            // Adds to H and M, which start at zero. The symmetric form needs both scales in them
            // before the solve.
            add_scale_second(H, M, kind, D, anchors, layout, Group::Reference, points, A, K);
            if (symmetric)
                add_scale_second(H, M, kind, D, anchors, layout, Group::Focal, points, A, K);
            // Passes the number of dichotomous anchors, not of all anchors, because solve_jacobian
            // uses it to find the a and c columns it may clear. The polytomous columns are covered
            // by the width of M.
            return parts::solve_jacobian(method, model, anchors.dichotomous.size(), H, M);
        }
        case Method::Given: break;
    }
    throw Error(Fault::BadSetting, "given constants have no linking error");
}

// Builds a function that looks up one covariance. Each polytomous block must hold width * width
// values, row by row in the layout's entry order; only the number of blocks is compared with the
// anchors here.
ParameterCovariance own_blocks(const MixedAnchors& anchors,
                               std::span<const ItemCovariance> dichotomous_reference,
                               std::span<const ItemCovariance> dichotomous_focal,
                               std::span<const std::vector<double>> polytomous_reference,
                               std::span<const std::vector<double>> polytomous_focal) {
    const ParameterLayout layout = parameter_layout(anchors);
    if (polytomous_reference.size() != layout.start.size() ||
        polytomous_focal.size() != layout.start.size())
        throw Error(Fault::BadSetting, "the polytomous anchors' blocks do not match the anchors");
    ParameterCovariance dichotomous = own_blocks(dichotomous_reference, dichotomous_focal);
    // Reference blocks first, then focal ones, so a block's number is group * (number of
    // polytomous anchors) + anchor.
    std::vector<std::vector<double>> blocks(polytomous_reference.begin(),
                                            polytomous_reference.end());
    blocks.insert(blocks.end(), polytomous_focal.begin(), polytomous_focal.end());
    // The layout and blocks are held by value, so the result does not depend on the anchors or
    // spans still existing.
    return [layout, dichotomous = std::move(dichotomous), blocks = std::move(blocks)](
               std::size_t i, std::size_t j) {
        const std::size_t first = 6 * layout.dichotomous;
        // Pairs of one dichotomous and one polytomous entry are taken as uncorrelated, and the
        // dichotomous function is asked only about its own entries.
        if (i < first || j < first) return i < first && j < first ? dichotomous(i, j) : 0.0;
        // Entry -> (group, anchor, entry within the anchor).
        auto where = [&](std::size_t e, std::size_t& block, std::size_t& at) {
            // In the layout with 2 dichotomous anchors and widths 4 and 3, entry 24 gives rel =
            // 12. That is past group_width = 7, so the group is focal and rel becomes 5.
            std::size_t rel = e - first;
            const std::size_t g = rel >= layout.group_width ? 1 : 0;
            rel -= g * layout.group_width;
            // Finds the first start beyond rel; the anchor is the one before it. The first start
            // is 0, so there is one before it. For rel = 5 and starts 0 and 4 this gives anchor 1,
            // block 2 + 1 = 3, at = 1.
            const auto it = std::upper_bound(layout.start.begin(), layout.start.end(), rel);
            const auto anchor = static_cast<std::size_t>(it - layout.start.begin()) - 1;
            block = g * layout.start.size() + anchor;
            at = rel - layout.start[anchor];
        };
        std::size_t bi = 0, ai = 0, bj = 0, aj = 0;
        where(i, bi, ai);
        where(j, bj, aj);
        // Different blocks mean different items or different groups, and those are taken as
        // uncorrelated.
        if (bi != bj) return 0.0;
        // The remainder removes the group from the block number, since both groups share the
        // widths. Entries 24 and 23 then read element 1 * 3 + 0 = 3 of block 3.
        const std::size_t n = static_cast<std::size_t>(layout.width[bi % layout.start.size()]);
        return blocks[bi][ai * n + aj];
    };
}

}  // namespace torvex::linking

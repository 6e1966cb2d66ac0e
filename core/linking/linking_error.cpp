/*
 * Turns the uncertainty of the anchors' parameters into variances and a covariance of A and K.
 * linking_jacobian uses closed formulas for the moment methods; for the curve methods it sums the
 * criterion's second derivatives into H and M, one scale at a time, and parts::solve_jacobian
 * solves them for the derivatives of A and K. linking_error then combines that Jacobian with a
 * covariance function such as the one own_blocks builds. A and K must already be the constants the
 * method gave for the same anchors, because the formulas are evaluated at that point. The
 * functions in parts also accept an M with further columns for polytomous anchors.
 */
#include "linking/linking_error.hpp"
#include "linking/moments.hpp"

#include <Eigen/Cholesky>
#include <Eigen/Core>

#include <cmath>
#include <string>
#include <vector>

#include "linking/curve_parts.hpp"
#include "linking/curve_terms.hpp"
#include "linking/error.hpp"

namespace torvex::linking {

namespace {

constexpr int PA = static_cast<int>(Parameter::A);
constexpr int PB = static_cast<int>(Parameter::B);

using terms::fixed_height;
using terms::Height;
using terms::to_focal;
using terms::to_reference;

using parts::Mixed;

// Adds one scale's part of the criterion's second derivatives, for the
// criterion taken as sum_q w_q r_q^2 with residuals r = fixed - moving
// (each anchor's, Haebara; their sums, Stocking-Lord):
//   d2F/du dv = 2 sum w (r_u r_v + r r_uv),
// v over A, K (into H) and over the parameters (into M).  The fixed curves
// are group `fixed`'s, the moving ones the other group's mapped by `map`.
//
// For Stocking-Lord, `extra` (one entry per ability point, or null) is the
// polytomous anchors' part of the residual of the test scores, added to
// the dichotomous anchors' before it is used, and `totals` (or null) gets
// the residual of every point.
template <class Map>
void add_scale(Eigen::Matrix2d& H, Mixed& M, CurveCriterion kind, double D,
               const AnchorParameters& p, Group fixed, const Quadrature& points, double A,
               double K, Map map, const std::vector<parts::Residual>* extra = nullptr,
               std::vector<parts::Residual>* totals = nullptr) {
    const std::size_t n = p.size();
    const Group moving_group = fixed == Group::Reference ? Group::Focal : Group::Reference;
    const bool ref = fixed == Group::Reference;
    // Suffix 1 is the fixed group and suffix 2 the moving one. These are references into p, so p
    // must outlive the loop and nothing is copied.
    const auto& a1 = ref ? p.aY : p.aX;
    const auto& b1 = ref ? p.bY : p.bX;
    const auto& c1 = ref ? p.cY : p.cX;
    const auto& a2 = ref ? p.aX : p.aY;
    const auto& b2 = ref ? p.bX : p.bY;
    const auto& c2 = ref ? p.cX : p.cY;
    std::vector<Height> f(n), m(n);
    for (std::size_t q = 0; q < points.theta.size(); ++q) {
        const double theta = points.theta[q];
        // The factor 2 of the second derivative is folded into the weight here, so the sums below
        // carry no further factor.
        const double w2 = 2.0 * points.weight[q];
        for (std::size_t j = 0; j < n; ++j) {
            f[j] = fixed_height(theta, D, a1[j], b1[j], c1[j]);
            m[j] = map(theta, D, a2[j], b2[j], c2[j], A, K);
        }
        // r, r_u, r_uv: of one anchor (Haebara) or summed over them.
        auto adds = [&](std::size_t first, std::size_t last) {
            double r = 0.0, ru[2] = {0.0, 0.0}, ruv[2][2] = {{0.0, 0.0}, {0.0, 0.0}};
            for (std::size_t j = first; j < last; ++j) {
                // Only the moving curve depends on A and K, so r_u and r_uv are minus its first
                // and second derivatives.
                r += f[j].p - m[j].p;
                for (int u = 0; u < 2; ++u) {
                    ru[u] -= m[j].d[u];
                    for (int v = 0; v < 2; ++v) ruv[u][v] -= m[j].dd[u][v];
                }
            }
            // The polytomous part has to join before any product is formed: Stocking-Lord squares
            // the whole test score difference, so a part added later would lose the cross terms.
            if (kind == CurveCriterion::StockingLord && extra) {
                const parts::Residual& e = (*extra)[q];
                r += e.r;
                for (int u = 0; u < 2; ++u) {
                    ru[u] += e.ru[u];
                    for (int v = 0; v < 2; ++v) ruv[u][v] += e.ruv[u][v];
                }
            }
            // Written after `extra` is added, so the caller gets the full residual of dichotomous
            // and polytomous anchors together and can build the polytomous columns of M from it.
            if (kind == CurveCriterion::StockingLord && totals) {
                parts::Residual& t = (*totals)[q];
                t.r = r;
                for (int u = 0; u < 2; ++u) {
                    t.ru[u] = ru[u];
                    for (int v = 0; v < 2; ++v) t.ruv[u][v] = ruv[u][v];
                }
            }
            // The r r_uv term is kept, so H is the full second derivative and not the Gauss-Newton
            // approximation. The latter would match only where the residuals are zero.
            for (int u = 0; u < 2; ++u) {
                for (int v = 0; v < 2; ++v) H(u, v) += w2 * (ru[u] * ru[v] + r * ruv[u][v]);
            }
            for (std::size_t j = first; j < last; ++j) {
                for (int k = 0; k < 3; ++k) {
                    const auto par = static_cast<Parameter>(k);
                    // With n = 2, b of the focal group's second anchor is entry (2 + 1) * 3 + 1 =
                    // 10.
                    const std::size_t i1 = parameter_index(n, fixed, j, par);
                    const std::size_t i2 = parameter_index(n, moving_group, j, par);
                    for (int u = 0; u < 2; ++u) {
                        // The fixed curve does not move with A and K: r_up = 0.
                        M(u, static_cast<Eigen::Index>(i1)) += w2 * ru[u] * f[j].dp[k];
                        // For a moving parameter r_p = -dp and r_up = -dx, so both products change
                        // sign and the whole term is subtracted.
                        M(u, static_cast<Eigen::Index>(i2)) -=
                            w2 * (ru[u] * m[j].dp[k] + r * m[j].dx[u][k]);
                    }
                }
            }
        };
        // Haebara squares each anchor's residual by itself, so every anchor is its own range of
        // length one.
        if (kind == CurveCriterion::Haebara) {
            for (std::size_t j = 0; j < n; ++j) adds(j, j + 1);
        } else {
            // One range over all anchors gives the summed residual. With n = 0 it still runs, so
            // `extra` alone reaches H and `totals`.
            adds(0, n);
        }
    }
}

LinkingJacobian moment_jacobian(Method method, ModelKind model, const AnchorParameters& p,
                                double A) {
    const std::size_t n = p.size();
    const double dn = static_cast<double>(n);
    LinkingJacobian J{std::vector<double>(parameter_count(n), 0.0),
                      std::vector<double>(parameter_count(n), 0.0)};
    const auto at = [n](Group g, std::size_t j, int k) {
        return parameter_index(n, g, j, static_cast<Parameter>(k));
    };
    const double mX = mean(p.bX);
    // K = mean(b_Y) - A*mean(b_X): its derivatives with A held, and then
    // through A.
    for (std::size_t j = 0; j < n; ++j) {
        J.dK[at(Group::Reference, j, PB)] = 1.0 / dn;
        J.dK[at(Group::Focal, j, PB)] = -A / dn;
    }
    // With A fixed at 1, dA stays zero and dK needs no correction through A, so the direct part is
    // already complete.
    if (model == ModelKind::OneParameter) return J;
    if (method == Method::MeanMean) {
        // A = sum(a_X) / sum(a_Y).
        double sY = 0.0;
        for (double a : p.aY) sY += a;
        for (std::size_t j = 0; j < n; ++j) {
            // The quotient rule gives -sum(a_X) / sY^2 for a reference a, which is -A / sY. This
            // is why A must be the mean-mean slope of these same anchors.
            J.dA[at(Group::Focal, j, PA)] = 1.0 / sY;
            J.dA[at(Group::Reference, j, PA)] = -A / sY;
        }
    } else {
        // A = sd(b_Y) / sd(b_X), d sd(b)/d b_j = (b_j - mean(b)) / (n sd(b)).
        const double mY = mean(p.bY);
        const double sY = spread(p.bY, mY), sX = spread(p.bX, mX);
        for (std::size_t j = 0; j < n; ++j) {
            // For b_Y = {0, 4} and b_X = {0, 2}, the spreads are 2 and 1 and A = 2. The second
            // reference b gets (4 - 2) / (2 * 2 * 1) = 0.5, the second focal b gets -2 * (2 - 1) /
            // (2 * 1 * 1) = -1.
            J.dA[at(Group::Reference, j, PB)] = (p.bY[j] - mY) / (dn * sY * sX);
            J.dA[at(Group::Focal, j, PB)] = -A * (p.bX[j] - mX) / (dn * sX * sX);
        }
    }
    // Chain rule through A, which needs dA finished. In the example above, the second reference b
    // ends with dK = 1/2 - 1 * 0.5 = 0: raising it stretches the scale and leaves K where it was.
    for (std::size_t i = 0; i < J.dK.size(); ++i) J.dK[i] -= mX * J.dA[i];
    return J;
}

LinkingJacobian curve_jacobian(Method method, ModelKind model, double D,
                               const AnchorParameters& p, double A, double K,
                               const Quadrature& points, bool symmetric) {
    const std::size_t n = p.size();
    const auto size = static_cast<Eigen::Index>(parameter_count(n));
    const CurveCriterion kind =
        method == Method::Haebara ? CurveCriterion::Haebara : CurveCriterion::StockingLord;
    Eigen::Matrix2d H = Eigen::Matrix2d::Zero();
    Mixed M = Mixed::Zero(2, size);
    // Both calls add into the same H and M, so the symmetric criterion's derivatives are the sum
    // over the two scales. They must be complete before the solve.
    add_scale(H, M, kind, D, p, Group::Reference, points, A, K, to_reference);
    if (symmetric) add_scale(H, M, kind, D, p, Group::Focal, points, A, K, to_focal);
    return parts::solve_jacobian(method, model, n, H, M);
}

}  // namespace

namespace parts {

// Adds the dichotomous anchors' part to H and M without clearing them. Their columns are the first
// 6n of M, with n the number of dichotomous anchors, so M may be wider and the columns after them
// stay untouched.
void dichotomous_second(Eigen::Matrix2d& H, Mixed& M, CurveCriterion kind, double D,
                        const AnchorParameters& p, Group fixed, const Quadrature& points,
                        double A, double K, const std::vector<Residual>* extra,
                        std::vector<Residual>* totals) {
    // The map has to go with the fixed group: focal curves are moved to the reference scale, or
    // reference curves to the focal one.
    if (fixed == Group::Reference) {
        add_scale(H, M, kind, D, p, fixed, points, A, K, to_reference, extra, totals);
    } else {
        add_scale(H, M, kind, D, p, fixed, points, A, K, to_focal, extra, totals);
    }
}

// Solves H dx + M dp = 0, the condition that the gradient stays zero when the parameters move.
// Here n counts the dichotomous anchors only, and M is taken by value because some of its columns
// are cleared.
LinkingJacobian solve_jacobian(Method method, ModelKind model, std::size_t n,
                               const Eigen::Matrix2d& H, Mixed M) {
    // The width comes from M and not from 6n, so columns of polytomous anchors are solved along
    // with the rest.
    const auto size = M.cols();
    // Parameters the model does not estimate move nothing.
    const ModelInfo& info = model_info(model);
    const auto column = [n](Group g, std::size_t j, Parameter par) {
        return static_cast<Eigen::Index>(parameter_index(n, g, j, par));
    };
    for (std::size_t j = 0; j < n; ++j) {
        for (Group g : {Group::Reference, Group::Focal}) {
            if (!info.has_a) M.col(column(g, j, Parameter::A)).setZero();
            if (!info.free_c) M.col(column(g, j, Parameter::C)).setZero();
        }
    }

    const std::string no_minimum = std::string(method_word(method)) +
                                   " linking: the criterion has no minimum at A and K (its "
                                   "second derivatives are not positive definite), so A and K "
                                   "have no standard errors";
    LinkingJacobian J{std::vector<double>(static_cast<std::size_t>(size), 0.0),
                      std::vector<double>(static_cast<std::size_t>(size), 0.0)};
    // Only the K row and H(1, 1) matter here, and dA keeps its zeros. The negated comparison below
    // also rejects a NaN.
    if (model == ModelKind::OneParameter) {
        // A is fixed at 1: the gradient in K alone is zero at the minimum.
        if (!(H(1, 1) > 0.0)) throw Error(Fault::NoConvergence, no_minimum);
        for (Eigen::Index i = 0; i < size; ++i) {
            // For example, H(1, 1) = 4 and M(1, i) = -2 give dK = 0.5.
            J.dK[static_cast<std::size_t>(i)] = -M(1, i) / H(1, 1);
        }
        return J;
    }
    // The Cholesky factorisation doubles as the test for a minimum: it fails when H is not
    // positive definite. One factorisation then serves all columns of M.
    const Eigen::LLT<Eigen::Matrix2d> llt(H);
    if (llt.info() != Eigen::Success) throw Error(Fault::NoConvergence, no_minimum);
    const Mixed solved = -llt.solve(M);
    for (Eigen::Index i = 0; i < size; ++i) {
        J.dA[static_cast<std::size_t>(i)] = solved(0, i);
        J.dK[static_cast<std::size_t>(i)] = solved(1, i);
    }
    return J;
}

}  // namespace parts

LinkingJacobian linking_jacobian(Method method, ModelKind model, double D,
                                 const AnchorParameters& anchors, double A, double K,
                                 const Quadrature& points, bool symmetric) {
    switch (method) {
        case Method::MeanMean:
        case Method::MeanSigma: return moment_jacobian(method, model, anchors, A);
        case Method::Haebara:
        case Method::StockingLord:
            return curve_jacobian(method, model, D, anchors, A, K, points, symmetric);
        case Method::Given: break;
    }
    throw Error(Fault::BadSetting, "given constants have no linking error");
}

LinkingError linking_error(const LinkingJacobian& jacobian,
                           const ParameterCovariance& covariance) {
    // Only the entries with a derivative count: J S J' over those.
    std::vector<std::size_t> used;
    for (std::size_t i = 0; i < jacobian.dA.size(); ++i) {
        // An exact comparison works because entries that were never set or were cleared are
        // exactly zero, and -0.0 compares equal too. An entry with only one of the two derivatives
        // is kept. Under mean-mean with a free slope this drops the c entries, leaving 4n of 6n.
        if (jacobian.dA[i] != 0.0 || jacobian.dK[i] != 0.0) used.push_back(i);
    }
    const auto m = static_cast<Eigen::Index>(used.size());
    Eigen::MatrixXd S(m, m);
    Eigen::Matrix<double, 2, Eigen::Dynamic> J(2, m);
    for (Eigen::Index r = 0; r < m; ++r) {
        const std::size_t i = used[static_cast<std::size_t>(r)];
        J(0, r) = jacobian.dA[i];
        J(1, r) = jacobian.dK[i];
        for (Eigen::Index s = 0; s < m; ++s) {
            // S is indexed by position in `used`, while the covariance function expects the
            // entry's number in the full parameter vector.
            S(r, s) = covariance(i, used[static_cast<std::size_t>(s)]);
        }
    }
    // If K had derivatives 0.5 and -0.5 in two uncorrelated entries of variance 0.04, var_K would
    // be 0.25 * 0.04 + 0.25 * 0.04 = 0.02.
    const Eigen::Matrix2d V = J * S * J.transpose();
    LinkingError e;
    e.var_A = V(0, 0);
    e.var_K = V(1, 1);
    // The two off-diagonal entries can differ in their last digits, so their mean is stored.
    e.cov_AK = 0.5 * (V(0, 1) + V(1, 0));
    e.jacobian = jacobian;
    return e;
}

LinkingError linking_error(Method method, ModelKind model, double D,
                           const AnchorParameters& anchors, double A, double K,
                           const Quadrature& points, bool symmetric,
                           const ParameterCovariance& covariance) {
    return linking_error(linking_jacobian(method, model, D, anchors, A, K, points, symmetric),
                         covariance);
}

ParameterCovariance own_blocks(std::span<const ItemCovariance> reference,
                               std::span<const ItemCovariance> focal) {
    // Reference items first, then focal ones, so that i / 3 is the item's position under
    // parameter_index. This needs one reference entry per anchor; a shorter span would shift the
    // focal items.
    std::vector<ItemCovariance> items(reference.begin(), reference.end());
    items.insert(items.end(), focal.begin(), focal.end());
    return [items = std::move(items)](std::size_t i, std::size_t j) {
        // Entries i and j are of one item (of one group) when they share i / 3.
        if (i / 3 != j / 3 || i / 3 >= items.size()) return 0.0;
        const ItemCovariance& c = items[i / 3];
        const double block[3][3] = {
            {c.va, c.cab, c.cac}, {c.cab, c.vb, c.cbc}, {c.cac, c.cbc, c.vc}};
        // With two anchors, entries 7 and 8 both belong to item 2, the first focal one; their
        // remainders 1 and 2 select cbc.
        return block[i % 3][j % 3];
    };
}

}  // namespace torvex::linking

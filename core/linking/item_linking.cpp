/*
 * Carries the Jacobian of A and K through each group's sampling covariance to get var(A, K) and
 * the covariances of the items' estimates with A and K. group_part does the work once per group:
 * it fills that group's item table and returns a 2 x 2 share. items_linking adds the two shares
 * and keeps the Jacobian beside the result, and ItemsLinking::item later gathers one item's
 * numbers from both tables.
 */
#include "linking/item_linking.hpp"

#include <Eigen/Core>

#include "linking/error.hpp"

namespace torvex::linking {
namespace {

using Columns = Eigen::Matrix<double, Eigen::Dynamic, 2>;
using RowMajor = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

// One group's part: its items' covariances with (A, K) into `items`, and
// x' W, its share of var(A, K).
Eigen::Matrix2d group_part(const LinkingJacobian& J, std::span<const int> anchors, Group g,
                           const GroupCovariance& c,
                           std::vector<std::array<std::array<double, 2>, 3>>& items) {
    const std::size_t n = anchors.size();
    // The anchors must stand in the Jacobian's order, since k picks the Jacobian's entry here
    // while anchors[k] picks the item in the covariance.
    const auto derivative = [&](std::size_t k, int q, int u) {
        const std::size_t e = parameter_index(n, g, k, static_cast<Parameter>(q));
        return u == 0 ? J.dA[e] : J.dK[e];
    };
    Eigen::Matrix2d part = Eigen::Matrix2d::Zero();
    if (!c.full.empty()) {
        const auto size = static_cast<Eigen::Index>(c.size);
        // Rows that no anchor's entry takes stay zero, so they add nothing to the product with S.
        Columns x = Columns::Zero(size, 2);
        for (std::size_t k = 0; k < n; ++k) {
            const auto item = static_cast<std::size_t>(anchors[k] - 1);
            for (int q = 0; q < 3; ++q) {
                const auto& r = c.rows[item][static_cast<std::size_t>(q)];
                if (!r) continue;
                for (int u = 0; u < 2; ++u)
                    x(static_cast<Eigen::Index>(*r), u) = derivative(k, q, u);
            }
        }
        const Eigen::Map<const RowMajor> S(c.full.data(), size, size);
        const Columns W = S * x;
        part = x.transpose() * W;
        // Every item gets an entry, anchor or not; a parameter without a row keeps zero
        // covariances.
        items.assign(c.rows.size(), {});
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            for (int p = 0; p < 3; ++p) {
                const auto& r = c.rows[i][static_cast<std::size_t>(p)];
                if (!r) continue;
                for (int u = 0; u < 2; ++u)
                    items[i][static_cast<std::size_t>(p)][static_cast<std::size_t>(u)] =
                        W(static_cast<Eigen::Index>(*r), u);
            }
        }
        return part;
    }
    // Own blocks: only an anchor covaries with A and K, through its own
    // block.
    items.assign(c.blocks.size(), {});
    for (std::size_t k = 0; k < n; ++k) {
        const auto item = static_cast<std::size_t>(anchors[k] - 1);
        const auto& block = c.blocks[item];
        for (int p = 0; p < 3; ++p) {
            for (int u = 0; u < 2; ++u) {
                // w is row p of the block times the anchor's derivatives in constant u. If b has
                // variance 0.04 and dK 0.5 and all else is zero, w = 0.02 for p = 1, u = 1, and
                // part(1, 1) grows by 0.5 * 0.02 = 0.01.
                double w = 0.0;
                for (int q = 0; q < 3; ++q)
                    w += block[static_cast<std::size_t>(p)][static_cast<std::size_t>(q)] *
                         derivative(k, q, u);
                items[item][static_cast<std::size_t>(p)][static_cast<std::size_t>(u)] = w;
                for (int v = 0; v < 2; ++v) part(v, u) += derivative(k, p, v) * w;
            }
        }
    }
    return part;
}

}  // namespace

// The index i is used in both groups' tables, so it must lie within both.
LinkingCovariance ItemsLinking::item(std::size_t i) const {
    LinkingCovariance c;
    c.var_A = error.var_A;
    c.var_K = error.var_K;
    c.cov_AK = error.cov_AK;
    for (std::size_t p = 0; p < 3; ++p) {
        for (std::size_t u = 0; u < 2; ++u) {
            c.reference[p][u] = reference[i][p][u];
            c.focal[p][u] = focal[i][p][u];
        }
    }
    return c;
}

ItemsLinking items_linking(const LinkingJacobian& jacobian, std::span<const int> anchors,
                           const GroupCovariance& reference, const GroupCovariance& focal) {
    return items_linking(jacobian, anchors, anchors, reference, focal);
}

ItemsLinking items_linking(const LinkingJacobian& jacobian, std::span<const int> reference_anchors,
                           std::span<const int> focal_anchors, const GroupCovariance& reference,
                           const GroupCovariance& focal) {
    // Each list's length serves as n in parameter_index, so both must agree on the Jacobian's
    // layout.
    if (reference_anchors.size() != focal_anchors.size())
        throw Error(Fault::BadSetting, "the groups' anchor lists differ in length");
    ItemsLinking out;
    const Eigen::Matrix2d V =
        group_part(jacobian, reference_anchors, Group::Reference, reference, out.reference) +
        group_part(jacobian, focal_anchors, Group::Focal, focal, out.focal);
    out.error.var_A = V(0, 0);
    out.error.var_K = V(1, 1);
    // The two off-diagonal terms are equal in exact arithmetic for a symmetric S; their mean
    // removes a difference left by rounding.
    out.error.cov_AK = 0.5 * (V(0, 1) + V(1, 0));
    out.error.jacobian = jacobian;
    return out;
}

}  // namespace torvex::linking

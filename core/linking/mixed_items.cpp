// The covariances of every item's estimates, dichotomous or polytomous,
// with the constants linked from mixed-format anchors, as item_linking.cpp
// gives them for dichotomous anchors: with W_g = S_g x_g, x_g holding the
// Jacobian's two rows at the rows of group g's matrix that the anchors'
// entries take, an item's covariances are W_g's rows at its entries, and
// var(A, K) = sum_g x_g' W_g.
#include <Eigen/Core>

#include <cmath>
#include <string>

#include "linking/error.hpp"
#include "linking/mixed.hpp"

namespace torvex::linking {
namespace {

using Columns = Eigen::Matrix<double, Eigen::Dynamic, 2>;
using RowMajor = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
using ItemColumns = std::vector<std::vector<std::array<double, 2>>>;

// The number of entries of item i (from 0) in a group's covariance.
std::size_t item_entries(const MixedGroupCovariance& c, std::size_t i) {
    // Entries without a matrix row still count, so a dichotomous item whose c was not estimated
    // has 3 entries here and passes the match against the layout.
    if (!c.full.empty()) return c.rows[i].size();
    // A block is stored flat as k x k numbers, so k is the root of its length: 9 values give 3.
    // Rounding to the nearest integer keeps a root just under 3 from truncating to 2.
    return static_cast<std::size_t>(std::lround(std::sqrt(static_cast<double>(c.blocks[i].size()))));
}

std::size_t item_count(const MixedGroupCovariance& c) {
    return c.full.empty() ? c.blocks.size() : c.rows.size();
}

// Fills `out` with W_g's rows for every item of the group and returns the group's 2 x 2 share x_g'
// W_g, indexed 0 for A and 1 for K. Expects one item number per anchor of the layout, which
// items_linking checks first.
Eigen::Matrix2d group_part(const LinkingJacobian& J, const ParameterLayout& layout,
                           std::span<const int> items, Group g, const MixedGroupCovariance& c,
                           ItemColumns& out) {
    const std::size_t count = item_count(c);
    out.assign(count, {});
    // The zeros stay for parameters not estimated and, with own blocks, for items that are not
    // anchors.
    for (std::size_t i = 0; i < count; ++i) out[i].assign(item_entries(c, i), {0.0, 0.0});
    for (std::size_t k = 0; k < items.size(); ++k) {
        const int item = items[k];
        // The range tests must come first: item_entries indexes with item - 1. Every anchor passes
        // here before the loops below index by its item number unchecked.
        if (item < 1 || static_cast<std::size_t>(item) > count ||
            item_entries(c, static_cast<std::size_t>(item - 1)) !=
                static_cast<std::size_t>(layout.entries(k)))
            throw Error(Fault::BadSetting,
                        "anchor " + std::to_string(k + 1) + " (item " + std::to_string(item) +
                            ") has no covariance of its " + std::to_string(layout.entries(k)) +
                            " parameters in the " +
                            (g == Group::Reference ? "reference" : "focal") + " group");
    }
    const auto derivative = [&](std::size_t k, int e, int u) {
        const std::size_t i = layout.index(g, k, e);
        return u == 0 ? J.dA[i] : J.dK[i];
    };
    Eigen::Matrix2d part = Eigen::Matrix2d::Zero();
    if (!c.full.empty()) {
        const auto size = static_cast<Eigen::Index>(c.size);
        // Items that are not anchors keep zero rows in x: they add nothing to the variance, yet
        // can still covary with A and K through S.
        Columns x = Columns::Zero(size, 2);
        for (std::size_t k = 0; k < items.size(); ++k) {
            const auto& rows = c.rows[static_cast<std::size_t>(items[k] - 1)];
            for (std::size_t e = 0; e < rows.size(); ++e) {
                // A parameter without a row was not estimated, so its derivative is dropped and it
                // adds no error.
                if (!rows[e]) continue;
                for (int u = 0; u < 2; ++u)
                    x(static_cast<Eigen::Index>(*rows[e]), u) =
                        derivative(k, static_cast<int>(e), u);
            }
        }
        const Eigen::Map<const RowMajor> S(c.full.data(), size, size);
        const Columns W = S * x;
        part = x.transpose() * W;
        // Runs over all the items, not just the anchors, since the full matrix can tie any item's
        // estimates to the anchors'.
        for (std::size_t i = 0; i < count; ++i) {
            for (std::size_t e = 0; e < c.rows[i].size(); ++e) {
                if (!c.rows[i][e]) continue;
                for (int u = 0; u < 2; ++u)
                    out[i][e][static_cast<std::size_t>(u)] =
                        W(static_cast<Eigen::Index>(*c.rows[i][e]), u);
            }
        }
        return part;
    }
    // Own blocks: only an anchor covaries with A and K, through its block.
    for (std::size_t k = 0; k < items.size(); ++k) {
        const auto item = static_cast<std::size_t>(items[k] - 1);
        const std::vector<double>& block = c.blocks[item];
        const std::size_t n = out[item].size();
        for (std::size_t p = 0; p < n; ++p) {
            for (int u = 0; u < 2; ++u) {
                // w is row p of the block times the derivatives. With block rows (4, 1) and (1, 2)
                // and dA = (0.5, 1), w is 3 then 2.5, and part(0, 0) sums to 0.5 * 3 + 1 * 2.5 =
                // 4.
                double w = 0.0;
                for (std::size_t q = 0; q < n; ++q)
                    w += block[p * n + q] * derivative(k, static_cast<int>(q), u);
                out[item][p][static_cast<std::size_t>(u)] = w;
                for (int v = 0; v < 2; ++v)
                    part(v, u) += derivative(k, static_cast<int>(p), v) * w;
            }
        }
    }
    return part;
}

}  // namespace

LinkingCovariance MixedItemsLinking::dichotomous_item(std::size_t i) const {
    LinkingCovariance c;
    c.var_A = error.var_A;
    c.var_K = error.var_K;
    c.cov_AK = error.cov_AK;
    for (std::size_t p = 0; p < 3; ++p) {
        for (std::size_t u = 0; u < 2; ++u) {
            if (p < reference[i].size()) c.reference[p][u] = reference[i][p][u];
            if (p < focal[i].size()) c.focal[p][u] = focal[i][p][u];
        }
    }
    return c;
}

// A and K are passed in because LinkingError supplies only their covariance here; they should be
// the constants the Jacobian was taken at.
PolytomousLinking MixedItemsLinking::polytomous_item(std::size_t i, double A, double K) const {
    PolytomousLinking c;
    c.A = A;
    c.K = K;
    c.var_A = error.var_A;
    c.var_K = error.var_K;
    c.cov_AK = error.cov_AK;
    // Stops at the shorter of the two, so entries beyond what either side holds are not copied.
    for (std::size_t p = 0; p < reference[i].size() && p < c.reference.size(); ++p)
        c.reference[p] = reference[i][p];
    for (std::size_t p = 0; p < focal[i].size() && p < c.focal.size(); ++p) c.focal[p] = focal[i][p];
    return c;
}

MixedItemsLinking items_linking(const LinkingJacobian& jacobian, const ParameterLayout& layout,
                                std::span<const int> reference_items,
                                std::span<const int> focal_items,
                                const MixedGroupCovariance& reference,
                                const MixedGroupCovariance& focal) {
    // Must precede group_part, which uses each position in these lists as an anchor index into the
    // layout.
    if (reference_items.size() != layout.anchors() || focal_items.size() != layout.anchors())
        throw Error(Fault::BadSetting, "the anchors' item numbers do not match the anchors");
    MixedItemsLinking out;
    // The shares simply add because no covariance between the two groups enters.
    const Eigen::Matrix2d V =
        group_part(jacobian, layout, reference_items, Group::Reference, reference, out.reference) +
        group_part(jacobian, layout, focal_items, Group::Focal, focal, out.focal);
    out.error.var_A = V(0, 0);
    out.error.var_K = V(1, 1);
    // The two off-diagonal entries agree for a symmetric covariance except for rounding; their
    // mean favours neither.
    out.error.cov_AK = 0.5 * (V(0, 1) + V(1, 0));
    out.error.jacobian = jacobian;
    return out;
}

}  // namespace torvex::linking

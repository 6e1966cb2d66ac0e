/*
 * Draws whole parameter vectors for one group from its full covariance matrix. mixed_joint_draws
 * gathers the null's centre, the range rules and the row each deviate goes to, then hands them to
 * draw_vectors. There the matrix is factored once, the deviates are multiplied in blocks, and
 * single vectors that break a rule are redrawn. A draw's result depends on its own number and
 * attempts, so blocks may run in any order. A caller must read the status before the values, which
 * stay empty when the matrix cannot be factored.
 */
#include "replication/joint.hpp"

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>

#include "numeric/cholesky.hpp"
#include "numeric/single.hpp"
#include "parallel/pool.hpp"
#include "replication/draw.hpp"
#include "replication/generator.hpp"
#include "replication/polytomous.hpp"

namespace torvex::replication {
namespace {

// A NaN fails each of the three tests, so it counts as out of range for a, b and c alike.
bool in_range(Parameter p, double value) {
    if (p == Parameter::A) return value > 0.0;
    if (p == Parameter::C) return value >= 0.0 && value < 1.0;
    return std::isfinite(value);
}

// One row's range rule: its parameter, and whether it is checked.
struct RowRule {
    Parameter parameter = Parameter::B;
    bool checked = false;
};

// Each item's rows of the matrix in the order of its deviates: deviate k
// of the item's place (quartet k / 4, generator.hpp) goes to rows[k].
using ItemRows = std::vector<std::vector<std::size_t>>;

// The deviates of one draw's vector at one attempt into `z`.
void deviates(std::uint64_t seed, std::uint32_t group, std::uint32_t draw, std::uint32_t attempt,
              const ItemRows& places, Eigen::Ref<Eigen::VectorXd> z) {
    for (std::size_t i = 0; i < places.size(); ++i) {
        const std::vector<std::size_t>& rows = places[i];
        // Quartets are drawn whole and the surplus dropped: five rows take k = 0 to 3 from q = 0
        // and k = 4 from the first deviate of q = 1.
        for (std::size_t q = 0; 4 * q < rows.size(); ++q) {
            const std::array<double, 4> four =
                normal_deviates(seed, {static_cast<std::uint32_t>(i), draw, group, attempt},
                                static_cast<std::uint32_t>(q));
            for (std::size_t k = 4 * q; k < rows.size() && k < 4 * q + 4; ++k)
                if (rows[k] < static_cast<std::size_t>(z.size()))  // else no row takes it
                    z(static_cast<Eigen::Index>(rows[k])) = four[k - 4 * q];
        }
    }
}

// What a vector must satisfy: each checked dichotomous row its range, and
// each checked polytomous item, rounded as stored, its family's check.
struct VectorRules {
    std::vector<RowRule> rows;
    struct Item {
        PolytomousFamily family;
        std::vector<std::size_t> rows;
    };
    std::vector<Item> items;
};

// Dichotomous rows are tested in double, before rounding; polytomous items are rounded first, so
// the family's check holds for the numbers that are kept.
bool within(const Eigen::Ref<const Eigen::VectorXd>& x, const VectorRules& rules) {
    for (std::size_t r = 0; r < rules.rows.size(); ++r)
        if (rules.rows[r].checked &&
            !in_range(rules.rows[r].parameter, x(static_cast<Eigen::Index>(r))))
            return false;
    for (const VectorRules::Item& item : rules.items) {
        PolytomousItem drawn;
        drawn.steps = static_cast<int>(item.rows.size()) - 1;
        for (std::size_t k = 0; k < item.rows.size(); ++k)
            drawn.parameter(static_cast<int>(k)) =
                to_single(x(static_cast<Eigen::Index>(item.rows[k])));
        if (!check_item(family_info(item.family), drawn).good()) return false;
    }
    return true;
}

// Every draw of a group's vector: x = centre + L z, drawn again whole
// while out of the rules, L the factor of `full`.
void draw_vectors(const Settings& settings, std::uint32_t group, std::span<const double> full,
                  const Eigen::VectorXd& centre, const VectorRules& rules, const ItemRows& places,
                  JointDraws& out) {
    const std::size_t n = out.rows, draws = out.draws;
    // The factor overwrites a copy, as `full` belongs to the caller; on failure `values` and
    // `drawn` are left empty.
    std::vector<double> factor(full.begin(), full.end());
    if (!cholesky_in_place(factor, n)) {
        out.status = Status::NotPositiveDefinite;
        return;
    }
    const Eigen::Map<const Eigen::MatrixXd> L(factor.data(), static_cast<Eigen::Index>(n),
                                              static_cast<Eigen::Index>(n));

    // Both are sized before the parallel loop, so that each block writes elements of its own draws
    // and nothing is reallocated under another thread.
    out.values.assign(n * draws, 0.0f);
    out.drawn.assign(draws, 0);
    std::vector<std::uint32_t> attempts(draws, 0);
    // Rounded up: 130 draws in blocks of 64 give 3 blocks, of widths 64, 64 and 2.
    const std::size_t blocks = (draws + JOINT_BLOCK - 1) / JOINT_BLOCK;
    const auto rows = static_cast<Eigen::Index>(n);
    parallel::for_each(blocks, 1, [&](std::size_t block) {
        const std::size_t first = block * JOINT_BLOCK;
        const std::size_t width = std::min(JOINT_BLOCK, draws - first);
        // Zeros are needed because deviates() skips rows that no item claims, and the product
        // below reads them.
        Eigen::MatrixXd z = Eigen::MatrixXd::Zero(rows, static_cast<Eigen::Index>(width));
        for (std::size_t j = 0; j < width; ++j)
            deviates(settings.seed, group, static_cast<std::uint32_t>(first + j), 0, places,
                     z.col(static_cast<Eigen::Index>(j)));
        Eigen::MatrixXd x(rows, static_cast<Eigen::Index>(width));
        x.noalias() = L.triangularView<Eigen::Lower>() * z;
        x.colwise() += centre;
        Eigen::VectorXd again = Eigen::VectorXd::Zero(rows), redrawn(rows);
        for (std::size_t j = 0; j < width; ++j) {
            const std::size_t d = first + j;
            auto column = x.col(static_cast<Eigen::Index>(j));
            std::uint32_t attempt = 0;
            bool ok = within(column, rules);
            // The first vector is attempt 0, so the bound allows MAX_ATTEMPTS vectors in total:
            // with a limit of 3, attempts 0, 1 and 2.
            while (!ok && attempt + 1 < MAX_ATTEMPTS) {
                ++attempt;
                deviates(settings.seed, group, static_cast<std::uint32_t>(d), attempt, places,
                         again);
                redrawn.noalias() = L.triangularView<Eigen::Lower>() * again;
                redrawn += centre;
                ok = within(redrawn, rules);
                // When no attempt succeeds the column keeps the vector of attempt 0, which is
                // stored below all the same; drawn[d] = 0 is what marks it unusable.
                if (ok) column = redrawn;
            }
            // Kept per draw and summed after the loop, which spares the threads a shared counter.
            attempts[d] = attempt;
            out.drawn[d] = ok ? 1 : 0;
            for (std::size_t r = 0; r < n; ++r)
                out.values[r * draws + d] = to_single(column(static_cast<Eigen::Index>(r)));
        }
    });
    for (const std::uint32_t a : attempts) out.redraws += a;
}

}  // namespace

JointDraws joint_draws(const RunSettings& run, const Settings& settings, std::uint32_t group,
                       const linking::GroupCovariance& covariance, const GroupParameters& g1,
                       const GroupParameters& g2, std::span<const std::uint32_t> missing) {
    return mixed_joint_draws(run, settings, group, covariance, g1, g2, {}, missing);
}

JointDraws mixed_joint_draws(const RunSettings& run, const Settings& settings, std::uint32_t group,
                             const linking::GroupCovariance& covariance, const GroupParameters& g1,
                             const GroupParameters& g2, std::span<const PolytomousRows> polytomous,
                             std::span<const std::uint32_t> missing) {
    JointDraws out;
    const std::size_t n = covariance.size;
    out.rows = n;
    // A negative count becomes 0, which gives no blocks; the matrix is still factored, so its
    // status is still found.
    out.draws = static_cast<std::size_t>(std::max(settings.draws, 0));
    out.row_of = covariance.rows;

    // The null's centre of every row, and its range rule.
    Eigen::VectorXd centre = Eigen::VectorXd::Constant(static_cast<Eigen::Index>(n), NAN);
    // A row claimed by no item keeps its NaN centre and an unchecked rule, so it comes out NaN
    // without causing redraws.
    VectorRules rules;
    rules.rows.resize(n);
    std::size_t items = covariance.rows.size();
    for (const PolytomousRows& p : polytomous) items = std::max<std::size_t>(items, p.item + 1);
    ItemRows places(items);  // each item's rows in the order drawn
    // Items past the end of `missing` count as present, so an empty span checks them all.
    const auto checked = [&](std::size_t i) { return i >= missing.size() || missing[i] == 0; };
    for (std::size_t i = 0; i < covariance.rows.size(); ++i) {
        if (!covariance.rows[i][0] && !covariance.rows[i][1] && !covariance.rows[i][2]) continue;
        const ItemSampling s = item_sampling(run, settings.null, g1.item(i), g2.item(i));
        const GroupSampling& own = group == 0 ? s.reference : s.focal;
        // The entry n, one past the last row, stands for no row: if a, b and c are drawn and b has
        // no row, `places` holds {row of a, n, row of c} and c still takes the third deviate.
        for (int k = 0; k < s.size; ++k) {
            const std::optional<std::size_t> r =
                covariance.rows[i][static_cast<std::size_t>(s.drawn[k])];
            // Deviate k goes to row r; a parameter without a row takes its
            // deviate nowhere (as its own block would not draw it).
            if (places[i].size() <= static_cast<std::size_t>(k))
                places[i].resize(static_cast<std::size_t>(k) + 1, n);
            if (!r) continue;
            centre(static_cast<Eigen::Index>(*r)) = own.centre[k];
            rules.rows[*r] = {s.drawn[k], checked(i)};
            places[i][static_cast<std::size_t>(k)] = *r;
        }
    }
    out.polytomous_rows.assign(items, {});
    for (const PolytomousRows& p : polytomous) {
        const PolytomousSampling s = polytomous_sampling(run, settings.null, *p.estimates);
        const PolytomousGroupSampling& own = group == 0 ? s.reference : s.focal;
        for (std::size_t k = 0; k < p.rows.size(); ++k)
            centre(static_cast<Eigen::Index>(p.rows[k])) = own.centre[k];
        places[p.item] = p.rows;
        out.polytomous_rows[p.item] = p.rows;
        // A missing item adds no rule, but its rows are still drawn, as the vector is formed
        // whole.
        if (checked(p.item)) rules.items.push_back({p.estimates->family, p.rows});
    }
    draw_vectors(settings, group, covariance.full, centre, rules, places, out);
    return out;
}

}  // namespace torvex::replication

#include "replication/joint.hpp"

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>

#include "numeric/cholesky.hpp"
#include "numeric/single.hpp"
#include "parallel/pool.hpp"
#include "replication/draw.hpp"
#include "replication/generator.hpp"

namespace torvex::replication {
namespace {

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

// The deviates of one draw's vector at one attempt into `z`: item i's rows
// (`places[i]`, at most three) take its place's deviates in order.
using ItemRows = std::vector<std::array<std::optional<std::size_t>, 3>>;
void deviates(std::uint64_t seed, std::uint32_t group, std::uint32_t draw, std::uint32_t attempt,
              const ItemRows& places, Eigen::Ref<Eigen::VectorXd> z) {
    for (std::size_t i = 0; i < places.size(); ++i) {
        if (!places[i][0]) continue;
        const std::array<double, 4> four =
            normal_deviates(seed, {static_cast<std::uint32_t>(i), draw, group, attempt});
        for (std::size_t k = 0; k < 3 && places[i][k]; ++k)
            z(static_cast<Eigen::Index>(*places[i][k])) = four[k];
    }
}

bool within(const Eigen::Ref<const Eigen::VectorXd>& x, const std::vector<RowRule>& rules) {
    for (std::size_t r = 0; r < rules.size(); ++r)
        if (rules[r].checked && !in_range(rules[r].parameter, x(static_cast<Eigen::Index>(r))))
            return false;
    return true;
}

}  // namespace

JointDraws joint_draws(const RunSettings& run, const Settings& settings, std::uint32_t group,
                       const linking::GroupCovariance& covariance, const GroupParameters& g1,
                       const GroupParameters& g2, std::span<const std::uint32_t> missing) {
    JointDraws out;
    const std::size_t n = covariance.size;
    const std::size_t draws = static_cast<std::size_t>(std::max(settings.draws, 0));
    out.rows = n;
    out.draws = draws;
    out.row_of = covariance.rows;

    // The null's centre of every row, and its range rule.
    Eigen::VectorXd centre = Eigen::VectorXd::Constant(static_cast<Eigen::Index>(n), NAN);
    std::vector<RowRule> rules(n);
    ItemRows places(covariance.rows.size());  // each item's rows in the order drawn
    for (std::size_t i = 0; i < covariance.rows.size(); ++i) {
        const ItemSampling s = item_sampling(run, settings.null, g1.item(i), g2.item(i));
        const GroupSampling& own = group == 0 ? s.reference : s.focal;
        const bool checked = i >= missing.size() || missing[i] == 0;
        for (int k = 0; k < s.size; ++k) {
            const std::optional<std::size_t> r =
                covariance.rows[i][static_cast<std::size_t>(s.drawn[k])];
            if (!r) continue;
            centre(static_cast<Eigen::Index>(*r)) = own.centre[k];
            rules[*r] = {s.drawn[k], checked};
            places[i][static_cast<std::size_t>(k)] = *r;
        }
    }

    std::vector<double> factor(covariance.full.begin(), covariance.full.end());
    if (!cholesky_in_place(factor, n)) {
        out.status = Status::NotPositiveDefinite;
        return out;
    }
    const Eigen::Map<const Eigen::MatrixXd> L(factor.data(), static_cast<Eigen::Index>(n),
                                              static_cast<Eigen::Index>(n));

    out.values.assign(n * draws, 0.0f);
    out.drawn.assign(draws, 0);
    std::vector<std::uint32_t> attempts(draws, 0);
    const std::size_t blocks = (draws + JOINT_BLOCK - 1) / JOINT_BLOCK;
    const auto rows = static_cast<Eigen::Index>(n);
    parallel::for_each(blocks, 1, [&](std::size_t block) {
        const std::size_t first = block * JOINT_BLOCK;
        const std::size_t width = std::min(JOINT_BLOCK, draws - first);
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
            while (!ok && attempt + 1 < MAX_ATTEMPTS) {
                ++attempt;
                deviates(settings.seed, group, static_cast<std::uint32_t>(d), attempt, places,
                         again);
                redrawn.noalias() = L.triangularView<Eigen::Lower>() * again;
                redrawn += centre;
                ok = within(redrawn, rules);
                if (ok) column = redrawn;
            }
            attempts[d] = attempt;
            out.drawn[d] = ok ? 1 : 0;
            for (std::size_t r = 0; r < n; ++r)
                out.values[r * draws + d] = to_single(column(static_cast<Eigen::Index>(r)));
        }
    });
    for (const std::uint32_t a : attempts) out.redraws += a;
    return out;
}

}  // namespace torvex::replication

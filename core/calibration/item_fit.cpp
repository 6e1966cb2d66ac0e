/*
 * Turns one group's responses and item estimates into a fit statistic per item. item_fit tallies
 * the complete cases by summed score, tabulates every estimated item's probability right at each
 * quadrature point, and runs score_distribution over that table, once for the whole test and once
 * per item with that item left out. The ratio of the two gives the expected proportions, which
 * collapse_score_groups merges into groups and detail::finish_fit turns into df and p-value. The
 * tallies and the table must be complete before the parallel loop, which only reads them.
 */
#include "calibration/item_fit.hpp"

#include <cmath>
#include <limits>
#include <string>

#include "calibration/item_fit_parts.hpp"
#include "calibration/error.hpp"
#include "calibration/likelihood_ratio.hpp"
#include "numeric/gauss_hermite.hpp"
#include "parallel/pool.hpp"

namespace torvex::calibration {
namespace {

constexpr double NO_VALUE = std::numeric_limits<double>::quiet_NaN();

// A single NaN or infinite parameter would spread through the probability table into the marginal,
// and so into every other item's result.
bool has_estimates(const ItemEstimate& item) {
    return std::isfinite(item.a) && std::isfinite(item.b) && std::isfinite(item.c);
}

// Lord and Wingersky's recursion at one ability: into `score` (n + 1
// entries, n the items of `p` less `skip`), the probability of each summed
// score given the items' probabilities right `p`, item `skip` left out
// (none when skip is beyond p).
void score_distribution(std::span<const double> p, std::size_t skip, std::vector<double>& score) {
    // Counts the items folded in so far, which differs from j once `skip` has been passed.
    std::size_t count = 0;
    // The caller's size is kept, so one buffer serves all points; it needs at least one entry more
    // than the items folded in.
    score.assign(score.size(), 0.0);
    score[0] = 1.0;
    for (std::size_t j = 0; j < p.size(); ++j) {
        if (j == skip) continue;
        const double right = p[j], wrong = 1.0 - p[j];
        ++count;
        score[count] = score[count - 1] * right;
        // Runs downward so that score[k - 1] still excludes item j; upward would count the item
        // twice. With p = 0.6, 0.5 the scores go from {0.4, 0.6} to {0.2, 0.5, 0.3}.
        for (std::size_t k = count - 1; k > 0; --k) score[k] = score[k] * wrong + score[k - 1] * right;
        score[0] *= wrong;
    }
}

}  // namespace

// Only the nodes are shifted and scaled; the weights carry over unchanged. With mean 0.5 and sd 2,
// a node at 1 moves to 2.5.
Quadrature normal_quadrature(std::int32_t points, double mean, double sd) {
    const GaussHermiteRule rule = gauss_hermite(points);
    Quadrature q;
    q.weight = rule.weight;
    q.theta.reserve(rule.theta.size());
    for (double t : rule.theta) q.theta.push_back(mean + sd * t);
    return q;
}

std::vector<ScoreGroup> collapse_score_groups(std::span<const double> persons,
                                              std::span<const double> observed,
                                              std::span<const double> expected,
                                              double min_expected) {
    std::vector<ScoreGroup> groups;
    const std::int32_t n = static_cast<std::int32_t>(persons.size()) - 1;
    ScoreGroup open;
    bool any = false;
    for (std::int32_t k = 1; k <= n - 1; ++k) {
        if (!any) open = {k, k, 0.0, 0.0, 0.0, {}, {}};
        any = true;
        open.to = k;
        open.persons += persons[k];
        open.observed += observed[k];
        open.expected += expected[k];
        // With a minimum of 1, a score expecting 0.4 right of 3 persons stays open; adding one
        // expecting 0.9 of 2 gives 1.3 right and 3.7 wrong, which closes the group.
        if (open.expected >= min_expected && open.persons - open.expected >= min_expected) {
            groups.push_back(open);
            any = false;
        }
    }
    // The leftover scores fell short of the minimum. Merging them only adds to the previous
    // group's counts, while a lone leftover group is kept even if sparse or empty.
    if (any) {
        if (groups.empty()) {
            groups.push_back(open);
        } else {
            ScoreGroup& last = groups.back();
            last.to = open.to;
            last.persons += open.persons;
            last.observed += open.observed;
            last.expected += open.expected;
        }
    }
    return groups;
}

const char* status_name(FitStatus status) {
    switch (status) {
        case FitStatus::Computed: return "computed";
        case FitStatus::NoDegreesOfFreedom: return "no_degrees_of_freedom";
        case FitStatus::NotEstimated: return "not_estimated";
        case FitStatus::NoPersons: return "no_persons";
    }
    return "unknown";
}

ItemFitResult item_fit(const Responses& responses, std::span<const ItemEstimate> items,
                       const CalibrationSettings& settings, const Quadrature& quadrature) {
    check_responses(responses);
    if (items.size() != static_cast<std::size_t>(responses.items))
        throw Error(Fault::BadShape, "item fit: " + std::to_string(items.size()) +
                                         " items' estimates for responses to " +
                                         std::to_string(responses.items) + " items");
    if (quadrature.theta.empty() || quadrature.theta.size() != quadrature.weight.size())
        throw Error(Fault::BadSetting, "item fit: the quadrature has " +
                                           std::to_string(quadrature.theta.size()) + " points and " +
                                           std::to_string(quadrature.weight.size()) + " weights");
    ItemFitResult result;
    result.items.resize(items.size());
    // Maps the dense index u, used by `right` and `p`, back to the item's column in `responses`
    // and `result.items`.
    std::vector<std::int32_t> used;
    for (std::size_t j = 0; j < items.size(); ++j) {
        if (has_estimates(items[j])) {
            used.push_back(static_cast<std::int32_t>(j));
        } else {
            result.items[j] = {NO_VALUE, 0, NO_VALUE, FitStatus::NotEstimated, {}, {}, {}};
        }
    }
    const std::size_t n = used.size();

    // The complete cases' summed scores: persons and counts right by score.
    std::vector<double> persons(n + 1, 0.0);
    std::vector<std::vector<double>> right(n, std::vector<double>(n + 1, 0.0));
    result.rows_incomplete += detail::for_complete_rows(responses, used, [&](std::size_t row, std::size_t score, double w) {
        persons[score] += w;
        for (std::size_t u = 0; u < n; ++u)
            if (responses.cell(row, used[u]) == 1) right[u][score] += w;
    });
    for (std::size_t k = 0; k <= n; ++k) result.persons += persons[k];
    // Below two items there is no score strictly between 0 and n to group. The negated comparison
    // also catches a NaN total.
    if (n < 2 || !(result.persons > 0.0)) {
        for (std::int32_t j : used)
            result.items[j] = {NO_VALUE, 0, NO_VALUE, FitStatus::NoPersons, {}, {}, {}};
        return result;
    }

    // The items' probabilities right at each point, by points.
    const std::size_t points = quadrature.theta.size();
    // One row of n items per point, so a point's probabilities are contiguous and can be passed on
    // as a span.
    std::vector<double> p(points * n);
    for (std::size_t q = 0; q < points; ++q)
        for (std::size_t u = 0; u < n; ++u) {
            const ItemEstimate& item = items[used[u]];
            const double z = settings.D * item.a * (quadrature.theta[q] - item.b);
            // At theta = b the logistic is one half, so c = 0.2 gives 0.6.
            p[q * n + u] = item.c + (1.0 - item.c) / (1.0 + std::exp(-z));
        }
    // The marginal probability of each summed score over the whole test.
    std::vector<double> marginal(n + 1, 0.0);
    {
        std::vector<double> score(n + 1);
        for (std::size_t q = 0; q < points; ++q) {
            // Passing n as `skip` matches no index, so every item is folded in.
            score_distribution(std::span(p).subspan(q * n, n), n, score);
            for (std::size_t k = 0; k <= n; ++k) marginal[k] += quadrature.weight[q] * score[k];
        }
    }

    const std::int32_t parameters = item_parameter_count(settings);
    // Each task writes only its own column's result, and the columns in `used` are distinct, so no
    // lock is needed.
    parallel::for_each(n, 1, [&](std::size_t u) {
        ItemFit fit;
        fit.expected.assign(n + 1, 0.0);
        std::vector<double> rest(n);  // scores 0..n-1 over the other items
        for (std::size_t q = 0; q < points; ++q) {
            const std::span<const double> at(p.data() + q * n, n);
            score_distribution(at, u, rest);
            const double weighted = quadrature.weight[q] * at[u];
            // Summed score k with this item right means k - 1 on the others; expected[0] therefore
            // stays 0.
            for (std::size_t k = 1; k <= n; ++k) fit.expected[k] += weighted * rest[k - 1];
        }
        std::vector<double> expected_count(n + 1, 0.0);
        for (std::size_t k = 1; k <= n; ++k) {
            // Dividing by the marginal turns the joint probability of score k and a right answer
            // into the proportion right among persons at score k.
            fit.expected[k] /= marginal[k];
            expected_count[k] = persons[k] * fit.expected[k];
        }
        fit.groups = collapse_score_groups(persons, right[u], expected_count);
        fit.statistic = 0.0;
        for (const ScoreGroup& g : fit.groups) {
            // Skips a group without persons, whose terms would be 0 / 0.
            if (!(g.persons > 0.0)) continue;
            const double d = g.observed - g.expected;
            // With 40 persons, 15 observed and 12 expected right, this adds 9 / 12 + 9 / 28, about
            // 1.07.
            fit.statistic += d * d / g.expected + d * d / (g.persons - g.expected);
        }
        // Five groups and three parameters leave df 2; at zero or below, the statistic stays but
        // the p-value becomes NaN.
        detail::finish_fit(fit, static_cast<std::int32_t>(fit.groups.size()) - parameters);
        result.items[used[u]] = std::move(fit);
    });
    return result;
}

}  // namespace torvex::calibration

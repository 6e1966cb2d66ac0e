/*
 * Tests how well each item's fitted curve reproduces the category counts seen at each summed
 * score. Each item's estimates become category probabilities at every quadrature point, the
 * recursion turns those into score distributions with and without the item, and their ratio gives
 * expected proportions that are compared with the counts of complete cases. Items of unequal
 * length share flat arrays through an offset vector `first`, where item u occupies first[u] to
 * first[u + 1]. The responses are checked before any cell is used as an index, and the shared
 * tables are complete before the parallel loop starts, which then only reads them.
 */
#include "calibration/mixed_item_fit.hpp"

#include <cmath>
#include <limits>
#include <string>

#include "calibration/category_curve.hpp"
#include "calibration/item_fit_parts.hpp"
#include "calibration/error.hpp"
#include "calibration/likelihood_ratio.hpp"
#include "parallel/pool.hpp"

namespace torvex::calibration {
namespace {

constexpr double NO_VALUE = std::numeric_limits<double>::quiet_NaN();

// The size test comes before the loop so that b can be indexed up to steps - 1; entries of b
// beyond that are ignored. Requiring steps of at least 1 means each accepted item adds two or more
// entries to the offset vectors built below.
bool has_estimates(const MixedItemEstimate& item) {
    if (!std::isfinite(item.a) || !std::isfinite(item.c) || item.steps < 1 ||
        item.b.size() < static_cast<std::size_t>(item.steps))
        return false;
    for (std::int32_t k = 0; k < item.steps; ++k)
        if (!std::isfinite(item.b[static_cast<std::size_t>(k)])) return false;
    return true;
}

// The parameters the calibration estimates for the item: a (unless the
// model fixes it), one b or b_1..b_m, and a 3PL item's c unless fixed.
std::int32_t estimated_parameters(const MixedItemEstimate& item, const CalibrationSettings& settings) {
    const ItemModelInfo& info = item_model_info(item.model);
    std::int32_t count = info.unit_slope ? 0 : 1;
    // This count is what the degrees of freedom lose. A polytomous item with m = 3 and a free
    // slope gives 1 + 3 = 4, or 3 with a unit slope; a 3PL item with a free slope gives 3, or 2
    // when c is fixed.
    if (info.family == ItemFamily::Dichotomous) {
        count += 1;
        if (item.model == ItemModel::ThreePL && settings.model != ModelKind::ThreeParameterFixedC) ++count;
    } else {
        count += item.steps;
    }
    return count;
}

}  // namespace

void category_probabilities(const MixedItemEstimate& item, const CalibrationSettings& settings,
                            double theta, std::span<double> p) {
    const ItemModelInfo& info = item_model_info(item.model);
    detail::CurveShape shape;
    shape.steps = item.steps;
    shape.has_a = !info.unit_slope;
    // With a unit slope the value in item.a is ignored and 1 is used, so the intercepts below stay
    // consistent with a shape that has no slope entry.
    const double a = shape.has_a ? item.a : 1.0;
    std::array<double, detail::MAX_LOCAL + 2> par{};
    if (shape.has_a) par[0] = a;
    switch (info.family) {
        case ItemFamily::Dichotomous:
            shape.kind = detail::CurveKind::Dichotomous;
            shape.steps = 1;
            // Even an estimated c is passed as the shape's fixed one: the curve is only evaluated
            // here, so c needs no place in the parameter vector.
            shape.fixed_c = item.model == ItemModel::ThreePL ? item.c : 0.0;
            break;
        case ItemFamily::Graded: shape.kind = detail::CurveKind::Graded; break;
        case ItemFamily::GeneralizedPartialCredit: shape.kind = detail::CurveKind::PartialCredit; break;
    }
    // The curves take intercepts, d = -a b, so that a theta + d equals a (theta - b). With a = 1.5
    // and b = 0.4, d = -0.6, and at theta = 1 both forms give 0.9.
    for (int k = 1; k <= shape.steps; ++k)
        par[static_cast<std::size_t>(shape.d_at(k))] = -a * item.b[static_cast<std::size_t>(k - 1)];
    std::array<double, detail::MAX_LOCAL + 1> log_p{};
    detail::category_log_probabilities(shape, par.data(), settings.D, theta, log_p.data());
    for (int k = 0; k <= shape.steps; ++k) p[static_cast<std::size_t>(k)] = std::exp(log_p[static_cast<std::size_t>(k)]);
}

void summed_score_distribution(std::span<const double> p, std::span<const std::size_t> first,
                               std::size_t skip, std::vector<double>& score) {
    const std::size_t items = first.size() - 1;
    // A first pass finds the final top score so that both buffers are sized once; `top` then
    // restarts at 0 and grows as items are folded in.
    std::size_t top = 0;  // the highest score so far
    for (std::size_t j = 0; j < items; ++j)
        if (j != skip) top += first[j + 1] - first[j] - 1;
    score.assign(top + 1, 0.0);
    // With no items folded in, a score of 0 is certain. This is also the whole result when no item
    // is left after the skip.
    score[0] = 1.0;
    std::vector<double> next(top + 1);
    top = 0;
    for (std::size_t j = 0; j < items; ++j) {
        if (j == skip) continue;
        const std::size_t m = first[j + 1] - first[j] - 1;
        const double* pj = p.data() + first[j];
        for (std::size_t s = 0; s <= top + m; ++s) {
            double sum = 0.0;
            // The bounds keep s - k within 0..top, the scores reached so far, and k within 0..m.
            // With top = 2, m = 3 and s = 4, k runs from 2 to 3 and reads score[2] and score[1].
            const std::size_t low = s > top ? s - top : 0, high = s < m ? s : m;
            for (std::size_t k = low; k <= high; ++k) sum += pj[k] * score[s - k];
            next[s] = sum;
        }
        top += m;
        // The new distribution is built in `next` and copied only when finished, because each sum
        // still needs the old values in `score`.
        std::copy(next.begin(), next.begin() + static_cast<std::ptrdiff_t>(top + 1), score.begin());
    }
}

std::vector<double> summed_score_probabilities(std::span<const MixedItemEstimate> items,
                                               const CalibrationSettings& settings,
                                               const Quadrature& quadrature) {
    std::vector<std::size_t> first{0};
    for (const MixedItemEstimate& e : items)
        if (has_estimates(e)) first.push_back(first.back() + static_cast<std::size_t>(e.steps) + 1);
    // Each item contributes m + 1 probabilities, so taking away the number of items leaves the sum
    // of m, and one more entry makes room for score 0.
    std::vector<double> p(first.back()), score, marginal(first.back() - (first.size() - 1) + 1, 0.0);
    for (std::size_t q = 0; q < quadrature.theta.size(); ++q) {
        std::size_t u = 0;
        // This loop must apply the same filter in the same order as the one that built `first`,
        // since u advances only on items with estimates.
        for (const MixedItemEstimate& e : items)
            if (has_estimates(e)) {
                category_probabilities(e, settings, quadrature.theta[q],
                                       std::span(p).subspan(first[u], first[u + 1] - first[u]));
                ++u;
            }
        // first.size() is past every item index, so nothing is skipped.
        summed_score_distribution(p, first, first.size(), score);
        for (std::size_t s = 0; s < score.size(); ++s) marginal[s] += quadrature.weight[q] * score[s];
    }
    return marginal;
}

std::vector<ScoreGroup> collapse_category_groups(std::span<const double> persons,
                                                 std::span<const double> observed,
                                                 std::span<const double> expected,
                                                 std::int32_t categories, double min_expected) {
    const auto c = static_cast<std::size_t>(categories);
    std::vector<ScoreGroup> groups;
    const std::int32_t top = static_cast<std::int32_t>(persons.size()) - 1;
    ScoreGroup open;
    bool any = false;
    auto enough = [&](const ScoreGroup& g) {
        // The negated comparison makes a NaN expected count fail the test, so such a group stays
        // open.
        for (double e : g.expected_by_category)
            if (!(e >= min_expected)) return false;
        return true;
    };
    // Scores arrive in ascending order, so moving only `to` keeps a group a contiguous range. The
    // scalar observed and expected sums are left at 0 here and filled in once the groups are
    // final.
    auto add = [&](ScoreGroup& into, const ScoreGroup& from) {
        into.to = from.to;
        into.persons += from.persons;
        for (std::size_t k = 0; k < c; ++k) {
            into.observed_by_category[k] += from.observed_by_category[k];
            into.expected_by_category[k] += from.expected_by_category[k];
        }
    };
    // With a minimum of 1 and expected counts (4, 0.4), (3, 2) and (0.5, 4) at scores 1 to 3,
    // score 1 stays open, score 2 closes group 1..2 at (7, 2.4), and score 3 is left over. The
    // leftover is merged back, giving one group 1..3 with (7.5, 6.4).
    for (std::int32_t s = 1; s <= top - 1; ++s) {
        if (!any) open = {s, s, 0.0, 0.0, 0.0, std::vector<double>(c, 0.0), std::vector<double>(c, 0.0)};
        any = true;
        ScoreGroup one{s, s, persons[static_cast<std::size_t>(s)], 0.0, 0.0,
                       {observed.begin() + static_cast<std::ptrdiff_t>(s * c),
                        observed.begin() + static_cast<std::ptrdiff_t>((s + 1) * c)},
                       {expected.begin() + static_cast<std::ptrdiff_t>(s * c),
                        expected.begin() + static_cast<std::ptrdiff_t>((s + 1) * c)}};
        add(open, one);
        if (enough(open)) {
            groups.push_back(open);
            any = false;
        }
    }
    if (any) {
        if (groups.empty())
            groups.push_back(open);
        else
            add(groups.back(), open);
    }
    for (ScoreGroup& g : groups)
        for (std::size_t k = 1; k < c; ++k) {
            // Category 0 adds nothing to a summed item score, so k starts at 1. Observed counts
            // (5, 3, 2) give 3 + 4 = 7.
            g.observed += static_cast<double>(k) * g.observed_by_category[k];
            g.expected += static_cast<double>(k) * g.expected_by_category[k];
        }
    return groups;
}

ItemFitResult mixed_item_fit(const Responses& responses, std::span<const MixedItemEstimate> items,
                             const CalibrationSettings& settings, const Quadrature& quadrature) {
    if (items.size() != static_cast<std::size_t>(responses.items))
        throw Error(Fault::BadShape, "item fit: " + std::to_string(items.size()) +
                                         " items' estimates for responses to " +
                                         std::to_string(responses.items) + " items");
    {
        // The specs are rebuilt from the estimates, including items that have no finite ones.
        // Passing this check bounds each given cell by its item's m, which the counting below
        // relies on when it uses a cell as a category index.
        std::vector<ItemSpec> specs;
        for (const MixedItemEstimate& e : items) specs.push_back({e.model, e.steps + 1});
        check_mixed(responses, specs);
    }
    if (quadrature.theta.empty() || quadrature.theta.size() != quadrature.weight.size())
        throw Error(Fault::BadSetting, "item fit: the quadrature has " +
                                           std::to_string(quadrature.theta.size()) + " points and " +
                                           std::to_string(quadrature.weight.size()) + " weights");
    ItemFitResult result;
    result.items.resize(items.size());
    // `used` maps the compact index u to the item's column, while `first` is indexed by u; results
    // are written back through used[u].
    std::vector<std::int32_t> used;
    std::vector<std::size_t> first{0};
    for (std::size_t j = 0; j < items.size(); ++j) {
        if (has_estimates(items[j])) {
            used.push_back(static_cast<std::int32_t>(j));
            first.push_back(first.back() + static_cast<std::size_t>(items[j].steps) + 1);
        } else {
            result.items[j] = {NO_VALUE, 0, NO_VALUE, FitStatus::NotEstimated, {}, {}, {}};
        }
    }
    const std::size_t n = used.size();
    // Items with m = 1 and m = 3 give first = {0, 2, 6}, so the top score is 6 - 2 = 4.
    const std::size_t top = first.back() - n;  // M, the highest summed score

    // The complete cases' summed scores: persons by score, and each item's
    // counts by score and category.
    std::vector<double> persons(top + 1, 0.0);
    std::vector<std::vector<double>> counts(n);
    for (std::size_t u = 0; u < n; ++u) counts[u].assign((top + 1) * (first[u + 1] - first[u]), 0.0);
    // Only the columns in `used` are passed, so the summed score covers exactly the items whose
    // curves enter the recursion.
    result.rows_incomplete += detail::for_complete_rows(responses, used, [&](std::size_t row, std::size_t score, double w) {
        persons[score] += w;
        for (std::size_t u = 0; u < n; ++u) {
            const std::size_t c = first[u + 1] - first[u];
            counts[u][score * c + static_cast<std::size_t>(responses.cell(row, used[u]))] += w;
        }
    });
    for (double w : persons) result.persons += w;
    // With a single item the summed score is the item's own category, so there is nothing to
    // compare it with.
    if (n < 2 || !(result.persons > 0.0)) {
        for (std::int32_t j : used)
            result.items[j] = {NO_VALUE, 0, NO_VALUE, FitStatus::NoPersons, {}, {}, {}};
        return result;
    }

    // The items' category probabilities at each point, by points, and the
    // marginal probability of each summed score over the whole test.
    const std::size_t points = quadrature.theta.size(), width = first.back();
    std::vector<double> p(points * width);
    for (std::size_t q = 0; q < points; ++q)
        for (std::size_t u = 0; u < n; ++u)
            category_probabilities(items[used[u]], settings, quadrature.theta[q],
                                   std::span(p).subspan(q * width + first[u], first[u + 1] - first[u]));
    std::vector<double> marginal(top + 1, 0.0);
    {
        std::vector<double> score;
        for (std::size_t q = 0; q < points; ++q) {
            summed_score_distribution(std::span(p).subspan(q * width, width), first, n, score);
            for (std::size_t s = 0; s <= top; ++s) marginal[s] += quadrature.weight[q] * score[s];
        }
    }

    // Each task writes only its own slot of result.items, which was sized beforehand, and the
    // entries of `used` are distinct, so no locking is needed.
    parallel::for_each(n, 1, [&](std::size_t u) {
        const MixedItemEstimate& item = items[used[u]];
        const std::size_t c = first[u + 1] - first[u], m = c - 1;
        ItemFit fit;
        fit.category_expected.assign((top + 1) * c, 0.0);
        std::vector<double> rest;  // scores 0..M - m over the other items
        for (std::size_t q = 0; q < points; ++q) {
            const std::span<const double> at = std::span<const double>(p).subspan(q * width, width);
            summed_score_distribution(at, first, u, rest);
            for (std::size_t k = 0; k <= m; ++k) {
                const double weighted = quadrature.weight[q] * at[first[u] + k];
                // A score r on the other items plus category k gives summed score r + k. Since r
                // ends at M - m and k at m, the row index never passes M.
                for (std::size_t r = 0; r < rest.size(); ++r)
                    fit.category_expected[(r + k) * c + k] += weighted * rest[r];
            }
        }
        fit.expected.assign(top + 1, 0.0);
        std::vector<double> expected_count((top + 1) * c, 0.0);
        for (std::size_t s = 0; s <= top; ++s)
            for (std::size_t k = 0; k <= m; ++k) {
                // The reference turns the joint probability into a proportion in place. A joint
                // value of 0.06 with a marginal of 0.20 becomes 0.3, and 50 persons at that score
                // give an expected count of 15. A score with zero marginal gets 0 rather than a
                // division by zero.
                double& share = fit.category_expected[s * c + k];
                share = marginal[s] > 0.0 ? share / marginal[s] : 0.0;
                fit.expected[s] += static_cast<double>(k) * share;
                expected_count[s * c + k] = persons[s] * share;
            }
        fit.groups = collapse_category_groups(persons, counts[u], expected_count,
                                              static_cast<std::int32_t>(c));
        fit.statistic = 0.0;
        for (const ScoreGroup& g : fit.groups) {
            if (!(g.persons > 0.0)) continue;
            for (std::size_t k = 0; k <= m; ++k) {
                const double e = g.expected_by_category[k];
                if (!(e > 0.0)) continue;  // a category no score of the group allows
                const double d = g.observed_by_category[k] - e;
                fit.statistic += d * d / e;
            }
        }
        // Five groups of an item with m = 2 and three estimated parameters give 5 * 2 - 3 = 7
        // degrees of freedom.
        detail::finish_fit(fit, static_cast<std::int32_t>(fit.groups.size() * m) - estimated_parameters(item, settings));
        result.items[used[u]] = std::move(fit);
    });
    return result;
}

}  // namespace torvex::calibration

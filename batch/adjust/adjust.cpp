/*
 * Adjusts one family's p-values and flags the items below alpha. family calls adjusted_p, which
 * ranks the computed items by p-value, works along those ranks and writes each result back at the
 * item's own position; family then compares the results with alpha. Both need `computed` to cover
 * every entry of `raw`.
 */
#include "adjust/adjust.hpp"

#include <algorithm>
#include <limits>
#include <numeric>

namespace torvex::adjust {

std::vector<double> adjusted_p(std::span<const float> raw, const std::vector<bool>& computed,
                               linking::Adjustment method) {
    const std::size_t n = raw.size();
    std::vector<double> out(n, std::numeric_limits<double>::quiet_NaN());
    std::vector<std::size_t> order;  // the computed items, by ascending p-value
    for (std::size_t i = 0; i < n; ++i) {
        if (computed[i]) order.push_back(i);
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t x, std::size_t y) { return raw[x] < raw[y]; });
    const double m = static_cast<double>(order.size());
    auto p = [&](std::size_t rank) { return static_cast<double>(raw[order[rank]]); };

    switch (method) {
        case linking::Adjustment::None:
            for (std::size_t i : order) out[i] = raw[i];
            break;
        case linking::Adjustment::Bonferroni:
            for (std::size_t i : order) out[i] = std::min(1.0, m * raw[i]);
            break;
        case linking::Adjustment::Holm: {
            double running = 0.0;
            // Ranks count from 0 here, so the factor starts at m. Raw values 0.01, 0.03, 0.04 give
            // 0.03, 0.06, 0.04, and the running maximum lifts the last to 0.06.
            for (std::size_t k = 0; k < order.size(); ++k) {
                running = std::max(running, std::min(1.0, (m - static_cast<double>(k)) * p(k)));
                out[order[k]] = running;
            }
            break;
        }
        case linking::Adjustment::BenjaminiHochberg: {
            double running = 1.0;
            // Goes from the largest p-value down; testing before the decrement ends the unsigned
            // count at 0 and skips an empty order. Raw values 0.01, 0.03, 0.04 give 0.04 for the
            // last, then 0.045 held down to 0.04, then 0.03.
            for (std::size_t k = order.size(); k-- > 0;) {
                running = std::min(running, m * p(k) / static_cast<double>(k + 1));
                out[order[k]] = running;
            }
            break;
        }
    }
    return out;
}

outcome::PFamily family(std::span<const float> raw, const std::vector<bool>& computed,
                        linking::Adjustment method, double alpha) {
    outcome::PFamily f;
    f.adjusted = adjusted_p(raw, computed, method);
    f.flagged.assign(raw.size(), false);
    for (std::size_t i = 0; i < raw.size(); ++i) {
        // The comparison is strict: an adjusted p-value equal to alpha is not flagged.
        f.flagged[i] = computed[i] && f.adjusted[i] < alpha;
    }
    return f;
}

}  // namespace torvex::adjust

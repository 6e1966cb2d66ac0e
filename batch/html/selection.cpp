/*
 * Decides which items the page shows in detail. One function tells whether a single item counts as
 * flagged, from the chart, the item's tests or its replicated indices; the other collects the
 * flagged items with it, ranks them by distance from 0 on the chart's statistic, and cuts that
 * ranking to the page's limits when the bank is large. The chart must be built first from the same
 * outcome, because its vectors are read by item number.
 */
#include "html/selection.hpp"

#include <algorithm>
#include <cmath>

#include "html/item_facts.hpp"
#include "outcome/fields.hpp"

namespace torvex::html {

// Tries the chart's flag and the item's own tests first and returns at the first hit; replication
// is looked at only when both are silent. An item beyond the end of a flag vector counts as not
// flagged there.
bool flagged_on_page(const outcome::Outcome& o, const StatisticChart& chart, std::size_t i) {
    if ((i < chart.flagged.size() && chart.flagged[i]) || !flags_of(o, i).empty()) return true;
    // Or by the replication of one of its indices.
    if (!o.replication || i >= o.replication->items.size()) return false;
    for (const replication::IndexInfo& info : outcome::replicated_indices(o)) {
        const outcome::PFamily& family = o.replication->families[static_cast<int>(info.index)];
        // The family's flag counts only when this item's replication was computed, the same
        // condition under which the replication section counts its flags.
        if (o.replication->items[i][info.index].status == outcome::Status::Computed &&
            i < family.flagged.size() && family.flagged[i])
            return true;
    }
    return false;
}

// Ranks first and cuts afterwards, so that a large bank keeps its most extreme flagged items and
// not merely the first ones. With no flagged items a large bank gets three empty lists, while a
// small one still shows all its items.
Selection select_items(const outcome::Outcome& o, const StatisticChart& chart) {
    const std::size_t n = o.status.size();
    Selection s;
    std::vector<std::size_t> flagged;
    for (std::size_t i = 0; i < n; ++i) {
        if (flagged_on_page(o, chart, i)) flagged.push_back(i);
    }
    // The limit is inclusive: 500 items are all shown, 501 switch the page to flagged items only.
    s.every_item = n <= ALL_SHOWN;
    // Farthest from 0 first; items without a value (or a NaN) last, ties in
    // item order.
    auto distance = [&](std::size_t i) {
        // Read without a bounds check, so the chart needs a value slot, even an empty one, for
        // each flagged item.
        const std::optional<float>& v = chart.values[i];
        // Real distances are 0 or more, so -1 puts an item without a value behind all others:
        // values -2.5, none and 1.0 give 2.5, -1 and 1.0, hence the order 0, 2, 1. A NaN must not
        // reach the sort, whose comparison would no longer be a consistent ordering.
        return v && !std::isnan(*v) ? std::fabs(static_cast<double>(*v)) : -1.0;
    };
    std::stable_sort(flagged.begin(), flagged.end(),
                     [&](std::size_t x, std::size_t y) { return distance(x) > distance(y); });
    // Set before the early return below, so the flagged count is available for small and large
    // banks alike.
    s.ranked = flagged;
    if (s.every_item) {
        for (std::size_t i = 0; i < n; ++i) s.plotted.push_back(i);
        s.tabled = s.plotted;
        return s;
    }
    // Takes the head of the ranking, then puts it back into item order for display: a ranking of
    // 9, 2, 7 cut to two items gives 2, 9. The min keeps the range inside the vector when fewer
    // items are flagged than the limit allows.
    auto first = [&](std::size_t most) {
        std::vector<std::size_t> items(flagged.begin(),
                                       flagged.begin() + static_cast<std::ptrdiff_t>(
                                                             std::min(most, flagged.size())));
        std::sort(items.begin(), items.end());
        return items;
    };
    // Both lists are heads of the same ranking and the plot limit is the smaller, so every plotted
    // item of a large bank also has its table rows.
    s.plotted = first(MOST_PLOTS);
    s.tabled = first(MOST_ROWS);
    return s;
}

}  // namespace torvex::html

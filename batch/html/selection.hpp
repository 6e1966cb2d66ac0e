// Which items the page shows beyond the chart.  A bank of up to ALL_SHOWN
// items shows every item's plot and table rows.  A larger one shows its
// flagged items only, those farthest from 0 on the chart's statistic
// first: at most MOST_PLOTS plots and MOST_ROWS rows of each table, the
// full table being the CSV's.  So the page stays a few megabytes and
// quick to draw at any size.
#pragma once

#include <cstddef>
#include <vector>

#include "html/chart.hpp"
#include "outcome/outcome.hpp"

namespace torvex::html {

inline constexpr std::size_t ALL_SHOWN = 500;
inline constexpr std::size_t MOST_PLOTS = 100;
inline constexpr std::size_t MOST_ROWS = 2000;

struct Selection {
    bool every_item = true;            // the bank has at most ALL_SHOWN items
    std::vector<std::size_t> ranked;   // the flagged items, farthest from 0 first
    std::vector<std::size_t> plotted;  // items (from 0) with a plot, in item order
    std::vector<std::size_t> tabled;   // items with table rows, in item order
};

// Whether item i is flagged on the page: by one of its tests (replication's
// too), or by the chart's line of an area.
bool flagged_on_page(const outcome::Outcome& o, const StatisticChart& chart, std::size_t i);

// The flagged items' count is ranked.size().
Selection select_items(const outcome::Outcome& o, const StatisticChart& chart);

}  // namespace torvex::html

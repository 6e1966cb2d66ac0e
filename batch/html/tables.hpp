// The items table of the two-group page: one row per item with its
// parameters, every statistic the run computed with its p-values, and the
// replication's, in column groups the reader shows or hides; the CSV's
// figures rounded for reading and its statuses in words.
#pragma once

#include <cstddef>
#include <ostream>
#include <vector>

#include "html/item_facts.hpp"
#include "html/items_table.hpp"
#include "outcome/outcome.hpp"

namespace torvex::html {

// The figures' columns shown by default, so that the table fits 1,280
// pixels without sideways scrolling.
inline constexpr std::size_t DEFAULT_FIGURE_COLUMNS = 14;

struct ItemsTable {
    std::vector<TableColumn> columns;
    std::vector<ColumnGroup> groups;
    std::vector<FilterChoice> filters;
};

ItemsTable items_table(const outcome::Outcome& o, const std::vector<FlagTest>& tests);

// The rows of `items` (from 0, in item order); has_card[i]: item i has a
// card to link to; line_flagged[i]: flagged by the chart's line of an area
// (in runs that test nothing).
void write_items_rows(const outcome::Outcome& o, const std::vector<FlagTest>& tests, const std::vector<std::size_t>& items,
                      const std::vector<bool>& has_card, const std::vector<bool>& line_flagged,
                      std::ostream& out);

// A statistic's heading in the tables ("Lord's chi-square", "Z(H),
// linking error carried").
const char* statistic_title(outcome::Statistic s);

}  // namespace torvex::html

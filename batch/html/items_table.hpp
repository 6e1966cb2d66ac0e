// The parts of the items table that the two-group and the several-group
// pages share: its column groups, the controls that sort, filter and show
// or hide them, its header, and the style rules that hide a group whose
// box is unticked.  The rows are in the HTML, so the table reads with
// scripts off; the page's script (script.hpp) only sorts and filters them.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace torvex::html {

// A group of columns that the reader shows or hides together ("areas",
// "chi", "linked", "dfit", "rep", "param", "var").
struct ColumnGroup {
    std::string key;
    std::string name;   // as the control shows it
    bool shown = true;  // by default
};

struct TableColumn {
    std::string key;    // the header's data-key ("chi", "p_chi", "z_esa")
    std::string group;  // a ColumnGroup's key; empty: always shown
    std::string head;   // the heading, and under it the statistic it belongs to
    std::string sub;
    std::string title;  // the heading's tooltip, in words
    bool text = false;  // sorted as text, not as a number
};

// A choice of the flag filter: its value (a test's key, "any", "ets-A")
// and its name.
struct FilterChoice {
    std::string value, name;
};

// The default groups of a table: the groups, in this order of priority,
// shown while the figures' columns so far stay within `budget` (so that the
// table needs no sideways scrolling at 1,280 pixels); every later group
// that does not fit is hidden.
void choose_shown_groups(std::vector<ColumnGroup>& groups, const std::vector<TableColumn>& columns,
                         std::size_t budget);

// The style rules (for the page's head) that hide the columns of a group
// whose box is unticked; with the boxes as their state they work without
// script.
void write_group_rules(const std::vector<TableColumn>& columns,
                       const std::vector<ColumnGroup>& groups, std::ostream& out);

// The controls above the table, the anchors #flag-KEY that the summary's counts link to
// (each also a choice of `filters`, "any" always), and the table's opening
// and header.  `rows` is the number of rows the table holds.
void write_table_start(const std::vector<TableColumn>& columns,
                       const std::vector<ColumnGroup>& groups,
                       const std::vector<FilterChoice>& filters, std::size_t rows,
                       std::ostream& out);

// The table's end and the page's script.
void write_table_end(std::ostream& out);

// The opening of a row: data-item, and for a flagged row its class and
// data-flags (the keys of the tests that flagged it); `ets` the ETS class
// when there is one.
void write_row_start(std::size_t number, const std::vector<std::string>& flags,
                     const std::string& ets, std::ostream& out);

// The first cell of a row: the item's number, linked to its card when it
// has one.
void write_number_cell(std::size_t number, bool has_card, std::ostream& out);

}  // namespace torvex::html

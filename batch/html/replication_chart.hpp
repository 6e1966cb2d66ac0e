// The chart of item parameter replication: every item's index over its own
// replication cutoff, so that one line at 1 stands for every item's cutoff.
#pragma once

#include <optional>
#include <ostream>

#include "html/chart.hpp"
#include "html/item_facts.hpp"
#include "outcome/outcome.hpp"

namespace torvex::html {

// NCDIF when the run replicated it (every model), else CUA; for each item
// its value (its magnitude for a signed index) over its cutoff, the line at
// 1 and the items replication flagged.  None without replication.
std::optional<StatisticChart> replication_chart(const outcome::Outcome& o);

// The replication's section: its settings, a table of each index's items,
// cutoffs and flags, and the chart with the flagged items farthest above
// their cutoff named beside it; nothing without replication.
void write_replication_section(const outcome::Outcome& o, const std::vector<FlagTest>& tests,
                               std::ostream& out);

}  // namespace torvex::html

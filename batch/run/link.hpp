// Linking in a batch run: the constants A and K computed from the job's
// anchor items, with purification flagging items by the same computing
// steps as the run itself.
#pragma once

#include <optional>
#include <span>
#include <ostream>
#include <vector>

#include "common/abilities.hpp"
#include "run/compute.hpp"
#include "linking/record.hpp"
#include "linking/settings.hpp"
#include "replication/settings.hpp"

namespace torvex::batch {

// What can be checked of the linking once the groups are read (the job
// reader has checked the settings themselves): the anchor items (numbers
// from 1) the settings name among the groups' items, and enough of them
// with a spread for the method.  Throws linking::Error.
std::vector<int> checked_anchors(const linking::Settings& settings, const RunSettings& run,
                                 const Groups& groups);

// Links by the settings (method not Given) from `anchors`: each round's
// constants are stored in single precision and every index computed with
// them by compute(), whose p-values adjusted by purification's adjustment
// and compared with its alpha (not the outputs') or areas flag the items
// for purification.  Stores
// the last round's constants as run.equating and returns the record.  Each
// purification round's record holds its standard errors; those of the
// final constants (and of a single round) are filled in by compute() with
// the outcome holding the record.
// Throws linking::Error.  The rounds' warnings are not shown: the run with
// the final constants gives them.  Purification by a replication p-value
// replicates every round with the job's [replication] draws and seed
// (`replicated`; the defaults without one), A and K fixed in the draws.
linking::Record link_run(const linking::Settings& settings, RunSettings& run,
                         const Groups& groups, const std::vector<int>& anchors,
                         const std::optional<replication::Settings>& replicated = std::nullopt,
                         const AbilitySettings& abilities = {},
                         std::span<const double> estimates = {});

// The items an outcome flags by a purification statistic: an adjusted
// p-value below alpha, or an area above the threshold, among the items
// whose statistic was computed.
std::vector<int> flagged_items(const outcome::Outcome& o, linking::FlagStatistic statistic,
                               double threshold);

}  // namespace torvex::batch

// Linking with purification: the constants are computed from the anchors,
// the items are tested for DIF with them, and the constants are computed
// again from the anchors that were not flagged, until the flagged set
// repeats or the rounds run out.
#pragma once

#include <functional>
#include <span>
#include <vector>

#include "common/model.hpp"
#include "linking/anchors.hpp"
#include "linking/settings.hpp"
#include "linking/record.hpp"

namespace torvex::linking {

// The flagging statistic of purification for a run of this model, with or
// without variance-covariance matrices: the one the settings name, or by
// default Lord's chi-square when matrices are given.  Throws an Error
// (BadSetting) when the statistic cannot be had (a p-value without matrices,
// a statistic the model does not have, an area without a threshold, no
// statistic named on a run without matrices) or alpha, the threshold or the
// number of rounds is outside its domain.
FlagStatistic flag_statistic(const Purification& purify, ModelKind model, bool matrices);

// Given the constants as the run stores them (single precision), the item
// numbers (from 1) flagged for DIF.
using FlagItems = std::function<std::vector<int>(float A, float K)>;

// Links by settings.method (not Given) from `anchors` (item numbers from
// resolve_anchors).  Without purification there is one round, whose flagged
// items come from `flag` when one is given.  With purification each round
// takes the flagged items out of the original anchors for the next; it
// settles when a round flags the items the previous one took out (the first
// round took out none), and stops unsettled when a flagged set comes back
// after other sets in between (a cycle) or after max_rounds rounds.  The
// constants of the run are those of the last round.  Errors of linking
// (too few anchors left among them) are thrown as linking::Error.
Record link_items(const Settings& settings, ModelKind model, double D,
                                  const GroupParameters& reference, const GroupParameters& focal,
                                  std::span<const int> anchors, const FlagItems& flag);

}  // namespace torvex::linking

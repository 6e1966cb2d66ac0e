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
#include "linking/methods.hpp"
#include "linking/settings.hpp"
#include "linking/record.hpp"

namespace torvex::linking {

// Given the constants as the run stores them (single precision) and the
// round they come from (its double constants and anchors; the flagging may
// record the round's standard errors in it), the item numbers (from 1)
// flagged for DIF.
using FlagItems = std::function<std::vector<int>(float A, float K, Round& round)>;

// Links by settings.method (not Given) from `anchors` (item numbers from
// resolve_anchors).  Without purification there is one round, whose flagged
// items come from `flag` when one is given.  With purification each round
// takes the flagged items out of the original anchors for the next; it
// settles when a round flags the items the previous one took out (the first
// round took out none), and stops unsettled when a flagged set comes back
// after other sets in between (a cycle) or after max_rounds rounds.  The
// constants of the run are those of the last round.  The settings are
// those check_settings passes.  Errors of linking
// (too few anchors left among them) are thrown as linking::Error.
Record link_items(const Settings& settings, ModelKind model, double D,
                                  const GroupParameters& reference, const GroupParameters& focal,
                                  std::span<const int> anchors, const FlagItems& flag);

// The constants from a set of anchors (item numbers from 1), or an Error.
using LinkAnchors = std::function<Constants(std::span<const int> anchors)>;

// As link_items, each round's constants from `link_anchors` over the
// round's anchors: the same rounds for anchors of any kind (the mixed
// anchors of mixed.hpp among them).
Record link_items(const Settings& settings, const LinkAnchors& link_anchors,
                  std::span<const int> anchors, const FlagItems& flag);

}  // namespace torvex::linking

// Linking again inside every draw: the anchors' drawn parameters of both
// groups give each draw its own A and K, so that the error of the linking
// enters the null distribution of every index.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "common/parameters.hpp"
#include "common/settings.hpp"
#include "indices/dfit.hpp"
#include "linking/settings.hpp"
#include "replication/draw.hpp"
#include "replication/settings.hpp"

namespace torvex::replication {

struct PolytomousEstimates;  // polytomous.hpp

// A graded or partial credit anchor of the relinking: its row in the test
// (from 0, its draws' place) and its estimates.
struct PolytomousAnchorRow {
    std::uint32_t item = 0;
    const PolytomousEstimates* estimates = nullptr;
};

struct DrawConstants;

// How the run linked its constants: the method, its criterion, and the
// anchors of the final constants (item numbers from 1; purification is not
// repeated in the draws).
struct Relink {
    linking::Method method = linking::Method::MeanMean;
    linking::Criterion criterion;
    std::vector<int> anchors;  // the dichotomous anchors
    // The focal abilities of the DFIT indices under a draw's constants;
    // empty: default_abilities.
    std::function<AbilityPoints(const Equating&)> abilities;
    // Each draw's constants when the caller has drawn them already (over
    // polytomous anchors too: draw_constants with them); nullptr:
    // replicate() draws them by draw_constants over `anchors`.
    const std::vector<DrawConstants>* drawn = nullptr;
};

// One draw's constants, rounded as a run stores them; `linked` false when
// the draw's anchors could not be linked (an anchor's sampling
// distribution cannot be drawn from, or the method failed on the draw):
// the draw is then left out of every index.
struct DrawConstants {
    Equating equating;
    bool linked = false;
    AbilityPoints abilities;  // the focal abilities under this draw's constants
};

// Every draw's constants: in draw d the anchors are drawn exactly as their
// own replication draws them (draw_item of the anchor's row and d), their
// focal draws on the focal scale, and linked by the run's method: from its
// own block, or from draw d's vector of a group with joint draws (`joint`,
// joint.hpp).  On every core; the same for any number of threads.
// `polytomous` gives the polytomous anchors, after the dichotomous ones:
// with any, every draw links its anchors as mixed-format anchors
// (linking/mixed.hpp), each drawn as its own replication draws it
// (draw_polytomous, from its block or the group's joint vector); with none,
// as dichotomous anchors alone.
std::vector<DrawConstants> draw_constants(const RunSettings& run, const Settings& settings,
                                          const Relink& relink, const GroupParameters& reference,
                                          const GroupParameters& focal,
                                          const GroupJoints& joint = {},
                                          std::span<const PolytomousAnchorRow> polytomous = {});

}  // namespace torvex::replication

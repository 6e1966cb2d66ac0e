// The anchor items the linking constants are computed from: resolving the
// names the user gave, and gathering their parameters.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "common/model.hpp"
#include "linking/settings.hpp"

namespace torvex::linking {

// Item numbers (from 1) of the anchors the user named, ascending and without
// repeats.  An empty list names every item.  A name matches an item by its
// number (1..labels.size()) or a text by its label, exactly (a text of
// digits is a label, never an item number); a name that matches
// no item, or a label shared by several items, is an Error (UnknownAnchor)
// that gives the index of the name in `names`.
std::vector<int> resolve_anchors(std::span<const std::string> labels,
                                 std::span<const AnchorName> names);

// One group's stored parameter columns over all items; item i is entry i - 1.
struct GroupParameters {
    std::span<const float> a, b, c;
};

// The anchors' parameters in double precision, as the curve of the model
// has them: a = 1 under the one-parameter model, c = 0 under the one- and
// two-parameter models, and the reference group's c in both groups under a
// fixed c.  Y is the reference group (1), X the focal group (2).
struct AnchorParameters {
    std::vector<double> aY, bY, cY, aX, bX, cX;
    std::size_t size() const { return bY.size(); }
};

AnchorParameters anchor_parameters(ModelKind model, const GroupParameters& reference,
                                   const GroupParameters& focal, std::span<const int> items);

// Plain double columns, for callers that have them (every column of one
// group the same length; c may be empty under the one- and two-parameter
// models).
struct GroupValues {
    std::vector<double> a, b, c;
};
AnchorParameters anchor_parameters(ModelKind model, const GroupValues& reference,
                                   const GroupValues& focal);

}  // namespace torvex::linking

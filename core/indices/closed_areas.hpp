// The signed and unsigned areas between the two curves of one item over the
// closed ability interval THETA1..THETA2.
#pragma once

#include "common/parameters.hpp"
#include "common/settings.hpp"
#include "common/status.hpp"
#include "numeric/trace.hpp"

namespace torvex {

struct ClosedAreas {
    float CSA = 0.0f;
    float CUA = 0.0f;
    Status csa = Status::Computed;
    Status cua = Status::Computed;
};

// One item's cost in curve evaluations (see common/work.hpp): a few for the
// closed forms, both curves at every step of the trapezoid sum under a free
// c.
double closed_areas_work(const RunSettings& run);

// The areas of item parameters `reference` (group 1) and `focal` (group 2
// on its own scale).  CSA is signed by the order of the interval's ends;
// CUA does not depend on it.  Reads only the parameters the model has.
ClosedAreas closed_areas(const RunSettings& run, const ItemParameters& reference,
                         const ItemParameters& focal, Trace* trace = nullptr);

}  // namespace torvex

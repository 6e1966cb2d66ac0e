// The signed and unsigned areas between the two curves of one item over the
// closed ability interval theta_low..theta_high.
#pragma once

#include <vector>

#include "common/parameters.hpp"
#include "common/settings.hpp"
#include "common/status.hpp"
#include "numeric/trace.hpp"

namespace torvex {

struct ClosedAreas {
    float closed_signed_area = 0.0f;
    float closed_unsigned_area = 0.0f;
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

// The running abilities of the trapezoid sum over the run's interval (from
// its lower end lo: lo + 0.01 rounded to float, then each the float of the
// one before plus 0.01), for a caller that computes many items over one
// interval: the same areas, bit for bit, without forming them anew.
struct TrapezoidGrid {
    float lo = 0.0f, hi = 0.0f;
    std::vector<float> theta;
};
TrapezoidGrid trapezoid_grid(const RunSettings& run);

// The areas with the grid's abilities (a grid of another interval is not
// used); nothing is traced.
ClosedAreas closed_areas(const RunSettings& run, const ItemParameters& reference,
                         const ItemParameters& focal, const TrapezoidGrid& grid);

}  // namespace torvex

// The closed-interval areas of batch runs and the R package: the signed and
// unsigned areas between the two curves of one item over theta_low..theta_high,
// exact to the rounding of the stored float at any parameters.
//
// The dialogue's CLOSED keeps its own single-precision evaluation
// (closed_areas.hpp), whose report is fixed byte for byte; its antiderivative
// loses every digit when D*a is tiny or |b| is large.  Here the integral of
// each curve is formed piece by piece where it cannot cancel, each curve is
// written about the level (0, 1 or 1/2) that leaves its smallest part, in
// double and where needed in long double, and curves so close that every
// closed form cancels are integrated numerically; a bound on the rounding
// error says whether the result holds nine digits.
#pragma once

#include "common/parameters.hpp"
#include "common/settings.hpp"
#include "indices/closed_areas.hpp"

namespace torvex {

// The relative accuracy the areas are given to: CUA within this share of
// itself, CSA (a sum of parts of both signs) within this share of CUA,
// before their rounding to float.  An item whose bound exceeds it gets
// the status beyond_precision for both areas.
inline constexpr double INTERVAL_AREA_TOLERANCE = 1e-9;

// The areas of item parameters `reference` (group 1) and `focal` (group 2
// on its own scale), the curves as item_curves takes them.  CSA is the
// integral of P1 - P2 from theta_low to theta_high (signed by the order of the
// ends); CUA the integral of |P1 - P2| over the interval.
ClosedAreas interval_areas(const RunSettings& run, const ItemParameters& reference,
                           const ItemParameters& focal);

// The same areas in double precision before their rounding to float, and
// whether their rounding error bound is within the tolerance (`within`
// false is the status beyond_precision).  Equal curves give 0 and 0.
struct IntervalAreaValues {
    double signed_area = 0.0;
    double unsigned_area = 0.0;
    bool within = true;
};
IntervalAreaValues interval_area_values(const RunSettings& run, const ItemParameters& reference,
                                        const ItemParameters& focal);

// One item's cost in curve evaluations (see common/work.hpp).
inline constexpr double INTERVAL_AREAS_WORK = 60.0;

}  // namespace torvex

// The two item characteristic curves of one item on group 1's scale, as the
// closed-interval areas take them, and where they cross when a closed form
// gives the point.  CLOSED splits its unsigned area there; the HTML page
// draws the same curves and marks the same point.
#pragma once

#include "common/model.hpp"
#include "common/parameters.hpp"
#include "common/settings.hpp"

namespace torvex {

// One item characteristic curve P(theta; a, b, c).
struct Curve {
    float a;
    float b;
    float c;
};

struct ItemCurves {
    Curve reference;  // group 1
    Curve focal;      // group 2 on group 1's scale
};

// Group 1's curve and group 2's with a2* = a2 / A and b2* = A*b2 + K (both
// rounded); c is never transformed and is 0 outside the three-parameter
// model.  The one-parameter model takes a = 1, and b2* = A*b2 + K with
// `slope_on_one_parameter`, else b2 + K.  Parameters a model does not use
// are not read.
ItemCurves item_curves(ModelKind model, float A, float K, float a1, float b1, float c1, float a2,
                       float b2, float c2, bool slope_on_one_parameter);

// The same from both groups' item parameters and the run's settings; only
// the parameters the model has are read.
ItemCurves item_curves(const RunSettings& run, const ItemParameters& reference,
                       const ItemParameters& focal);

// Where the two curves of an item cross.
struct Crossing {
    enum class Kind {
        None,          // they never cross (parallel, coincident, or ordered by c and b)
        At,            // they cross once, at `theta`
        NoClosedForm,  // unequal a and unequal c: none, one or two crossings
    };
    Kind kind = Kind::None;
    double tested = 0.0;  // the point as it is compared with an interval's ends
    float theta = 0.0f;   // the point, rounded, as the split sum takes it
};

// Equal lower asymptotes (always so outside the free-c model): the curves
// cross at (a1*b1 - a2*b2) / (a1 - a2) unless a1 = a2.  Equal a and unequal
// c: at the ability where the two heights agree, unless the order of the
// difficulties and of the asymptotes rules a crossing out.
Crossing curves_crossing(ModelKind model, float D, const ItemCurves& curves);

}  // namespace torvex

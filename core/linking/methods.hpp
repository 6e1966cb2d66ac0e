// The linking constants A and K that put the focal group's parameters on the
// reference group's scale (a* = a/A, b* = A*b + K, c* = c), from anchor
// items: the moment methods mean-mean and mean-sigma, and the minimum of
// Haebara's or Stocking and Lord's characteristic-curve criterion.
#pragma once

#include "common/model.hpp"
#include "linking/anchors.hpp"
#include "linking/settings.hpp"

namespace torvex::linking {

struct Constants {
    double A = 1.0, K = 0.0;  // in double precision, before they are stored
    double criterion = 0.0;   // the criterion at (A, K); 0 for the moment methods
    int iterations = 0;       // evaluations of the criterion; 0 for the moment methods
};

// Throws an Error (TooFewAnchors, ZeroSpread) when the anchors cannot give
// the method's constants: mean-mean needs one anchor, the other methods two
// whose difficulties differ within each group.
void check_anchors(Method method, const AnchorParameters& anchors);

// The smallest number of anchors the method needs.
int anchors_needed(Method method);

// A = mean(a_X) / mean(a_Y), K = mean(b_Y) - A*mean(b_X).
Constants mean_mean(ModelKind model, const AnchorParameters& anchors);

// A = sd(b_Y) / sd(b_X), K = mean(b_Y) - A*mean(b_X).
Constants mean_sigma(ModelKind model, const AnchorParameters& anchors);

// The minimum of the criterion over A > 0 and K, started from the mean-mean
// constants, to 1e-9 in A and in K; under the one-parameter model A is 1 and
// K alone is sought.  An optimiser that stops short of the tolerance is an
// Error (NoConvergence) that gives the criterion value reached.
Constants characteristic_curve(Method method, ModelKind model, double D,
                               const AnchorParameters& anchors, const Criterion& criterion);

// The constants of any method but Given, after check_anchors.  Under the
// one-parameter model A is 1 for every method.  A non-positive A from a
// moment method is an Error (NonPositiveSlope).
Constants link(Method method, ModelKind model, double D, const AnchorParameters& anchors,
               const Criterion& criterion);

}  // namespace torvex::linking

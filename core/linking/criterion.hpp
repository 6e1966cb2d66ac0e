// The characteristic-curve criteria of linking and their gradients in A and
// K: Haebara's (the squared differences of each anchor's two curves) and
// Stocking and Lord's (the squared difference of the two test
// characteristic curves), summed over ability points with weights.
#pragma once

#include <vector>

#include "linking/anchors.hpp"
#include "linking/settings.hpp"

namespace torvex::linking {

enum class CurveCriterion { Haebara, StockingLord };

// The ability points and their weights; the weights sum to 1.
struct Quadrature {
    std::vector<double> theta, weight;
};

// `points` points equally spaced from lo to hi, with equal weights or
// weights proportional to the standard normal density.  Settings outside
// their domain (fewer than two points, lo not below hi, a bound that is no
// finite number) are an Error (BadSetting).
Quadrature quadrature(const Criterion& criterion);

struct CriterionValue {
    double value = 0.0;
    double dA = 0.0;  // derivative in A
    double dK = 0.0;  // derivative in K
};

// The criterion at (A, K), A > 0.  The focal curves on the reference scale
// use a/A, A*b + K and c; the symmetric form adds the same criterion on the
// focal scale, with the reference curves mapped by a*A and (b - K)/A.
CriterionValue criterion_value(CurveCriterion kind, bool symmetric, double D,
                               const AnchorParameters& anchors, const Quadrature& points,
                               double A, double K);

}  // namespace torvex::linking

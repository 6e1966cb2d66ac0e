// The Gauss-Hermite rule for a standard normal variable: the points and
// weights that integrate a function against the standard normal density.
// Linking's criteria and the DFIT indices both place their abilities by it.
#pragma once

#include <vector>

namespace torvex {

// Nodes in ascending order, exactly symmetric about 0, and weights that sum
// to 1.
struct GaussHermiteRule {
    std::vector<double> theta, weight;
};

// The n-point rule (n >= 1), exact for polynomials of degree up to 2n - 1
// under the standard normal density.  Empty when n < 1 or the nodes could
// not be computed.
GaussHermiteRule gauss_hermite(int n);

}  // namespace torvex

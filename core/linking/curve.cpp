#include "linking/curve.hpp"

#include <cmath>

namespace torvex::linking {

CurveHeight curve_height(double theta, double D, double a, double b, double c) {
    const double z = D * a * (theta - b);
    // s = 1 / (1 + exp(-z)) and its complement 1 - s, both without overflow.
    const double e = std::exp(-std::fabs(z));
    const double s = z >= 0.0 ? 1.0 / (1.0 + e) : e / (1.0 + e);
    const double slope = (1.0 - c) * s * (1.0 - s) * D;  // dP/dz times D
    return {c + (1.0 - c) * s, slope * (theta - b), -slope * a};
}

}  // namespace torvex::linking

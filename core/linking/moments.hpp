// The moments the moment methods (mean-mean, mean-sigma) and their linking
// error take of the anchors' parameters: the mean, and the standard
// deviation with divisor n (mean-sigma's ratio of two is what counts).
// Defined for a list of at least one value.
#pragma once

#include <cmath>
#include <vector>

namespace torvex::linking {

inline double mean(const std::vector<double>& v) {
    double s = 0.0;
    for (double x : v) s += x;
    return s / static_cast<double>(v.size());
}

// The standard deviation about `m` (the list's mean), divisor n.
inline double spread(const std::vector<double>& v, double m) {
    double s = 0.0;
    for (double x : v) s += (x - m) * (x - m);
    return std::sqrt(s / static_cast<double>(v.size()));
}

inline double spread(const std::vector<double>& v) { return spread(v, mean(v)); }

}  // namespace torvex::linking

// The normal draws' two steps, shared by every block size: the lower
// Cholesky factor of a sampling covariance block (packed by rows), and one
// correlated value centre_i + sum_{j <= i} L_ij z_j, summed in j's order.
#pragma once

#include <cmath>
#include <span>

namespace torvex::replication {

// Entry (i, j), j <= i, of a packed lower triangle.
inline constexpr int packed(int i, int j) { return i * (i + 1) / 2 + j; }

// L L' = S for S given entry by entry (`covariance(i, j)`), into `L`
// (packed); false when S is not positive definite (a pivot not above 0,
// or not a number).
template <class Covariance>
bool lower_factor(int size, const Covariance& covariance, std::span<double> L) {
    for (int i = 0; i < size; ++i) {
        for (int j = 0; j <= i; ++j) {
            double sum = covariance(i, j);
            for (int k = 0; k < j; ++k) sum -= L[packed(i, k)] * L[packed(j, k)];
            if (i == j) {
                if (!(sum > 0.0) || !std::isfinite(sum)) return false;
                L[packed(i, i)] = std::sqrt(sum);
            } else {
                L[packed(i, j)] = sum / L[packed(j, j)];
            }
        }
    }
    return true;
}

inline double correlated(double centre, std::span<const double> L, int i,
                         std::span<const double> z) {
    double x = centre;
    for (int j = 0; j <= i; ++j) x += L[packed(i, j)] * z[j];
    return x;
}

}  // namespace torvex::replication

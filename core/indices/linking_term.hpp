// The sampling error that linked constants add to an item's equated
// parameters.  The focal group's estimates are carried onto the reference
// scale as a2* = a2 / A and b2* = A * b2 + K (c2* = c2); when A and K were
// linked from anchor items they are estimates too, so by the delta method
// the covariance of the item's six equated parameters
//   e = (a1, b1, c1, a2*, b2*, c2*)
// is the one with A and K held fixed plus
//   L V L' + X L' + L X',
// where V is the 2 x 2 covariance of (A, K), L = de/d(A, K) (rows a2*:
// (-a2 / A^2, 0) and b2*: (b2, 1), the others 0) and X the covariance of
// the item's own estimates, with A and K held in e, with (A, K).  X is not
// zero for an anchor item (its estimates enter A and K) and for any item a
// full covariance file correlates with the anchors.
#pragma once

#include <array>

namespace torvex {

// What an item needs to know of the linking: the covariance of A and K and
// the covariances of each of its own estimates (reference a, b, c; focal
// a, b, c on the focal scale) with A (column 0) and K (column 1).
struct LinkingCovariance {
    double var_A = 0.0, var_K = 0.0, cov_AK = 0.0;
    double reference[3][2] = {{0.0, 0.0}, {0.0, 0.0}, {0.0, 0.0}};
    double focal[3][2] = {{0.0, 0.0}, {0.0, 0.0}, {0.0, 0.0}};
};

// The entries e are numbered in: the reference a, b, c, then the equated
// focal a, b, c.
inline constexpr int EQUATED_COUNT = 6;
using EquatedMatrix = std::array<std::array<double, EQUATED_COUNT>, EQUATED_COUNT>;

// L's focal rows, d(a2*, b2*, c2*) / d(A, K) at an item whose focal
// estimates are a2 and b2: rows a2*: (-a2 / A^2, 0), b2*: (b2, 1), c2*: 0.
using LinkingRows = std::array<std::array<double, 2>, 3>;
LinkingRows linking_rows(double A, double a2, double b2);

// The linking's addition to the covariance of e, for an item whose focal
// estimates are a2 and b2 under the constants A and K.
EquatedMatrix linking_term(const LinkingCovariance& linking, double A, double a2, double b2);

// The addition to the covariance of the differences a1 - a2*, b1 - b2* and
// c1 - c2* (entries 0, 1, 2): entry (i, j) of P T P' with P = [I, -I].
double difference_term(const EquatedMatrix& term, int i, int j);

}  // namespace torvex

// The item characteristic curve in the slope-intercept form the estimation
// works in, with its logarithms and its first and second derivatives: the
// one routine every step of the calibration takes the curve from.
//
//   P(theta) = c + (1 - c) L(z),  L(z) = 1 / (1 + exp(-z)),  z = D (a theta + d),
//
// so that b = -d / a; c = L(gamma) when c is estimated (gamma, its logit,
// keeps c inside (0, 1) without a bound).  Double precision throughout:
// the kernels' curve_height (indices/curve.hpp) rounds to single precision
// and has no derivatives, which the estimation needs.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace torvex::calibration::detail {

// The local coordinates of the derivatives: a, d, gamma, theta.
inline constexpr int local_a = 0, local_d = 1, local_gamma = 2, local_theta = 3;

// log L(z) and log(1 - L(z)) without overflow or cancellation for any z.
inline void log_logistic(double z, double& log_l, double& log_1ml) {
    if (z > 0.0) {
        log_l = -std::log1p(std::exp(-z));
        log_1ml = log_l - z;
    } else {
        log_1ml = -std::log1p(std::exp(z));
        log_l = log_1ml + z;
    }
}

// L(gamma): c from its logit.
inline double logistic(double z) {
    return z >= 0.0 ? 1.0 / (1.0 + std::exp(-z)) : std::exp(z) / (1.0 + std::exp(z));
}

// log P and log(1 - P) at theta (c fixed or estimated, given as its value).
inline void log_heights(double D, double a, double d, double c, double theta, double& log_p,
                        double& log_q) {
    double log_l, log_1ml;
    log_logistic(D * (a * theta + d), log_l, log_1ml);
    log_p = c == 0.0 ? log_l : std::log(c + (1.0 - c) * std::exp(log_l));
    log_q = std::log1p(-c) + log_1ml;
}

// P, 1 - P (each computed directly, so neither loses digits near 0) and
// the derivatives of P in the local coordinates; second derivatives when
// asked.  free_c: c = L(gamma) is a coordinate (else its derivatives are 0).
struct Height {
    double p = 0.0, q = 0.0;
    std::array<double, 4> dp{};
    std::array<std::array<double, 4>, 4> d2p{};
};

inline Height height(double D, double a, double d, double c, bool free_c, double theta,
                     bool second) {
    Height h;
    const double z = D * (a * theta + d);
    const double l = logistic(z), ml = logistic(-z);  // L and 1 - L
    // Floored at the smallest normal double, so that the quotients by P
    // and Q below stay finite where an extreme item at an extreme node
    // (z beyond +-745) leaves one of them 0; there its derivatives are 0.
    h.p = std::max(c + (1.0 - c) * l, std::numeric_limits<double>::min());
    h.q = std::max((1.0 - c) * ml, std::numeric_limits<double>::min());
    const double l1 = l * ml;                  // dL/dz
    const std::array<double, 4> dz{D * theta, D, 0.0, D * a};
    for (int v = 0; v < 4; ++v) h.dp[v] = (1.0 - c) * l1 * dz[v];
    const double c1 = c * (1.0 - c);           // dc/dgamma
    if (free_c) h.dp[local_gamma] = c1 * ml;
    if (!second) return h;
    const double l2 = l1 * (ml - l);           // d2L/dz2
    for (int v = 0; v < 4; ++v) {
        for (int w = 0; w < 4; ++w) h.d2p[v][w] = (1.0 - c) * l2 * dz[v] * dz[w];
    }
    // d2z / da dtheta = D.
    h.d2p[local_a][local_theta] += (1.0 - c) * l1 * D;
    h.d2p[local_theta][local_a] += (1.0 - c) * l1 * D;
    if (free_c) {
        h.d2p[local_gamma][local_gamma] = c1 * (1.0 - 2.0 * c) * ml;
        for (int v : {local_a, local_d, local_theta}) {
            h.d2p[local_gamma][v] = h.d2p[v][local_gamma] = -c1 * l1 * dz[v];
        }
    }
    return h;
}

// The derivatives of r log P + (n - r) log(1 - P) (r right out of n
// answers at theta) in the local coordinates, from the height's: the
// gradient sum_v P_v (r - n P) / (P Q) and the Hessian
// r (P_vw / P - P_v P_w / P^2) - (n - r) (P_vw / Q + P_v P_w / Q^2).
inline void add_count_derivatives(const Height& h, double r, double n, std::array<double, 4>& g,
                                  std::array<std::array<double, 4>, 4>* hess) {
    const double wrong = n - r;
    std::array<double, 4> over_p, over_q;  // P_v / P and P_v / Q
    for (int v = 0; v < 4; ++v) {
        over_p[v] = h.dp[v] / h.p;
        over_q[v] = h.dp[v] / h.q;
        g[v] += r * over_p[v] - wrong * over_q[v];
    }
    if (hess == nullptr) return;
    for (int v = 0; v < 4; ++v) {
        for (int w = 0; w < 4; ++w) {
            (*hess)[v][w] += r * (h.d2p[v][w] / h.p - over_p[v] * over_p[w]) -
                             wrong * (h.d2p[v][w] / h.q + over_q[v] * over_q[w]);
        }
    }
}

}  // namespace torvex::calibration::detail

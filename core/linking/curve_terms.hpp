// The logistic curve's height with its first and second derivatives in the
// linking constants (A, K) and in the item's own parameters, for the
// linking error's implicit-function derivatives (linking_error.cpp,
// polytomous_terms.cpp).  The curve is P = c + (1 - c) s(z), s the logistic
// function, with z = D*alpha*(theta - beta) a function of the item's a and
// b and, for a curve mapped onto the other group's scale, of A and K (u, v
// below run over A and K).  A polytomous item's curves are built from the
// exponents of its thresholds or steps: z_k = D*a*(theta - b_k) mapped as a
// dichotomous item's z is.
#pragma once

#include <cmath>

namespace torvex::linking::terms {

struct Height {
    double p = 0.0;
    double d[2] = {0.0, 0.0};                   // dP/du
    double dp[3] = {0.0, 0.0, 0.0};             // dP/da, dP/db, dP/dc
    double dd[2][2] = {{0.0, 0.0}, {0.0, 0.0}};  // d2P/du dv
    double dx[2][3] = {{0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}};  // d2P/du d(a, b, c)
};

// The derivatives of z: in (A, K), in (a, b), and the second ones in
// (A, K) x (A, K) and (A, K) x (a, b).
struct Exponent {
    double z;
    double u[2], p[2], uu[2][2], up[2][2];
};

inline Height height(const Exponent& e, double c) {
    // s and 1 - s from exp of a non-positive exponent only, as curve.cpp does.
    const double x = std::exp(-std::fabs(e.z));
    const double s = e.z >= 0.0 ? 1.0 / (1.0 + x) : x / (1.0 + x);
    const double s1 = e.z >= 0.0 ? x / (1.0 + x) : 1.0 / (1.0 + x);
    const double pz = (1.0 - c) * s * s1;  // dP/dz
    const double pzz = pz * (s1 - s);      // d2P/dz2
    Height h;
    h.p = c + (1.0 - c) * s;
    for (int i = 0; i < 2; ++i) {
        h.dp[i] = pz * e.p[i];
        h.d[i] = pz * e.u[i];
        for (int j = 0; j < 2; ++j) {
            h.dd[i][j] = pzz * e.u[i] * e.u[j] + pz * e.uu[i][j];
            h.dx[i][j] = pzz * e.u[i] * e.p[j] + pz * e.up[i][j];
        }
        h.dx[i][2] = -s * s1 * e.u[i];
    }
    h.dp[2] = s1;
    return h;
}

// A curve of its own group: z = D*a*(theta - b).
inline Exponent fixed_exponent(double theta, double D, double a, double b) {
    return {D * a * (theta - b), {0, 0}, {D * (theta - b), -D * a}, {{0, 0}, {0, 0}},
            {{0, 0}, {0, 0}}};
}

// A focal curve on the reference scale, a/A and A*b + K:
// z = D*a*((theta - K)/A - b).
inline Exponent reference_exponent(double theta, double D, double a, double b, double A,
                                   double K) {
    const double t = theta - K;
    return {D * a * (t / A - b),
            {-D * a * t / (A * A), -D * a / A},
            {D * (t / A - b), -D * a},
            {{2.0 * D * a * t / (A * A * A), D * a / (A * A)}, {D * a / (A * A), 0.0}},
            {{-D * t / (A * A), 0.0}, {-D / A, 0.0}}};
}

// A reference curve on the focal scale, a*A and (b - K)/A:
// z = D*a*(A*theta - b + K), linear in A and K.
inline Exponent focal_exponent(double theta, double D, double a, double b, double A, double K) {
    return {D * a * (A * theta - b + K),
            {D * a * theta, D * a},
            {D * (A * theta - b + K), -D * a},
            {{0.0, 0.0}, {0.0, 0.0}},
            {{D * theta, 0.0}, {D, 0.0}}};
}

inline Height fixed_height(double theta, double D, double a, double b, double c) {
    return height(fixed_exponent(theta, D, a, b), c);
}
inline Height to_reference(double theta, double D, double a, double b, double c, double A,
                           double K) {
    return height(reference_exponent(theta, D, a, b, A, K), c);
}
inline Height to_focal(double theta, double D, double a, double b, double c, double A, double K) {
    return height(focal_exponent(theta, D, a, b, A, K), c);
}

}  // namespace torvex::linking::terms

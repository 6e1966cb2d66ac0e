#include "indices/linking_term.hpp"

namespace torvex {

LinkingRows linking_rows(double A, double a2, double b2) {
    LinkingRows L{};
    L[0][0] = -a2 / (A * A);
    L[1][0] = b2;
    L[1][1] = 1.0;
    return L;
}

EquatedMatrix linking_term(const LinkingCovariance& c, double A, double a2, double b2) {
    // L = de/d(A, K): only a2* = a2 / A and b2* = A b2 + K move.
    double L[EQUATED_COUNT][2] = {};
    const LinkingRows focal = linking_rows(A, a2, b2);
    for (int k = 0; k < 3; ++k)
        for (int u = 0; u < 2; ++u) L[3 + k][u] = focal[k][u];
    // X = cov(e with A and K fixed, (A, K)): the focal rows carried by a / A
    // and A b.
    double X[EQUATED_COUNT][2];
    const double scale[3] = {1.0 / A, A, 1.0};
    for (int k = 0; k < 3; ++k) {
        for (int u = 0; u < 2; ++u) {
            X[k][u] = c.reference[k][u];
            X[3 + k][u] = scale[k] * c.focal[k][u];
        }
    }
    const double V[2][2] = {{c.var_A, c.cov_AK}, {c.cov_AK, c.var_K}};
    EquatedMatrix T{};
    for (int i = 0; i < EQUATED_COUNT; ++i) {
        for (int j = 0; j < EQUATED_COUNT; ++j) {
            double t = 0.0;
            for (int u = 0; u < 2; ++u) {
                t += X[i][u] * L[j][u] + L[i][u] * X[j][u];
                for (int v = 0; v < 2; ++v) t += L[i][u] * V[u][v] * L[j][v];
            }
            T[i][j] = t;
        }
    }
    return T;
}

double difference_term(const EquatedMatrix& t, int i, int j) {
    return t[i][j] - t[i][j + 3] - t[i + 3][j] + t[i + 3][j + 3];
}

}  // namespace torvex

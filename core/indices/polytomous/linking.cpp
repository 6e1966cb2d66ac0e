/*
 * Widens the tests' covariance for the error in the linking constants. The derivative rows feed
 * the term's matrix, which is added to a copy of the focal covariance, and the plain signed-area
 * and chi-square functions then run on the adjusted pair. Item parameters are untouched, so only
 * variances and what follows from them change.
 */
#include "polytomous/linking.hpp"

#include <vector>

namespace torvex {

std::array<std::array<double, 2>, MAX_PARAMETERS> polytomous_linking_rows(
    double A, double K, const PolytomousItem& focal) {
    std::array<std::array<double, 2>, MAX_PARAMETERS> L{};
    // The item carries a*, so A * a* restores a before the division by A squared; A must not be
    // zero. With A = 2 and a* = 0.5, a is 1 and the entry -0.25.
    L[0] = {-(A * focal.a) / (A * A), 0.0};
    for (int k = 0; k < focal.steps; ++k) {
        const std::size_t i = static_cast<std::size_t>(k);
        L[i + 1] = {(focal.b[i] - K) / A, 1.0};
    }
    return L;
}

void polytomous_linking_term(const PolytomousLinking& c, const PolytomousItem& focal,
                             std::span<double> term) {
    const int n = focal.parameters();
    const double A = c.A;
    const std::array<std::array<double, 2>, MAX_PARAMETERS> L = polytomous_linking_rows(A, c.K, focal);
    std::array<std::array<double, 2>, MAX_PARAMETERS> X{};
    for (int j = 0; j < n; ++j) {
        const std::size_t i = static_cast<std::size_t>(j);
        // Row 0 is the slope, which linking divides by A; the other rows are thresholds, which it
        // multiplies by A.
        const double scale = j == 0 ? 1.0 / A : A;
        for (std::size_t u = 0; u < 2; ++u) X[i][u] = c.reference[i][u] - scale * c.focal[i][u];
    }
    const double V[2][2] = {{c.var_A, c.cov_AK}, {c.cov_AK, c.var_K}};
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const std::size_t p = static_cast<std::size_t>(i), q = static_cast<std::size_t>(j);
            double t = 0.0;
            for (std::size_t u = 0; u < 2; ++u) {
                // Both cross products are subtracted, which keeps the term symmetric. With no
                // cross covariances, L[0][0] = -0.25 and var_A = 0.04 add 0.0025 to the slope's
                // variance.
                t -= X[p][u] * L[q][u] + L[p][u] * X[q][u];
                for (std::size_t v = 0; v < 2; ++v) t += L[p][u] * V[u][v] * L[q][v];
            }
            term[static_cast<std::size_t>(i * n + j)] = t;
        }
}

namespace {

// The focal matrix with the linking's term added (the sum of the two
// groups' matrices is what both tests read), in `focal`; the pair that
// reads it.
PolytomousPair linked(const PolytomousPair& pair, const PolytomousLinking& linking,
                      std::vector<double>& focal) {
    PolytomousPair out = pair;
    // Without matrices, or with unequal step counts, there is no n x n sum to form, so the pair
    // goes on unchanged and the plain test decides its outcome.
    if (!pair.has_matrices() || pair.focal.steps != pair.reference.steps) return out;
    const std::size_t n = static_cast<std::size_t>(pair.focal.parameters());
    focal.resize(n * n);
    polytomous_linking_term(linking, pair.focal, focal);
    for (std::size_t i = 0; i < n * n; ++i) focal[i] += pair.focal_covariance[i];
    out.focal_covariance = focal;
    return out;
}

}  // namespace

PolytomousSignedArea polytomous_signed_area(const PolytomousSettings& settings,
                                            const PolytomousPair& pair,
                                            const PolytomousLinking& linking) {
    // Declared here, not inside linked, so that the adjusted matrix outlives that call and is
    // still there while the test reads it.
    std::vector<double> focal;
    return polytomous_signed_area(settings, linked(pair, linking, focal));
}

PolytomousChiSquare polytomous_lord_chi_square(const PolytomousSettings& settings,
                                               const PolytomousPair& pair,
                                               const PolytomousLinking& linking) {
    std::vector<double> focal;
    return polytomous_lord_chi_square(settings, linked(pair, linking, focal));
}

}  // namespace torvex

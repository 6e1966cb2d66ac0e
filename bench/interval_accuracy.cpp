// How wide the closed interval can be before the closed-interval areas lose
// accuracy: over [-L, L] the areas of 2PL and 3PL items with a common c are
// compared with the exact areas over the whole scale, on a grid of a and b
// for both groups, and the trapezoid sum of a free-c item is timed.  Over
// a wide enough interval the tails beyond it vanish, so what is left is the
// rounding of the closed forms in single precision, which grows with L.
//
//   interval_accuracy [L ...]     (default: 8 16 ... 1e6)
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "indices/closed_areas.hpp"
#include "indices/exact_areas.hpp"

namespace {

using namespace torvex;

ItemParameters item(float a, float b, float c) {
    ItemParameters p;
    p[Parameter::A] = a;
    p[Parameter::B] = b;
    p[Parameter::C] = c;
    return p;
}

struct Worst {
    double csa = 0.0, cua = 0.0;        // against the exact areas
    double csa_own = 0.0, cua_own = 0.0;  // against the areas over [-L, L] in double
};

// ln(1 + e^x) without overflow.
double softplus(double x) { return std::fmax(x, 0.0) + std::log1p(std::exp(-std::fabs(x))); }

// The antiderivative of P1 - P2 (common c) at theta, in double precision.
double difference_integral(double theta, double D, double c, double a1, double b1, double a2,
                           double b2) {
    return (1.0 - c) * (softplus(D * a1 * (theta - b1)) / (D * a1) -
                        softplus(D * a2 * (theta - b2)) / (D * a2));
}

// The largest differences |CSA - ESA| and |CUA - EUA| over the grid, for
// items whose curves are within 1e-9 of their asymptotes at both ends.
Worst worst_difference(ModelKind model, float L) {
    const RunSettings run{.model = model, .has_matrices = false, .D = 1.703f,
                          .equating = {1.0f, 0.0f}, .theta_low = -L, .theta_high = L};
    const float c = model == ModelKind::TwoParameter ? 0.0f : 0.2f;
    Worst w;
    for (float a1 = 0.5f; a1 <= 2.51f; a1 += 0.5f)
        for (float a2 = 0.5f; a2 <= 2.51f; a2 += 0.5f)
            for (float b1 = -3.0f; b1 <= 3.01f; b1 += 0.75f)
                for (float b2 = -3.0f; b2 <= 3.01f; b2 += 0.75f) {
                    const ItemParameters g1 = item(a1, b1, c), g2 = item(a2, b2, c);
                    const ExactAreas e = exact_areas(run, g1, g2);
                    const ClosedAreas k = closed_areas(run, g1, g2);
                    w.csa = std::fmax(w.csa, std::fabs(static_cast<double>(k.closed_signed_area) -
                                                       e.signed_area));
                    w.cua = std::fmax(w.cua, std::fabs(static_cast<double>(k.closed_unsigned_area) -
                                                       e.unsigned_area));
                    // The same areas over [-L, L] in double precision: the
                    // curves cross once where a1 (t - b1) = a2 (t - b2).
                    auto F = [&](double t) {
                        return difference_integral(t, run.D, c, a1, b1, a2, b2);
                    };
                    const double csa = F(L) - F(-L);
                    double cua = std::fabs(csa);
                    if (a1 != a2) {
                        const double cross = (static_cast<double>(a1) * b1 - a2 * b2) / (a1 - a2);
                        if (-L < cross && cross < L)
                            cua = std::fabs(F(cross) - F(-L)) + std::fabs(F(L) - F(cross));
                    }
                    w.csa_own = std::fmax(w.csa_own, std::fabs(k.closed_signed_area - csa));
                    w.cua_own = std::fmax(w.cua_own, std::fabs(k.closed_unsigned_area - cua));
                }
    return w;
}

// Seconds per item of a free-c item whose groups differ in a and c: the
// trapezoid sum over [-L, L].
double free_c_seconds(float L) {
    const RunSettings run{.model = ModelKind::ThreeParameterFreeC, .has_matrices = false, .D = 1.703f,
                          .equating = {1.0f, 0.0f}, .theta_low = -L, .theta_high = L};
    const ItemParameters g1 = item(1.2f, 0.3f, 0.2f), g2 = item(0.9f, 0.6f, 0.15f);
    const auto start = std::chrono::steady_clock::now();
    int n = 0;
    volatile float sink = 0.0f;
    do {
        sink = sink + closed_areas(run, g1, g2).closed_unsigned_area;
        ++n;
    } while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(200));
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / n;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<float> widths;
    for (int i = 1; i < argc; ++i) widths.push_back(std::strtof(argv[i], nullptr));
    if (widths.empty()) widths = {4, 8, 16, 24, 32, 50, 64, 100, 128, 256, 1000, 1e4, 1e5, 1e6};
    std::printf("largest differences over [-L, L]: against the exact areas (exact), and against "
                "the same closed areas in double precision (own)\n");
    std::printf("%9s %9s %9s %9s %9s %9s %9s %9s %9s %12s\n", "L", "2PL CSA", "2PL CUA",
                "3PLc CSA", "3PLc CUA", "own CSA", "own CUA", "own CSA", "own CUA",
                "free c s/item");
    for (float L : widths) {
        const Worst two = worst_difference(ModelKind::TwoParameter, L);
        const Worst three = worst_difference(ModelKind::ThreeParameterFixedC, L);
        std::printf("%9g %9.2g %9.2g %9.2g %9.2g %9.2g %9.2g %9.2g %9.2g %12.3g\n", L, two.csa,
                    two.cua, three.csa, three.cua, two.csa_own, two.cua_own, three.csa_own,
                    three.cua_own, free_c_seconds(L));
    }
}

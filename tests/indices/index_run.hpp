// Test support for the index steps: one run's inputs and tables, the steps
// called on them, and independent double-precision references.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "driver/calls.hpp"

namespace torvex::testing {

inline float from_bits(std::uint32_t u) { return std::bit_cast<float>(u); }
inline std::uint32_t bits_of(float f) { return std::bit_cast<std::uint32_t>(f); }

// A value no index step writes: an entry that still holds it was not written.
inline constexpr float UNWRITTEN = -12345.0f;

// The fields of the run record the index steps read, the two group tables
// and the result table.  Item 1 is the usual subject.
struct IndexRun {
    std::int32_t NPAR = 2;
    bool FIXC = false;
    float D = 1.0f;
    std::int32_t NITEM = 1;
    float A = 1.0f;
    float K = 0.0f;
    float THETA1 = -3.0f;
    float THETA2 = 3.0f;
    GroupTable g1;
    GroupTable g2;
    ResultTable r;

    // Sets item i's parameters in both groups.
    void item(int i, float a1, float b1, float c1, float a2, float b2, float c2) {
        g1.A(i) = a1;
        g1.B(i) = b1;
        g1.C(i) = c1;
        g2.A(i) = a2;
        g2.B(i) = b2;
        g2.C(i) = c2;
    }

    // Marks every result entry as unwritten.
    void mark_results() {
        for (ItemArray* a : {&r.CHI, &r.PCHI, &r.ESA, &r.VESA, &r.ZESA, &r.PESA, &r.EUA, &r.EEUA,
                             &r.VEUA, &r.H, &r.VH, &r.ZH, &r.PH, &r.CSA, &r.CUA}) {
            for (int i = 1; i <= MAX_ITEMS; ++i) (*a)(i) = UNWRITTEN;
        }
    }

    void exact1() { calls::exact1(*this, g1, g2, r); }
    void exact() { calls::exact(*this, g1, g2, r); }
    void closed() { calls::closed(*this, g1, g2, r); }
    void lordcs() { calls::lordcs(*this, g1, g2, r); }
};

// Passes when `value`, rounded to the decimal places that `figures` shows,
// gives `figures` ("0.0521", "4.07E-4", "-1.5"): a value quoted "about" so
// many digits.
inline ::testing::AssertionResult shows_as(double value, std::string_view figures) {
    std::string_view mantissa = figures;
    int exponent = 0;
    if (auto e = figures.find_first_of("Ee"); e != std::string_view::npos) {
        mantissa = figures.substr(0, e);
        std::string_view ex = figures.substr(e + 1);
        if (!ex.empty() && ex.front() == '+') ex.remove_prefix(1);
        std::from_chars(ex.data(), ex.data() + ex.size(), exponent);
    }
    double shown = 0.0;
    std::from_chars(figures.data(), figures.data() + figures.size(), shown);
    int decimals = 0;
    if (auto p = mantissa.find('.'); p != std::string_view::npos) {
        decimals = static_cast<int>(mantissa.size() - p - 1);
    }
    const double half_unit = 0.5 * std::pow(10.0, exponent - decimals);
    if (std::fabs(value - shown) <= half_unit * (1.0 + 1e-9)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << value << " does not show as " << figures << " (within " << half_unit << ")";
}

// The item characteristic curve in double precision.
inline double ref_curve(double theta, double D, double a, double b, double c) {
    return c + (1.0 - c) / (1.0 + std::exp(-D * a * (theta - b)));
}

// Composite Simpson rule over lo..hi with n (even) panels.
template <class F>
double ref_integral(F f, double lo, double hi, int n) {
    const double h = (hi - lo) / n;
    double sum = f(lo) + f(hi);
    for (int j = 1; j < n; ++j) sum += f(lo + j * h) * (j % 2 == 1 ? 4.0 : 2.0);
    return sum * h / 3.0;
}

// A curve on group 1's scale, in double precision.
struct RefCurve {
    double a, b, c;
    double operator()(double theta, double D) const { return ref_curve(theta, D, a, b, c); }
};

// Signed and unsigned areas between two curves over lo..hi, in double.
inline double ref_signed_area(const RefCurve& p1, const RefCurve& p2, double D, double lo,
                              double hi, int n = 200000) {
    return ref_integral([&](double t) { return p1(t, D) - p2(t, D); }, lo, hi, n);
}
inline double ref_unsigned_area(const RefCurve& p1, const RefCurve& p2, double D, double lo,
                                double hi, int n = 200000) {
    return ref_integral([&](double t) { return std::fabs(p1(t, D) - p2(t, D)); }, lo, hi, n);
}

}  // namespace torvex::testing

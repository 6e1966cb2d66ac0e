// The vector heights of the trapezoid sums against curve_height, bit for
// bit, and the closed areas with a prepared grid against those without.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "indices/closed_areas.hpp"
#include "indices/curve.hpp"
#include "indices/heights.hpp"

namespace torvex {
namespace {

// Compares the stored bytes rather than the values, so a NaN matches a NaN of the same bits, which
// == would reject, and 0.0f does not match -0.0f, which == would accept.
bool same_bits(float x, float y) { return std::memcmp(&x, &y, sizeof x) == 0; }

TEST(CurveHeights, EqualCurveHeightBitForBit) {
    // The fixed seed gives the same sequence of draws in each run, so a failing item can be
    // reproduced.
    std::mt19937_64 random(4);
    std::uniform_real_distribution<float> ability(-12.0f, 12.0f), slope(0.01f, 4.0f),
        difficulty(-3.0f, 3.0f), asymptote(0.0f, 0.5f);
    // 1001 is odd, so a loop that takes abilities two, four or eight at a time has one left over
    // (1001 = 8 * 125 + 1) and its tail is compared too.
    std::vector<float> theta(1001), out(1001);
    long compared = 0;
    for (int item = 0; item < 4000; ++item) {
        const float D = item % 2 ? 1.7f : 1.0f;
        const float a = slope(random), b = difficulty(random), c = asymptote(random);
        for (float& t : theta) t = ability(random);
        curve_heights(theta, D, a, b, c, out);
        for (std::size_t k = 0; k < theta.size(); ++k, ++compared)
            ASSERT_TRUE(same_bits(out[k], curve_height(theta[k], D, a, b, c)))
                << "theta " << theta[k] << " a " << a << " b " << b << " c " << c;
    }
    // A mismatch above ends the test at once, so this line is reached only when all heights
    // agreed; the count then shows that the loops did run in full.
    EXPECT_EQ(compared, 4000L * 1001);
}

// Exponents at and about the limits of 80, odd parameters (a negative c, a
// NaN, an infinite ability), an odd count of abilities.
TEST(CurveHeights, EdgesOfTheExponentAndOddValues) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> theta;
    // With D = 1, a = 1 and b = 0 the product D*a*(theta - b) is theta itself, so these abilities
    // put the exponent exactly on 80 and -80 and one float to either side.
    for (float z : {80.0f, std::nextafter(80.0f, 100.0f), std::nextafter(80.0f, 0.0f), -80.0f,
                    std::nextafter(-80.0f, 0.0f), std::nextafter(-80.0f, -100.0f), 0.0f, 1e-30f})
        theta.push_back(z);
    // Eight abilities and these three make eleven, the odd count.
    theta.insert(theta.end(), {nan, inf, -inf});
    std::vector<float> out(theta.size());
    for (const auto& [a, b, c] : {std::tuple{1.0f, 0.0f, 0.2f}, std::tuple{1.0f, 0.0f, -0.3f},
                                  std::tuple{nan, 0.0f, 0.1f}, std::tuple{1.0f, nan, 0.0f},
                                  std::tuple{1.0f, 0.0f, nan}, std::tuple{-2.0f, 1.0f, 0.0f}}) {
        curve_heights(theta, 1.0f, a, b, c, out);
        for (std::size_t k = 0; k < theta.size(); ++k)
            EXPECT_TRUE(same_bits(out[k], curve_height(theta[k], 1.0f, a, b, c)))
                << "theta " << theta[k] << " a " << a << " b " << b << " c " << c;
    }
}

TEST(TrapezoidGrid, SameAreasAsWithoutAGrid) {
    std::mt19937_64 random(8);
    std::uniform_real_distribution<float> slope(0.3f, 2.5f), difficulty(-2.5f, 2.5f),
        asymptote(0.0f, 0.35f);
    // An ordinary interval, one with its ends reversed, a wide one and one of zero width.
    for (const auto& [t1, t2] : {std::pair{-4.0f, 4.0f}, std::pair{3.0f, -2.5f},
                                 std::pair{-20.0f, 20.0f}, std::pair{0.0f, 0.0f}}) {
        const RunSettings run{.model = ModelKind::ThreeParameterFreeC, .has_matrices = false, .D = 1.7f,
                              .equating = {1.1f, -0.2f}, .theta_low = t1, .theta_high = t2};
        // The grid is built from the run settings alone, so one grid serves all 300 item pairs of
        // this interval.
        const TrapezoidGrid grid = trapezoid_grid(run);
        for (int item = 0; item < 300; ++item) {
            ItemParameters g1, g2;
            g1[Parameter::A] = slope(random), g1[Parameter::B] = difficulty(random);
            g1[Parameter::C] = asymptote(random);
            g2[Parameter::A] = slope(random), g2[Parameter::B] = difficulty(random);
            g2[Parameter::C] = asymptote(random);
            const ClosedAreas plain = closed_areas(run, g1, g2);
            const ClosedAreas gridded = closed_areas(run, g1, g2, grid);
            EXPECT_TRUE(same_bits(plain.closed_signed_area, gridded.closed_signed_area));
            EXPECT_TRUE(same_bits(plain.closed_unsigned_area, gridded.closed_unsigned_area))
                << t1 << " " << t2;
        }
    }
}

}  // namespace
}  // namespace torvex

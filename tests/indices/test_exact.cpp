// Exact areas with their sampling variances, Z tests, H statistics and the
// moments of the unsigned area.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <string>

#include "index_run.hpp"
#include "indices/exact_areas.hpp"
#include "numeric/single.hpp"
#include "support/capture.hpp"

namespace torvex {
namespace {

using testing::from_bits;
using testing::IndexRun;
using testing::shows_as;
using testing::UNWRITTEN;

// The two-parameter example: D = 1, A = 1, K = 0, (a, b) = (1, 0) and
// (2, 1), variances of a 0.01 and of b 0.04, no covariances.
IndexRun example_item() {
    IndexRun run;
    run.item(1, 1.0f, 0.0f, 0.0f, 2.0f, 1.0f, 0.0f);
    run.g1.VA(1) = run.g2.VA(1) = 0.01f;
    run.g1.VB(1) = run.g2.VB(1) = 0.04f;
    run.mark_results();
    return run;
}

// Expected figures of one item; an empty entry is not checked, UNWRITTEN
// means the entry must not be written.
struct Figures {
    const char* ESA;
    const char* VESA;
    const char* ZESA;
    const char* PESA;
    const char* EUA;
    const char* EEUA;
    const char* VEUA;
    const char* H;
    const char* VH;
    const char* ZH;
    const char* PH;
};
constexpr const char* NOT_WRITTEN = "unwritten";

void expect_figures(const ResultTable& r, const Figures& f) {
    auto check = [&](const char* name, float value, const char* figures) {
        if (figures == nullptr) return;
        if (std::string(figures) == NOT_WRITTEN) {
            EXPECT_EQ(value, UNWRITTEN) << name;
        } else {
            EXPECT_TRUE(shows_as(value, figures)) << name;
        }
    };
    check("ESA", r.ESA(1), f.ESA);
    check("VESA", r.VESA(1), f.VESA);
    check("ZESA", r.ZESA(1), f.ZESA);
    check("PESA", r.PESA(1), f.PESA);
    check("EUA", r.EUA(1), f.EUA);
    check("EEUA", r.EEUA(1), f.EEUA);
    check("VEUA", r.VEUA(1), f.VEUA);
    check("H", r.H(1), f.H);
    check("VH", r.VH(1), f.VH);
    check("ZH", r.ZH(1), f.ZH);
    check("PH", r.PH(1), f.PH);
}

struct ExactCase {
    std::string name;
    void (*setup)(IndexRun&);
    Figures figures;
    friend void PrintTo(const ExactCase& c, std::ostream* os) { *os << c.name; }
};

class ExactCases : public ::testing::TestWithParam<ExactCase> {};

TEST_P(ExactCases, GiveTheStatistics) {
    IndexRun run = example_item();
    GetParam().setup(run);
    run.exact();
    expect_figures(run.r, GetParam().figures);
    EXPECT_EQ(run.r.ESA(2), UNWRITTEN);
    EXPECT_EQ(run.r.CHI(1), UNWRITTEN);
}

INSTANTIATE_TEST_SUITE_P(
    Exact, ExactCases,
    ::testing::Values(
        ExactCase{"TwoParameter", [](IndexRun&) {},
                  {"1", "0.08", "3.54", "4.07E-4", "1.13", "0.182", "0.0189", "1.13", "0.0521",
                   "4.94", "7.88E-7"}},
        // Fixed c = 0.2: 1 - c to the first power under EEUA's root.
        ExactCase{"FixedC",
                  [](IndexRun& run) {
                      run.NPAR = 3;
                      run.FIXC = true;
                      run.g1.C(1) = run.g2.C(1) = 0.2f;
                  },
                  {"0.8", "0.0512", "3.54", "4.07E-4", "0.902", "0.163", "0.0121", "1.13",
                   "0.0521", "4.94", "7.88E-7"}},
        // The same item equated with A = 2, K = 1, and with covariances.
        ExactCase{"EquatedWithCovariances",
                  [](IndexRun& run) {
                      run.A = 2.0f;
                      run.K = 1.0f;
                      run.g2.A(1) = 4.0f;
                      run.g2.B(1) = 0.0f;
                      run.g2.VA(1) = 0.04f;
                      run.g2.VB(1) = 0.01f;
                      run.g1.CAB(1) = 0.005f;
                      run.g2.CAB(1) = 0.003f;
                  },
                  {"1", "0.08", "3.54", "4.07E-4", "1.13", "0.193", "0.0212", "1.13", "0.0585",
                   "4.66", "3.16E-6"}},
        ExactCase{"OneParameter",
                  [](IndexRun& run) {
                      run.NPAR = 1;
                      run.g1.B(1) = 0.5f;
                      run.g2.B(1) = 0.2f;
                      run.g1.VB(1) = run.g2.VB(1) = 0.02f;
                  },
                  {"-0.3", "0.04", "-1.5", "0.134", "0.3", "0.160", "0.0145", NOT_WRITTEN,
                   NOT_WRITTEN, NOT_WRITTEN, NOT_WRITTEN}},
        ExactCase{"EqualDiscriminations", [](IndexRun& run) { run.g2.A(1) = 1.0f; },
                  {"1", "0.08", nullptr, nullptr, "1", "0.226", "0.0291", NOT_WRITTEN,
                   NOT_WRITTEN, NOT_WRITTEN, NOT_WRITTEN}},
        ExactCase{"EqualDiscriminationsFixedC",
                  [](IndexRun& run) {
                      run.NPAR = 3;
                      run.FIXC = true;
                      run.g1.C(1) = run.g2.C(1) = 0.2f;
                      run.g2.A(1) = 1.0f;
                  },
                  {"0.8", nullptr, nullptr, nullptr, "0.8", "0.202", "0.0186", NOT_WRITTEN,
                   NOT_WRITTEN, NOT_WRITTEN, NOT_WRITTEN}},
        // Same difficulty: H = W*ln 2 with W = 2*(a2* - a1)/(D*a1*a2*) = 1;
        // E = 1, E1 = 2, dH/db1 = 0, dH/da1 = -2 ln 2, dH/da2 = ln(2)/2.
        ExactCase{"EqualDifficulties", [](IndexRun& run) { run.g2.B(1) = 0.0f; },
                  {"0", "0.08", "0", "1", "0.693147", "0.1140", "0.007420", "0.693147",
                   "0.020419", "4.8507", nullptr}},
        ExactCase{"ThreeParametersWithoutFixedC",
                  [](IndexRun& run) {
                      run.NPAR = 3;
                      run.g1.C(1) = run.g2.C(1) = 0.2f;
                  },
                  {NOT_WRITTEN, NOT_WRITTEN, NOT_WRITTEN, NOT_WRITTEN, NOT_WRITTEN,
                   NOT_WRITTEN, NOT_WRITTEN, NOT_WRITTEN, NOT_WRITTEN, NOT_WRITTEN,
                   NOT_WRITTEN}}),
    [](const auto& info) { return info.param.name; });

// With |X| of 80 or more the derivatives are +-1 and 0: VH = Vb and ZH is
// ZESA with the sign of H.  Equal discriminations only after rounding
// (X = -inf or +inf) behave the same way.
TEST(Exact, BeyondTheExponentLimitsHIsPlusOrMinusS) {
    struct Item {
        const char* name;
        float A, a1, a2, b2;
        float sign;  // of ZH relative to ZESA
    };
    const Item items[] = {
        {"X about 10010", 1.0f, 1.0f, 1.001f, 10.0f, 1.0f},
        {"X about -10010", 1.0f, 1.001f, 1.0f, 10.0f, -1.0f},
        {"X = -inf", from_bits(0x3ff33333), from_bits(0x3f8000a8), from_bits(0x3ff33472), 0.5f,
         -1.0f},
        {"X = +inf", from_bits(0x3ff33333), from_bits(0x3f8000a8), from_bits(0x3ff33472), -0.5f,
         1.0f},
    };
    for (const Item& it : items) {
        IndexRun run;
        run.A = it.A;
        run.item(1, it.a1, 0.0f, 0.0f, it.a2, it.b2, 0.0f);
        run.g1.VA(1) = 0.3f;
        run.g2.VA(1) = 0.2f;
        run.g1.VB(1) = 0.04f;
        run.g2.VB(1) = 0.05f;
        run.g1.CAB(1) = 0.01f;
        run.exact();
        const float Vb = to_single(double{to_single(double{it.A} * it.A)} * 0.05f + 0.04f);
        EXPECT_EQ(run.r.VH(1), Vb) << it.name;
        EXPECT_EQ(run.r.H(1), it.sign * run.r.ESA(1)) << it.name;
        EXPECT_EQ(run.r.ZH(1), it.sign * run.r.ZESA(1)) << it.name;
        EXPECT_EQ(run.r.PH(1), run.r.PESA(1)) << it.name;
    }
}

// a2* equal to a1 only after rounding, with S = 0: X is undefined and the
// last case gives H = S = 0, Z = 0 and p = 1.
TEST(Exact, UndefinedExponentGivesZeroH) {
    IndexRun run;
    run.A = from_bits(0x3ff33333);
    run.item(1, from_bits(0x3f8000a8), 0.0f, 0.0f, from_bits(0x3ff33472), 0.0f, 0.0f);
    run.g1.VB(1) = run.g2.VB(1) = 0.04f;
    run.exact();
    EXPECT_EQ(run.r.H(1), 0.0f);
    EXPECT_EQ(run.r.ZH(1), 0.0f);
    EXPECT_EQ(run.r.PH(1), 1.0f);
    EXPECT_EQ(run.r.EUA(1), 0.0f);
}

// The p-value rule on the rounded statistic T = Z^2.
TEST(Exact, PValueAtTheSinglePrecisionEdges) {
    auto one_parameter = [](float S) {
        IndexRun run;
        run.NPAR = 1;
        run.g2.B(1) = S;
        run.g1.VB(1) = 1.0f;  // Vb = 1, so Z = S
        run.exact();
        return run.r;
    };
    // Z = 10: T = 100, p = 0 without evaluation.
    EXPECT_EQ(one_parameter(10.0f).PESA(1), 0.0f);
    // Z = 9.99999905: T = 99.9999809, just below 100.
    const float below = std::nextafter(10.0f, 0.0f);
    EXPECT_LT(to_single(double{below} * below), 100.0f);
    EXPECT_TRUE(shows_as(one_parameter(below).PESA(1), "1.5E-23"));
    // Z = 1.95996404 gives T = 3.84145904 and T/2 = 1.92072952, where the
    // two-tailed probability is exactly the float 0.05.
    const float z05 = from_bits(0x3ffae01a);
    EXPECT_EQ(one_parameter(z05).PESA(1), 0.05f);
    EXPECT_LT(one_parameter(std::nextafter(z05, 3.0f)).PESA(1), 0.05f);
}

// Zero and negative variances follow IEEE arithmetic and the faults of the
// square root; a NaN Z reaches the continued fraction and its pause.
TEST(Exact, DegenerateVariances) {
    {
        testing::ConsoleCapture console;
        IndexRun run = example_item();
        run.g1.VB(1) = run.g2.VB(1) = 0.0f;
        run.g1.VA(1) = run.g2.VA(1) = 0.0f;
        run.exact();
        EXPECT_EQ(run.r.ZESA(1), std::numeric_limits<float>::infinity());
        EXPECT_EQ(run.r.PESA(1), 0.0f);
        EXPECT_EQ(run.r.ZH(1), std::numeric_limits<float>::infinity());
        EXPECT_EQ(run.r.PH(1), 0.0f);
        EXPECT_EQ(run.r.EEUA(1), 0.0f);
        EXPECT_EQ(console.err(), "");
    }
    {
        testing::ConsoleCapture console("\n");
        IndexRun run = example_item();
        run.NPAR = 1;
        run.g1.VB(1) = -0.09f;  // VESA = -0.05
        run.exact();
        EXPECT_TRUE(std::isnan(run.r.ZESA(1)));
        EXPECT_TRUE(std::isnan(run.r.PESA(1)));
        EXPECT_TRUE(std::isnan(run.r.EEUA(1)));
        EXPECT_LT(run.r.VEUA(1), 0.0f);
        const std::string err = console.err();
        const auto sqrt_fault = err.find("SQRT");
        const auto pause = err.find("\r\nExecution suspended : A too large, ITMAX too small\r\n");
        ASSERT_NE(sqrt_fault, std::string::npos) << err;
        ASSERT_NE(pause, std::string::npos) << err;
        EXPECT_LT(sqrt_fault, pause);
        EXPECT_NE(err.find("called by EXACT"), std::string::npos) << err;
        EXPECT_NE(err.find("LOG", pause), std::string::npos) << err;
        EXPECT_NE(err.find("EXP", pause), std::string::npos) << err;
    }
}

// The sampling variance of H against the delta method with numerical
// derivatives of H itself, everything in double.
TEST(Exact, VarianceOfHAgreesWithNumericalDerivatives) {
    // H as a function of (b1, b2*, a1, a2*), in double.
    auto h_of = [](double D, double b1, double b2, double a1, double a2) {
        const double S = b2 - b1;
        const double X = D * a1 * a2 * S / (a2 - a1);
        return 2.0 * (a2 - a1) / (D * a1 * a2) * std::log1p(std::exp(X)) - S;
    };
    struct Item {
        float D, A, K, a1, b1, a2, b2;
    };
    const Item items[] = {
        {1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 2.0f, 1.0f},
        {1.703f, 1.3f, -0.4f, 0.8f, 0.3f, 1.5f, 0.2f},
        {1.0f, 0.7f, 0.2f, 1.6f, -0.5f, 0.9f, -1.1f},
        {1.0f, 1.0f, 0.0f, 1.0f, 0.4f, 2.0f, 0.4f},  // S = 0
    };
    for (const Item& it : items) {
        IndexRun run;
        run.D = it.D;
        run.A = it.A;
        run.K = it.K;
        run.item(1, it.a1, it.b1, 0.0f, it.a2, it.b2, 0.0f);
        run.g1.VA(1) = 0.02f;
        run.g1.VB(1) = 0.05f;
        run.g1.CAB(1) = 0.007f;
        run.g2.VA(1) = 0.03f;
        run.g2.VB(1) = 0.04f;
        run.g2.CAB(1) = -0.006f;
        run.exact();

        const double A = it.A;
        const double x[4] = {it.b1, A * it.b2 + it.K, it.a1, it.a2 / A};
        double grad[4];
        for (int k = 0; k < 4; ++k) {
            double up[4] = {x[0], x[1], x[2], x[3]};
            double down[4] = {x[0], x[1], x[2], x[3]};
            up[k] += 1e-6;
            down[k] -= 1e-6;
            grad[k] = (h_of(it.D, up[0], up[1], up[2], up[3]) -
                       h_of(it.D, down[0], down[1], down[2], down[3])) /
                      2e-6;
        }
        // Var(b2*) = A^2 VB2, Var(a2*) = VA2 / A^2, Cov(a2*, b2*) = CAB2.
        const double vh = grad[0] * grad[0] * 0.05f + grad[1] * grad[1] * A * A * 0.04f +
                          grad[2] * grad[2] * 0.02f + grad[3] * grad[3] * 0.03f / (A * A) +
                          2 * grad[0] * grad[2] * 0.007f + 2 * grad[1] * grad[3] * -0.006f;
        EXPECT_NEAR(run.r.VH(1), vh, 2e-6 * std::fmax(1.0, vh)) << it.a1 << " " << it.a2;
        EXPECT_NEAR(run.r.H(1), h_of(it.D, x[0], x[1], x[2], x[3]), 2e-6);
    }
}

// The batch runs' mean of EUA against a simulation of the unsigned area of
// groups without DIF, under a fixed c = 0.3 where the dialogue's E(EUA),
// sqrt((1 - c)(2/pi)V), is not that mean.  Equal discriminations: group 2's
// difficulty is drawn from its sampling distribution around group 1's and
// the area computed by the kernel itself; unequal ones: EUA = (1 - c)|X| with
// X ~ N(0, Var(H)), H being asymptotically normal about 0.
TEST(Exact, MeanOfTheUnsignedAreaIsTheHalfNormalMean) {
    using P = Parameter;
    RunSettings run{.model = ModelKind::ThreeParameterFixedC, .has_matrices = true, .D = 1.7f,
                    .equating = {2.0f, -0.3f}};
    RunSettings areas_only = run;
    areas_only.has_matrices = false;
    const float c = 0.3f, vb1 = 0.04f, vb2 = 0.03f;
    ItemParameters g1{{1.1f, 0.2f, c, 0.02f, vb1, 0.0f, 0.003f, 0.0f, 0.0f}};
    // Group 2 on its own scale: a2 = A a1, b2 = (b1 - K) / A.
    ItemParameters g2{{2.2f, 0.25f, c, 0.03f, vb2, 0.0f, -0.002f, 0.0f, 0.0f}};
    std::mt19937_64 random(20270102);
    std::normal_distribution<double> normal;
    const int draws = 100000;
    for (bool equal : {true, false}) {
        SCOPED_TRACE(equal ? "equal discriminations" : "unequal discriminations");
        if (!equal) g2[P::A] = 0.8f;
        const ExactAreas e = exact_areas(run, g1, g2);
        ASSERT_EQ(e.eua, Status::Computed);
        ASSERT_EQ(e.h == Status::EqualDiscriminations, equal);
        double sum = 0.0, squares = 0.0;
        for (int d = 0; d < draws; ++d) {
            double eua;
            if (equal) {
                ItemParameters drawn = g2;
                // b2 on its own scale: Var(A b2 + K) = A^2 vb2.
                drawn[P::B] = static_cast<float>(g2[P::B] + std::sqrt(vb2) * normal(random));
                ItemParameters base = g1;
                base[P::B] = static_cast<float>(g1[P::B] + std::sqrt(vb1) * normal(random));
                eua = exact_areas(areas_only, base, drawn).unsigned_area;
            } else {
                eua = (1.0 - c) *
                      std::fabs(std::sqrt(static_cast<double>(e.h_variance)) * normal(random));
            }
            sum += eua;
            squares += eua * eua;
        }
        const double mean = sum / draws;
        const double se = std::sqrt((squares / draws - mean * mean) / draws);
        EXPECT_NEAR(e.mean_unsigned_area, mean, 4.0 * se);
        // The dialogue's figure is sqrt(1 - c) times as far from it: not this mean.
        EXPECT_GT(std::fabs(e.expected_unsigned_area - mean), 20.0 * se);
        EXPECT_NEAR(e.expected_unsigned_area * std::sqrt(1.0 - c), e.mean_unsigned_area, 1e-6);
        // Var(EUA) beside it is the same distribution's variance.
        EXPECT_NEAR(e.unsigned_area_variance, squares / draws - mean * mean,
                    0.03 * e.unsigned_area_variance);
    }
}

}  // namespace
}  // namespace torvex

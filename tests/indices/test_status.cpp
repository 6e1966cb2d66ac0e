// Whether a stored test was computed, read back from what LORDCS and EXACT
// actually store: left-out tests keep 0 and 0, and no computed one does,
// down to statistics of 0, negative ones (after the pauses) and NaN.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "index_run.hpp"
#include "report/stored_status.hpp"
#include "support/capture.hpp"

namespace torvex {
namespace {

using testing::ConsoleCapture;
using testing::IndexRun;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

TEST(TestStatus, LordChiSquareAsStored) {
    struct Case {
        const char* what;
        float a2, va;  // group 2's discrimination; both groups' VA and VB
        TestStatus status;
    };
    const Case cases[] = {
        {"identical estimates: chi-square 0, p 1", 1.0f, 0.125f, TestStatus::Computed},
        {"bad determinant", 1.0f, 0.0f, TestStatus::NotComputed},
        {"chi-square far beyond 100: p 0", 101.0f, 0.125f, TestStatus::Computed},
        {"negative definite sum: negative chi-square, p 1 after the pauses", 1.5f, -0.125f,
         TestStatus::Computed},
        {"discrimination NaN: chi-square and p NaN", NaN, 0.125f, TestStatus::NotANumber},
    };
    IndexRun run;
    run.NITEM = static_cast<int>(std::size(cases));
    for (int i = 1; i <= run.NITEM; ++i) {
        const Case& c = cases[i - 1];
        run.item(i, 1.0f, 0.0f, 0.0f, c.a2, 0.0f, 0.0f);
        for (GroupTable* g : {&run.g1, &run.g2}) {
            g->VA(i) = c.va;
            g->VB(i) = c.va;
        }
    }
    ConsoleCapture console;  // the pauses end at the end of the input
    run.lordcs();
    ASSERT_EQ(run.r.PCHI(3), 0.0f);
    ASSERT_LT(run.r.CHI(4), 0.0f);
    for (int i = 1; i <= run.NITEM; ++i) {
        SCOPED_TRACE(cases[i - 1].what);
        EXPECT_EQ(test_status(run.r.CHI(i), run.r.PCHI(i)), cases[i - 1].status)
            << run.r.CHI(i) << " " << run.r.PCHI(i);
    }
}

TEST(TestStatus, ExactAreaTestsAsStored) {
    struct Case {
        const char* what;
        float a2, b2, va, vb;  // group 2's a and b; both groups' VA and VB
        TestStatus signed_area, h;
    };
    const Case cases[] = {
        {"equal discriminations: no H test", 1.0f, 1.0f, 0.01f, 0.04f, TestStatus::Computed,
         TestStatus::NotComputed},
        {"equal difficulties: Z(ESA) of 0, p 1; H by its limit", 2.0f, 0.0f, 0.01f, 0.04f,
         TestStatus::Computed, TestStatus::Computed},
        {"negative VB: both not a number", 2.0f, 1.0f, 0.01f, -0.04f, TestStatus::NotANumber,
         TestStatus::NotANumber},
        {"negative VA: H not a number", 2.0f, 1.0f, -10.0f, 0.04f, TestStatus::Computed,
         TestStatus::NotANumber},
        {"zero variance: infinite Z, p 0", 1.0f, 1.0f, 0.01f, 0.0f, TestStatus::Computed,
         TestStatus::NotComputed},
    };
    IndexRun run;
    run.NITEM = static_cast<int>(std::size(cases));
    for (int i = 1; i <= run.NITEM; ++i) {
        const Case& c = cases[i - 1];
        run.item(i, 1.0f, 0.0f, 0.0f, c.a2, c.b2, 0.0f);
        for (GroupTable* g : {&run.g1, &run.g2}) {
            g->VA(i) = c.va;
            g->VB(i) = c.vb;
        }
    }
    ConsoleCapture console;
    run.exact();
    ASSERT_EQ(run.r.ZESA(2), 0.0f);
    ASSERT_EQ(run.r.PESA(5), 0.0f);
    for (int i = 1; i <= run.NITEM; ++i) {
        SCOPED_TRACE(cases[i - 1].what);
        EXPECT_EQ(test_status(run.r.ZESA(i), run.r.PESA(i)), cases[i - 1].signed_area);
        EXPECT_EQ(test_status(run.r.ZH(i), run.r.PH(i)), cases[i - 1].h);
    }
}

}  // namespace
}  // namespace torvex

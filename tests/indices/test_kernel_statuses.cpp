// The statuses the kernels return with their values: by the model table,
// for a matrix that is not positive, for equal discriminations, for values
// that are not numbers, and for a statistic the p-value routine cannot take
// (where the dialogue pauses).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "indices/closed_areas.hpp"
#include "indices/exact_areas.hpp"
#include "indices/lord.hpp"

namespace torvex {
namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr Status C = Status::Computed, M = Status::NotForModel, N = Status::NotANumber,
                 I = Status::ImpossibleStatistic;

RunSettings run_of(ModelKind model, bool has_matrices, float A = 1.0f) {
    RunSettings run;
    run.model = model;
    run.has_matrices = has_matrices;
    run.D = 1.7f;
    run.equating = {A, 0.0f};
    return run;
}

ItemParameters item(float a, float b, float c = 0.0f) {
    ItemParameters p;
    using P = Parameter;
    p[P::A] = a;
    p[P::B] = b;
    p[P::C] = c;
    p[P::VA] = 0.01f;
    p[P::VB] = 0.02f;
    p[P::VC] = 0.001f;
    p[P::CAB] = 0.002f;
    return p;
}

// In the order of the statistics: CHI, ESA, EUA, H, CSA, CUA.
std::vector<Status> statuses(const RunSettings& run, const ItemParameters& g1,
                             const ItemParameters& g2) {
    const LordChiSquare chi = lord_chi_square(run, g1, g2);
    const ExactAreas e = exact_areas(run, g1, g2);
    const ClosedAreas c = closed_areas(run, g1, g2);
    return {chi.status, e.esa, e.eua, e.h, c.csa, c.cua};
}

TEST(KernelStatuses, FollowTheModelTable) {
    const ItemParameters g1 = item(1.0f, 0.0f, 0.2f), g2 = item(1.5f, 0.3f, 0.25f);
    const struct {
        ModelKind model;
        bool has_matrices;
        std::vector<Status> expected;
    } cases[] = {
        {ModelKind::TwoParameter, false, {M, C, C, M, C, C}},
        {ModelKind::TwoParameter, true, {C, C, C, C, C, C}},
        {ModelKind::OneParameter, true, {C, C, C, M, C, C}},
        {ModelKind::ThreeParameterFixedC, true, {C, C, C, C, C, C}},
        {ModelKind::ThreeParameterFreeC, true, {C, M, M, M, C, C}},
        {ModelKind::ThreeParameterFreeC, false, {M, M, M, M, C, C}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(statuses(run_of(c.model, c.has_matrices), g1, g2), c.expected)
            << model_info(c.model).name << " VARCOV " << c.has_matrices;
}

TEST(KernelStatuses, BadDeterminantAndEqualDiscriminations) {
    // Equal after equating: a1 = a2 / A.
    const RunSettings run = run_of(ModelKind::TwoParameter, true, 2.0f);
    ItemParameters g1 = item(1.5f, 0.0f), g2 = item(3.0f, 0.4f);
    g1[Parameter::VA] = g2[Parameter::VA] = 0.0f;  // a summed matrix with determinant < 0
    const LordChiSquare chi = lord_chi_square(run, g1, g2);
    EXPECT_EQ(chi.status, Status::BadDeterminant);
    EXPECT_EQ(chi.chi_square, 0.0f);
    EXPECT_EQ(chi.chi_square_p, 0.0f);
    const ExactAreas e = exact_areas(run, g1, g2);
    EXPECT_EQ(e.h, Status::EqualDiscriminations);
    EXPECT_EQ(e.h_statistic, 0.0f);
    EXPECT_EQ(e.esa, C);
}

TEST(KernelStatuses, NotANumberAndImpossibleStatistics) {
    const RunSettings run = run_of(ModelKind::TwoParameter, true);
    // A negative variance of b: no square root for Z(ESA) (NaN, so the
    // gamma function cannot take it), a fault recorded in the trace.
    ItemParameters g1 = item(1.0f, 0.0f), g2 = item(1.4f, 0.5f);
    g1[Parameter::VB] = -0.5f;
    Trace trace;
    const ExactAreas e = exact_areas(run, g1, g2, &trace);
    EXPECT_TRUE(std::isnan(e.signed_area_z));
    EXPECT_EQ(e.esa, I);
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.events().front().kind, TraceEvent::Kind::FunctionFault);
    EXPECT_STREQ(trace.events().front().function, "SQRT");
    bool paused = false;
    for (const TraceEvent& ev : trace.events())
        if (ev.kind == TraceEvent::Kind::Pause) paused = true;
    EXPECT_TRUE(paused);

    // A negative-definite summed matrix with a positive determinant gives a
    // negative chi-square, which the gamma function cannot take.
    ItemParameters n1 = item(1.0f, 0.0f), n2 = item(1.5f, 0.5f);
    for (ItemParameters* p : {&n1, &n2}) {
        (*p)[Parameter::VA] = -0.02f;
        (*p)[Parameter::VB] = -0.03f;
        (*p)[Parameter::CAB] = 0.0f;
    }
    const LordChiSquare chi = lord_chi_square(run, n1, n2);
    EXPECT_LT(chi.chi_square, 0.0f);
    EXPECT_EQ(chi.status, I);

    // A difficulty that is not a number: the areas are not numbers, and
    // neither is the Z the gamma function is given.
    ItemParameters b1 = item(1.0f, NaN), b2 = item(1.2f, 0.0f);
    const ExactAreas nan_areas = exact_areas(run, b1, b2);
    EXPECT_EQ(nan_areas.esa, I);  // its Z is not a number either
    EXPECT_EQ(nan_areas.eua, N);
}

}  // namespace
}  // namespace torvex

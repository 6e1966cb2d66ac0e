#include "indices/exact.hpp"

#include <cmath>
#include <cstdint>

#include "common/model.hpp"
#include "indices/kernel.hpp"
#include "numeric/single.hpp"
#include "numeric/tail.hpp"
#include "recio/elementary.hpp"
#include "recio/parallel_items.hpp"
#include "recio/recio.hpp"
#include "recio/runtime.hpp"

namespace torvex {
namespace {

constexpr const char* PROGRESS = "(1X,'CALCULATING EXACT AREA MEASURES'/)";

// pi as a float (bit pattern 0x40490FDB).
constexpr float PI = 3.14159274f;

// Partial derivatives of H with respect to b1, group 2's equated
// difficulty, a1 and a2*.
struct Slopes {
    float db1 = 0.0f;
    float db2 = 0.0f;
    float da1 = 0.0f;
    float da2 = 0.0f;
};

// The derivatives of H in the case the kernel took.  In the middle case E
// and L are the rounded exp(X) and ln(E1) of the kernel's X and E1.
Slopes h_slopes(const AreaKernel& k, float D, float a1, float a2, float A_squared) {
    switch (k.which) {
        case AreaKernel::Case::Low: return {1.0f, -1.0f, 0.0f, 0.0f};
        case AreaKernel::Case::High: return {-1.0f, 1.0f, 0.0f, 0.0f};
        case AreaKernel::Case::Middle: break;
    }
    // |X| < 80 and E1 >= 1 in the middle case: neither function can fault.
    const float E = to_single(std::exp(static_cast<double>(k.X)));
    const float L = to_single(std::log(static_cast<double>(k.E1)));
    Slopes s;
    s.db1 = to_single(1.0 - 2.0 * E / k.E1);
    s.db2 = to_single(-(1.0 - 2.0 * E / k.E1));
    s.da1 = to_single((2.0 / (static_cast<double>(D) * a1 * a1)) *
                      (static_cast<double>(k.X) * E / k.E1 - L));
    s.da2 = to_single(-(static_cast<double>(a1) * a1 /
                        (static_cast<double>(a2) * a2 / A_squared)) * s.da1);
    return s;
}

// Var(H) by the delta method, group 2 entering through its equated
// parameters; the six terms are added in this order.
float h_variance(const Slopes& s, float A_squared, float VA1, float VB1, float CAB1, float VA2,
                 float VB2, float CAB2) {
    const double db1 = s.db1, db2 = s.db2, da1 = s.da1, da2 = s.da2;
    return to_single(db1 * db1 * VB1 + db2 * db2 * VB2 * A_squared + da1 * da1 * VA1 +
                     da2 * da2 * VA2 / A_squared + 2.0 * db1 * da1 * CAB1 +
                     2.0 * db2 * da2 * CAB2);
}

// A statistic, its Z = value / sqrt(variance) and the two-tailed p-value of
// Z, Q(1/2, Z^2/2), with Z^2 formed from the unrounded quotient.
struct ZTest {
    float Z = 0.0f;
    float P = 0.0f;
};

ZTest z_test(float value, float variance) {
    const double z = value / recio::checked_sqrt(variance);
    const float T = to_single(z * z);
    return {to_single(z), tail_probability(0.5f, T, T)};
}

}  // namespace

// Exact signed and unsigned areas over the whole ability scale, without
// sampling variances.
void EXACT1(const std::int32_t& NPAR, const bool& FIXC, const float& D, const std::int32_t& NITEM,
            const float& A, const float& K, ConstItemSpan A1, ConstItemSpan B1,
            ConstItemSpan C1, ConstItemSpan A2, ConstItemSpan B2, ItemSpan ESA,
            ItemSpan EUA) {
    recio::CallFrame frame("EXACT1");
    recio::write(recio::CONSOLE_OUT, PROGRESS);
    const ModelKind model = model_kind(NPAR, FIXC);
    // The three-parameter model without a fixed c has no exact areas.
    if (model == ModelKind::ThreeParameterFreeC) return;

    recio::for_each_item(NITEM, [&](std::int32_t I) {
        const float S = difficulty_shift(A, K, B1(I), B2(I));
        if (model == ModelKind::OneParameter) {
            ESA(I) = S;
            EUA(I) = std::fabs(S);
            return;
        }
        // 1 - c is 1 in the two-parameter model and never stored.
        const double one_minus_c = model == ModelKind::TwoParameter ? 1.0 : 1.0 - C1(I);
        ESA(I) = to_single(one_minus_c * S);
        if (equal_discriminations(A1(I), A2(I), A)) {
            EUA(I) = std::fabs(to_single(one_minus_c * S));
        } else {
            const AreaKernel k = area_kernel(D, A1(I), equated_discrimination(A2(I), A), S);
            EUA(I) = to_single(one_minus_c * std::fabs(k.H));
        }
    });
}

// Exact areas with their sampling variances, Z tests, H statistics and the
// moments of the unsigned area when the groups do not differ.  Only a and b
// carry sampling error; A, K, D and c count as fixed.
void EXACT(const std::int32_t& NPAR, const bool& FIXC, const float& D, const std::int32_t& NITEM,
           const float& A, const float& K, ConstItemSpan A1, ConstItemSpan B1,
           ConstItemSpan C1, ConstItemSpan VA1, ConstItemSpan VB1, ConstItemSpan CAB1,
           ConstItemSpan A2, ConstItemSpan B2, ConstItemSpan VA2, ConstItemSpan VB2,
           ConstItemSpan CAB2, ItemSpan ESA, ItemSpan VESA, ItemSpan ZESA,
           ItemSpan PESA, ItemSpan EUA, ItemSpan EEUA, ItemSpan VEUA, ItemSpan H,
           ItemSpan VH, ItemSpan ZH, ItemSpan PH) {
    recio::CallFrame frame("EXACT");
    recio::write(recio::CONSOLE_OUT, PROGRESS);
    const ModelKind model = model_kind(NPAR, FIXC);
    if (model == ModelKind::ThreeParameterFreeC) return;

    // Moments of the half-normal distribution, and A^2, once per call.
    const float two_over_pi = to_single(2.0 / PI);
    const float one_minus_two_over_pi = to_single(1.0 - two_over_pi);
    const float A_squared = to_single(static_cast<double>(A) * A);
    const bool three_parameters = model == ModelKind::ThreeParameterFixedC;

    recio::for_each_item(NITEM, [&](std::int32_t I) {
        // 1 - c is 1 in the one- and two-parameter models and never stored.
        const double one_minus_c = three_parameters ? 1.0 - C1(I) : 1.0;
        const float S = difficulty_shift(A, K, B1(I), B2(I));
        const float Vb = to_single(static_cast<double>(A_squared) * VB2(I) + VB1(I));

        ESA(I) = to_single(one_minus_c * S);
        VESA(I) = to_single(one_minus_c * one_minus_c * Vb);
        const ZTest signed_test = z_test(ESA(I), VESA(I));
        ZESA(I) = signed_test.Z;
        PESA(I) = signed_test.P;

        if (model == ModelKind::OneParameter || equal_discriminations(A1(I), A2(I), A)) {
            EUA(I) = std::fabs(ESA(I));
            EEUA(I) = to_single(
                recio::checked_sqrt(static_cast<double>(two_over_pi) * VESA(I) / one_minus_c));
            VEUA(I) = to_single(static_cast<double>(one_minus_two_over_pi) * VESA(I));
            return;
        }

        const AreaKernel k = area_kernel(D, A1(I), equated_discrimination(A2(I), A), S);
        H(I) = k.H;
        const Slopes slopes = h_slopes(k, D, A1(I), A2(I), A_squared);
        VH(I) = h_variance(slopes, A_squared, VA1(I), VB1(I), CAB1(I), VA2(I), VB2(I), CAB2(I));
        const ZTest h_test = z_test(H(I), VH(I));
        ZH(I) = h_test.Z;
        PH(I) = h_test.P;

        EUA(I) = to_single(one_minus_c * std::fabs(H(I)));
        EEUA(I) = to_single(
            recio::checked_sqrt(one_minus_c * two_over_pi * static_cast<double>(VH(I))));
        VEUA(I) = to_single(one_minus_c * one_minus_c * one_minus_two_over_pi * VH(I));
    });
}

}  // namespace torvex

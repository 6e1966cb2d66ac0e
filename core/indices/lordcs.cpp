#include "indices/lordcs.hpp"

#include <cstdint>

#include "common/model.hpp"
#include "numeric/single.hpp"
#include "numeric/tail.hpp"
#include "recio/parallel_items.hpp"
#include "recio/recio.hpp"
#include "recio/runtime.hpp"

namespace torvex {
namespace {

// The statistic of one item before it is rounded, or no statistic when the
// summed variance-covariance matrix is not positive (a bad determinant).
struct ChiValue {
    bool good = false;
    double value = 0.0;
};

// The working values of one item: group 1's estimates minus group 2's
// equated ones, and the sums of the two groups' sampling (co)variances with
// group 2's transformed onto group 1's scale (A and K held fixed).
struct Differences {
    float DIFA, DIFB, DIFC;
    float SVA, SVB, SVC, SCAB, SCAC, SCBC;
};

double squared(double x) { return x * x; }

// Difficulty only: DIFB^2 / SVB.  An SVB that is not positive cannot weigh
// the difference and counts as a bad determinant.
ChiValue one_parameter(const Differences& d) {
    if (!(d.SVB > 0.0f)) return {};
    return {true, squared(d.DIFB) / d.SVB};
}

// Discrimination and difficulty: the difference vector weighed by the
// inverse of the summed 2 x 2 matrix.
ChiValue two_parameter(const Differences& d) {
    const double det = static_cast<double>(d.SVA) * d.SVB - squared(d.SCAB);
    if (!(det > 0.0)) return {};
    const float DET = to_single(det);
    return {true, (static_cast<double>(d.SVB) * squared(d.DIFA) -
                   2.0 * d.SCAB * d.DIFA * d.DIFB + static_cast<double>(d.SVA) * squared(d.DIFB)) /
                      DET};
}

// All three parameters: the inverse of the summed 3 x 3 matrix from its
// cofactors over the stored determinant, then the full quadratic form.
ChiValue three_parameter(const Differences& d) {
    const double SVA = d.SVA, SVB = d.SVB, SVC = d.SVC;
    const double SCAB = d.SCAB, SCAC = d.SCAC, SCBC = d.SCBC;
    const double det = SVA * (SVB * SVC - SCBC * SCBC) - SCAB * (SCAB * SVC - SCAC * SCBC) +
                       SCAC * (SCAB * SCBC - SVB * SCAC);
    if (!(det > 0.0)) return {};
    const float DET = to_single(det);
    const double WAA = to_single((SVB * SVC - SCBC * SCBC) / DET);
    const double WBB = to_single((SVA * SVC - SCAC * SCAC) / DET);
    const double WCC = to_single((SVA * SVB - SCAB * SCAB) / DET);
    const double WAB = to_single((SCAC * SCBC - SCAB * SVC) / DET);
    const double WAC = to_single((SCAB * SCBC - SVB * SCAC) / DET);
    const double WBC = to_single((SCAB * SCAC - SVA * SCBC) / DET);
    const double DIFA = d.DIFA, DIFB = d.DIFB, DIFC = d.DIFC;
    return {true, (WCC * DIFC + WBC * DIFB + WAC * DIFA) * DIFC +
                      (WBC * DIFC + WBB * DIFB + WAB * DIFA) * DIFB +
                      (WAC * DIFC + WAB * DIFB + WAA * DIFA) * DIFA};
}

}  // namespace

// Lord's chi-square of every item and its upper-tail probability.
void LORDCS(const std::int32_t& NPAR, const bool& FIXC, const std::int32_t& NITEM, const float& A,
            const float& K, ConstItemSpan A1, ConstItemSpan B1, ConstItemSpan C1,
            ConstItemSpan VA1, ConstItemSpan VB1, ConstItemSpan VC1,
            ConstItemSpan CAB1, ConstItemSpan CAC1, ConstItemSpan CBC1,
            ConstItemSpan A2, ConstItemSpan B2, ConstItemSpan C2, ConstItemSpan VA2,
            ConstItemSpan VB2, ConstItemSpan VC2, ConstItemSpan CAB2,
            ConstItemSpan CAC2, ConstItemSpan CBC2, ItemSpan CHI, ItemSpan PCHI) {
    recio::CallFrame frame("LORDCS");
    recio::write(recio::CONSOLE_OUT, "(1X,'CALCULATING LORD CHI-SQUARE'/)");

    // With a fixed c the lower asymptote is common to both groups and is
    // not compared: the item is tested on a and b as in the two-parameter
    // model.
    const ModelKind model = model_kind(NPAR, FIXC);
    const bool difficulty_only = model == ModelKind::OneParameter;
    const bool three_parameters = model == ModelKind::ThreeParameterFreeC;
    const float half_df = chi_square_half_df(model);
    const float A_squared = to_single(static_cast<double>(A) * A);
    const double slope = A;

    recio::for_each_item(NITEM, [&](std::int32_t I) {
        Differences d{};
        d.DIFB = to_single(B1(I) - (slope * B2(I) + K));
        d.SVB = to_single(VB1(I) + static_cast<double>(A_squared) * VB2(I));
        if (!difficulty_only) {
            d.DIFA = to_single(A1(I) - A2(I) / slope);
            d.SVA = to_single(VA1(I) + VA2(I) / static_cast<double>(A_squared));
            d.SCAB = to_single(static_cast<double>(CAB1(I)) + CAB2(I));
        }
        if (three_parameters) {
            d.DIFC = to_single(static_cast<double>(C1(I)) - C2(I));
            d.SVC = to_single(static_cast<double>(VC1(I)) + VC2(I));
            d.SCAC = to_single(CAC1(I) + CAC2(I) / slope);
            d.SCBC = to_single(CBC1(I) + slope * CBC2(I));
        }

        const ChiValue chi = difficulty_only    ? one_parameter(d)
                              : three_parameters ? three_parameter(d)
                                                 : two_parameter(d);
        if (!chi.good) {
            recio::write(recio::CONSOLE_OUT, "(1X,'ITEM ',I3,' HAS BAD DETERMINANT!'/)", {I});
            return;
        }
        CHI(I) = to_single(chi.value);
        PCHI(I) = tail_probability(half_df, chi.value, CHI(I));
    });
}

}  // namespace torvex

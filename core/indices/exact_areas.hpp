// The exact signed and unsigned areas between the two groups' item
// characteristic curves over the whole ability scale, for one item: with
// matrices also their sampling variances, Z tests, the H statistic and the
// moments of the unsigned area when the groups do not differ.
#pragma once

#include "common/parameters.hpp"
#include "common/settings.hpp"
#include "common/status.hpp"
#include "indices/linking_term.hpp"
#include "numeric/trace.hpp"

namespace torvex {

struct ExactAreas {
    float signed_area = 0.0f, signed_area_variance = 0.0f, signed_area_z = 0.0f,
          signed_area_p = 0.0f;
    // With matrices: EEUA the dialogue's E(EUA), sqrt((1 - c)(2/pi)V), and
    // MEUA the mean of the half-normal EUA = (1 - c)|X|, X ~ N(0, V) (V the
    // variance of the difference of the curves' locations, or Var(H)):
    // (1 - c) sqrt((2/pi)V).  They agree when c = 0.  VEUA = (1 - c)^2
    // (1 - 2/pi) V.
    float unsigned_area = 0.0f, expected_unsigned_area = 0.0f, mean_unsigned_area = 0.0f,
          unsigned_area_variance = 0.0f;
    float h_statistic = 0.0f, h_variance = 0.0f, h_z = 0.0f, h_p = 0.0f;
    Status esa = Status::NotForModel;  // ESA and, with matrices, its test
    Status eua = Status::NotForModel;  // EUA and, with matrices, its moments
    Status h = Status::NotForModel;    // H and its test
};

// One item's cost in curve evaluations (see common/work.hpp).
inline constexpr double EXACT_AREAS_WORK = 30.0;

// The areas of item parameters `reference` (group 1) and `focal` (group 2 on
// its own scale; its c is not read, the lower asymptote of group 1 being
// the common one).  Only a and b carry sampling error; A, K, D and c count
// as fixed.  Under a free c the areas are infinite: nothing is computed.
// Without matrices (run.has_matrices false) only ESA and EUA are.  Entries not
// computed stay 0.
ExactAreas exact_areas(const RunSettings& run, const ItemParameters& reference,
                       const ItemParameters& focal, Trace* trace = nullptr);

// The same with linked A and K: Var(ESA) and Var(H) from the covariance of
// the equated parameters with the linking's term added (linking_term.hpp),
// and their Z tests from those variances; the areas themselves are the
// same.  Needs matrices.
ExactAreas exact_areas(const RunSettings& run, const ItemParameters& reference,
                       const ItemParameters& focal, const LinkingCovariance& linking,
                       Trace* trace = nullptr);

}  // namespace torvex

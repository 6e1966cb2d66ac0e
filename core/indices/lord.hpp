// Lord's chi-square test of the difference between the two groups' item
// parameter estimates, for one item.
#pragma once

#include "common/parameters.hpp"
#include "common/settings.hpp"
#include "common/status.hpp"
#include "indices/linking_term.hpp"
#include "numeric/trace.hpp"

namespace torvex {

struct LordChiSquare {
    float chi_square = 0.0f;    // the statistic
    float chi_square_p = 0.0f;  // its upper-tail probability
    Status status = Status::NotForModel;
};

// One item's cost in curve evaluations (see common/work.hpp).
inline constexpr double LORD_CHI_SQUARE_WORK = 20.0;

// Half the degrees of freedom of Lord's chi-square, the first argument of
// its p-value's upper_incomplete_gamma.
float chi_square_half_df(ModelKind model);

// The statistic of item parameters `reference` (group 1) and `focal` (group
// 2, on its own scale), weighed by the inverse of the sum of the two groups'
// sampling variance-covariance matrices, group 2's carried onto group 1's
// scale with A and K held fixed.  The parameters compared are those of
// run.parameterisation: a, b and c as given (the default, the dialogue's
// figures), or the slope-intercept form (wald_form.hpp), whose summed
// matrix is the delta method's, each entry stored before the same
// quadratic form.  Needs matrices (run.has_matrices).  A summed
// matrix that is not positive gives a bad determinant and no statistic (0
// and 0).  Reads only the parameters the model has.
LordChiSquare lord_chi_square(const RunSettings& run, const ItemParameters& reference,
                              const ItemParameters& focal, Trace* trace = nullptr);

// The same test with linked A and K: the summed matrix is the covariance of
// the differences with the linking's term added (linking_term.hpp), the
// statistic and its p-value computed from it exactly as above.
LordChiSquare lord_chi_square(const RunSettings& run, const ItemParameters& reference,
                              const ItemParameters& focal, const LinkingCovariance& linking,
                              Trace* trace = nullptr);

}  // namespace torvex

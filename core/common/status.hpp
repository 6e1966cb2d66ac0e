// Whether a kernel computed its statistic for an item, or why not.
#pragma once

namespace torvex {

enum class Status {
    Computed,
    BadDeterminant,        // Lord's chi-square: the summed matrix is not positive
    EqualDiscriminations,  // H: the two discriminations are equal after equating
    NotForModel,           // the model has no such statistic (or no matrices were given)
    NotANumber,            // computed, but the value or its p-value is not a number
    ImpossibleStatistic,   // the p-value routine met a statistic it cannot take (a
                           // pause in the dialogue); the p-value is not reported
    MissingInput,          // a parameter the statistic needs is missing from a group's
                           // table (NA, "." or an empty cell); nothing is computed
    NoLinking,             // a linking-aware test when A and K were given, not linked:
                           // they have no sampling error to carry
    NoLinkingError,        // a linking-aware test when the linked A and K have no
                           // standard errors (the criterion's second derivatives at its
                           // minimum are not positive definite)
    NotPositiveDefinite,   // replication: a group's sampling covariance block of the
                           // item is not positive definite, so it cannot be drawn from
    DrawsOutOfRange,       // replication: a group's draws kept falling outside the
                           // parameters' range (a <= 0, c outside [0, 1))
    BeyondPrecision,       // closed areas: the curves agree so closely over the interval
                           // that the areas' rounding error bound exceeds 1e-10 of CUA
    TooFewDraws,           // replication: fewer draws than the usable share gave the
                           // index a number (draws not linked, or not a number)
    ConstrainedEqual,      // concurrent calibration: an anchor's parameters are one
                           // estimate shared by both groups, so the comparison is 0 by
                           // construction; its value is shown, no test is made
};

// The names the outputs give statuses.
inline const char* status_name(Status status) {
    switch (status) {
        case Status::Computed: return "computed";
        case Status::BadDeterminant: return "bad_determinant";
        case Status::EqualDiscriminations: return "equal_discriminations";
        case Status::NotForModel: return "not_for_model";
        case Status::NotANumber: return "not_a_number";
        case Status::ImpossibleStatistic: return "impossible_statistic";
        case Status::MissingInput: return "missing_input";
        case Status::NoLinking: return "no_linking";
        case Status::NoLinkingError: return "no_linking_error";
        case Status::NotPositiveDefinite: return "not_positive_definite";
        case Status::DrawsOutOfRange: return "draws_out_of_range";
        case Status::BeyondPrecision: return "beyond_precision";
        case Status::TooFewDraws: return "too_few_draws";
        case Status::ConstrainedEqual: return "constrained_equal";
    }
    return "unknown";
}

// Whether the values of a statistic are shown (computed, perhaps not a
// number), and whether its p-value is: a statistic the p-value routine could
// not take keeps its value but has no p-value.
inline bool values_shown(Status status) {
    return status == Status::Computed || status == Status::NotANumber ||
           status == Status::ImpossibleStatistic || status == Status::ConstrainedEqual;
}
inline bool p_shown(Status status) {
    return status == Status::Computed || status == Status::NotANumber;
}

}  // namespace torvex

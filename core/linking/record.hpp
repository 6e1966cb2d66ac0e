// What linking did: the constants of each round and the items it flagged,
// as the outcome of a batch run records them.
#pragma once

#include <optional>
#include <vector>

#include "linking/settings.hpp"

namespace torvex::linking {

// The standard errors of a round's constants and their covariance, by the
// delta method (linking_error.hpp), and the covariance of the anchors'
// parameters they come from.
struct ConstantsError {
    double se_A = 0.0, se_K = 0.0, cov_AK = 0.0;
    bool full_matrices = false;  // the groups' covariance files; else each item's own block
};

// One round of linking: the constants it gave and the items it flagged.
struct Round {
    double A = 1.0, K = 0.0;       // in double precision, before storing
    double criterion = 0.0;        // value of the Haebara or Stocking-Lord criterion
    int iterations = 0;            // evaluations of the criterion
    std::vector<int> anchors;      // item numbers used in this round
    std::vector<int> flagged;      // item numbers flagged with these constants
    // The standard errors of this round's constants: with matrices only,
    // when the round's items were computed (the flagging filled them).
    std::optional<ConstantsError> error;
};

struct Record {
    Settings settings;
    std::vector<Round> rounds;  // one without purification
    bool settled = true;        // the flagged set repeated before the last round
    std::optional<ConstantsError> error;  // with sampling variances only
};

}  // namespace torvex::linking

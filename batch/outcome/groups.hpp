// What a batch run of several focal groups hands its writers: each focal
// group's run against the reference, exactly as that pair's two-group run
// gives it, and the joint tests of every item over all the groups that
// hold it.
#pragma once

#include <string>
#include <vector>

#include "outcome/outcome.hpp"

namespace torvex::outcome {

// One joint test of an item: its statistic, chi-square p-value and degrees
// of freedom (the groups holding the item times the parameters each
// compares; for the signed areas, the groups), and its status.
struct JointResult {
    float statistic = 0.0f;
    float p_value = 0.0f;
    int df = 0;
    Status status = Status::NotForModel;
};

// One item of the joint tests: its label (its number as text when items
// are matched by position), its number in each group's outcome (0 where
// the group does not hold it), and the tests.
struct JointItem {
    std::string label;
    std::vector<int> items;  // [group]
    int groups = 0;          // the focal groups holding the item
    JointResult wald, wald_linked, area, area_linked;
};

// The joint purification of the groups' anchors: the items each round's
// joint test flagged, which left the anchors of every group in the next.
struct JointRound {
    std::vector<std::string> flagged;
};

struct GroupsOutcome {
    std::vector<std::string> names;   // [group]
    std::vector<Outcome> pairs;       // [group]: the group against the reference
    std::vector<JointItem> joint;     // in the reference's item order
    // The p-value families of the joint tests over the items (the run's
    // adjustment and alpha).
    PFamily wald, wald_linked, area, area_linked;
    bool linked = false;   // the linking-aware tests were computed (linked, with matrices)
    bool areas = false;    // the model has signed areas
    std::string parameterisation = "difficulty";  // of the Wald tests
    std::string purify = "joint";     // "joint" or "group"
    std::string adjust_over = "items";  // "items" or "items-and-groups"
    std::vector<JointRound> rounds;   // joint purification's rounds; empty without
    bool settled = true;              // the flagged set repeated before the last round
    // The covariance of every group's constants, (A_1, K_1, ..., A_G, K_G),
    // 2G x 2G by rows; empty without the linking error.
    std::vector<double> constants_covariance;
};

}  // namespace torvex::outcome

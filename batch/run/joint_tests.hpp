// The joint tests of a run of several focal groups: every item's joint
// Wald test and joint signed-area test over the groups that hold it, plain
// and with the covariance of every group's linking constants, and their
// p-value families over the items.
#pragma once

#include <vector>

#include "job/job.hpp"
#include "outcome/groups.hpp"
#include "run/groups_run.hpp"

namespace torvex::batch {

// Fills g.joint, its families, `linked`, `areas` and the constants'
// covariance from g.pairs (computed) and the readings they came from.
void joint_tests(const job::Job& job, const std::vector<PairReading>& pairs,
                 const ReferenceReading& reference, outcome::GroupsOutcome& g);

// A concurrent model's anchors: an item whose parameters are one estimate
// for the reference and every focal group holding it (an anchor of every
// pair's likelihood-ratio record) has no joint test to make, so its joint
// tests' status becomes constrained_equal, as its statistics in each pair,
// and the joint tests' p-value families are filled again.
void mark_constrained_joint(const job::Job& job, outcome::GroupsOutcome& g);

}  // namespace torvex::batch

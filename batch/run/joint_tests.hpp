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

}  // namespace torvex::batch

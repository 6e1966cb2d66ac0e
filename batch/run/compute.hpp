// The computing part of a batch run: every index of every item by the
// dialogue's own routines, with the console kept quiet, no pause waiting
// for the user and no command run, and each statistic's status.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "common/parameters.hpp"
#include "outcome/outcome.hpp"

namespace torvex::batch {

// What the computing routines need to know of the run.
struct RunConstants {
    std::int32_t NPAR = 2;
    bool FIXC = false;
    bool VARCOV = false;
    std::int32_t NITEM = 0;
    float D = 1.0f, A = 1.0f, K = 0.0f, THETA1 = -4.0f, THETA2 = 4.0f;
};

// Both groups' parameters with item I in entry I - 1 of all nine columns,
// the focal group's already in the reference group's item order, and the
// items' labels (empty strings when the files carry none).
struct Groups {
    GroupParameters reference, focal;
    std::vector<std::string> labels;
    std::size_t items() const { return reference.items(); }
};

// Called after each block of items with the items done and the items in all.
using ProgressCallback = std::function<void(std::size_t done, std::size_t total)>;

// Fills the outcome's parameters, equated focal parameters, results,
// statuses and p-value families by the dialogue's routines over all items
// at once.  Items whose statistic the dialogue would have paused on, or
// reported on the console (a bad determinant), get a warning line each on
// `warnings`, which also receives the routines' function-fault diagnostics.
void compute(const RunConstants& run, const Groups& groups, outcome::Outcome& out,
             std::ostream& warnings, const ProgressCallback& progress = {});

}  // namespace torvex::batch

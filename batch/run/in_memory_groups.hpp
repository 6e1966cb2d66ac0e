// A run of one reference and several focal groups held in memory (the R
// package): each focal group's frame run against the reference frame as
// compute_frames runs a pair, and the joint tests over all of them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/diagnostic.hpp"
#include "outcome/groups.hpp"
#include "run/compute.hpp"
#include "tables/covariance.hpp"
#include "tables/frame.hpp"

namespace torvex::batch {

struct ComputedGroups {
    std::optional<outcome::GroupsOutcome> outcome;  // none when the run was refused
    std::vector<Diagnostic> faults;
    std::string warnings;
};

// One focal group in memory: its name, its frame and its covariance
// matrix (nullptr: none).
struct FocalFrame {
    std::string name;
    const tables::Frame* frame = nullptr;
    const tables::CovarianceInput* covariance = nullptr;
};

// The run that `settings` describe (as compute_frames reads them; [groups]
// too) over the reference frame and the focal groups, whose names must be
// unique and not empty; or, with groups.column and no focal groups, over
// the reference frame as one long table of every group.
ComputedGroups compute_frame_groups(const std::vector<std::string>& settings,
                                    const tables::Frame& reference,
                                    const tables::CovarianceInput* reference_covariance,
                                    const std::vector<FocalFrame>& focals);

}  // namespace torvex::batch

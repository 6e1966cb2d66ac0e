// How the items of the two groups' tables correspond.
#pragma once

#include <string>
#include <vector>

#include "common/diagnostic.hpp"
#include "tables/table.hpp"

namespace torvex::tables {

// focal_of_reference[i] is the focal row (from 0) of reference row i.  By
// label when both tables have labels: every label must appear once in each
// table (labels found in one group only, and labels found twice, are
// listed).  Otherwise by position: both tables must have the same number of
// rows.  Empty when there are faults.
struct Matching {
    std::vector<int> focal_of_reference;
    std::vector<Diagnostic> faults;
};

Matching match_items(const Table& reference, const std::string& reference_path,
                     const Table& focal, const std::string& focal_path);

}  // namespace torvex::tables

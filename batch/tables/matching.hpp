// How the items of the two groups' tables correspond.
#pragma once

#include <string>
#include <vector>

#include "common/diagnostic.hpp"
#include "tables/table.hpp"

namespace torvex::tables {

// How items are matched: Auto by label when both tables have labels, by
// position when neither has (labels in one table only are a fault); Label
// and Common need labels in both tables; Position matches row by row.
enum class MatchMode { Auto, Label, Position, Common };

// reference_rows[k] and focal_rows[k] are the rows (from 0) of the k-th
// item compared, in the reference table's order.  By label every label must
// appear once in each table (labels found in one group only, and labels
// found twice, are listed); Common compares the items both tables have and
// lists the others in reference_only and focal_only.  By position both
// tables must have the same number of rows.  Empty when there are faults.
struct Matching {
    std::vector<int> reference_rows, focal_rows;
    std::vector<std::string> reference_only, focal_only;  // Common: the items left out
    bool by_label = false;
    std::vector<Diagnostic> faults;
};

Matching match_items(const Table& reference, const std::string& reference_path,
                     const Table& focal, const std::string& focal_path,
                     MatchMode mode = MatchMode::Auto);

}  // namespace torvex::tables

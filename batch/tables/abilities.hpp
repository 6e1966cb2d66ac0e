// Reading the focal examinees' ability estimates: one column, named in the
// header row, of a CSV table (a header with a comma) or a whitespace table
// (any other header).  Every row after the header is one examinee; a cell
// that is missing ("NA", "." or empty: an examinee without an estimate) is
// passed over and counted; any other cell must be a finite number.  As in
// parameter tables, the column is named once, and every row has as many
// fields as the header, or every row one more (the row names of R's
// write.table, passed over); the file is read whole within its bounds
// (files/read_input.hpp) and refused when it is UTF-16 text.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "common/diagnostic.hpp"

namespace torvex::tables {

struct AbilitiesReading {
    std::vector<double> theta;   // in the file's order
    std::size_t missing = 0;     // rows without an estimate
    std::vector<Diagnostic> faults;
};

// Reads the column `column` (compared without regard to case) of the file;
// at most `most` estimates.  `key` names the job key in messages.
AbilitiesReading read_abilities(const std::string& path, const std::string& column,
                                std::size_t most, const std::string& key = "dfit.file");

}  // namespace torvex::tables

// The CSV output of a batch run: a header row, then one row per item with
// both groups' parameters, the focal group's equated ones, and every
// statistic with its variance, Z, p-value, adjusted p-value, flag and
// status.  It reads only the outcome.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

#include "outcome/outcome.hpp"

namespace torvex::csv {

// Writes the whole table.  Rows end in LF; every number (adjusted p-values
// too) is in its shortest form that reads back to the same single-precision
// value.  A cell is empty
// where the model has no such parameter or the statistic was not computed
// (its status says why); a computed value that is not a number is "NaN",
// infinities are "inf" and "-inf".
void write_csv(const outcome::Outcome& outcome, std::ostream& out);

// The table's parts, as write_csv writes them: the header row alone, and
// the rows of items [first, last) (numbered from 0).  Each reads only the
// outcome, so blocks of rows can be written on several threads at once.
void write_csv_header(const outcome::Outcome& outcome, std::ostream& out);
void write_csv_rows(const outcome::Outcome& outcome, std::size_t first, std::size_t last,
                    std::ostream& out);

// A field quoted as RFC 4180 asks when it holds a comma, a quote, a line
// end or leading or trailing blanks; otherwise as it is.
std::string quoted(std::string_view field);

}  // namespace torvex::csv

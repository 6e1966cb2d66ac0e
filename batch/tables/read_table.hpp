// Reading parameter tables: CSV files and whitespace-separated tables with a
// header row that names the columns, any number of items.  The forms are
// described in tables/records.hpp, the column names in tables/columns.hpp
// and the numbers in tables/cells.hpp.
//
// In both forms the header row follows `skip` lines, which are passed over
// whatever they hold; every row after it is one item, with as many fields as
// the header, or one more: then the first field is the item's label (R's
// write.table), as is a first column under an empty header cell (R's
// write.csv).  Every cell of a recognised parameter column is a number or
// missing ("NA", "." or empty: NaN); labels are kept without surrounding
// blanks.  A UTF-8 byte-order mark at the start of the file is passed
// over; UTF-16 and Latin-1 files are read when the options say so, and
// otherwise refused with what they look like.
//
// Each fault has its place: the file, its line (from 1) where it has one,
// and the column (the field's position in its row, from 1) where the fault
// is in one field.  A fault of one column names it in the message as the
// header writes it: `column "b": not a number: "high"`.
#pragma once

#include <string>
#include <vector>

#include "common/diagnostic.hpp"
#include "tables/table.hpp"

namespace torvex::tables {

struct TableReading {
    Table table;
    std::vector<Diagnostic> faults;
    // With options.group_column and no group_value: every value of the
    // column, in the order of their first rows.
    std::vector<std::string> groups;
};

// Reads a table.  With faults the table holds the rows that could be read
// (every column present has one entry per such row); it is usable only
// without faults.
TableReading read_table(const std::string& path, TableForm form, int skip,
                        const TableOptions& options = {});

}  // namespace torvex::tables

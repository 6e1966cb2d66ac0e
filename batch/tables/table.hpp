// A parameter table as read from a CSV or whitespace-separated file with a
// header row: the item labels when the file has a label column, and the
// parameter columns the header names.
#pragma once

#include <string>
#include <vector>

#include "common/parameters.hpp"

namespace torvex::tables {

struct Table {
    std::vector<std::string> labels;   // empty when the file has no label column
    GroupParameters columns;           // columns the file lacks stay empty
    std::vector<std::string> present;  // canonical names of the columns found:
                                       // label a b c va vb vc cab cac cbc
    std::vector<std::string> header;   // the header row's names as written
};

// A fault of a table: the file, the line (from 1), the column's header name
// (empty when the fault is not in one column) and what is wrong.
struct TableFault {
    std::string file;
    int line = 0;
    std::string column;
    std::string message;
};

}  // namespace torvex::tables

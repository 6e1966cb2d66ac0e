// A parameter table as read from a CSV or whitespace-separated file with a
// header row: the item labels when the file has a label column, and the
// parameter columns the header names.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "common/parameters.hpp"

namespace torvex::tables {

// The two forms of a table file.
enum class TableForm { Csv, Whitespace };

struct Table {
    std::vector<std::string> labels;   // empty when the file has no label column
    GroupParameters columns;           // columns the file lacks stay empty
    std::vector<std::string> present;  // canonical names of the columns found:
                                       // label a b c va vb vc cab cac cbc
    std::vector<std::string> header;   // the header row's names as written
};

// The number of items (rows) of a table: the length of its longest column.
inline std::size_t rows(const Table& table) {
    std::size_t n = table.labels.size();
    for (Parameter p : ALL_PARAMETERS) n = std::max(n, table.columns[p].size());
    return n;
}

}  // namespace torvex::tables

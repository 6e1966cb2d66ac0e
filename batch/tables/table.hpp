// A parameter table as read from a CSV or whitespace-separated file with a
// header row: the item labels when the file has a label column, and the
// parameter columns the header names.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/model.hpp"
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
    std::vector<int> lines;            // the line (from 1) each item row starts on
    // The slope-intercept form's d, vd, cad, cdc and the upper asymptote u,
    // in that order; empty when the file has no such column.
    std::array<std::vector<float>, 5> extra;
    // Columns no name of tables/columns.hpp names that a polytomous item
    // may fill (tables/polytomous.hpp: polytomous_column): a per-item model
    // column and numbered parameter columns (b1, d2, var_b1, cov_ab1, ...),
    // each with its header name and its cells as written, one per row.
    struct RawColumn {
        std::string name;
        int field = 0;  // its position in the row, from 1
        std::vector<std::string> cells;
    };
    std::vector<RawColumn> raw;
};

// Whether a header name no column names may be a polytomous item's: the
// model column ("model", "itemtype", "type") or a numbered name of a step,
// its variance, standard error or covariance (b1, d2, var_b1, se_d1,
// cov_ab1, cov(b1,b2), ...).
bool polytomous_column(std::string_view name);

// How a table's text is read, beyond its form: the CSV field delimiter, the
// decimal mark, the text encoding; the model the run reads (cells of other
// columns may be missing) and D (slope-intercept columns are turned into a
// and b with it); the group's key ("reference", "focal") that messages name.
enum class Encoding { Utf8, Latin1, Utf16 };

struct TableOptions {
    char delimiter = ',';
    char decimal = '.';
    Encoding encoding = Encoding::Utf8;
    ModelKind model = ModelKind::ThreeParameterFreeC;
    bool has_matrices = true;
    double D = 1.0;
    bool zero_covariances = false;
    std::string group = "reference";
    // One long table of several groups: the column that names each row's
    // group (matched without regard to case; empty: none), and the group
    // whose rows are read.  With a column and no value the table's groups
    // are listed (TableReading::groups) and no row is kept.
    std::string group_column;
    std::string group_value;
    std::string group_key = "groups.column";  // the key that names the column, for messages
};

// The number of items (rows) of a table: the length of its longest column.
inline std::size_t rows(const Table& table) {
    std::size_t n = table.labels.size();
    for (Parameter p : ALL_PARAMETERS) n = std::max(n, table.columns[p].size());
    return n;
}

}  // namespace torvex::tables

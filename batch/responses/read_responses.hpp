// Reading a group's response file: one row per person (or per response
// pattern), one column per item, with a header row that names the items.
//
// The file is read whole by files::read_input and split into records by the
// tables' rules (tables/records.hpp): CSV with a chosen delimiter or
// whitespace fields, quoted labels, a UTF-8 byte-order mark passed over,
// UTF-16 and Latin-1 by the group's encoding.  Rows may be named as R
// writes them: a header one field shorter than the rows (write.table) or an
// empty first header cell (write.csv) makes the first field the person's id.
//
// A response cell is 0 (wrong), 1 (right; "0.0" and "1.0" as a program
// with floating-point columns writes them are taken too), a score 0..m of
// an item scored so (ResponseOptions::highest_score) or missing: "NA",
// ".", an empty cell, or the job's own code.  Besides the items a file may
// have an id column, a weight column (a number of at least 0 per row) or a
// count column (the number of persons who gave the row's pattern, a whole
// number of at least 0), each named by the job.  Every cell that is none of
// these is refused with its file, line and column, as a ragged row is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/diagnostic.hpp"
#include "tables/frame.hpp"
#include "tables/table.hpp"

namespace torvex::responses {

// A cell's response: wrong, right, or missing.
inline constexpr std::int8_t MISSING_RESPONSE = -1;
// The highest score of an item scored 0..m (20 categories at most).
inline constexpr int MAX_SCORE = 19;
// The scores above their items' highest that score_faults places, at most.
inline constexpr std::size_t MAX_SCORE_FAULTS = 20;

struct ResponseOptions {
    tables::TableForm form = tables::TableForm::Csv;
    char delimiter = ',';
    tables::Encoding encoding = tables::Encoding::Utf8;
    int skip = 0;                  // lines before the header row
    std::string id;                // the header names of the id, weight and count
    std::string weight;            // columns; empty when the file has none
    std::string count;
    std::string missing;           // a code read as missing besides NA, "." and empty
    // The highest score a cell may hold: 1 for right/wrong responses, up to
    // 19 for a test with items scored 0..m (each item's own m is checked by
    // score_faults).
    int highest_score = 1;
    std::string group = "reference";  // the job's key of the group, as messages name it
    // One long file of several groups: the column that says each row's
    // group (not an item), and the group whose rows are read; with no
    // group_value the rows are not read, only the column's values listed
    // (ResponseData::groups).
    std::string group_column;
    std::string group_value;
};

// The persons (or patterns) of a file that hold at least one response.
struct ResponseData {
    std::vector<std::string> items;   // the items' labels, from the header
    std::vector<int> item_columns;    // the column (from 1) of each item in the file
    int header_line = 0;
    std::vector<std::int8_t> cells;   // rows() * items.size(), by rows: 0, 1 or MISSING_RESPONSE
    std::vector<double> weights;      // per row: its weight or count, else 1
    std::vector<std::string> ids;     // per row, when the file names its persons
    std::vector<int> lines;           // the line (from 1) each row starts on
    bool counts = false;              // weights are counts of persons
    std::size_t empty_rows = 0;       // rows without any response, left out
    int first_empty_line = 0;
    // With a group column and no group value: its values, in the order of
    // their first rows.
    std::vector<std::string> groups;

    std::size_t rows() const { return lines.size(); }
    std::int8_t at(std::size_t row, std::size_t item) const {
        return cells[row * items.size() + item];
    }
    // The number of persons: the counts' sum, else the rows.
    double persons() const;
};

struct ResponseReading {
    ResponseData data;
    std::vector<Diagnostic> faults;  // the data are usable only without faults
};

ResponseReading read_responses(const std::string& path, const ResponseOptions& options);

// Reads responses from text already in memory (the file's bytes), placing
// faults at `name`; read_responses reads the file and calls it.
ResponseReading read_response_text(std::string bytes, const std::string& name,
                                   const ResponseOptions& options);

// Reads responses from a frame in memory (an R data frame): its column
// names are the header, each row one person; number cells 0, 1 or NaN
// (missing), text cells as a file's.  Faults are placed at the frame's
// name, the row (from 1) as the line and the column (from 1) as the column.
ResponseReading read_response_frame(const tables::Frame& frame, const ResponseOptions& options);

// What keeps the responses from a calibration of `parameters` parameters
// per item (1, 2 or 3), each placed at the item's header cell: an item no
// one answered, an item everyone who answered it answered right (or
// wrong), whose difficulty has no finite estimate; and a group with fewer
// persons than the model's free parameters.
std::vector<Diagnostic> calibration_faults(const ResponseData& data, const std::string& path,
                                           int parameters);

// What keeps the responses from a calibration of items scored 0..m, their
// category counts (m + 1, 2 for a dichotomous item) declared per item:
// each score above its item's m, placed at its cell (file:line:column);
// each item whose data have fewer categories than declared, or leave a
// category between 0 and the highest score unused (no finite threshold;
// merging categories would change the item's model, so the file is
// refused rather than the categories collapsed), placed at the item's
// header cell; and a group with fewer persons than the test's `parameters`
// free parameters.  `declared` says where the counts come from, for the
// messages.
std::vector<Diagnostic> score_faults(const ResponseData& data, const std::string& path,
                                     const std::vector<int>& categories, int parameters,
                                     const std::string& declared);

}  // namespace torvex::responses

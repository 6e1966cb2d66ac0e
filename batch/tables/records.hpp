// Splitting a table's text into records of fields, in either form.
//
// CSV files follow RFC 4180: fields separated by commas, a field in double
// quotes may hold commas, line ends and doubled quotes; lines end in CR LF
// or LF (a lone CR ends a line too); a missing last line end is accepted;
// empty lines are passed over.
//
// Whitespace tables separate fields by blanks and tabs; a field in double
// quotes may hold blanks (a doubled quote stands for one), as R's
// write.table writes them.  Empty lines and lines whose first character
// other than a blank is "#" are passed over as comments.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "tables/table.hpp"

namespace torvex::tables {

// One record of the file: its fields and the line it starts on, or what
// kept it from being split and the field (from 1) where that happened.
struct Record {
    int line = 0;
    std::vector<std::string> fields;
    std::string fault;
    int fault_field = 0;
};

// The same record with its fields as views: over the split text where a
// field is written as it reads, over `unquoted` where a quoted field held a
// doubled quote.  `text` is the record's whole text without its line end.
// Valid while the text and the record are; a large file's cells are not
// copied one by one.
struct RecordView {
    int line = 0;
    std::vector<std::string_view> fields;
    std::deque<std::string> unquoted;
    std::string_view text;
    std::string fault;
    int fault_field = 0;
};

// The text without a UTF-8 byte-order mark at its start.
std::string_view without_byte_order_mark(std::string_view text);

// Splits the text into records of either form, line by line.
class Splitter {
public:
    // CSV fields are separated by `delimiter` (a comma, or a semicolon as
    // spreadsheets with decimal commas write them).
    Splitter(std::string_view text, TableForm form, char delimiter = ',')
        : text_(text), form_(form), delimiter_(delimiter) {}

    // Passes over `count` lines, whatever they hold.
    void skip_lines(int count);

    // The next record; false at the end of the text.
    bool next(Record& record);
    bool next(RecordView& record);

private:
    bool at_line_end() const;
    void end_line();
    void skip_blanks();
    std::size_t unquoted_end(char one, char other) const;
    void rest_of_line();
    bool quoted(RecordView& record, std::string_view& field, bool multiline);
    void csv_record(RecordView& record);
    void whitespace_record(RecordView& record);
    void fault(RecordView& record, std::string message);
    void text_after_quote(RecordView& record);

    std::string_view text_;
    TableForm form_;
    char delimiter_;
    std::size_t pos_ = 0;
    int line_ = 1;
    RecordView view_;  // reused by next(Record&)
};

}  // namespace torvex::tables

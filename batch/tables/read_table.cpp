// Reading parameter tables: the file is taken in whole, split into records
// (CSV or whitespace fields), the header row's names are matched against the
// column names, and every row fills one entry of each recognised column.
#include "tables/read_table.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string_view>
#include <utility>

#include "common/printable.hpp"
#include "tables/cells.hpp"
#include "tables/columns.hpp"
#include "tables/faults.hpp"
#include "tables/records.hpp"

namespace torvex::tables {
namespace {

// At most this many faults of single cells are listed for one file; the
// rest are counted in one more fault.
constexpr std::size_t MAX_CELL_FAULTS = 20;

class TableReader {
public:
    TableReader(const std::string& path, TableReading& reading) : path_(path), r_(reading) {}

    void run(TableForm form, int skip);

private:
    Place at(int line, int column = 0) const { return Place::in_file(path_, line, column); }
    void fault(Place place, std::string message) {
        r_.faults.push_back({std::move(place), std::move(message)});
    }
    // A fault of the cell in field i (from 0) of the row on `line`.
    void cell_fault(int line, std::size_t i, const std::string& message) {
        if (cell_faults_++ < MAX_CELL_FAULTS)
            r_.faults.push_back(column_fault(at(line, static_cast<int>(i) + 1),
                                             r_.table.header[i], message));
    }
    bool read_header(const Record& header);
    void read_row(const Record& row);

    const std::string& path_;
    TableReading& r_;
    // Per field of the header: the column it fills, if any.
    std::vector<const ColumnName*> columns_;
    std::size_t cell_faults_ = 0;
};

// The column whose values a column gives: a standard error gives its
// variance's.
const ColumnName& filled_by(const ColumnName& column) {
    return column.parameter ? column_of(*column.parameter) : label_column();
}

bool TableReader::read_header(const Record& header) {
    Table& table = r_.table;
    if (!header.fault.empty()) {
        fault(at(header.line, header.fault_field),
              "the header row cannot be read: " + header.fault);
        return false;
    }
    std::map<const ColumnName*, std::size_t> filled;  // the field that fills each column
    for (std::size_t i = 0; i < header.fields.size(); ++i) {
        const std::string& name = header.fields[i];
        table.header.push_back(name);
        const ColumnName* column = column_named(name);
        if (column) {
            const ColumnName& target = filled_by(*column);
            const auto [earlier, first] = filled.emplace(&target, i);
            if (!first) {
                r_.faults.push_back(column_fault(
                    at(header.line, static_cast<int>(i) + 1), name,
                    "the columns " + in_quotes(header.fields[earlier->second]) + " and " +
                        in_quotes(name) + " both give the " + std::string(target.meaning) +
                        "; keep one of them"));
                column = nullptr;
            }
        }
        columns_.push_back(column);
    }
    // The label first, then the parameters in the order of ALL_PARAMETERS.
    if (filled.count(&label_column())) table.present.emplace_back(label_column().canonical);
    for (Parameter p : ALL_PARAMETERS)
        if (filled.count(&column_of(p))) table.present.emplace_back(column_of(p).canonical);
    return true;
}

void TableReader::read_row(const Record& row) {
    if (!row.fault.empty()) {
        fault(at(row.line, row.fault_field), row.fault);
        return;
    }
    if (row.fields.size() != columns_.size()) {
        fault(at(row.line), "the row has " + std::to_string(row.fields.size()) +
                                " fields, but the header names " +
                                std::to_string(columns_.size()) + " columns");
        return;
    }
    Table& table = r_.table;
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        const ColumnName* column = columns_[i];
        if (column == nullptr) continue;
        const std::string& cell = row.fields[i];
        if (!column->parameter) {
            std::string label(trimmed(cell));
            if (label.empty()) cell_fault(row.line, i, "the item's label is empty");
            if (const auto why = unprintable(label)) cell_fault(row.line, i, "the item's label " + *why);
            table.labels.push_back(std::move(label));
            continue;
        }
        const CellValue value = parameter_value(cell, column->standard_error);
        if (!value.fault.empty()) cell_fault(row.line, i, value.fault);
        table.columns[*column->parameter].push_back(value.value);
    }
}

void TableReader::run(TableForm form, int skip) {
    std::error_code error;
    if (std::filesystem::is_directory(path_, error)) {
        fault(at(0), "cannot open the table: it is a folder");
        return;
    }
    std::ifstream in(path_, std::ios::binary);
    if (!in) {
        fault(at(0), std::string("cannot open the table: ") + std::strerror(errno));
        return;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string text = std::move(bytes).str();

    Splitter splitter(without_byte_order_mark(text), form);
    splitter.skip_lines(std::max(skip, 0));
    Record record;
    if (!splitter.next(record)) {
        fault(at(0), "the table has no header row" +
                         (skip > 0 ? " after the " + std::to_string(skip) + " lines skipped"
                                   : std::string()));
        return;
    }
    const int header_line = record.line;
    if (!read_header(record)) return;
    std::size_t rows_read = 0;
    while (splitter.next(record)) {
        read_row(record);
        ++rows_read;
    }
    if (cell_faults_ > MAX_CELL_FAULTS) {
        fault(at(0), "and " + std::to_string(cell_faults_ - MAX_CELL_FAULTS) +
                         " more cells that cannot be read");
    }
    if (rows_read == 0) fault(at(header_line), "the table has no item rows after its header row");
}

}  // namespace

TableReading read_table(const std::string& path, TableForm form, int skip) {
    TableReading reading;
    TableReader(path, reading).run(form, skip);
    return reading;
}

}  // namespace torvex::tables

// Reading parameter tables: the file is taken in whole, split into records
// (CSV or whitespace fields), the header row's names are matched against the
// column names, and every row fills one entry of each recognised column.
#include "tables/read_table.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <cctype>
#include <sstream>
#include <string_view>
#include <utility>

#include "common/printable.hpp"
#include "files/read_input.hpp"
#include "numeric/shortest.hpp"
#include "tables/cells.hpp"
#include "tables/columns.hpp"
#include "tables/faults.hpp"
#include "tables/frame.hpp"
#include "tables/records.hpp"
#include "tables/text_form.hpp"

namespace torvex::tables {
namespace {

// At most this many faults of single cells are listed for one file; the
// rest are counted in one more fault.
constexpr std::size_t MAX_CELL_FAULTS = 20;

class TableReader {
public:
    TableReader(const std::string& path, const TableOptions& options, TableReading& reading)
        : path_(path), options_(options), r_(reading) {
        for (Parameter p : needed(options.model, options.has_matrices)) needed_[static_cast<int>(p)] = true;
    }

    void run(TableForm form, int skip);
    void run(const Frame& frame);

private:
    Place at(int line, int column = 0) const { return Place::in_file(path_, line, column); }
    void fault(Place place, std::string message) {
        r_.faults.push_back({FaultKind::Input, std::move(place), std::move(message)});
    }
    // A fault of the cell in field i (from 0) of the row on `line`.
    void cell_fault(int line, std::size_t i, const std::string& message) {
        if (cell_faults_++ < MAX_CELL_FAULTS)
            r_.faults.push_back(column_fault(at(line, static_cast<int>(i) + 1),
                                             r_.table.header[i], message));
    }
    bool read_header(const Record& header);
    void label_first_field();
    bool labelled() const {
        return std::find(columns_.begin(), columns_.end(), &label_column()) != columns_.end();
    }
    // A cell of field i that no column names, kept while the table has no
    // label column: such a field that holds texts may be the labels.
    void keep_spare(std::size_t i, std::string_view cell);
    void label_from_spare();
    void check_row_names(const Frame& frame);
    void read_row(const Record& row);
    // One cell of a recognised column (field i, from 0, of the row on
    // `line`): written as text, a label, or a parameter's value with the
    // cell as it reads (a number cell of a frame has no text of its own).
    void store_text(int line, std::size_t i, const std::string& cell);
    void store_label(int line, std::size_t i, std::string label);
    // `shown()` gives the cell's text, asked for only when a message needs it.
    template <class Shown>
    void store_value(int line, std::size_t i, const CellValue& value, const Shown& shown);
    std::vector<float>& values_of(const ColumnName& column) {
        return column.parameter ? r_.table.columns[*column.parameter]
                                : r_.table.extra[static_cast<std::size_t>(column.extra) - 1];
    }
    bool decoded(std::string& bytes, std::string& text);
    void check_header_split(const Record& header);
    // Whether the run reads the values of a column (a slope-intercept table's
    // d and its matrix entries give b's, the upper asymptote is checked).
    bool used(const ColumnName& column) const {
        // A table that may hold polytomous items keeps the slope and its
        // variance for them whatever the dichotomous model reads.
        if (column.parameter && !r_.table.raw.empty() &&
            (*column.parameter == Parameter::A || *column.parameter == Parameter::VA))
            return true;
        if (column.parameter) return needed_[static_cast<int>(*column.parameter)];
        switch (column.extra) {
            case Extra::Intercept: return true;
            case Extra::VarIntercept: return needed_[static_cast<int>(Parameter::VB)];
            case Extra::CovSlopeIntercept: return needed_[static_cast<int>(Parameter::CAB)];
            case Extra::CovInterceptC: return needed_[static_cast<int>(Parameter::CBC)];
            case Extra::Upper:
            case Extra::None: return false;
        }
        return false;
    }
    std::string key(const char* name) const { return options_.group + "." + name; }

    const std::string& path_;
    const TableOptions& options_;
    TableReading& r_;
    bool needed_[PARAMETER_COUNT] = {};
    bool first_row_ = true;
    // Per field of the header: the column it fills, if any.
    std::vector<const ColumnName*> columns_;
    // Per field of the header: its entry of Table::raw, or -1.
    std::vector<int> raw_;
    std::size_t cell_faults_ = 0;
    // The field of options_.group_column, once the header is read.
    std::optional<std::size_t> group_field_;
    // Per field no column names: its cells, and whether one of them is a
    // text (neither a number nor missing).
    struct Spare {
        std::vector<std::string> cells;
        bool text = false;
    };
    std::vector<Spare> spare_;
};

std::string trimmed_name(std::string_view name) { return std::string(trimmed(name)); }

// The names R gives a header cell that is empty (read.csv: "X", "X.1";
// readr: "...1"; pandas: "Unnamed: 0"), compared without regard to case.
bool empty_header_name(std::string_view name) {
    const std::string_view t = trimmed(name);
    auto lower_is = [&t](std::string_view w) {
        return t.size() == w.size() && std::equal(t.begin(), t.end(), w.begin(), [](char a, char b) {
                   return std::tolower(static_cast<unsigned char>(a)) == b;
               });
    };
    return t.empty() || lower_is("x") || lower_is("x.1") || lower_is("...1") ||
           lower_is("unnamed: 0");
}



// A header name as the group column is matched: without the blanks around
// it, in lower case (ASCII).
std::string plain(std::string_view name) {
    std::string out(trimmed(name));
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The column whose values a column gives: a standard error gives its
// variance's.
const ColumnName& filled_by(const ColumnName& column) {
    if (column.parameter) return column_of(*column.parameter);
    if (column.extra != Extra::None) return column_of(column.extra);
    return label_column();
}

// The UTF-8 text of a Latin-1 one: every byte is its code point.
std::string from_latin1(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (const char ch : bytes) {
        const auto u = static_cast<unsigned char>(ch);
        if (u < 0x80) {
            text += ch;
        } else {
            text += static_cast<char>(0xC0 | (u >> 6));
            text += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return text;
}

void append_utf8(std::string& text, std::uint32_t c) {
    if (c < 0x80) {
        text += static_cast<char>(c);
    } else if (c < 0x800) {
        text += static_cast<char>(0xC0 | (c >> 6));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        text += static_cast<char>(0xE0 | (c >> 12));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (c >> 18));
        text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The UTF-8 text of UTF-16 bytes: big-endian after FE FF, else
// little-endian (after FF FE, or without a mark, as Windows writes it).
// False when the bytes are not UTF-16 (an odd count, a lone surrogate).
bool from_utf16(std::string_view bytes, std::string& text) {
    bool big = false;
    if (bytes.size() >= 2) {
        const auto b0 = static_cast<unsigned char>(bytes[0]), b1 = static_cast<unsigned char>(bytes[1]);
        if (b0 == 0xFE && b1 == 0xFF) {
            big = true;
            bytes.remove_prefix(2);
        } else if (b0 == 0xFF && b1 == 0xFE) {
            bytes.remove_prefix(2);
        }
    }
    if (bytes.size() % 2 != 0) return false;
    auto unit = [&](std::size_t i) -> std::uint32_t {
        const auto hi = static_cast<unsigned char>(bytes[big ? i : i + 1]);
        const auto lo = static_cast<unsigned char>(bytes[big ? i + 1 : i]);
        return (static_cast<std::uint32_t>(hi) << 8) | lo;
    };
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        std::uint32_t c = unit(i);
        if (c >= 0xD800 && c < 0xDC00) {
            if (i + 2 >= bytes.size()) return false;
            const std::uint32_t low = unit(i + 2);
            if (low < 0xDC00 || low >= 0xE000) return false;
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        } else if (c >= 0xDC00 && c < 0xE000) {
            return false;
        }
        append_utf8(text, c);
    }
    return true;
}

// Whether the bytes are valid UTF-8.
bool valid_utf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto u = static_cast<unsigned char>(bytes[i]);
        std::size_t follow = 0;
        std::uint32_t c = 0;
        if (u < 0x80) {
            ++i;
            continue;
        } else if (u >= 0xC2 && u < 0xE0) {
            follow = 1;
            c = u & 0x1F;
        } else if (u >= 0xE0 && u < 0xF0) {
            follow = 2;
            c = u & 0x0F;
        } else if (u >= 0xF0 && u < 0xF5) {
            follow = 3;
            c = u & 0x07;
        } else {
            return false;
        }
        if (i + follow >= bytes.size()) return false;
        for (std::size_t k = 1; k <= follow; ++k) {
            const auto f = static_cast<unsigned char>(bytes[i + k]);
            if ((f & 0xC0) != 0x80) return false;
            c = (c << 6) | (f & 0x3F);
        }
        if ((follow == 2 && (c < 0x800 || (c >= 0xD800 && c < 0xE000))) ||
            (follow == 3 && (c < 0x10000 || c > 0x10FFFF)))
            return false;
        i += follow + 1;
    }
    return true;
}

bool TableReader::read_header(const Record& header) {
    Table& table = r_.table;
    if (!header.fault.empty()) {
        fault(at(header.line, header.fault_field),
              "the header row cannot be read: " + header.fault);
        return false;
    }
    std::map<const ColumnName*, std::size_t> filled;  // the field that fills each column
    // An empty first header cell, as R's write.csv writes above row names,
    // names the label column unless another column does.
    bool named_label = false;
    for (const std::string& name : header.fields)
        named_label = named_label || column_named(name) == &label_column();
    for (std::size_t i = 0; i < header.fields.size(); ++i) {
        const std::string& name = header.fields[i];
        table.header.push_back(name);
        const ColumnName* column = column_named(name);
        if (i == 0 && trimmed(name).empty() && !named_label) column = &label_column();
        if (column == nullptr) {
            if (const auto meant = mangled_column(name))
                r_.faults.push_back(column_fault(
                    at(header.line, static_cast<int>(i) + 1), name,
                    "this looks like the column " + in_quotes(*meant) +
                        " with its name changed by R (read.csv's check.names): read the file "
                        "with check.names = FALSE, or rename the column " +
                        in_quotes(*meant)));
        }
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
        if (!options_.group_column.empty() && plain(name) == plain(options_.group_column)) {
            // The group column is read for its groups alone.
            group_field_ = i;
            column = nullptr;
        }
        columns_.push_back(column);
        raw_.push_back(-1);
        if (column == nullptr && group_field_ != i && polytomous_column(name)) {
            raw_.back() = static_cast<int>(table.raw.size());
            table.raw.push_back({trimmed_name(name), static_cast<int>(i) + 1, {}});
        }
    }
    if (!options_.group_column.empty() && !group_field_) {
        fault(at(header.line), "the header row has no column " + in_quotes(options_.group_column) +
                                   ", which " + options_.group_key + " names as the groups' column");
        return false;
    }
    // The label first, then the parameters in the order of ALL_PARAMETERS.
    if (filled.count(&label_column())) table.present.emplace_back(label_column().canonical);
    for (Parameter p : ALL_PARAMETERS)
        if (filled.count(&column_of(p))) table.present.emplace_back(column_of(p).canonical);
    if (filled.count(&column_of(Extra::Intercept)) && filled.count(&column_of(Parameter::B))) {
        fault(at(header.line), "the columns " + in_quotes(header.fields[filled[&column_of(Parameter::B)]]) +
                                   " and " +
                                   in_quotes(header.fields[filled[&column_of(Extra::Intercept)]]) +
                                   " both give the difficulty (b, or the intercept d of a "
                                   "slope-intercept table); keep one of them");
        return false;
    }
    return true;
}

// R's write.table writes row names without a header cell of their own: a
// header one field shorter than the rows means the first field of every
// row is the item's label.
void TableReader::label_first_field() {
    Table& table = r_.table;
    columns_.insert(columns_.begin(), &label_column());
    raw_.insert(raw_.begin(), -1);
    for (Table::RawColumn& c : table.raw) ++c.field;
    table.header.insert(table.header.begin(), "row names");
    if (group_field_) ++*group_field_;
    if (table.present.empty() || table.present.front() != label_column().canonical)
        table.present.insert(table.present.begin(), std::string(label_column().canonical));
}

// A CSV header that is one field holding semicolons was written with
// semicolons between the fields (as spreadsheets with decimal commas do).
void TableReader::check_header_split(const Record& header) {
    if (options_.delimiter != ',' || header.fields.size() != 1) return;
    if (header.fields[0].find(';') == std::string::npos) return;
    fault(at(header.line),
          "the header row is split by semicolons (';'), not commas: the file looks like a "
          "spreadsheet's semicolon-separated export; set " + key("delimiter") +
              " = \";\" (and " + key("decimal") + " = \",\" when its numbers have decimal commas)");
}

void TableReader::read_row(const Record& row) {
    if (!row.fault.empty()) {
        fault(at(row.line, row.fault_field), row.fault);
        return;
    }
    if (first_row_ && !labelled() && row.fields.size() == columns_.size() + 1) label_first_field();
    first_row_ = false;
    if (row.fields.size() != columns_.size()) {
        fault(at(row.line), "the row has " + std::to_string(row.fields.size()) +
                                " fields, but the header names " +
                                std::to_string(columns_.size()) + " columns");
        return;
    }
    if (group_field_) {
        // A long table of several groups: the rows of one group, or the
        // list of groups.
        const std::string group(trimmed(row.fields[*group_field_]));
        if (options_.group_value.empty()) {
            if (std::find(r_.groups.begin(), r_.groups.end(), group) == r_.groups.end())
                r_.groups.push_back(group);
            return;
        }
        if (group != options_.group_value) return;
    }
    r_.table.lines.push_back(row.line);
    const bool spare = !labelled();
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        if (columns_[i] != nullptr) store_text(row.line, i, row.fields[i]);
        else if (raw_[i] >= 0) r_.table.raw[static_cast<std::size_t>(raw_[i])].cells.push_back(row.fields[i]);
        else if (spare && i != group_field_) keep_spare(i, row.fields[i]);
    }
}

void TableReader::keep_spare(std::size_t i, std::string_view cell) {
    if (spare_.size() <= i) spare_.resize(columns_.size());
    Spare& s = spare_[i];
    s.cells.emplace_back(cell);
    if (!s.text && !missing_cell(cell) && !number_value(cell)) s.text = true;
}

// A table without a label column takes its labels from a field no column
// names that holds texts: the first field under a name R gives an empty
// header cell, else the one such field; several are refused, as items
// could then be paired by the wrong labels or by position.
void TableReader::label_from_spare() {
    if (labelled() || !r_.faults.empty()) return;
    std::vector<std::size_t> texts;
    for (std::size_t i = 0; i < spare_.size(); ++i)
        if (spare_[i].text && spare_[i].cells.size() == r_.table.lines.size()) texts.push_back(i);
    if (texts.empty()) return;
    std::size_t pick = texts.front();
    if (!(pick == 0 && empty_header_name(r_.table.header[0])) && texts.size() > 1) {
        std::string names;
        for (std::size_t k = 0; k < texts.size(); ++k)
            names += (k == 0 ? "" : k + 1 == texts.size() ? " and " : ", ") +
                     in_quotes(r_.table.header[texts[k]]);
        fault(at(0), "the columns " + names +
                         " hold texts and none is named as the item labels: name the label "
                         "column \"label\" (or \"item\"), or drop the others");
        return;
    }
    columns_[pick] = &label_column();
    std::vector<std::string>& cells = spare_[pick].cells;
    for (std::size_t k = 0; k < cells.size(); ++k)
        store_label(r_.table.lines[k], pick, std::string(trimmed(cells[k])));
    r_.table.present.insert(r_.table.present.begin(), std::string(label_column().canonical));
    spare_.clear();
}

void TableReader::store_text(int line, std::size_t i, const std::string& cell) {
    const ColumnName* column = columns_[i];
    if (column == &label_column()) {
        store_label(line, i, std::string(trimmed(cell)));
        return;
    }
    // A missing value is NaN: passed over in a column the run does not
    // read, the item's missing input in one it reads.
    if (missing_cell(cell)) {
        values_of(*column).push_back(NAN);
        return;
    }
    store_value(line, i, parameter_value(cell, column->standard_error, options_.decimal),
                [&] { return std::string(trimmed(cell)); });
}

void TableReader::store_label(int line, std::size_t i, std::string label) {
    if (label.empty()) cell_fault(line, i, "the item's label is empty");
    if (const auto why = unprintable(label)) cell_fault(line, i, "the item's label " + *why);
    r_.table.labels.push_back(std::move(label));
}

template <class Shown>
void TableReader::store_value(int line, std::size_t i, const CellValue& value,
                              const Shown& shown) {
    const ColumnName& column = *columns_[i];
    if (!value.fault.empty()) {
        cell_fault(line, i, value.fault);
    } else if (column.extra == Extra::Upper && value.value != 1.0f) {
        cell_fault(line, i,
                   "the upper asymptote is " + in_quotes(shown()) +
                       "; the models compared here have an upper asymptote of 1, so an item "
                       "with another one (a four-parameter item) cannot be compared");
    }
    // c is kept under a model without it, where any value but 0 is refused.
    const bool kept = used(column) || column.extra == Extra::Upper ||
                      (column.parameter == Parameter::C && !column.standard_error);
    values_of(column).push_back(kept ? value.value : NAN);
}

// The file's text as UTF-8, by the group's encoding; false, with a fault
// that says what the file seems to be and which key reads it, when the
// bytes are not in that encoding.
bool TableReader::decoded(std::string& bytes, std::string& text) {
    if (const auto why = decode_text(bytes, options_.encoding, "the table", options_.group, text)) {
        fault(at(0), *why);
        return false;
    }
    return true;
}

void TableReader::run(TableForm form, int skip) {
    std::string bytes;
    if (const auto failed = files::read_input(path_, files::TABLE_BOUNDS, "the table", bytes)) {
        r_.faults.push_back({FaultKind::Input, at(0), failed->message, failed->resources});
        return;
    }
    std::string text;
    if (!decoded(bytes, text)) return;

    Splitter splitter(without_byte_order_mark(text), form, options_.delimiter);
    splitter.skip_lines(std::max(skip, 0));
    Record record;
    if (!splitter.next(record)) {
        fault(at(0), "the table has no header row" +
                         (skip > 0 ? " after the " + std::to_string(skip) + " lines skipped"
                                   : std::string()));
        return;
    }
    const int header_line = record.line;
    if (form == TableForm::Csv) check_header_split(record);
    if (!r_.faults.empty()) return;
    if (!read_header(record)) return;
    std::size_t rows_read = 0;
    while (splitter.next(record)) {
        read_row(record);
        ++rows_read;
    }
    label_from_spare();
    if (cell_faults_ > MAX_CELL_FAULTS) {
        fault(at(0), "and " + std::to_string(cell_faults_ - MAX_CELL_FAULTS) +
                         " more cells that cannot be read");
    }
    if (rows_read == 0) fault(at(header_line), "the table has no item rows after its header row");
    else if (group_field_ && !options_.group_value.empty() && r_.table.lines.empty())
        fault(at(header_line), "the table has no rows of the group " +
                                   in_quotes(options_.group_value) + " in its column " +
                                   in_quotes(options_.group_column));
    if (group_field_ && options_.group_value.empty()) return;
    if (r_.faults.empty())
        slope_intercept(r_.table, options_.D, options_.zero_covariances);
}

// A frame in memory: its column names are the header row (after an empty
// first cell when the frame has row names, which then give the labels, as
// R's write.csv writes them) and each of its rows one item row.  Text
// cells are read as a file's cells are; number cells are rounded once to
// single precision, NaN being a missing cell.  Faults are placed at the
// frame's name, its row (from 1) and the column's position.
void TableReader::run(const Frame& frame) {
    Record header;
    header.line = 0;
    const bool row_names = !frame.row_names.empty();
    if (row_names) header.fields.emplace_back();
    for (const FrameColumn& column : frame.columns) header.fields.push_back(column.name);
    if (!read_header(header)) return;
    const std::size_t first = row_names ? 1 : 0;
    // The row names are the labels unless a column is (then they must agree).
    const bool row_labels = row_names && columns_[0] == &label_column();
    const bool spare = !labelled();
    Table& table = r_.table;
    table.lines.reserve(frame.rows);
    for (std::size_t row = 0; row < frame.rows; ++row) {
        const int line = static_cast<int>(row) + 1;
        if (group_field_) {
            // A long table of several groups: the rows of one group, or
            // the list of groups, as a file's rows are read.
            const FrameColumn& cells = frame.columns[*group_field_ - first];
            const std::string group =
                cells.text ? std::string(trimmed(cells.texts[row]))
                : std::isnan(cells.numbers[row]) ? std::string()
                                                 : shortest_text(cells.numbers[row]);
            if (options_.group_value.empty()) {
                if (std::find(r_.groups.begin(), r_.groups.end(), group) == r_.groups.end())
                    r_.groups.push_back(group);
                continue;
            }
            if (group != options_.group_value) continue;
        }
        table.lines.push_back(line);
        if (row_labels) store_label(line, 0, std::string(trimmed(frame.row_names[row])));
        for (std::size_t k = 0; k < frame.columns.size(); ++k) {
            const std::size_t i = first + k;
            if (i == group_field_) continue;  // read for the groups alone
            const ColumnName* column = columns_[i];
            const FrameColumn& cells = frame.columns[k];
            if (column == nullptr) {
                if (raw_[i] >= 0)
                    table.raw[static_cast<std::size_t>(raw_[i])].cells.push_back(
                        cells.text                       ? cells.texts[row]
                        : std::isnan(cells.numbers[row]) ? std::string("NA")
                                                         : shortest_text(cells.numbers[row]));
                else if (spare && cells.text) keep_spare(i, cells.texts[row]);
                continue;
            }
            if (cells.text) {
                store_text(line, i, cells.texts[row]);
            } else if (column == &label_column()) {
                store_label(line, i, std::isnan(cells.numbers[row])
                                         ? std::string()
                                         : shortest_text(cells.numbers[row]));
            } else if (std::isnan(cells.numbers[row])) {
                values_of(*column).push_back(NAN);
            } else {
                const double number = cells.numbers[row];
                store_value(line, i, parameter_number(number, column->standard_error),
                            [number] { return shortest_text(number); });
            }
        }
    }
    if (cell_faults_ > MAX_CELL_FAULTS) {
        fault(at(0), "and " + std::to_string(cell_faults_ - MAX_CELL_FAULTS) +
                         " more cells that cannot be read");
    }
    if (frame.rows == 0) fault(at(0), "the table has no item rows");
    else if (group_field_ && !options_.group_value.empty() && table.lines.empty())
        fault(at(0), "the table has no rows of the group " + in_quotes(options_.group_value) +
                         " in its column " + in_quotes(options_.group_column));
    if (group_field_ && options_.group_value.empty()) return;
    label_from_spare();
    if (row_names && !row_labels) check_row_names(frame);
    if (r_.faults.empty()) slope_intercept(r_.table, options_.D, options_.zero_covariances);
}

// A frame with row names and a label column: both must give the same
// labels, or the items could be paired by the wrong ones.
void TableReader::check_row_names(const Frame& frame) {
    const std::vector<std::string>& labels = r_.table.labels;
    // The rows read (one group's of a long table): row k is the frame's
    // row lines[k] - 1.
    const std::vector<int>& lines = r_.table.lines;
    if (!r_.faults.empty() || labels.size() != lines.size()) return;
    std::size_t differ = 0, first = 0;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const auto row = static_cast<std::size_t>(lines[k] - 1);
        if (trimmed(frame.row_names[row]) != labels[k] && differ++ == 0) first = k;
    }
    if (differ == 0) return;
    std::size_t field = 0;
    while (columns_[field] != &label_column()) ++field;
    fault(at(lines[first]),
          "the row names and the column " + in_quotes(r_.table.header[field]) +
              " give different labels (" + std::to_string(differ) + " rows, the first " +
              in_quotes(frame.row_names[static_cast<std::size_t>(lines[first] - 1)]) + " and " +
              in_quotes(labels[first]) +
              "); keep one of them: drop the row names (rownames(x) <- NULL) or the column");
}

}  // namespace

bool polytomous_column(std::string_view name) {
    // Lower case, without the separators R and calibration programs put in
    // such names ("cov(a,b1)", "var_b1", "b.1").
    std::string plain_name;
    for (char c : trimmed(name)) {
        if (c == ' ' || c == '\t' || c == '_' || c == '.' || c == '(' || c == ')' || c == ',') continue;
        plain_name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (plain_name == "model" || plain_name == "itemtype" || plain_name == "type") return true;
    const bool numbered = std::any_of(plain_name.begin(), plain_name.end(),
                                      [](char c) { return c >= '0' && c <= '9'; });
    for (const char* start : {"b", "d", "var", "se", "cov"})
        if (numbered && plain_name.starts_with(start)) return true;
    return false;
}

std::optional<std::string> decode_text(std::string& bytes, Encoding encoding,
                                       const std::string& what, const std::string& group,
                                       std::string& text) {
    const std::string key = group + ".encoding";
    const std::string_view view(bytes);
    switch (encoding) {
        case Encoding::Utf16:
            if (from_utf16(view, text)) return std::nullopt;
            return what + " cannot be read as UTF-16 text (" + key +
                   " = \"utf-16\"): it has an odd number of bytes or a broken surrogate pair";
        case Encoding::Latin1:
            text = from_latin1(view);
            return std::nullopt;
        case Encoding::Utf8: break;
    }
    if (const std::optional<std::string> sign = utf16_sign(view))
        return what + " is UTF-16 text (" + *sign +
               "), as Windows programs often save it, not UTF-8: set " + key +
               " = \"utf-16\", or save it as UTF-8";
    if (!valid_utf8(view))
        return what + " is not UTF-8 text (it holds bytes that UTF-8 does not allow); it looks "
                      "like Latin-1 (ISO 8859-1 or Windows-1252), as older spreadsheets save it: "
                      "set " + key + " = \"latin-1\", or save it as UTF-8";
    text = std::move(bytes);
    return std::nullopt;
}

TableReading read_frame(const Frame& frame, const TableOptions& options) {
    TableReading reading;
    TableReader(frame.name, options, reading).run(frame);
    return reading;
}

TableReading read_table(const std::string& path, TableForm form, int skip,
                        const TableOptions& options) {
    TableReading reading;
    TableReader(path, options, reading).run(form, skip);
    return reading;
}

}  // namespace torvex::tables

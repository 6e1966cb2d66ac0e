// Reading response files: the bytes decoded by the group's encoding, split
// into records by the tables' splitter, the header's names sorted into the
// id, weight, count and item columns, and every row's cells checked.
#include "responses/read_responses.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <utility>

#include "common/printable.hpp"
#include "common/quoted.hpp"
#include "files/read_input.hpp"
#include "numeric/shortest.hpp"
#include "tables/cells.hpp"
#include "tables/faults.hpp"
#include "tables/records.hpp"
#include "tables/text_form.hpp"

namespace torvex::responses {
namespace {

// At most this many faults of single cells are listed for one file.
constexpr std::size_t MAX_CELL_FAULTS = 20;

// Each header field has one of these roles. read_row walks the fields by role, so a row's meaning
// is settled once, when the header is read.
enum class Role { Item, Id, Weight, Count, Group };

// One reader serves one file. run decodes and splits the bytes, gives the first record to
// read_header and each later one to read_row, and both write into the caller's ResponseReading. A
// header with a fault ends the run before the first data row, so read_row can rely on the roles
// and item labels agreeing.
class ResponseReader {
public:
    ResponseReader(const std::string& name, const ResponseOptions& options, ResponseReading& r)
        : name_(name), options_(options), r_(r) {}

    void run(std::string bytes);

private:
    Place at(int line, int column = 0) const { return Place::in_file(name_, line, column); }
    void fault(Place place, std::string message, FaultKind kind = FaultKind::Input) {
        r_.faults.push_back({kind, std::move(place), std::move(message)});
    }
    // Takes the field's index from 0 and quotes that column's header name, so header_ must stay
    // aligned with the rows' fields. The counter also rises past the limit, since run reports the
    // excess from it.
    void cell_fault(int line, std::size_t field, const std::string& message) {
        if (cell_faults_++ < MAX_CELL_FAULTS)
            r_.faults.push_back(tables::column_fault(at(line, static_cast<int>(field) + 1),
                                                     header_[field], message));
    }
    bool read_header(const tables::Record& header);
    void read_row(const tables::Record& row);
    void name_rows();
    std::optional<std::int8_t> response(std::string_view cell) const;
    std::string key(const char* name) const { return options_.group + "." + name; }

    // The name, the options and the result are held by reference and must outlive the reader. Both
    // callers use it as a temporary within one statement.
    const std::string& name_;
    const ResponseOptions& options_;
    ResponseReading& r_;
    std::vector<std::string> header_;
    std::vector<Role> roles_;
    // True until a row without a splitter fault has been compared with the header's width; a row
    // the splitter refused leaves it set.
    bool first_row_ = true;
    std::size_t cell_faults_ = 0;
    std::size_t group_rows_ = 0;  // rows of options_.group_value
    // Scratch for one row's responses in item order, kept as a member so its storage is reused
    // from row to row. It is copied into the data only once the whole row is accepted.
    std::vector<std::int8_t> row_;
};

// Gives every header field a role and collects the item labels with their columns. Returns false
// if the result holds any fault, after looking at all the columns, so one run tells of every
// header fault at once.
bool ResponseReader::read_header(const tables::Record& header) {
    ResponseData& d = r_.data;
    if (!header.fault.empty()) {
        fault(at(header.line, header.fault_field), "the header row cannot be read: " + header.fault);
        return false;
    }
    d.header_line = header.line;
    const std::pair<const std::string*, Role> named[] = {
        {&options_.id, Role::Id}, {&options_.weight, Role::Weight}, {&options_.count, Role::Count},
        {&options_.group_column, Role::Group}};
    // Only labels that passed the earlier checks enter the map, each with the column where it
    // first stood.
    std::map<std::string, int> seen;  // item labels, to their column
    for (std::size_t i = 0; i < header.fields.size(); ++i) {
        const std::string name(tables::trimmed(header.fields[i]));
        header_.push_back(name);
        // A column that matches none of the job's names is an item. The search does not stop at a
        // match, so if the job gives one name to two uses, the later entry of `named` decides.
        Role role = Role::Item;
        for (const auto& [column, r] : named)
            if (!column->empty() && name == *column) role = r;
        // An empty first header cell stands over row names (R's write.csv).
        if (i == 0 && name.empty() && role == Role::Item) role = Role::Id;
        roles_.push_back(role);
        // From here on only item columns remain. The k-th label in d.items belongs to the k-th
        // Item role, which is what read_row's item counter relies on; a column refused below
        // breaks that match, but its fault also keeps the rows from being read.
        if (role != Role::Item) continue;
        const int column = static_cast<int>(i) + 1;
        if (name.empty()) {
            fault(at(header.line, column), "the header cell of an item column is empty: name "
                                           "every item");
            continue;
        }
        if (const auto why = unprintable(name)) {
            fault(at(header.line, column), "the item's label " + *why);
            continue;
        }
        // emplace leaves an existing entry as it is, so a third column of the same label is also
        // reported against the first one.
        const auto [earlier, first] = seen.emplace(name, column);
        if (!first) {
            fault(at(header.line, column),
                  "the item " + in_quotes(name) + " is named twice (columns " +
                      std::to_string(earlier->second) + " and " + std::to_string(column) +
                      "): give each item its own label");
            continue;
        }
        d.items.push_back(name);
        d.item_columns.push_back(column);
    }
    // Each column the job names must be in the header.
    for (const auto& [column, r] : named) {
        // An empty name means the job does not use that column, so there is nothing to look for.
        if (column->empty()) continue;
        if (std::find(header_.begin(), header_.end(), *column) == header_.end()) {
            // The word is used for the id, weight and count alone; a missing group column is told
            // as groups.column instead, because that setting does not belong to one group.
            const char* which = r == Role::Id ? "id" : r == Role::Weight ? "weight" : "count";
            fault(at(header.line),
                  (r == Role::Group ? std::string("groups.column") : key(which)) +
                      " names the column " + in_quotes(*column) +
                      ", which the header row does not have (it has " +
                      tables::some_quoted(header_) + ")",
                  FaultKind::Settings);
        }
    }
    // Both columns would be stored in the same weight of a row, so only one can be given.
    if (!options_.weight.empty() && !options_.count.empty())
        fault(at(header.line),
              "a group's rows have a weight or a count, not both: give " + key("weight") +
                  " or " + key("count"),
              FaultKind::Settings);
    // Told only when nothing else was wrong, since an empty or unprintable item label already
    // explains why no item was collected.
    if (d.items.empty() && r_.faults.empty())
        fault(at(header.line), "the header row names no item column");
    // Tells persons() whether a row's weight is a number of persons or merely a weight.
    d.counts = !options_.count.empty();
    return r_.faults.empty();
}

// R's write.table writes row names without a header cell: a header one
// field shorter than the rows means the first field of each row is its id.
void ResponseReader::name_rows() {
    // header_, roles_ and the item columns must shift together. With the header Q1,Q2 and a first
    // row of three fields, the items move from columns 1 and 2 to 2 and 3, and faults then point
    // at the cells as they stand in the rows.
    header_.insert(header_.begin(), "row names");
    roles_.insert(roles_.begin(), Role::Id);
    for (int& column : r_.data.item_columns) ++column;
}

// Gives the score, MISSING_RESPONSE for a missing cell, or nothing when the cell is no response at
// all. The plain texts 0 and 1 are settled first; the job's missing code comes before the numeric
// reading, so a code such as 9 is taken as missing even where 9 could be a score.
std::optional<std::int8_t> ResponseReader::response(std::string_view cell) const {
    const std::string_view t = tables::trimmed(cell);
    if (t == "0") return 0;
    if (t == "1") return 1;
    if (tables::missing_cell(t) || (!options_.missing.empty() && t == options_.missing))
        return MISSING_RESPONSE;
    // Other texts are compared by value. With a highest score of 4, a value of 3 is accepted,
    // while 2.5 fails the whole-number test and 5 the range. NaN fails every comparison and so
    // falls through to the refusal.
    if (const std::optional<double> v = tables::number_value(t)) {
        if (*v == 0.0) return 0;
        if (*v == 1.0) return 1;
        // A score of an item scored 0..m.
        if (*v >= 0.0 && *v <= options_.highest_score && *v == std::floor(*v))
            return static_cast<std::int8_t>(*v);
    }
    return std::nullopt;
}

// Checks one record and appends it to the data only if all its cells can be read. A faulty row is
// reported and passed over, so later rows are still checked in the same run.
void ResponseReader::read_row(const tables::Record& row) {
    ResponseData& d = r_.data;
    if (!row.fault.empty()) {
        fault(at(row.line, row.fault_field), row.fault);
        return;
    }
    // Only the first readable row may show that the header lacks a cell for row names. A later row
    // with one field too many is a fault, because shifting the columns then would contradict the
    // rows already stored.
    if (first_row_ && row.fields.size() == roles_.size() + 1) name_rows();
    first_row_ = false;
    if (row.fields.size() != roles_.size()) {
        fault(at(row.line), "the row has " + std::to_string(row.fields.size()) +
                                " fields, but the header names " + std::to_string(roles_.size()) +
                                " columns");
        return;
    }
    // The group's field is looked up for each row rather than remembered from the header, because
    // name_rows may have moved it by one.
    if (!options_.group_column.empty()) {
        // A long file of several groups: the rows of one group, or the
        // list of groups.
        const auto field = static_cast<std::size_t>(
            std::find(roles_.begin(), roles_.end(), Role::Group) - roles_.begin());
        if (field == roles_.size()) return;  // the header's fault is told
        const std::string group(tables::trimmed(row.fields[field]));
        // Without a group value the file is read only to list its groups, each once and in order
        // of first appearance; no responses are stored and no item cells are checked.
        if (options_.group_value.empty()) {
            if (group.empty())
                cell_fault(row.line, field, "the row's group is empty: give every row its group");
            else if (std::find(d.groups.begin(), d.groups.end(), group) == d.groups.end())
                d.groups.push_back(group);
            return;
        }
        // Rows of other groups are left before their cells are looked at, so an unreadable
        // response there is no fault of this group.
        if (group != options_.group_value) return;
        ++group_rows_;
    }
    row_.assign(d.items.size(), MISSING_RESPONSE);
    // A row without a weight or count column stands for one person.
    double weight = 1.0;
    std::string id;
    // A bad cell clears `good` but does not end the loop, so all the bad cells of a row are
    // reported together.
    bool answered = false, good = true;
    std::size_t item = 0;
    for (std::size_t i = 0; i < roles_.size(); ++i) {
        const std::string_view cell = row.fields[i];
        switch (roles_[i]) {
            case Role::Item: {
                const std::optional<std::int8_t> value = response(cell);
                if (!value) {
                    cell_fault(row.line, i,
                               in_quotes(std::string(tables::trimmed(cell))) +
                                   (options_.highest_score > 1
                                        ? " is not a response: a cell holds a score 0.." +
                                              std::to_string(options_.highest_score) +
                                              " (a whole number) or a "
                                        : std::string(" is not a response: a cell holds 0 (wrong), 1 (right) or a ")) +
                                   "missing value (NA, \".\", an empty cell" +
                                   (options_.missing.empty()
                                        ? std::string(", or a code given by " + key("missing"))
                                        : ", or " + in_quotes(options_.missing)) +
                                   ")");
                    good = false;
                } else {
                    row_[item] = *value;
                    answered = answered || *value != MISSING_RESPONSE;
                }
                // Advances after a bad cell too, so that the cells that follow still go to their
                // own items.
                ++item;
                break;
            }
            case Role::Id: id = std::string(tables::trimmed(cell)); break;
            case Role::Group: break;
            case Role::Weight:
            case Role::Count: {
                const bool count = roles_[i] == Role::Count;
                const std::optional<double> v = tables::number_value(cell);
                const char* what = count ? "count" : "weight";
                // The isfinite test also refuses infinities and NaN, which would spoil every sum
                // the weights enter.
                if (!v || !std::isfinite(*v)) {
                    cell_fault(row.line, i,
                               in_quotes(std::string(tables::trimmed(cell))) + " is not a " +
                                   what + ": give a number of at least 0 in every row");
                    good = false;
                } else if (*v < 0) {
                    cell_fault(row.line, i, std::string("the ") + what + " is " +
                                                shortest_text(*v) + "; a " + what +
                                                " cannot be below 0");
                    good = false;
                } else if (count && (*v != std::floor(*v) || *v > 2147483647.0)) {
                    // Besides fractions this refuses counts above 2147483647, the largest signed
                    // 32-bit integer. Weights may have fractions and have no upper limit here.
                    cell_fault(row.line, i, "the count is " + shortest_text(*v) +
                                                "; a count of persons is a whole number");
                    good = false;
                } else {
                    // Weight and count share this variable; read_header has refused a job that
                    // names both, so one cannot overwrite the other.
                    weight = *v;
                }
                break;
            }
        }
    }
    if (!good) return;
    // A row whose responses are all missing is counted, not stored, and is no fault. The line of
    // the first one is kept so that a message can point to it.
    if (!answered) {
        if (d.empty_rows++ == 0) d.first_empty_line = row.line;
        return;
    }
    // The cells of all rows lie in one vector, row after row: with 3 items, stored row r (from 0)
    // starts at cell 3r. cells, weights and lines must grow together, or a row's values would no
    // longer match.
    d.cells.insert(d.cells.end(), row_.begin(), row_.end());
    d.weights.push_back(weight);
    // ids stays empty when no column has the Id role; otherwise it gets one entry per stored row,
    // even if the id's cell is empty.
    if (std::find(roles_.begin(), roles_.end(), Role::Id) != roles_.end()) d.ids.push_back(id);
    d.lines.push_back(row.line);
}

void ResponseReader::run(std::string bytes) {
    std::string text;
    if (const auto why =
            tables::decode_text(bytes, options_.encoding, "the response file", options_.group, text)) {
        fault(at(0), *why);
        return;
    }
    // The byte order mark is dropped first, or it would become part of the first header name and
    // keep that name from matching the job's.
    tables::Splitter splitter(tables::without_byte_order_mark(text), options_.form,
                              options_.delimiter);
    // A negative skip counts as 0. The skipped lines come before the header, so the first record
    // after them is the header row.
    splitter.skip_lines(std::max(options_.skip, 0));
    tables::Record record;
    if (!splitter.next(record)) {
        fault(at(0), "the response file has no header row");
        return;
    }
    if (!read_header(record)) return;
    std::size_t rows = 0;
    while (splitter.next(record)) {
        read_row(record);
        ++rows;
    }
    // With 25 bad cells, 20 have been listed and this line reports the other 5.
    if (cell_faults_ > MAX_CELL_FAULTS)
        fault(at(0), "and " + std::to_string(cell_faults_ - MAX_CELL_FAULTS) +
                         " more cells that cannot be read");
    // `rows` counts every record after the header, including refused, empty and other groups'
    // rows, so this tells of a file that ends at its header. The missing group below is reported
    // only without other faults, since a refused row may have been one of the group's.
    if (rows == 0) {
        fault(at(r_.data.header_line), "the response file has no rows after its header");
    } else if (!options_.group_value.empty() && group_rows_ == 0 && r_.faults.empty()) {
        fault(at(0), "the response file has no row of the group " +
                         in_quotes(options_.group_value) + " in its column " +
                         in_quotes(options_.group_column));
    }
}

}  // namespace

// Writes the frame out as CSV text and sends it through the same reader as a file, so both follow
// the same rules for roles, missing cells and faults. Afterwards the line numbers of the stored
// rows and the faults are moved back to the frame's own row numbers.
ResponseReading read_response_frame(const tables::Frame& frame, const ResponseOptions& options) {
    // The frame's cells as the records of a file: its names the header,
    // each number as the shortest text of its value ("NA" for NaN).
    ResponseReading reading;
    std::string text;
    // Quotes the cell and doubles any quote inside it, so a comma or a quote in a name or text
    // cannot split the field: a"b becomes "a""b".
    auto field = [&text](std::string_view cell) {
        text += '"';
        for (char c : cell) {
            if (c == '"') text += '"';
            text += c;
        }
        text += '"';
    };
    for (std::size_t k = 0; k < frame.columns.size(); ++k) {
        if (k > 0) text += ',';
        field(frame.columns[k].name);
    }
    text += '\n';
    for (std::size_t row = 0; row < frame.rows; ++row) {
        for (std::size_t k = 0; k < frame.columns.size(); ++k) {
            if (k > 0) text += ',';
            const tables::FrameColumn& column = frame.columns[k];
            if (column.text)
                field(column.texts[row]);
            else if (std::isnan(column.numbers[row]))
                text += "NA";
            else
                text += shortest_text(column.numbers[row]);
        }
        text += '\n';
    }
    // Only the settings that describe the text's form are replaced, to match the text just built;
    // the column names, group, missing code and highest score stay the caller's.
    ResponseOptions csv = options;
    csv.form = tables::TableForm::Csv;
    csv.delimiter = ',';
    csv.encoding = tables::Encoding::Utf8;
    csv.skip = 0;
    ResponseReader(frame.name, csv, reading).run(std::move(text));
    // A frame's rows are its lines: the header is line 1 of the text.
    for (int& line : reading.data.lines) --line;
    for (Diagnostic& d : reading.faults)
        if (d.place.line > 0) --d.place.line;
    reading.data.header_line = 0;
    return reading;
}

// Weights do not change the number of persons: two rows weighted 2.5 and 0.5 are 2 persons, while
// two rows with counts 3 and 4 are 7.
double ResponseData::persons() const {
    double n = 0;
    if (!counts) return static_cast<double>(rows());
    for (double w : weights) n += w;
    return n;
}

// The name is used only to place the faults; no file is opened under it.
ResponseReading read_response_text(std::string bytes, const std::string& name,
                                   const ResponseOptions& options) {
    ResponseReading reading;
    ResponseReader(name, options, reading).run(std::move(bytes));
    return reading;
}

// A file that cannot be read gives empty data and a single fault, which carries on the failure's
// message and its resources flag.
ResponseReading read_responses(const std::string& path, const ResponseOptions& options) {
    std::string bytes;
    if (const auto failed =
            files::read_input(path, files::TABLE_BOUNDS, "the response file", bytes)) {
        ResponseReading reading;
        reading.faults.push_back({FaultKind::Input, Place::in_file(path), failed->message, failed->resources});
        return reading;
    }
    return read_response_text(std::move(bytes), path, options);
}

// Finds what would leave a calibration of right and wrong answers without finite or identified
// estimates: items nobody answered, items everyone answered alike, and too few persons.
// `parameters` is the number per item.
std::vector<Diagnostic> calibration_faults(const ResponseData& data, const std::string& path,
                                           int parameters) {
    std::vector<Diagnostic> faults;
    const std::size_t n = data.items.size();
    // Per item, the persons (counted by weight) who answered wrong and right.
    std::vector<double> wrong(n, 0.0), right(n, 0.0);
    for (std::size_t row = 0; row < data.rows(); ++row) {
        const double w = data.weights[row];
        for (std::size_t i = 0; i < n; ++i) {
            // Missing responses, and scores other than 0 and 1, count on neither side.
            const std::int8_t v = data.at(row, i);
            if (v == 0) wrong[i] += w;
            else if (v == 1) right[i] += w;
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        const Place place = Place::in_file(path, data.header_line, data.item_columns[i]);
        const std::string item = "item " + in_quotes(data.items[i]);
        // The comparison with 0 is exact on purpose: the reader admits no negative weight, so a
        // sum is 0 only if every weight in it is 0.
        if (wrong[i] + right[i] == 0) {
            faults.push_back({FaultKind::Input, place, item + ": no person answered it (every cell missing, or of "
                                            "weight 0): leave the item out of the file"});
        } else if (wrong[i] == 0 || right[i] == 0) {
            // If 40 persons answered right and none wrong, the likelihood keeps rising as the item
            // gets easier, so no finite difficulty is its maximum.
            const bool all_right = wrong[i] == 0;
            faults.push_back(
                {FaultKind::Input, place, item + ": every person who answered it answered " +
                            (all_right ? "right (1)" : "wrong (0)") + " (" +
                            shortest_text(all_right ? right[i] : wrong[i]) +
                            " persons), so its difficulty has no finite estimate: leave the "
                            "item out of the file, or calibrate it with a group where some "
                            "persons answer it " + (all_right ? "wrong" : "right")});
        }
    }
    // At least one parameter per item is assumed. With 20 items of 3 parameters, 60 persons are
    // enough and 59 are refused.
    const double free = static_cast<double>(n) * std::max(parameters, 1);
    const double persons = data.persons();
    if (n > 0 && persons < free) {
        faults.push_back({FaultKind::Input, Place::in_file(path),
                          "the group has " + shortest_text(persons) +
                              (persons == 1 ? " person" : " persons") + " with a response, " +
                              "fewer than the " + shortest_text(free) +
                              " item parameters a calibration of " + std::to_string(n) +
                              " items estimates: the estimates would not be identified"});
    }
    return faults;
}

// The counterpart of calibration_faults for items scored in categories. `categories` needs an
// entry for each item, none above MAX_SCORE + 1, since it bounds the index into the tallies.
// `parameters` is here the total over all items, and `declared` is the wording that tells where
// the categories were declared.
std::vector<Diagnostic> score_faults(const ResponseData& data, const std::string& path,
                                     const std::vector<int>& categories, int parameters,
                                     const std::string& declared) {
    std::vector<Diagnostic> faults;
    const std::size_t n = data.items.size();
    // Per item and score, the persons (counted by weight) who gave it.
    std::vector<std::vector<double>> given(n);
    // There is a place for every score up to MAX_SCORE, not just for the item's own categories,
    // because a score is tallied before it is compared with the item's highest.
    for (std::size_t i = 0; i < n; ++i) given[i].assign(static_cast<std::size_t>(MAX_SCORE + 1), 0.0);
    std::size_t above = 0;
    for (std::size_t row = 0; row < data.rows(); ++row) {
        for (std::size_t i = 0; i < n; ++i) {
            const std::int8_t v = data.at(row, i);
            if (v == MISSING_RESPONSE) continue;
            given[i][static_cast<std::size_t>(v)] += data.weights[row];
            if (v < categories[i]) continue;
            // Scores above the range are all counted but listed only up to the limit; the
            // remainder is told in one line after the loop.
            if (above++ < MAX_SCORE_FAULTS)
                faults.push_back({FaultKind::Input, Place::in_file(path, data.lines[row], data.item_columns[i]),
                                  "item " + in_quotes(data.items[i]) + ": the score " + std::to_string(v) +
                                      " is above the item's highest, " + std::to_string(categories[i] - 1) +
                                      " (its " + std::to_string(categories[i]) + " categories 0.." +
                                      std::to_string(categories[i] - 1) + ", " + declared + ")"});
        }
    }
    if (above > MAX_SCORE_FAULTS)
        faults.push_back({FaultKind::Input, Place::in_file(path),
                          "and " + std::to_string(above - MAX_SCORE_FAULTS) + " more scores above their items' highest"});
    for (std::size_t i = 0; i < n; ++i) {
        const Place place = Place::in_file(path, data.header_line, data.item_columns[i]);
        const std::string item = "item " + in_quotes(data.items[i]);
        double total = 0.0;
        int highest = -1;
        std::string unused;
        // Finds the highest category given by persons of positive weight. Scores given only in
        // rows of weight 0 leave a category unused.
        for (int x = 0; x < categories[i]; ++x) {
            total += given[i][static_cast<std::size_t>(x)];
            if (given[i][static_cast<std::size_t>(x)] > 0.0) highest = x;
        }
        // Only gaps below the highest score are gathered. If the scores given are 0, 1 and 3,
        // highest is 3 and the gap is 2: with 5 declared categories the item is told that it
        // declares too many, with 4 that nobody scored 2.
        for (int x = 0; x < highest; ++x)
            if (given[i][static_cast<std::size_t>(x)] == 0.0) unused += (unused.empty() ? "" : ", ") + std::to_string(x);
        if (total == 0.0) {
            faults.push_back({FaultKind::Input, place, item + ": no person answered it (every cell missing, or of "
                                                              "weight 0): leave the item out of the file"});
        } else if (highest + 1 < categories[i]) {
            faults.push_back({FaultKind::Input, place,
                              item + ": its scores in the data are 0.." + std::to_string(highest) + " (" +
                                  std::to_string(highest + 1) + " categories), but " + std::to_string(categories[i]) +
                                  " are declared (" + declared + "): declare the categories the item has; a "
                                  "category no one gave has no finite estimate"});
        } else if (!unused.empty()) {
            faults.push_back({FaultKind::Input, place,
                              item + ": no person scored " + unused + " of its categories 0.." +
                                  std::to_string(categories[i] - 1) +
                                  ", which then have no finite estimate; the file is refused rather than "
                                  "the categories merged, since merging changes the item's model: recode "
                                  "the scores and declare the categories the item has"});
        }
    }
    const double persons = data.persons();
    // Compared with the total as it is, without multiplying by the number of items as
    // calibration_faults does.
    if (n > 0 && persons < parameters) {
        faults.push_back({FaultKind::Input, Place::in_file(path),
                          "the group has " + shortest_text(persons) + (persons == 1 ? " person" : " persons") +
                              " with a response, fewer than the " + std::to_string(parameters) +
                              " item parameters a calibration of " + std::to_string(n) +
                              " items estimates: the estimates would not be identified"});
    }
    return faults;
}

}  // namespace torvex::responses

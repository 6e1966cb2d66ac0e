/*
 * Pulls one named column of numbers out of a text table and returns it together with the faults
 * found on the way. The text is read whole, its header decides the table form and the column's
 * position, and the rows then pass one at a time through a Splitter. Faults that leave the table's
 * layout in doubt end the reading at once, while a bad row or cell is recorded and the reading
 * goes on. Callers have to look at `faults` first, since `theta` may hold the good cells of a file
 * that also has bad ones.
 */
#include "tables/abilities.hpp"

#include <cmath>
#include <optional>

#include "common/quoted.hpp"
#include "files/read_input.hpp"
#include "tables/cells.hpp"
#include "tables/records.hpp"
#include "tables/text_form.hpp"

namespace torvex::tables {
namespace {

// At most this many cell faults are listed one by one.
constexpr std::size_t MOST_LISTED = 10;

// Trims blanks and lowers only the letters A to Z, independent of the locale; other bytes, such as
// those of accented letters in UTF-8, have to match exactly.
std::string lower(std::string_view text) {
    std::string out(trimmed(text));
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace

AbilitiesReading read_abilities(const std::string& path, const std::string& column,
                                std::size_t most, const std::string& key) {
    AbilitiesReading r;
    // Line and field count from 1; 0 is passed where a fault has no single line or field.
    auto fault = [&](int line, int field, std::string message) {
        r.faults.push_back({FaultKind::Input, Place::in_file(path, line, field), key + ": " + std::move(message)});
    };
    std::string text;
    if (const auto failed = files::read_input(path, files::ABILITY_BOUNDS,
                                              "the file of ability estimates", text)) {
        // Pushed directly because it also carries `resources`, which the helper above does not
        // take.
        r.faults.push_back({FaultKind::Input, Place::in_file(path), key + ": " + failed->message, failed->resources});
        return r;
    }
    if (const std::optional<std::string> sign = utf16_sign(text)) {
        fault(0, 0, "the file of ability estimates is UTF-16 text (" + *sign +
                        "), not UTF-8: save it as UTF-8");
        return r;
    }
    // A byte order mark left in place would become part of the first header name, and that column
    // would not be found. `body` is a view into `text`, which must outlive the splitter.
    const std::string_view body = without_byte_order_mark(text);
    const std::string_view first_line = body.substr(0, body.find('\n'));
    const TableForm form =
        first_line.find(',') != std::string_view::npos ? TableForm::Csv : TableForm::Whitespace;
    Splitter splitter(body, form);
    Record record;
    if (!splitter.next(record)) {
        fault(0, 0, "the file of ability estimates has no header row");
        return r;
    }
    if (!record.fault.empty()) {
        fault(record.line, record.fault_field, record.fault);
        return r;
    }
    // The column, named once: a second column of the name would leave it
    // open which one holds the estimates.
    int wanted = -1;
    for (std::size_t f = 0; f < record.fields.size(); ++f) {
        if (lower(record.fields[f]) != lower(column)) continue;
        if (wanted >= 0) {
            fault(record.line, static_cast<int>(f) + 1,
                  "the header row names the column " + in_quotes(column) + " twice (fields " +
                      std::to_string(wanted + 1) + " and " + std::to_string(f + 1) +
                      "); keep one of them");
            return r;
        }
        wanted = static_cast<int>(f);
    }
    if (wanted < 0) {
        fault(record.line, 0, "the header row names no column " + in_quotes(column) +
                                  " (set dfit.column to the estimates' column)");
        return r;
    }
    // Every row has as many fields as the header, or (R's write.table, whose
    // header has no cell above the row names) every row one more.
    const std::size_t header_fields = record.fields.size();
    std::size_t row_fields = header_fields;
    bool first_row = true;
    const int header_line = record.line;
    std::size_t faults = 0;
    while (splitter.next(record)) {
        if (!record.fault.empty()) {
            fault(record.line, record.fault_field, record.fault);
            return r;
        }
        // Only the first row can choose the wider form; later rows must match it. For the header
        // "id theta" and the first row "1 7 0.5", the rows have 3 fields and `wanted` moves from 1
        // to 2, past the row name.
        if (first_row && record.fields.size() == header_fields + 1) {
            row_fields = header_fields + 1;
            ++wanted;
        }
        first_row = false;
        // Rows of another width are skipped before the cell is taken, which keeps the index
        // `wanted` within the row.
        if (record.fields.size() != row_fields) {
            // Counts on past the limit so that the closing message can give the rest: 13 faults
            // list 10 and then "and 3 more".
            if (++faults <= MOST_LISTED)
                fault(record.line, 0, "the row has " + std::to_string(record.fields.size()) +
                                          " fields, but the header names " +
                                          std::to_string(header_fields) + " columns");
            continue;
        }
        const std::string& cell = record.fields[static_cast<std::size_t>(wanted)];
        if (missing_cell(trimmed(cell))) {
            ++r.missing;
            continue;
        }
        const std::optional<double> value = number_value(cell);
        // "inf" and "nan" are not read as numbers at all, whereas "1e999" is read as infinity and
        // gets the "not a finite number" message. A value too small for a double, such as
        // "1e-999", becomes zero and is accepted.
        if (!value || !std::isfinite(*value)) {
            if (++faults <= MOST_LISTED)
                fault(record.line, wanted + 1,
                      "column " + in_quotes(column) + ": " +
                          (value ? "not a finite number: " : "not a number: ") + in_quotes(cell));
            continue;
        }
        // Tested before adding, so exactly `most` estimates are allowed and the next one ends the
        // reading. Missing cells do not count towards the limit.
        if (r.theta.size() == most) {
            fault(record.line, 0, "more than " + std::to_string(most) +
                                      " ability estimates, the most a run takes");
            return r;
        }
        r.theta.push_back(*value);
    }
    if (faults > MOST_LISTED)
        fault(0, 0, "and " + std::to_string(faults - MOST_LISTED) + " more cells that cannot be read");
    // Reported only when nothing else is wrong, as for a file with no rows or with only missing
    // cells.
    if (r.faults.empty() && r.theta.empty())
        fault(header_line, 0, "the file holds no ability estimate after its header row");
    return r;
}

}  // namespace torvex::tables

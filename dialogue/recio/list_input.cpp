// List-directed (free-form) input of numbers: values separated by blanks,
// tabs, commas and line ends; r*value and r* repeat a value or a null; a
// null value leaves its item unchanged and "/" leaves all remaining items
// unchanged.
#include <charconv>
#include <string>
#include <vector>

#include "recio/console.hpp"
#include "recio/edit_input.hpp"
#include "recio/format.hpp"
#include "recio/recio.hpp"
#include "recio/runtime.hpp"
#include "recio/statement.hpp"

namespace torvex::recio {
namespace {

bool ends_value(char c) { return is_blank(c) || c == ',' || c == '/'; }

struct ListReader {
    RecordSource source;
    std::string record;
    std::size_t pos = 0;

    [[noreturn]] void fail(std::size_t column, std::string_view value, const std::string& reason) {
        runtime_failure(Failure::BadNumber, "reading free-form numbers from " +
                                                describe_source(source) + "\nat column " +
                                                std::to_string(column) + ", value \"" +
                                                shown(value) + "\": " + reason);
    }
    void skip_blanks() {
        while (pos < record.size() && is_blank(record[pos])) ++pos;
    }
    // Passes over blanks and line ends up to the next character that is not
    // a blank; the end of the input is a run-time failure.
    char next_significant() {
        for (;;) {
            skip_blanks();
            if (pos < record.size()) return record[pos];
            fetch_record(source, record, "reading free-form numbers");
            pos = 0;
        }
    }
    // Once every item has its value: values the line still holds, and
    // repetitions of r*value left over, are not read.  They are named on
    // standard error, since the user typed them for a reason.
    void note_ignored(std::size_t taken, long repeats_left, std::string_view repeated) {
        std::string ignored;
        bool plural = false;
        if (repeats_left > 0 && !repeated.empty()) {
            plural = repeats_left > 1;
            ignored = std::to_string(repeats_left) + " more " +
                      (repeats_left == 1 ? "repetition" : "repetitions") + " of " +
                      shown(repeated);
        }
        std::size_t rest = pos;
        while (rest < record.size() && (is_blank(record[rest]) || record[rest] == ',')) ++rest;
        if (rest < record.size() && record[rest] != '/') {
            if (!ignored.empty()) {
                ignored += " and ";
                plural = true;
            }
            ignored += "the rest of the line, \"" + shown(record.substr(rest)) + "\",";
        }
        if (ignored.empty()) return;
        std::string_view read = std::string_view(record).substr(0, pos);
        while (!read.empty() && (is_blank(read.back()) || read.back() == ',')) read.remove_suffix(1);
        while (!read.empty() && is_blank(read.front())) read.remove_prefix(1);
        std::string line = "TORVEX: console input (unit 5), line " +
                           std::to_string(console::lines_read()) + ", answer \"" +
                           shown(record) + "\"";
        if (!console::last_record().empty())
            line += " to \"" + shown(console::last_record()) + "\"";
        line += ": the question takes " + std::to_string(taken) +
                (taken == 1 ? " value" : " values") + "; \"" + shown(read) +
                "\" was taken and " + ignored + (plural ? " were ignored" : " was ignored");
        note(line);
    }
    void store(const In& item, std::string_view value, std::size_t column) {
        std::string reason;
        bool ok = item.kind == ItemKind::Integer
                      ? read_integer_text(value, *item.integer, reason)
                      : read_real_text(value, 0, 0, *item.real, reason);
        if (!ok) fail(column, value, reason);
    }
};

}  // namespace

void read_list(int unit, std::span<const In> items) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].kind == ItemKind::Text) {
            runtime_failure(Failure::BadFormat, "free-form input takes numbers only: item " +
                                                    std::to_string(i + 1) + " is a text");
        }
    }
    ListReader reader{input_source(unit, "reading"), {}, 0};
    fetch_record(reader.source, reader.record, "reading free-form numbers");
    // A comma right after the start or after another comma is a null value;
    // after a blank separator it belongs to that separator.
    bool after_comma = true;
    long repeats = 0;        // items still to take the repeated value
    std::string repeated;    // the repeated value; empty for r* (nulls)
    std::size_t repeated_column = 0;
    std::size_t i = 0;
    while (i < items.size()) {
        if (repeats > 0) {
            if (!repeated.empty()) reader.store(items[i], repeated, repeated_column);
            --repeats;
            ++i;
            continue;
        }
        char c = reader.next_significant();
        if (c == '/') return;
        if (c == ',') {
            ++reader.pos;
            if (after_comma) ++i;  // a null value: the item keeps its value
            after_comma = true;
            continue;
        }
        std::size_t start = reader.pos;
        while (reader.pos < reader.record.size() && !ends_value(reader.record[reader.pos])) {
            ++reader.pos;
        }
        std::string_view token = std::string_view(reader.record).substr(start, reader.pos - start);
        std::size_t star = token.find('*');
        if (star == std::string_view::npos) {
            reader.store(items[i], token, start + 1);
            ++i;
        } else {
            std::string_view count = token.substr(0, star);
            long r = 0;
            auto [end, ec] = std::from_chars(count.data(), count.data() + count.size(), r);
            if (count.empty() || ec != std::errc{} || end != count.data() + count.size() ||
                r < 1 || count.front() == '+' || count.front() == '-') {
                reader.fail(start + 1, token, "a repeat count r in r*value must be a whole number of at least 1");
            }
            repeats = r;
            repeated = std::string(token.substr(star + 1));
            repeated_column = start + star + 2;
        }
        // The separator after the value, looked for on this line only, so a
        // read never waits for a line it does not need.
        reader.skip_blanks();
        after_comma = false;
        if (reader.pos < reader.record.size() && reader.record[reader.pos] == ',') {
            ++reader.pos;
            after_comma = true;
        }
    }
    reader.note_ignored(items.size(), repeats, repeated);
}

}  // namespace torvex::recio

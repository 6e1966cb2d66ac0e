// Formatted write and read statements: the format is parsed and walked over
// the item list once without transferring anything (so a format that does
// not suit its items is reported before a record is touched), then walked
// again to build or take apart the records.
#include "recio/statement.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include "recio/console.hpp"
#include "recio/edit_input.hpp"
#include "recio/edit_output.hpp"
#include "recio/format.hpp"
#include "recio/recio.hpp"
#include "recio/runtime.hpp"

namespace torvex::recio {
namespace {

// Format steps allowed in a row without an item being transferred: far
// beyond any sensible format, and a sure end for one that runs on.
constexpr long MAX_IDLE_STEPS = 1000000;

// The longest output record; positions beyond it are refused.
constexpr std::int64_t MAX_RECORD_LENGTH = 1 << 20;

// The direction changes two checks in walk: text descriptors are refused on input, and the range
// of the scale factor is tested on output alone.
enum class Direction { Output, Input };

const char* kind_name(ItemKind kind) {
    switch (kind) {
        case ItemKind::Integer: return "an integer";
        case ItemKind::Real: return "a real";
        case ItemKind::Text: return "a text";
    }
    return "";
}

const char* edit_name(Edit edit) {
    switch (edit) {
        case Edit::I: return "I";
        case Edit::F: return "F";
        case Edit::E: return "E";
        case Edit::D: return "D";
        case Edit::G: return "G";
        case Edit::L: return "L";
        case Edit::A: return "A";
        case Edit::Z: return "Z";
        default: return "?";
    }
}

// Z suits both integers and reals because it transfers the 32-bit pattern and not the value. L
// suits no kind, so walk refuses it wherever it meets an item.
bool fits(Edit edit, ItemKind kind) {
    switch (kind) {
        case ItemKind::Integer: return edit == Edit::I || edit == Edit::Z;
        case ItemKind::Real:
            return edit == Edit::F || edit == Edit::E || edit == Edit::D || edit == Edit::G ||
                   edit == Edit::Z;
        case ItemKind::Text: return edit == Edit::A;
    }
    return false;
}

std::string item_number(std::size_t index) { return "item " + std::to_string(index + 1); }

// Walks the format over the items: yields each data descriptor with its
// item to handler.data, the other descriptors to handler.control or
// handler.text, and record changes of reversion to handler.next_record.
// Returns false with `error` set when the format does not suit the items,
// or false with no error when the handler stopped the walk.
template <class Item, class Handler>
bool walk(const Format& format, std::span<const Item> items, Direction direction,
          Handler& handler, FormatError& error) {
    FormatCursor cursor(format);
    // The modes start afresh with each walk and are not reset at a reversion, so a scale factor or
    // BZ set on the first pass still holds for the items of later passes.
    EditModes modes;
    std::size_t next_item = 0;
    // Counts the data descriptors used since the start or the last reversion. Zero at the end of
    // the format means that another pass would take no item either, and the walk would go round
    // for ever.
    std::size_t since_reversion = 0;
    long idle = 0;
    for (;;) {
        const FormatNode* node = cursor.next();
        if (node == nullptr) {
            if (next_item == items.size()) return true;
            // An example is a format of 1X alone with one item: the end comes with nothing
            // transferred, and item 1 is named in the error. The same test catches a reversion to
            // a group without a data descriptor.
            if (since_reversion == 0) {
                error = {format.nodes.back().column,
                         "no data edit descriptor is left for " + item_number(next_item)};
                return false;
            }
            since_reversion = 0;
            // The handler must finish the current record before the cursor goes back, since the
            // repeated part of the format belongs to the next record.
            if (!handler.next_record()) return false;
            cursor.revert();
            continue;
        }
        if (is_data(node->edit)) {
            // The walk ends at the first data descriptor without an item, not at the last item, so
            // what stands between them still takes effect. With one item, (I5,' A',I5) writes the
            // text as well.
            if (next_item == items.size()) return true;
            ItemKind kind = items[next_item].kind;
            if (!fits(node->edit, kind)) {
                error = {node->column, std::string(edit_name(node->edit)) + " does not fit " +
                                           item_number(next_item) + ", " + kind_name(kind)};
                return false;
            }
            bool exponent_form = node->edit == Edit::E || node->edit == Edit::D ||
                                 node->edit == Edit::G;
            // With d = 3 the scale factors -2 to 4 pass, while -3 and 5 are refused. The factor in
            // force at this descriptor counts, wherever in the format it was set.
            if (direction == Direction::Output && exponent_form &&
                (modes.scale <= -node->d || modes.scale >= node->d + 2)) {
                error = {node->column, "the scale factor " + std::to_string(modes.scale) +
                                           "P does not suit this descriptor (-d < k < d+2)"};
                return false;
            }
            // A handler that returns false leaves error untouched; the caller tells a bad field
            // from a format fault by what the handler recorded itself.
            if (!handler.data(*node, next_item, modes)) return false;
            ++next_item;
            ++since_reversion;
            idle = 0;
            continue;
        }
        // A colon ends the walk once the items are used up, so (I5,:,' A') with one item leaves
        // the text out. With items left it does nothing.
        if (node->edit == Edit::Colon && next_item == items.size()) return true;
        // Nested repeat counts can ask for a vast number of steps without data: 32767 groups of
        // 32767 blanks are over a thousand million. Each transferred item sets the count back to
        // zero, so long item lists are not affected.
        if (++idle > MAX_IDLE_STEPS) {
            error = {node->column, "the format runs on without reaching a data edit descriptor"};
            return false;
        }
        switch (node->edit) {
            case Edit::Colon: break;
            case Edit::Scale: modes.scale = node->n; break;
            case Edit::BN: modes.blank_zero = false; break;
            case Edit::BZ: modes.blank_zero = true; break;
            case Edit::S: case Edit::SS: modes.plus = false; break;
            case Edit::SP: modes.plus = true; break;
            case Edit::Text:
                // This also refuses a text that follows the last item, unless a colon or a further
                // data descriptor ends the walk before it.
                if (direction == Direction::Input) {
                    error = {node->column, "a text descriptor cannot be used for input"};
                    return false;
                }
                if (!handler.text(format.text(*node))) return false;
                break;
            default:
                if (!handler.control(*node)) return false;
                break;
        }
    }
}

// Moves a record position under X, T, TL and TR.
std::int64_t moved(std::int64_t pos, const FormatNode& node) {
    switch (node.edit) {
        case Edit::X: case Edit::TR: return pos + node.n;
        case Edit::T: return node.n - 1;
        case Edit::TL: return std::max<std::int64_t>(0, pos - node.n);
        default: return pos;
    }
}

// Walks without transferring: only the format's fit to the items counts.
struct Check {
    // The answers are all true so that the walk runs to its end; the faults are found by walk
    // itself, before it calls the handler.
    bool data(const FormatNode&, std::size_t, const EditModes&) { return true; }
    bool text(std::string_view) { return true; }
    bool control(const FormatNode&) { return true; }
    bool next_record() { return true; }
};

std::string trimmed(std::string_view text) {
    std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    std::size_t last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

std::string format_problem(std::string_view format, const FormatError& error) {
    return "format: " + shown(trimmed(format)) + "\nat column " + std::to_string(error.column) +
           " of the format: " + error.reason;
}

// Parses and checks a format against its items.
template <class Item>
bool prepare(std::string_view text, std::span<const Item> items, Direction direction,
             Format& format, FormatError& error) {
    // On success the parsed format is left for the caller's second walk. That walk must use the
    // same items and direction, or the result of this check no longer holds for it.
    if (!parse_format(text, format, error)) return false;
    Check check;
    return walk(format, items, direction, check, error);
}

// Builds output records and sends each to the console or a file.
struct Output {
    int unit;
    Channel* channel;  // nullptr for the console
    std::string_view format_text;
    std::span<const Out> items;
    std::string record;
    // The place of the next character, counted from 0. It may lie beyond the record's end after X
    // or T, or inside the record after TL. It has 64 bits because a million moves of 32767 reach
    // about 3.3e10.
    std::int64_t pos = 0;

    void place(std::string_view field) {
        std::int64_t end = pos + static_cast<std::int64_t>(field.size());
        // The length is tested before the record grows, so a far move followed by a field cannot
        // claim memory beyond the limit. A move with no field after it is not refused.
        if (end > MAX_RECORD_LENGTH) {
            runtime_failure(Failure::CannotWrite,
                            "writing unit " + std::to_string(unit) + "\nformat: " +
                                shown(trimmed(format_text)) + "\nreason: the record would exceed " +
                                std::to_string(MAX_RECORD_LENGTH) + " characters");
        }
        std::size_t at = static_cast<std::size_t>(pos);
        // Growing with blanks fills the gap that a move left: "AB" with a two-character field at
        // position 4 becomes "AB", two blanks and the field. After TL the field overwrites what
        // stood there, and a trailing 3X adds nothing to the record.
        if (record.size() < static_cast<std::size_t>(end)) record.resize(static_cast<std::size_t>(end), ' ');
        record.replace(at, field.size(), field);
        pos = end;
    }
    bool data(const FormatNode& node, std::size_t index, const EditModes& modes) {
        const Out& item = items[index];
        switch (item.kind) {
            case ItemKind::Integer:
                // The cast keeps the bit pattern, so -1 is edited by Z as 4294967295.
                place(node.edit == Edit::Z
                          ? edit_hex(node, static_cast<std::uint32_t>(item.integer))
                          : edit_integer(node, item.integer, modes));
                break;
            case ItemKind::Real:
                place(node.edit == Edit::Z ? edit_hex(node, std::bit_cast<std::uint32_t>(item.real))
                                           : edit_real(node, item.real, modes));
                break;
            case ItemKind::Text:
                place(edit_text(node, item.text));
                break;
        }
        return true;
    }
    bool text(std::string_view t) {
        place(t);
        return true;
    }
    bool control(const FormatNode& node) {
        if (node.edit == Edit::Slash) return next_record();
        pos = moved(pos, node);
        return true;
    }
    // Called at a slash, at a reversion and once more by write after the walk. A refused write
    // does not return, so the walk need not be stopped through the result.
    bool next_record() {
        if (channel == nullptr) {
            write_console_record(record);
        } else {
            std::string reason;
            if (!write_file_record(*channel, record, reason)) {
                runtime_failure(Failure::CannotWrite,
                                "writing " + unit_and_file(unit, channel->name) + ", record " +
                                    std::to_string(channel->records + 1) + "\nreason: " + reason);
            }
        }
        // Both must be reset together: T and TL count from the start of the current record.
        record.clear();
        pos = 0;
        return true;
    }
};

// Counts the records a read takes: the first, one more at each slash and
// at each reversion of the format.
struct RecordCount {
    // Starts at 1 because read fetches one record before it walks. Ten reals under (4F10.0) revert
    // after items 4 and 8 and take 3 records; eight reals take 2, since the walk ends before a
    // second reversion.
    long records = 1;
    bool data(const FormatNode&, std::size_t, const EditModes&) { return true; }
    bool text(std::string_view) { return true; }
    bool control(const FormatNode& node) {
        if (node.edit == Edit::Slash) ++records;
        return true;
    }
    bool next_record() {
        ++records;
        return true;
    }
};

// The number of the record last fetched (1 = first line).
long record_number(const RecordSource& source) {
    return source.channel == nullptr ? console::lines_read() : source.channel->records;
}

// Takes input records apart into the items.
struct Input {
    RecordSource* source;
    std::string_view format_text;
    std::string_view reading;  // the caller's words for what is read, or empty
    std::span<const In> items;
    ReadStatus* status;
    std::string record;
    std::int64_t pos = 0;

    // The next w columns; columns beyond the record's end read as blanks.
    std::string field(int w) {
        // The result is w characters long whatever the record holds: "12" read with width 5 gives
        // "12" and three blanks. The test on pos is needed because substr throws when a move has
        // gone past the record's end.
        std::string f(static_cast<std::size_t>(w), ' ');
        if (pos < static_cast<std::int64_t>(record.size())) {
            std::string_view rest = std::string_view(record).substr(static_cast<std::size_t>(pos));
            rest = rest.substr(0, f.size());
            f.replace(0, rest.size(), rest);
        }
        return f;
    }
    bool data(const FormatNode& node, std::size_t index, const EditModes& modes) {
        const In& item = items[index];
        int w = node.w;
        if (w == 0) w = static_cast<int>(item.length);  // A without a width
        // The column is noted before the position moves on, so a diagnostic names the first column
        // of the field, counted from 1.
        std::int64_t column = pos + 1;
        std::string text = field(w);
        pos += w;
        std::string reason;
        bool ok = true;
        switch (item.kind) {
            case ItemKind::Integer:
                if (node.edit == Edit::Z) {
                    std::uint32_t bits = 0;
                    ok = read_hex_field(text, modes, bits, reason);
                    // The value goes through bits so that a field that cannot be read leaves the
                    // item as it was.
                    if (ok) *item.integer = static_cast<std::int32_t>(bits);
                } else {
                    ok = read_integer_field(text, modes, *item.integer, reason);
                }
                break;
            case ItemKind::Real:
                if (node.edit == Edit::Z) {
                    std::uint32_t bits = 0;
                    ok = read_hex_field(text, modes, bits, reason);
                    // The digits give the pattern of the real itself, with no conversion of value,
                    // so what Z wrote for a real reads back to the same bits.
                    if (ok) *item.real = std::bit_cast<float>(bits);
                } else {
                    ok = read_real_field(text, node, modes, *item.real, reason);
                }
                break;
            case ItemKind::Text:
                read_text_field(text, item.text, item.length);
                break;
        }
        if (!ok) {
            // Only the first bad field is recorded, since the false result ends the walk. The
            // record number is taken now, while the record last fetched is the one at fault.
            status->ok = false;
            status->record = record_number(*source);
            status->column = static_cast<int>(column);
            status->field = text;
            status->reason = reason;
        }
        return ok;
    }
    // Needed by walk's handler interface but not reached, since walk refuses text descriptors on
    // input.
    bool text(std::string_view) { return true; }
    bool control(const FormatNode& node) {
        if (node.edit == Edit::Slash) return next_record();
        pos = moved(pos, node);
        return true;
    }
    bool next_record() {
        // The context is used only if the fetch fails; the caller's words go last so that they end
        // the diagnostic.
        std::string context = "format: ";
        context += shown(trimmed(format_text));
        if (!reading.empty()) {
            context += '\n';
            context += reading;
        }
        // fetch_record returns only with a record in hand, so no result needs testing. Whatever
        // was left of the previous record is overwritten.
        fetch_record(*source, record, context);
        pos = 0;
        return true;
    }
};

}  // namespace

namespace {

// "\nquestion: ..." naming the question a console read answers, or nothing
// when the console has shown no question yet.
std::string question_asked() {
    if (console::last_record().empty()) return {};
    return "\nquestion: " + shown(console::last_record());
}

}  // namespace

// A null channel marks the console from here on, and the other functions test for it instead of
// the unit number. A file unit opened for writing is refused like one that is not open.
RecordSource input_source(int unit, std::string_view statement) {
    if (unit == CONSOLE_IN) return RecordSource{unit, nullptr};
    Channel* channel = find_channel(unit);
    if (channel == nullptr || !channel->reading) {
        runtime_failure(Failure::UnitNotOpen, std::string(statement) + " unit " +
                                                  std::to_string(unit) +
                                                  ": no file is open on it for reading");
    }
    return RecordSource{unit, channel};
}


// Without with_record no number is given, which suits a format fault, where this read has not
// fetched a record yet.
std::string describe_source(const RecordSource& source, bool with_record) {
    std::string text;
    if (source.channel == nullptr) {
        text = "console input (unit 5)";
        if (with_record) text += ", line " + std::to_string(console::lines_read());
        return text + question_asked();
    }
    text = unit_and_file(source.unit, source.channel->name);
    if (with_record) text += ", record " + std::to_string(source.channel->records);
    return text;
}

// Returns only when line holds a record; the end of the input and a refused read both go to
// runtime_failure.
void fetch_record(RecordSource& source, std::string& line, std::string_view context) {
    std::string detail;
    if (source.channel == nullptr) {
        if (console::read_line(line)) return;
        detail = "reading console input (unit 5): the input ended before line " +
                 std::to_string(console::lines_read() + 1);
        detail += question_asked();
        detail += '\n';
        detail += context;
        runtime_failure(Failure::EndOfFile, detail);
    }
    std::string reason;
    Fetched fetched = read_file_record(*source.channel, line, reason);
    if (fetched == Fetched::Record) return;
    detail = "reading " + unit_and_file(source.unit, source.channel->name) + ": ";
    if (fetched == Fetched::End) {
        // The end is told by the last record delivered, a refused read by the one after it: with
        // 12 records read, the messages say "after record 12" and "record 13".
        detail += "the file ends after record " + std::to_string(source.channel->records);
        runtime_failure(Failure::EndOfFile, detail + "\n" + std::string(context));
    }
    detail += "record " + std::to_string(source.channel->records + 1) + "\nreason: " + reason;
    runtime_failure(Failure::CannotRead, detail + "\n" + std::string(context));
}

void write(int unit, std::string_view format_text, std::span<const Out> items) {
    Channel* channel = nullptr;
    if (unit != CONSOLE_OUT) {
        channel = find_channel(unit);
        if (channel == nullptr || channel->reading) {
            runtime_failure(Failure::UnitNotOpen, "writing unit " + std::to_string(unit) +
                                                      ": no file is open on it for writing");
        }
    }
    Format format;
    FormatError error;
    // The whole format is checked before Output exists, so a fault late in the format does not
    // leave its first records written.
    if (!prepare(format_text, items, Direction::Output, format, error)) {
        runtime_failure(Failure::BadFormat, "writing unit " + std::to_string(unit) + "\n" +
                                                format_problem(format_text, error));
    }
    Output output{unit, channel, format_text, items, {}, 0};
    // The result can be ignored: the same walk has just passed the check, and Output's handlers
    // return true or do not return.
    walk(format, items, Direction::Output, output, error);
    // The walk leaves the last record unsent, and this sends it. One record therefore goes out
    // even for an empty item list, and the format (/) without items gives two empty ones.
    output.next_record();
}

// Real items for walking a format without a read: the walk looks only at
// their kind, and nothing is stored in them.
struct StandInReals {
    // Must be declared before items: members are initialised in this order, and items holds
    // pointers into values. A copy of the struct would still point into the values of the first
    // one.
    std::vector<float> values;
    std::vector<In> items;
    explicit StandInReals(std::size_t count) : values(count), items(values.begin(), values.end()) {}
    std::span<const In> list() const { return items; }
};

long records_per_read(std::string_view format_text, std::size_t reals) {
    const StandInReals stand_in(reals);
    Format format;
    FormatError error;
    // Zero is free to mean a refused format, because the count starts at 1 even for no items.
    if (!prepare(format_text, stand_in.list(), Direction::Input, format, error)) return 0;
    RecordCount count;
    walk(format, stand_in.list(), Direction::Input, count, error);
    return count.records;
}

ReadStatus read(int unit, std::string_view format_text, std::span<const In> items,
                std::string_view reading) {
    RecordSource source = input_source(unit, "reading");
    ReadStatus status;
    Format format;
    FormatError error;
    if (!prepare(format_text, items, Direction::Input, format, error)) {
        // A format fault on the console ends the run here; on a file it goes back to the caller,
        // who can still report it in its own way.
        if (source.channel == nullptr) {
            runtime_failure(Failure::BadFormat,
                            "reading " + describe_source(source, false) + "\n" +
                                format_problem(format_text, error));
        }
        status.ok = false;
        // No record has been fetched for this read, so this is the number of the last one that
        // earlier reads took.
        status.record = source.channel->records;
        status.column = 0;
        // The format is stored as it came, so whoever puts it in a diagnostic must pass it through
        // shown.
        status.field = std::string(format_text);
        status.reason = "column " + std::to_string(error.column) + " of the format: " + error.reason;
        return status;
    }
    Input input{&source, format_text, reading, items, &status, {}, 0};
    // The first record is fetched before the walk, so a read with an empty item list still passes
    // over one record.
    input.next_record();
    if (!walk(format, items, Direction::Input, input, error) && status.ok) {
        // The check passed, so the walk cannot fail on the format itself.
        status.ok = false;
        status.reason = error.reason;
    }
    if (!status.ok && source.channel == nullptr) {
        runtime_failure(Failure::BadNumber,
                        "reading " + describe_source(source) + "\nformat: " +
                            shown(trimmed(format_text)) + "\nat column " +
                            std::to_string(status.column) + ", field \"" + shown(status.field) +
                            "\": " + status.reason);
    }
    return status;
}

bool check_read_format(std::string_view format_text, int reals, FormatError& error) {
    // A negative count is taken as 0; cast directly to size_t it would become a huge number and
    // the vectors could not be allocated.
    const StandInReals stand_in(static_cast<std::size_t>(reals < 0 ? 0 : reals));
    Format format;
    return prepare(format_text, stand_in.list(), Direction::Input, format, error);
}

}  // namespace torvex::recio

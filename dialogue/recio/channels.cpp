/*
 * Keeps the open files in one fixed table of channels keyed by unit number and moves whole records
 * through them. Opening fills a free slot, reading and writing count records in it, and closing
 * empties it again. The inner functions hand back a reason on failure; open_unknown and close turn
 * it into a run-time failure. Console records bypass the table, and their first character controls
 * the line movement.
 */
#include "recio/channels.hpp"

#include <array>
#include <cerrno>
#include <cstring>
#include <ostream>

#include "recio/console.hpp"
#include "recio/parallel_items.hpp"
#include "recio/recio.hpp"
#include "recio/runtime.hpp"

namespace torvex::recio {
namespace {

std::array<Channel, MAX_OPEN_FILES> table;  // a free slot has file == nullptr
PathResolver path_resolver = nullptr;

std::string system_reason(int error) { return std::strerror(error); }

// Closes a channel; false with the reason when data written to it was lost.
bool close_slot(Channel& channel, std::string& reason) {
    bool ok = true;
    if (channel.file != nullptr) {
        errno = 0;
        bool failed = std::fclose(channel.file) != 0;
        // fclose writes out what is still buffered, so lost output may show only here. A failed
        // close after reading loses nothing and is ignored.
        if (failed && !channel.reading) {
            ok = false;
            reason = system_reason(errno);
        }
    }
    // Reset even after a failure, because the stream is gone either way and must not be closed
    // twice.
    channel = Channel{};
    return ok;
}

}  // namespace

void set_path_resolver(PathResolver resolver) { path_resolver = resolver; }

Channel* find_channel(int unit) {
    for (Channel& channel : table) {
        if (channel.file != nullptr && channel.unit == unit) return &channel;
    }
    return nullptr;
}

namespace {

bool open_channel(int unit, const std::string& name, bool reading, std::string& reason) {
    // A unit in use is closed first, so no unit ever holds two slots.
    if (Channel* open = find_channel(unit)) close(open->unit);
    // fopen would stop at the NUL and open a different, shorter name.
    if (name.find('\0') != std::string::npos) {
        reason = "the name holds a NUL character";
        return false;
    }
    Channel* slot = nullptr;
    for (Channel& channel : table) {
        if (channel.file == nullptr) {
            slot = &channel;
            break;
        }
    }
    if (slot == nullptr) {
        reason = "too many files are open (at most " + std::to_string(MAX_OPEN_FILES) + ")";
        return false;
    }
    errno = 0;
    // Only fopen sees the resolved path; the channel keeps the name as given, for messages.
    const std::string path = path_resolver != nullptr ? path_resolver(name) : name;
    std::FILE* file = std::fopen(path.c_str(), reading ? "rb" : "wb");
    if (file == nullptr) {
        reason = system_reason(errno);
        return false;
    }
    if (reading) {
        // A directory (or anything else that opens but cannot be read) fails
        // at its first read: try one character now.
        errno = 0;
        int c = std::getc(file);
        if (c == EOF && std::ferror(file)) {
            reason = system_reason(errno);
            std::fclose(file);
            return false;
        }
        // Put back so the first record stays whole. An empty file also opens and gives End at its
        // first read.
        if (c != EOF) std::ungetc(c, file);
    }
    *slot = Channel{unit, file, name, reading, 0};
    return true;
}

}  // namespace

// A last line without a newline still counts: "ab\r\ncd" gives "ab", then "cd", then End. An empty
// line is a record with no text. After Failed, line may hold part of a record, which is not
// counted.
Fetched read_file_record(Channel& channel, std::string& line, std::string& reason) {
    line.clear();
    errno = 0;
    int c;
    bool any = false;
    while ((c = std::getc(channel.file)) != EOF) {
        any = true;
        if (c == '\n') break;
        line += static_cast<char>(c);
    }
    if (c == EOF && std::ferror(channel.file)) {
        reason = system_reason(errno);
        return Fetched::Failed;
    }
    if (!any) return Fetched::End;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ++channel.records;
    return Fetched::Record;
}

bool write_file_record(Channel& channel, std::string_view record, std::string& reason) {
    errno = 0;
    // Flushing each record makes a write error surface at the record being written, before it is
    // counted.
    bool ok = std::fwrite(record.data(), 1, record.size(), channel.file) == record.size() &&
              std::fwrite("\r\n", 1, 2, channel.file) == 2 && std::fflush(channel.file) == 0;
    if (!ok) {
        reason = system_reason(errno);
        return false;
    }
    ++channel.records;
    return true;
}

// The line movement comes before the text and nothing follows it, so the cursor stays behind a
// prompt. A blank starts a new line, '0' leaves one line empty first, '1' feeds a page and '+'
// returns to the start of the current line.
void write_console_record(std::string_view record) {
    if (log_item_event(ItemEvent::Kind::ConsoleRecord, record)) return;
    std::ostream& out = console::out();
    if (record.empty()) {
        out << "\r\n";
    } else {
        switch (record.front()) {
            case '0': out << "\r\n\r\n"; break;
            case '1': out << "\f\r"; break;
            case '+': out << '\r'; break;
            default: out << "\r\n"; break;
        }
        out << record.substr(1);
    }
    console::mark_line_open();
    console::remember_record(record);
}

// The public operations on channels.

std::string file_name(int unit, const Text64& name) {
    // A blank name falls back on the unit: 27 gives "fort27".
    std::string_view n = name.trimmed();
    return n.empty() ? "fort" + std::to_string(unit) : std::string(n);
}

OpenStatus open_old(int unit, const Text64& name) { return open_old(unit, file_name(unit, name)); }

OpenStatus open_old(int unit, const std::string& name) {
    OpenStatus status;
    status.name = name;
    status.ok = open_channel(unit, status.name, true, status.reason);
    return status;
}

// Opening for writing empties an existing file of that name.
void open_unknown(int unit, const Text64& name) {
    std::string file = file_name(unit, name);
    std::string reason;
    if (!open_channel(unit, file, false, reason)) {
        runtime_failure(Failure::CannotOpen, "opening " + unit_and_file(unit, file) +
                                                 " for writing\nreason: " + reason);
    }
}

void close(int unit) {
    Channel* channel = find_channel(unit);
    if (channel == nullptr) return;
    // Name and count are copied first, since close_slot clears the channel before the message is
    // built.
    std::string name = channel->name;
    long records = channel->records;
    std::string reason;
    if (!close_slot(*channel, reason)) {
        runtime_failure(Failure::CannotWrite, "closing " + unit_and_file(unit, name) + " after record " +
                                                  std::to_string(records) + "\nreason: " + reason);
    }
}

// Unlike close, this drops the reason for a failed close and goes on to the remaining slots.
void close_all() {
    for (Channel& channel : table) {
        std::string ignored;
        close_slot(channel, ignored);
    }
}

void note(std::string_view line) {
    std::string text(line);
    text += "\r\n";
    console::to_stderr(text);
}

}  // namespace torvex::recio

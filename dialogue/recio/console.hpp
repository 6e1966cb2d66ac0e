// The console channels: standard input (unit 5), standard output (unit 6)
// and standard error for diagnostics.  Tests redirect them to string streams.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

namespace torvex::recio::console {

std::istream& in();
std::ostream& out();
std::ostream& err();

// Send the console to other streams (tests), and back to the standard ones.
// Redirecting also resets the console state below.  Code that redirects
// for a while holds a recio::ConsoleSession (session.hpp), which puts back
// whatever was there before.
void redirect(std::istream& in, std::ostream& out, std::ostream& err);
void restore();

// Everything the console holds: its streams and the state below, as a
// session keeps it to put back.
struct State {
    std::istream* in;
    std::ostream* out;
    std::ostream* err;
    bool line_open = false;
    long lines_read = 0;
    std::size_t last_line_extent = 0;
    std::string last_record;
};
State current_state();
void put_back(State state) noexcept;

// Carriage control leaves the last console line open after every record;
// the stop, a pause and a run-time diagnostic end it with CR LF first.
void mark_line_open();
bool line_open();
void end_open_line();

// Reads one console input line without its line end (LF or CR LF); a last
// line without a line end is a line too.  The console output is flushed
// first so that a prompt is on screen before the user types.  Returns false
// at the end of the input.
bool read_line(std::string& line);

// Number of console input lines read so far (the record number of the last).
long lines_read();

// The number of columns of the last console input line up to its last
// character that is not a blank (0 for an empty or blank line), however
// much of the line a read took.
std::size_t last_line_extent();

// The last console output record that held more than blanks, without its
// carriage-control character: the question a console read is answering,
// for diagnostics.
void remember_record(std::string_view record);
const std::string& last_record();

// Writes text to standard error, after flushing the console output so that
// messages appear in the order they were written.
void to_stderr(std::string_view text);

}  // namespace torvex::recio::console

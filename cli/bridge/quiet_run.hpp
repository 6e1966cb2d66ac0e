// The record facility as the bridge uses it for a batch run: the console
// output is dropped, the console input is empty, diagnostics go to the given
// stream, the end of the process becomes an exception, and no command is
// ever run.
#pragma once

#include <istream>
#include <ostream>
#include <sstream>
#include <streambuf>

#include "recio/session.hpp"

namespace torvex::bridge {

// Thrown where the record facility would end the process (a run-time
// failure); the diagnostic has been written to the diagnostics stream.
struct RunEnded {
    int status;
};

// While alive, the console is quiet and the process does not end; its end
// puts back the console and the handlers that were there.
class QuietRun {
public:
    explicit QuietRun(std::ostream& diagnostics);
    QuietRun(const QuietRun&) = delete;
    QuietRun& operator=(const QuietRun&) = delete;

private:
    struct Discard : std::streambuf {
        int overflow(int c) override { return c == traits_type::eof() ? 0 : c; }
        std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
    };
    Discard discard_;
    std::ostream out_{&discard_};
    std::istringstream in_;
    recio::ConsoleSession session_;
};

}  // namespace torvex::bridge

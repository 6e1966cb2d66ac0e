// The record facility as a batch run uses it: the console output is
// dropped (the routines' progress and per-item messages become statuses),
// the console input is empty, diagnostics still reach standard error, and
// a pause neither waits nor runs a command: it is counted, so the caller
// can tell which statistic the dialogue would have paused on.
#pragma once

#include <istream>
#include <ostream>
#include <sstream>
#include <streambuf>

namespace torvex::batch {

// While alive, the console is quiet and pauses are counted.
class QuietRun {
public:
    explicit QuietRun(std::ostream& diagnostics);
    ~QuietRun();
    QuietRun(const QuietRun&) = delete;
    QuietRun& operator=(const QuietRun&) = delete;

    // Pauses met since the run began.
    static long pauses();

private:
    struct Discard : std::streambuf {
        int overflow(int c) override { return c == traits_type::eof() ? 0 : c; }
        std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
    };
    Discard discard_;
    std::ostream out_{&discard_};
    std::istringstream in_;
};

}  // namespace torvex::batch

// The record facility as a batch run uses it.  The console output is
// dropped (the routines' progress and per-item messages become statuses),
// the console input is empty, diagnostics go to the given stream, the end
// of the process becomes an exception, and a pause neither waits nor runs a
// command: the item it came from is recorded, so the caller can tell which
// statistic the dialogue would have paused on.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <vector>

namespace torvex::batch {

// Thrown where the record facility would end the process (a run-time
// failure); the diagnostic has been written to the diagnostics stream.
struct RunEnded {
    int status;
};

// While alive, the console is quiet and pauses are recorded.
class QuietRun {
public:
    explicit QuietRun(std::ostream& diagnostics);
    ~QuietRun();
    QuietRun(const QuietRun&) = delete;
    QuietRun& operator=(const QuietRun&) = delete;

    // The items (numbered from 1 within the step) that paused since the
    // last call, in item order; clears the record.
    static std::vector<std::int32_t> take_paused_items();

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

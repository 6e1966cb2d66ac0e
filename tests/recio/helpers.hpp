// Helpers of the record tests: a private folder per test, files written
// and read back byte for byte, records written to the report unit and
// returned, and the exit status of code that must end the run.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "recio/recio.hpp"
#include "support/capture.hpp"

namespace torvex::testing {

// Runs `body` under a ConsoleCapture the caller holds; returns the status
// the run ended with, or -1 when body returned.
template <class Body>
int exit_status_of(Body body) {
    try {
        body();
    } catch (const RunEnded& end) {
        return end.status;
    }
    return -1;
}

// A folder of its own for the running test, removed afterwards.  Its
// name is short, so that file names fit the program's 64-character fields.
class ScratchDir {
public:
    ScratchDir() {
        static int count = 0;
        path_ = std::filesystem::temp_directory_path() /
                ("tvx" + std::to_string(::getpid()) + "-" + std::to_string(++count));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchDir() {
        recio::close_all();
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    std::string put(const std::string& name, const std::string& bytes) const {
        std::ofstream(file(name), std::ios::binary) << bytes;
        return file(name);
    }

private:
    std::filesystem::path path_;
};

inline std::string bytes_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// One write statement with the items of a table row (write takes its
// items as a braced list, which a table cannot keep).
// Not inlined: GCC 12 would otherwise see the switch through one call site
// and warn about the cases that site cannot reach.
[[gnu::noinline]] inline void write_items(int unit, std::string_view format,
                                          const std::vector<recio::Out>& v) {
    switch (v.size()) {
        case 0: recio::write(unit, format); break;
        case 1: recio::write(unit, format, {v[0]}); break;
        case 2: recio::write(unit, format, {v[0], v[1]}); break;
        case 3: recio::write(unit, format, {v[0], v[1], v[2]}); break;
        case 4: recio::write(unit, format, {v[0], v[1], v[2], v[3]}); break;
        case 5: recio::write(unit, format, {v[0], v[1], v[2], v[3], v[4]}); break;
        case 6: recio::write(unit, format, {v[0], v[1], v[2], v[3], v[4], v[5]}); break;
        case 7: recio::write(unit, format, {v[0], v[1], v[2], v[3], v[4], v[5], v[6]}); break;
        default: FAIL() << "write_items takes at most 7 items";
    }
}

// Writes one statement to a fresh report file and returns its bytes.
inline std::string report_bytes(const ScratchDir& dir, std::string_view format,
                                const std::vector<recio::Out>& items) {
    std::string path = dir.file("report.txt");
    recio::open_unknown(25, Text64(path));
    write_items(25, format, items);
    recio::close(25);
    return bytes_of(path);
}

// The records one statement writes, without their CR LF.
inline std::vector<std::string> report_records(const ScratchDir& dir, std::string_view format,
                                               const std::vector<recio::Out>& items) {
    std::string bytes = report_bytes(dir, format, items);
    std::vector<std::string> records;
    std::size_t start = 0;
    for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
        records.push_back(bytes.substr(start, end - start));
    }
    EXPECT_EQ(start, bytes.size()) << "every record ends with CR LF";
    return records;
}

}  // namespace torvex::testing

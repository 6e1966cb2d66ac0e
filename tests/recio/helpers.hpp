// Helpers of the record tests: records written to the report unit and
// returned.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "recio/recio.hpp"
#include "support/capture.hpp"
#include "support/scratch.hpp"

namespace torvex::testing {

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
    return read_bytes(path);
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

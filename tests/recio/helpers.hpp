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

// One write statement with the items of a table row.
inline void write_items(int unit, std::string_view format, const std::vector<recio::Out>& v) {
    recio::write(unit, format, v);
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

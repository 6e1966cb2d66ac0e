// Test support: texts as lines, lines as cells, and a CSV output as columns.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace torvex::testing {

// The lines of a text, without their LF or CR LF.
inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

inline std::vector<std::string> split(const std::string& line, char by) {
    std::vector<std::string> cells;
    std::string cell;
    std::istringstream in(line);
    while (std::getline(in, cell, by)) cells.push_back(cell);
    if (!line.empty() && line.back() == by) cells.emplace_back();
    return cells;
}

// A CSV output (no quoted commas) as column -> one cell per item.
inline std::map<std::string, std::vector<std::string>> csv_columns(const std::string& csv) {
    const std::vector<std::string> lines = lines_of(csv);
    const std::vector<std::string> header = split(lines.at(0), ',');
    std::map<std::string, std::vector<std::string>> columns;
    for (std::size_t row = 1; row < lines.size(); ++row) {
        const std::vector<std::string> cells = split(lines[row], ',');
        EXPECT_EQ(cells.size(), header.size()) << lines[row];
        for (std::size_t k = 0; k < header.size() && k < cells.size(); ++k)
            columns[header[k]].push_back(cells[k]);
    }
    return columns;
}

}  // namespace torvex::testing

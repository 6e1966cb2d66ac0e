// The anchor parameters of the Kolen and Brennan example, read from the
// example's two parameter tables (label,a,b,c).
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "linking/anchors.hpp"

namespace torvex::testing {

// Loads comma-separated item rows into parallel columns, so that one index means the same item in
// labels, a, b and c. KolenBrennan reads both groups' tables while it is constructed, and columns
// passes the numbers on without the labels, which leaves position as the only link to an item.
struct ParameterTable {
    std::vector<std::string> labels;
    std::vector<float> a, b, c;
};

inline ParameterTable read_table(const std::string& path) {
    ParameterTable t;
    std::ifstream in(path);
    // A file that does not open fails the test without stopping it: the loop then reads nothing
    // and the table comes back empty.
    EXPECT_TRUE(in) << path;
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
        std::istringstream row(line);
        std::string label, a, b, c;
        std::getline(row, label, ',');
        std::getline(row, a, ',');
        std::getline(row, b, ',');
        std::getline(row, c, ',');
        t.labels.push_back(label);
        t.a.push_back(std::stof(a));
        t.b.push_back(std::stof(b));
        t.c.push_back(std::stof(c));
    }
    return t;
}

inline linking::GroupParameters columns(const ParameterTable& t) { return {t.a, t.b, t.c}; }

struct KolenBrennan {
    ParameterTable reference = read_table(TORVEX_SOURCE_DIR "/examples/kolen_brennan/reference.csv");
    ParameterTable focal = read_table(TORVEX_SOURCE_DIR "/examples/kolen_brennan/focal.csv");
};

}  // namespace torvex::testing

// Test support: the named columns of a frame (a table held in memory, as
// the R package passes one), built from a name and its values.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tables/frame.hpp"

namespace torvex::testing {

inline tables::FrameColumn numbers(std::string name, std::vector<double> values) {
    tables::FrameColumn c;
    c.name = std::move(name);
    c.numbers = std::move(values);
    return c;
}

inline tables::FrameColumn texts(std::string name, std::vector<std::string> values) {
    tables::FrameColumn c;
    c.name = std::move(name);
    c.text = true;
    c.texts = std::move(values);
    return c;
}

}  // namespace torvex::testing

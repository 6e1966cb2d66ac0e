// The page's section on the groups calibrated from their responses: each
// group's status, cycles, persons and fit; absent when no group was.
#pragma once

#include <ostream>

#include "outcome/outcome.hpp"

namespace torvex::html {

void write_calibration_section(const outcome::Outcome& o, std::ostream& out);

}  // namespace torvex::html

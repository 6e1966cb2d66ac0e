// The linking section of the page: the anchor items' parameters, reference
// against equated focal, around the identity line, and the rounds of
// purification.
#pragma once

#include <ostream>

#include "outcome/outcome.hpp"

namespace torvex::html {

// "mean-mean", "Haebara's criterion", ...
const char* method_name(linking::Method m);

// Writes nothing when the run was given its constants (no linking record).
void write_linking_section(const outcome::Outcome& o, std::ostream& out);

}  // namespace torvex::html

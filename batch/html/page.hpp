// The HTML output of a batch run: one self-contained page of inline SVG and
// CSS, readable offline and in print without script.  It reads only the
// outcome (and draws the curves with the program's curve routine).
#pragma once

#include <ostream>

#include "outcome/outcome.hpp"

namespace torvex::html {

// Abilities sampled for each curve of an item plot.
inline constexpr int PLOT_SAMPLES = 81;

void write_page(const outcome::Outcome& o, std::ostream& out);

}  // namespace torvex::html

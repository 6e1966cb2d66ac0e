// The HTML output of a batch run: one self-contained page of inline SVG and
// CSS, readable offline and in print without script.  It reads only the
// outcome (and draws the curves with the program's curve routine).
#pragma once

#include <cstddef>
#include <ostream>
#include <vector>

#include "outcome/outcome.hpp"

namespace torvex::html {

// Up to this many items every item has its plot; beyond it the flagged
// items and the first FIRST_PLOTTED.
inline constexpr std::size_t ALL_PLOTTED = 500;
inline constexpr std::size_t FIRST_PLOTTED = 100;

// Abilities sampled for each curve of an item plot.
inline constexpr int PLOT_SAMPLES = 81;

// The items (from 0) that get a plot, in item order.
std::vector<std::size_t> plotted_items(const outcome::Outcome& o);

void write_page(const outcome::Outcome& o, std::ostream& out);

}  // namespace torvex::html

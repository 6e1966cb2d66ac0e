// The results tables of the page: the parameters, the tests (statistics
// with p-values, in runs with matrices) and the areas, each narrow enough
// to print, with the CSV's figures rounded for reading and its statuses.
#pragma once

#include <cstddef>
#include <ostream>
#include <vector>

#include "outcome/outcome.hpp"

namespace torvex::html {

// The rows of `items` (from 0, in item order).
void write_tables(const outcome::Outcome& o, const std::vector<std::size_t>& items,
                  std::ostream& out);

}  // namespace torvex::html

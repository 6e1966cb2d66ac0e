// The results tables of the page: the parameters, the tests (statistics
// with p-values, in runs with matrices) and the areas, each narrow enough
// to print, with the CSV's figures and statuses.
#pragma once

#include <ostream>

#include "outcome/outcome.hpp"

namespace torvex::html {

void write_tables(const outcome::Outcome& o, std::ostream& out);

}  // namespace torvex::html

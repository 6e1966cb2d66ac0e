// What the page says of an item in several places: the tests that flagged
// it, why a statistic was not computed, its label.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "outcome/outcome.hpp"

namespace torvex::html {

// The short name of a tested statistic: "\u03c7\u00b2", "Z(ESA)" or "Z(H)".
const char* test_name(outcome::Statistic s);

// Why a statistic was not computed ("bad determinant", ...), in words.
const char* reason(outcome::Status s);

// Whether item i (from 0) has a p-value of statistic s: only runs with
// matrices test.
bool tested(const outcome::Outcome& o, std::size_t i, outcome::Statistic s);

// The tested statistics that flagged item i.
std::vector<outcome::Statistic> flags_of(const outcome::Outcome& o, std::size_t i);

// The item's label; empty when the files carry none.
std::string label_of(const outcome::Outcome& o, std::size_t i);

}  // namespace torvex::html

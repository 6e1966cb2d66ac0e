// The JSON output of a batch run: one document with the program's version,
// the job as read, the run's constants, its linking and its items.  It
// reads only the outcome.
#pragma once

#include <ostream>

#include <nlohmann/json.hpp>

#include "outcome/outcome.hpp"

namespace torvex::json {

// Writes the document.  Every number is the shortest decimal form that
// reads back to the same single-precision value; a value that is not a
// number, or a statistic that was not computed, is null (its status says
// which); infinities are the strings "inf" and "-inf".  Items are written
// a block at a time (turned into text on all cores), so the document never
// stands whole in memory.
void write_json(const outcome::Outcome& outcome, std::ostream& out);

// The JSON value of a float under the rule above.
nlohmann::ordered_json number(float value);

}  // namespace torvex::json

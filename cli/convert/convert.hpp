// From the dialogue to batch runs: the job file that a dialogue answers file
// describes.
#pragma once

#include <iosfwd>
#include <string>

namespace torvex::convert {

// Runs the dialogue on the answers file (its questions and echo discarded),
// so that refusals, "/" answers and restarts count exactly as they do in the
// dialogue, and writes to `out` the job of the confirmed pass: its title,
// model, D (as the metric), number of items, matrices, both files with
// their formats and skip counts (a count below 0 kept, which skips nothing
// and is echoed as it is), A, K, the interval and the report under the
// same name.  Paths are written as typed, so the job belongs in the folder
// the dialogue would have run in; its run writes the dialogue's report byte
// for byte.
//
// Returns 0, or 2 with a message on `err` when the answers file cannot be
// read, ends before the dialogue is confirmed, holds an answer the dialogue
// cannot read, holds a name or title that is not UTF-8 text, or describes
// a run whose report no job gives (a blank name, which the dialogue echoes
// blank; a report named "-"; an A, K, interval, title or format a batch run
// refuses; an A other than 1 under the one-parameter model).  Uses the
// console channels and the exit handler while it runs and puts them back
// afterwards (the console to the standard streams).
int convert_answers(const std::string& answers_path, std::ostream& out, std::ostream& err);

}  // namespace torvex::convert

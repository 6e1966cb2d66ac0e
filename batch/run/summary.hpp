// What a batch run says on standard output once its outputs are in place:
// the model, the items and how they were paired, A and K and where they
// came from (with the rounds of linking), the items each test flagged, the
// number of warnings and the files written.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>

#include "job/job.hpp"
#include "outcome/outcome.hpp"
#include "run/read_groups.hpp"

namespace torvex::batch {

void write_summary(const job::Job& job, const GroupsReading& reading, const outcome::Outcome& o,
                   std::size_t warnings, std::ostream& out);

// "2PL", "3PL with a fixed c".
std::string model_words(ModelKind kind);

// The model line that `check` and the summary share: the model, D and
// whether matrices are given.
std::string model_line(const RunSettings& run);

// The items line: how many, how they were paired, how many miss an input.
std::string items_line(const GroupsReading& reading);

// The ability distribution line that `check` and the summary share: the
// normal distribution on the focal scale with its points, or the file of
// estimates with their count (`estimates`, `missing`: rows without one)
// and scale.
std::string ability_line(const AbilitySettings& abilities, std::size_t estimates,
                         std::size_t missing);

// The note of [equating] constants set aside by a method on the command
// line.
std::string unused_constants(const job::Job& job);

// "replication: 1000 draws per item, seed 1, null oshima (...)", as check
// and the summary say it.
std::string replication_line(const replication::Settings& settings);

// "replication draws: reference from its full covariance matrix (every item
// jointly), focal from each item's own block", and with `redraws` the
// draws drawn again for falling outside the parameters' range, as the
// summary says it (check says it without the redraws).
std::string drawing_line(const replication::Drawing& drawing, bool redraws);

// "threads: 4 (affinity: 4 CPUs)": how many threads the loops use and why
// (the affinity mask, the cgroup quota, OMP_NUM_THREADS or --threads), as
// check and the summary say it.
std::string threads_line();

}  // namespace torvex::batch

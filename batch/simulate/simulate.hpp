// torvex simulate: a whole run of a design, one shard of it, or the merge
// of shards, with the checkpoint that lets an interrupted run resume.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace torvex::simulate {

struct SimulateOptions {
    std::string design;               // DESIGN.toml (not with merge)
    std::string out;                  // --out DIR ("" : the design file's folder)
    std::string shard;                // --shard I/N ("" : the whole run)
    std::vector<std::string> merge;   // --merge SHARD...
};

// The exit statuses: 0 written, 2 the design, a shard or an option refused
// (nothing written), 3 an output could not be written, 130 stopped after
// the replications TORVEX_SIMULATE_STOP_AFTER asks for (the checkpoint
// written; a test's interruption).
int simulate_command(const SimulateOptions& options, std::ostream& out, std::ostream& err);

}  // namespace torvex::simulate

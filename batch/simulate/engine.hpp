// The replications of a design's conditions and their summaries.  A
// (condition, replication) pair is one replication of the core's DIF study
// (simulation/dif_replication.hpp) on the streams of replication
// condition * replications + replication, so its record is the same bits
// whichever pairs run with it, on any number of threads, in any shard.
// The summaries add the records in pair order: the same for a whole run,
// merged shards and a resumed run.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "simulate/design.hpp"
#include "simulation/dif_replication.hpp"

namespace torvex::simulate {

// The recovered quantities: each item's a, b and c (both groups, each
// against its true value on the scale it was calibrated on), and the
// linking constants A and K against the focal group's SD and mean.
enum class Quantity { A_item, B_item, C_item, A, K };
inline constexpr int QUANTITY_COUNT = 5;
const char* quantity_name(Quantity q);  // "a", "b", "c", "A", "K"

// Sums of the errors (estimate - true) of one quantity: their number,
// sum and sum of squares, and of the estimates with a standard error the
// number whose interval estimate +- z SE holds the true value.
struct Sums {
    double count = 0.0, error = 0.0, squared = 0.0, with_se = 0.0, covered = 0.0;
};

// What the core's DIF replication makes of condition c's replication
// number `pair` (its true items, groups, tests).
simulation::ReplicationPlan plan_of(const Design& design, const Condition& c, std::uint64_t pair);

// One (condition, replication) pair.
struct PairRecord {
    std::uint32_t condition = 0, replication = 0;  // from 0
    // "converged"; "not converged" (a calibration's status other than
    // converged); or the fault that stopped the replication.
    std::string status;
    bool usable() const { return status == "converged"; }
    // Per item, per test of the design (its order): '1' flagged, '0' not,
    // '-' not made.
    std::string decisions;
    std::array<Sums, QUANTITY_COUNT> sums{};
};

// The pair's replication: data, calibrations, linking, tests.
PairRecord run_pair(const Design& design, std::uint32_t condition, std::uint32_t replication);

struct Rate {
    double tested = 0.0, rejected = 0.0;
    double rate() const;  // NaN when nothing was tested
    double se() const;    // sqrt(rate (1 - rate) / tested)
};

struct ConditionSummary {
    std::uint32_t replications = 0, usable = 0, not_converged = 0, faults = 0;
    std::string first_fault;
    // Per test of the design: over the usable replications, the null items
    // (size) and the DIF items (power).
    std::vector<Rate> size, power;
    std::array<Sums, QUANTITY_COUNT> recovery{};  // over the usable replications
};

// The records of every pair, in pair order (condition, then replication).
std::vector<ConditionSummary> summarise(const Design& design, const std::vector<PairRecord>& records);

}  // namespace torvex::simulate

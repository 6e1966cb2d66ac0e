// Simulated data for studies of calibration and DIF: the items' true
// parameters, each group's abilities, DIF on chosen items and the 0/1
// responses under the logistic models.
//
// Every draw comes from a stream of its own (stream.hpp): the items' from
// (Items, group, replication), the abilities' from (Abilities, group,
// replication) and the responses' from (Responses, group, replication),
// each number addressed by the item or person it belongs to.  So a
// replication's data are the same bits whichever replications run before
// it, on any number of threads, and a study can make any one replication
// alone (to look at it again, or to spread replications over machines).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "calibration/responses.hpp"
#include "simulation/distributions.hpp"

namespace torvex::simulation {

// A test's true item parameters, item i (from 0) entry i of each.
struct TrueItems {
    std::vector<double> a, b, c;
    std::size_t size() const { return b.size(); }
};

// Where the items' parameters come from.  The defaults give the
// one-parameter model with unit slope; set_model() gives the usual
// choices of each model.
struct ItemDistributions {
    Distribution a = Distribution::fixed(1.0);
    Distribution b = Distribution::normal(0.0, 1.0);
    Distribution c = Distribution::fixed(0.0);
};

// The usual true parameters of simulation studies for a model with
// `parameters` (1, 2 or 3) parameters: b ~ N(0, 1); a = 1 (1), else
// log a ~ N(0, 0.25^2) (a's median 1, 95 % between 0.61 and 1.63); c = 0
// (1, 2), else c ~ Beta(5, 17) (mean 0.23).
ItemDistributions usual_distributions(int parameters);

// `count` items, item i's a, b and c each from the cursor at
// 2^32 * (3 i + p) (p = 0, 1, 2 for a, b, c) of stream (Items, group,
// replication).  The same test for every group of a replication comes from
// one group's stream (0, by custom), its DIF added by with_dif.
// Throws std::invalid_argument for a distribution with a fault or draws
// outside the models' range (a <= 0, c outside [0, 1)), which only a
// distribution that allows them gives.
TrueItems draw_items(std::uint64_t seed, std::size_t count, const ItemDistributions& from,
                     std::uint32_t replication, std::uint16_t group = 0);

// DIF on one item: its parameters in a focal group are the reference
// group's plus these shifts.  A shift of b alone is uniform DIF; a shift
// of a (or of c) makes it non-uniform.
struct DifShift {
    std::size_t item = 0;
    double a = 0.0, b = 0.0, c = 0.0;
};

// The items with the shifts added.  Throws std::invalid_argument for an
// item beyond the test, or a shift that takes a to 0 or below or c outside
// [0, 1).
TrueItems with_dif(const TrueItems& items, std::span<const DifShift> shifts);

// A group's ability distribution, normal.
struct AbilityDistribution {
    double mean = 0.0, sd = 1.0;
};

// `persons` abilities, person p's the p-th normal deviate of stream
// (Abilities, group, replication), times sd plus mean.
std::vector<double> draw_abilities(std::uint64_t seed, std::size_t persons,
                                   const AbilityDistribution& ability, std::uint16_t group,
                                   std::uint32_t replication);

// How responses are made: P(x = 1 | theta) = c + (1 - c) / (1 + exp(-D a
// (theta - b))), the one- and two-parameter models being the items with
// c = 0 (and a common a); `missing` is the probability of each cell being
// missing, completely at random.
struct ResponseSettings {
    double D = 1.0;
    double missing = 0.0;
};

// The responses of persons with these abilities to the items, as the
// calibration takes them (one row per person, weight 1): cell (p, i) is 1
// (right) when uniform 2 (p * items + i) of stream (Responses, group,
// replication) is below P, else 0, and MISSING_RESPONSE when uniform
// 2 (p * items + i) + 1 is below `missing`.  Persons are done in parallel (core/parallel); the
// result does not depend on the thread count.  Throws
// std::invalid_argument for a D that is not positive or a `missing`
// outside [0, 1].
calibration::Responses simulate_responses(std::uint64_t seed, const TrueItems& items,
                                         std::span<const double> abilities,
                                         const ResponseSettings& settings,
                                         std::uint16_t group, std::uint32_t replication);

}  // namespace torvex::simulation

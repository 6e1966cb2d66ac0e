// A group's draws of all its items at once, when its sampling covariance is
// a full matrix (a covariance file): every draw is one vector of all the
// items' parameters from the multivariate normal with the null's centre and
// that matrix, so the covariances between items enter the draws as they
// enter the linking error.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "common/parameters.hpp"
#include "common/settings.hpp"
#include "common/status.hpp"
#include "linking/item_linking.hpp"
#include "replication/settings.hpp"

namespace torvex::replication {

// Draws of a group's full matrix are computed by blocks of this many draws,
// each block on one thread.
inline constexpr std::size_t JOINT_BLOCK = 64;

struct JointDraws {
    std::size_t rows = 0;   // the matrix's rows
    std::size_t draws = 0;
    // The row of each item's a, b and c (none where the model does not
    // draw it), [item][0 a, 1 b, 2 c], as the covariance gives them.
    std::vector<std::array<std::optional<std::size_t>, 3>> row_of;
    // The rows of each polytomous item's a, b_1..b_m, [item] (empty for a
    // dichotomous item; polytomous.hpp reads them).
    std::vector<std::vector<std::size_t>> polytomous_rows;
    // values[row * draws + draw], rounded once as parameters are stored.
    std::vector<float> values;
    // Per draw: 1 when a vector within the parameters' range was drawn in
    // MAX_ATTEMPTS attempts, else 0.
    std::vector<std::uint8_t> drawn;
    std::uint64_t redraws = 0;  // whole vectors drawn again, over all draws
    // NotPositiveDefinite when the matrix has no Cholesky factor.
    Status status = Status::Computed;

    float value(std::size_t row, std::size_t draw) const { return values[row * draws + draw]; }
};

// Every draw of group `group` (0 reference, 1 focal) from its full matrix:
// x = centre + L z, L the lower Cholesky factor of the matrix (one per
// group, numeric/cholesky.hpp) and z the standard normal deviates of the
// draw and attempt: item i's rows take the deviates of the place {i, draw,
// group, attempt} (generator.hpp) in the order a, b, c, the very deviates
// its own block would take, so that a block-diagonal matrix draws what each
// item's own block draws (but for the redraws, whole vectors here).  The
// centre is the null's (draw.hpp's item_sampling, on the group's own
// scale).  A vector with any checked row
// outside its range (a <= 0, c outside [0, 1), b not finite) is drawn
// again whole with the next attempt's deviates, up to MAX_ATTEMPTS times;
// the rows of items whose `missing` entry is non-zero are not checked
// (their draws are not used).  On every core, by blocks of JOINT_BLOCK
// draws; the same bits on any number of threads.
JointDraws joint_draws(const RunSettings& run, const Settings& settings, std::uint32_t group,
                       const linking::GroupCovariance& covariance,
                       const GroupParameters& reference, const GroupParameters& focal,
                       std::span<const std::uint32_t> missing = {});

// A polytomous item of a group with a full matrix (a mixed-format test's
// covariance file): its row in the test, its estimates (polytomous.hpp),
// and the matrix's rows of its a, b_1..b_m in that order.
struct PolytomousEstimates;
struct PolytomousRows {
    std::uint32_t item = 0;
    const PolytomousEstimates* estimates = nullptr;
    std::vector<std::size_t> rows;
};

// joint_draws for a mixed-format test: the dichotomous items by
// `covariance.rows` (none for a polytomous item) and the polytomous items by
// `polytomous`, every row of the matrix in one vector.  A polytomous item's
// rows take the deviates of its place in the order a, b_1..b_m, the first
// four of quartet 0 and so on (the very deviates its own block takes,
// polytomous.hpp), their centre the null's (polytomous_sampling), and the
// vector is drawn again whole while any checked polytomous item, rounded
// as stored, fails its family's check (a <= 0, graded thresholds out of
// order) or any dichotomous row is out of its range.  The items' rows are
// in `polytomous_rows` of the result.
JointDraws mixed_joint_draws(const RunSettings& run, const Settings& settings, std::uint32_t group,
                             const linking::GroupCovariance& covariance,
                             const GroupParameters& reference, const GroupParameters& focal,
                             std::span<const PolytomousRows> polytomous,
                             std::span<const std::uint32_t> missing = {});

}  // namespace torvex::replication

// The DFIT indices over every item of a mixed-format test: dichotomous
// items (under the run's model, indices/dfit.hpp) and graded or partial
// credit items (on expected scores, polytomous/dfit.hpp) beside each other.
// Each item's differences d_i(theta_q) at the focal abilities' points (the
// normal distribution's Gauss-Hermite points, or the file of focal
// abilities, both as AbilityPoints) add into one test curve
// T(theta_q) = sum_i d_i(theta_q) in item order (add_differences), and
// CDIF_i = E_F[d_i T] and DTF = E_F[T^2] come from that one T (cdif, dtf):
// a test of dichotomous items alone gives the same bits as the dichotomous
// steps, and a polytomous item's expected-score difference (in [-m, m])
// enters T as a dichotomous item's difference of probabilities does.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "common/parameters.hpp"
#include "common/settings.hpp"
#include "common/status.hpp"
#include "indices/dfit.hpp"
#include "polytomous/pair.hpp"

namespace torvex {

// One item of the test, both groups' parameters on their own scales.  A
// dichotomous item (no `family`) reads `reference` and `focal` under the
// run's model; a polytomous item reads `polytomous_reference` and
// `polytomous_focal` under `family`, with the run's D.  Either focal item
// is carried to the reference scale by the run's A and K, each value
// rounded as a stored parameter (item_curves; equated_as_stored), so that
// a polytomous item with two categories gives the two-parameter item's
// figures to the bit.  An item not `taken` (its inputs missing) adds
// nothing to T and has the status MissingInput.
struct TestItem {
    std::optional<PolytomousFamily> family;
    ItemParameters reference, focal;
    PolytomousItem polytomous_reference, polytomous_focal;
    bool taken = true;
};

// The focal item on the reference scale, a* = a / A and b_k* = A b_k + K,
// each from the float of the value and rounded once (equated_discrimination,
// equated_difficulty), as the dichotomous curves are carried.
PolytomousItem equated_as_stored(const PolytomousItem& focal, const Equating& equating);

// d_i at every point into `differences` (as long as `points`).
void test_item_differences(const RunSettings& run, const AbilityPoints& points,
                           const TestItem& item, std::span<double> differences);

struct TestDfit {
    std::vector<DfitItem> item;  // NCDIF and the signed and unsigned expected differences
    std::vector<float> CDIF;
    std::vector<Status> cdif;
    float DTF = 0.0f;
    Status dtf = Status::MissingInput;  // MissingInput when no item is taken
};

// Every item's NCDIF, expected differences and CDIF, and the test's DTF,
// on every core (T by blocks of points, each over every item in item
// order; then each item against T): the same bits at any number of
// threads.  A polytomous pair that fails check_pair gives NotANumber for
// its own indices and, through T, for every CDIF and the DTF.
TestDfit test_dfit(const RunSettings& run, const AbilityPoints& points,
                   std::span<const TestItem> items);

}  // namespace torvex

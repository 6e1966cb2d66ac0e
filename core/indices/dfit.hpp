// The indices of the DFIT framework (Raju, van der Linden & Fleer 1995)
// over the focal group's ability distribution on the reference scale: per
// item the noncompensatory index NCDIF and the signed and unsigned expected
// differences of the two curves; over all items the compensatory index CDIF
// and the test's DTF; and under the one-parameter model the ETS delta
// classification of an item's difficulty shift.
//
// d_i(theta) = P_iF(theta) - P_iR(theta): the focal curve (a/A, A*b + K, c,
// equated as the closed-interval areas equate it, see item_curves.hpp) less
// the reference curve, both on the reference scale.  Expectations E_F are
// sums over the points of an AbilityPoints with their weights.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "common/abilities.hpp"
#include "common/parameters.hpp"
#include "common/settings.hpp"
#include "common/status.hpp"

namespace torvex {

// The focal group's abilities on the reference scale as points with
// weights summing to 1.
struct AbilityPoints {
    std::vector<double> theta, weight;

    std::size_t size() const { return theta.size(); }
};

// DFIT_DEFAULT_POINTS, the normal distribution's points unless the job
// sets another, is in common/abilities.hpp.

// A normal distribution of the focal group's ability with mean `mean` and
// standard deviation `sd` given on the focal scale (the default N(0, 1) is
// the focal group's standardised scale), carried to the reference scale by
// the equating constants: mean A*mean + K, standard deviation A*sd.  Its
// `points` points are the nodes of the Gauss-Hermite rule for the standard
// normal (numeric/gauss_hermite.hpp) mapped to that mean and deviation.
// Empty when points < 1, sd <= 0 or a value is not finite.
AbilityPoints normal_abilities(const Equating& equating, double mean, double sd, int points);

// The focal examinees' ability estimates, each with weight 1/n.  Estimates
// on the focal scale (`on_focal_scale`) are carried to the reference scale
// as A*theta + K; those already on the reference scale are taken as they
// are.  Empty when `theta` is empty.
AbilityPoints estimated_abilities(std::span<const double> theta, const Equating& equating,
                                  bool on_focal_scale);

// One item's NCDIF and expected differences, each with its status:
// Computed, or NotANumber for a value that is not a number.
struct DfitItem {
    float NCDIF = 0.0f;      // E_F[d^2], in [0, 1]
    float SIGNED = 0.0f;     // E_F[d], in [-1, 1]
    float UNSIGNED = 0.0f;   // E_F|d|, in [0, 1]
    Status ncdif = Status::Computed;
    Status signed_difference = Status::Computed;
    Status unsigned_difference = Status::Computed;
};

// One item's cost in curve evaluations (see common/work.hpp) per point of
// the distribution: both curves.
inline constexpr double DFIT_WORK_PER_POINT = 2.0;

// The item's differences d(theta_q) at every point, written to
// `differences` (as long as `points`), in double precision: CDIF and DTF
// are formed from them.
void dfit_differences(const RunSettings& run, const AbilityPoints& points,
                      const ItemParameters& reference, const ItemParameters& focal,
                      std::span<double> differences);

// NCDIF and the expected differences of one item from its differences.
DfitItem dfit_item(const AbilityPoints& points, std::span<const double> differences);

// Both steps at once, for a caller that needs the item alone (a replication
// draw, a program on the core).  `scratch` is resized to the points.
DfitItem dfit_item(const RunSettings& run, const AbilityPoints& points,
                   const ItemParameters& reference, const ItemParameters& focal,
                   std::vector<double>& scratch);

// CDIF_i = E_F[d_i * T] with T(theta) = sum_j d_j(theta), the sum over the
// items taken (those whose inputs are there), and DTF = sum_i CDIF_i =
// E_F[T^2] >= 0.  For a caller that cannot hold every item's differences
// at once (a large bank), the three steps one by one: T as the sum of the
// items' differences in a fixed order, then each item's CDIF and the DTF.

// total[q] += differences[q] at every point.
void add_differences(std::span<const double> differences, std::span<double> total);

// CDIF of one item from its differences and T.
float cdif(const AbilityPoints& points, std::span<const double> differences,
           std::span<const double> total);

// DTF = E_F[T^2].
float dtf(const AbilityPoints& points, std::span<const double> total);

// All at once over every item's differences: `differences` holds item i's
// at the points in [i * points.size(), (i + 1) * points.size()); an item not
// taken (`taken[i]` false) has CDIF 0 and status MissingInput and adds
// nothing to T.
struct Compensatory {
    std::vector<float> CDIF;
    std::vector<Status> cdif;
    float DTF = 0.0f;
    Status dtf = Status::Computed;
};
Compensatory compensatory(const AbilityPoints& points, std::span<const double> differences,
                          std::span<const bool> taken);

// The ETS delta classification of one item under the one-parameter model
// (Holland & Thayer 1988; Zwick 2012), by the size of the shift alone:
// Delta = -2.35 * D * (b_F - b_R), b_F the focal difficulty equated onto the
// reference scale (A*b + K).  Under that model D * (b_F - b_R) is the log
// odds ratio of a correct answer, reference against focal, at every
// ability: the Mantel-Haenszel common log odds ratio the ETS rule reads, so
// Delta is the Mantel-Haenszel D-DIF (with D = 1, -2.35 * (b_F - b_R)).
// Class A: |Delta| < 1; C: |Delta| >= 1.5; B otherwise; a Delta that is not
// a number has status NotANumber.  Status NotForModel under other models.
enum class EtsClass { A, B, C };
struct EtsDelta {
    float DELTA = 0.0f;
    EtsClass category = EtsClass::A;
    Status status = Status::NotForModel;
};
EtsDelta ets_delta(const RunSettings& run, const ItemParameters& reference,
                   const ItemParameters& focal);

// "A", "B" or "C".
inline const char* ets_class_name(EtsClass c) {
    static constexpr const char* NAMES[] = {"A", "B", "C"};
    return NAMES[static_cast<int>(c)];
}

}  // namespace torvex

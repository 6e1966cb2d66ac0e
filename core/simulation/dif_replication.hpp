// One replication of a study of DIF tests: a reference and a focal group
// simulated (the focal group's items with its DIF shifts), calibrated
// separately and linked, or concurrently, and every studied item tested.
// The studies (dif_study.hpp, and the batch runs of a design's conditions)
// make their replications by this one routine.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "calibration/calibrate.hpp"
#include "calibration/settings.hpp"
#include "linking/settings.hpp"
#include "replication/settings.hpp"
#include "simulation/generate.hpp"

namespace torvex::simulation {

// The tests of a studied item on its two groups' estimates: Lord's
// chi-square, the Z test of the exact signed area and the test of H, each
// with A and K held fixed and with their linking error carried in.
enum class ItemTest { Lord, LordLinked, Esa, EsaLinked, H, HLinked };
inline constexpr int ITEM_TEST_COUNT = 6;

// The tests by item parameter replication (core/replication) of a studied
// item: the p-values of the exact signed area, of H and of NCDIF over the
// draws of both groups' estimates under no DIF, A and K held fixed.
enum class ReplicationTest { Esa, H, Ncdif };
inline constexpr int REPLICATION_TEST_COUNT = 3;

struct ReplicationPlan {
    std::uint64_t seed = 0;
    calibration::CalibrationSettings settings;  // both groups' model, D and calibration
    ItemDistributions items = usual_distributions(2);
    std::size_t item_count = 30;
    // The true items of every replication; without them each replication
    // draws its own from (Items, 0, replication).
    std::optional<TrueItems> truth;
    std::size_t reference_persons = 1000, focal_persons = 1000;
    AbilityDistribution reference, focal;
    std::vector<DifShift> shifts;       // the focal group's DIF
    std::vector<std::int32_t> studied;  // the items tested (from 0)
    // The anchors (from 0) of the linking, of the likelihood-ratio test and
    // of the concurrent calibration; empty: every item.
    std::vector<std::int32_t> anchors;
    // Concurrent: both groups in one calibration, the anchors shared and
    // every other item free in each group, the focal group's ability mean
    // and SD estimated; its items are then on the reference scale (A = SD,
    // K = mean) and the tests with a linking error are not made.  Separate:
    // each group calibrated alone and linked by each of `methods`.
    bool concurrent = false;
    std::vector<linking::Method> methods = {linking::Method::MeanMean};
    linking::Criterion criterion;  // Haebara's and Stocking-Lord's points
    bool likelihood_ratio = true;
    // The replication tests, with these draws, null and seed; none without.
    std::optional<replication::Settings> replication;
};

// The tests' p-values under one linking (NaN for a test not made), with
// the constants and their standard errors.
struct LinkedTests {
    double A = 1.0, K = 0.0, se_A = 0.0, se_K = 0.0;
    std::vector<std::array<double, ITEM_TEST_COUNT>> p;  // per studied item
    // Per studied item, with the plan's replication settings (else empty).
    std::vector<std::array<double, REPLICATION_TEST_COUNT>> replication_p;
};

struct ReplicationOutcome {
    TrueItems reference_truth, focal_truth;  // on the reference scale
    // Each group's estimates, per item: its own scale when calibrated
    // separately, the reference scale concurrently.
    std::vector<calibration::ItemEstimate> reference_items, focal_items;
    // Both calibrations converged (the likelihood-ratio fits aside).
    bool converged = false;
    std::vector<double> likelihood_ratio_p;  // per studied item; NaN not made
    std::vector<LinkedTests> linked;         // per method (one when concurrent)
    // A fault that stopped the replication (a calibration or linking that
    // refused): the estimates and tests it had not reached are missing.
    std::string fault;
};

// Replication `replication`: abilities and responses from the streams of
// (reference 0, focal 1) at that replication.  Calibrations, linkings and
// tests run on the calling thread (nested loops stay on it).  Throws
// std::invalid_argument for a plan the generators refuse.
ReplicationOutcome dif_replication(const ReplicationPlan& plan, std::uint32_t replication);

}  // namespace torvex::simulation

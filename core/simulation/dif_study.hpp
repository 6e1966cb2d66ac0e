// A study of DIF tests on calibrated groups: pairs of groups simulated with
// and without DIF, and the share of studied items each test rejects.  The
// tests: the likelihood-ratio test (concurrent calibration, every other
// item an anchor), and Lord's chi-square and the Z tests of the exact
// signed area and of H on the two groups calibrated separately (covariance
// from the calibration) and linked on all items by mean/mean or Haebara,
// each with A and K held fixed and with their linking error carried in.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "calibration/settings.hpp"
#include "linking/settings.hpp"
#include "simulation/generate.hpp"

namespace torvex::simulation {

enum class DifTest {
    LikelihoodRatio,
    LordMeanMean, LordMeanMeanLinked, EsaMeanMean, EsaMeanMeanLinked, HMeanMean, HMeanMeanLinked,
    LordHaebara, LordHaebaraLinked, EsaHaebara, EsaHaebaraLinked, HHaebara, HHaebaraLinked,
};
inline constexpr int DIF_TEST_COUNT = 13;
// "LR", "Lord mm", "Lord mm+L", "Z(ESA) mm", ... ("mm" mean/mean, "hb"
// Haebara, "+L" with the linking error).
const char* dif_test_name(DifTest test);

struct DifDesign {
    std::uint64_t seed = 27182;
    calibration::CalibrationSettings settings;  // both groups' model and D, and their calibration
    ItemDistributions items = usual_distributions(2);
    std::size_t item_count = 30;
    std::size_t persons = 1000;  // per group
    AbilityDistribution reference, focal;
    std::vector<DifShift> shifts;       // the focal group's DIF
    std::vector<std::int32_t> studied;  // the items tested (from 0)
    std::uint32_t replications = 500;
    // Replication r's streams are those of replication first_replication + r
    // (groups 0 and 1), so that conditions of one study draw apart.
    std::uint32_t first_replication = 0;
    double level = 0.05;
    linking::Criterion criterion;  // Haebara's points
};

// Per test, the studied items with DIF (a shift) and those without apart:
// tests made (a p-value given) and rejections below `level`.
struct DifRates {
    std::array<double, DIF_TEST_COUNT> tested{}, rejected{};
    double rate(DifTest t) const {
        const auto i = static_cast<std::size_t>(t);
        return tested[i] > 0 ? rejected[i] / tested[i] : 0.0;
    }
};
struct DifResult {
    DifRates with_dif, without_dif;
    // Replications in which a calibration or a linking failed (their tests
    // not made), and the first one's message.
    std::uint32_t faults = 0;
    std::string first_fault;
};

// Replications run in parallel (core/parallel), their counts summed in
// replication order: the same on any number of threads.  Throws
// std::invalid_argument for a design the generators refuse.
DifResult dif_study(const DifDesign& design);

}  // namespace torvex::simulation

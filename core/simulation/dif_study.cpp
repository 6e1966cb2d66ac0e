/*
 * Repeats one simulated comparison of two groups many times and counts how often each test
 * rejects, for items with and without DIF apart. dif_study turns the design into a plan, runs
 * dif_replication for each replication in parallel and reduces the p-values to verdicts in that
 * replication's own slot. A serial pass then sums the slots in order, which keeps the counts and
 * the first fault independent of thread timing.
 */
#include "simulation/dif_study.hpp"

#include <cmath>
#include <exception>

#include "parallel/pool.hpp"
#include "simulation/dif_replication.hpp"

namespace torvex::simulation {
namespace {

// Per studied item and test: 1 rejected, 0 not, -1 no p-value.
using Verdicts = std::vector<std::array<int, DIF_TEST_COUNT>>;

// One replication's result, kept until all runs have ended; `fault` is empty when nothing stopped
// it.
struct Replicate {
    Verdicts items;
    std::string fault;
};

// The comparison is strict: at level 0.05 a p of 0.049 gives 1 and a p of exactly 0.05 gives 0.
int verdict(double p, double level) { return std::isfinite(p) ? (p < level ? 1 : 0) : -1; }

// The study's tests of each linking, in the order of ItemTest.
constexpr DifTest MEAN_MEAN_TESTS[ITEM_TEST_COUNT] = {DifTest::LordMeanMean, DifTest::LordMeanMeanLinked,
                                                DifTest::EsaMeanMean,  DifTest::EsaMeanMeanLinked,
                                                DifTest::HMeanMean,    DifTest::HMeanMeanLinked};
// Indexed by ItemTest like the mean/mean table, so a new ItemTest needs an entry at the same
// position in both.
constexpr DifTest HAEBARA_TESTS[ITEM_TEST_COUNT] = {DifTest::LordHaebara, DifTest::LordHaebaraLinked,
                                              DifTest::EsaHaebara,  DifTest::EsaHaebaraLinked,
                                              DifTest::HHaebara,    DifTest::HHaebaraLinked};

}  // namespace

// The names are looked up by enum value and must keep the order of DifTest.
const char* dif_test_name(DifTest test) {
    static constexpr const char* NAMES[DIF_TEST_COUNT] = {
        "LR",      "Lord mm",   "Lord mm+L", "Z(ESA) mm", "Z(ESA) mm+L", "Z(H) mm", "Z(H) mm+L",
        "Lord hb", "Lord hb+L", "Z(ESA) hb", "Z(ESA) hb+L", "Z(H) hb", "Z(H) hb+L"};
    return NAMES[static_cast<int>(test)];
}

DifResult dif_study(const DifDesign& design) {
    ReplicationPlan plan;
    plan.seed = design.seed;
    plan.settings = design.settings;
    plan.items = design.items;
    plan.item_count = design.item_count;
    // The true items are drawn once and fixed in the plan, so replications differ in persons and
    // responses, not in items.
    plan.truth = draw_items(design.seed, design.item_count, design.items, 0);
    plan.reference_persons = plan.focal_persons = design.persons;
    plan.reference = design.reference;
    plan.focal = design.focal;
    plan.shifts = design.shifts;
    plan.studied = design.studied;
    // The order matters: the first linking is read through the mean/mean table and the second
    // through the Haebara one.
    plan.methods = {linking::Method::MeanMean, linking::Method::Haebara};
    plan.criterion = design.criterion;
    with_dif(*plan.truth, plan.shifts);  // refuses shifts outside the test before any run

    std::vector<Replicate> runs(design.replications);
    // Each call writes only runs[r], which was allocated beforehand, so the threads need no lock.
    parallel::for_each(runs.size(), 1, [&](std::size_t r) {
        const ReplicationOutcome one =
            dif_replication(plan, design.first_replication + static_cast<std::uint32_t>(r));
        Replicate& out = runs[r];
        out.fault = one.fault;
        out.items.assign(design.studied.size(), {});
        for (std::size_t s = 0; s < design.studied.size(); ++s) {
            auto& v = out.items[s];
            v.fill(-1);
            v[static_cast<std::size_t>(DifTest::LikelihoodRatio)] =
                verdict(one.likelihood_ratio_p[s], design.level);
            // A replication that stopped early has fewer linkings, and the tests not reached keep
            // their -1.
            for (std::size_t m = 0; m < one.linked.size(); ++m)
                for (int t = 0; t < ITEM_TEST_COUNT; ++t)
                    v[static_cast<std::size_t>((m == 0 ? MEAN_MEAN_TESTS : HAEBARA_TESTS)[t])] =
                        verdict(one.linked[m].p[s][static_cast<std::size_t>(t)], design.level);
        }
    });

    DifResult result;
    std::vector<bool> has_dif(design.item_count, false);
    // A shift of zero in a, b and c leaves the item among those without DIF.
    for (const DifShift& s : design.shifts)
        if (s.a != 0.0 || s.b != 0.0 || s.c != 0.0) has_dif[s.item] = true;
    for (const Replicate& run : runs) {
        if (!run.fault.empty() && result.faults++ == 0) result.first_fault = run.fault;
        for (std::size_t s = 0; s < design.studied.size(); ++s) {
            DifRates& rates =
                has_dif[static_cast<std::size_t>(design.studied[s])] ? result.with_dif : result.without_dif;
            for (int t = 0; t < DIF_TEST_COUNT; ++t) {
                const int v = run.items[s][static_cast<std::size_t>(t)];
                // A test without a p-value enters neither count, so a rate divides by the tests
                // made: 1 rejection, 3 non-rejections and 1 missing give 1/4, not 1/5.
                if (v < 0) continue;
                rates.tested[static_cast<std::size_t>(t)] += 1.0;
                rates.rejected[static_cast<std::size_t>(t)] += v;
            }
        }
    }
    return result;
}

}  // namespace torvex::simulation

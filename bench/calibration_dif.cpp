// The size and power of DIF tests on calibrated groups by simulation
// (core/simulation/dif_study.hpp): REPLICATIONS pairs of groups of PERSONS
// persons each answer ITEMS two-parameter items (D = 1.7; b ~ N(0, 1),
// log a ~ N(0, 0.25^2), drawn once; the reference group's abilities
// N(0, 1), the focal group's N(IMPACT_TENTHS / 10, 1)).  Under no DIF, and
// with the b of the first DIF_ITEMS items shifted by 0.3 in the focal
// group, the first STUDIED items are tested at 0.05 by the likelihood-ratio
// test, and by Lord's chi-square and the Z tests of the exact signed area
// and of H on the separately calibrated groups linked on all items (mean/
// mean and Haebara, without and with the linking error); prints the share
// rejected among the items with DIF (power) and those without (size).
//
//   calibration_dif [REPLICATIONS [PERSONS [ITEMS [STUDIED [DIF_ITEMS [IMPACT_TENTHS]]]]]]
//   (defaults 500, 1000, 30, 10, 3, 0)
#include <cstdio>
#include <cstdlib>

#include "bench/simulation_study.hpp"
#include "parallel/pool.hpp"
#include "simulation/dif_study.hpp"

using namespace torvex;

namespace {

void rows(const char* condition, const simulation::DifResult& r, double seconds) {
    for (const auto& [what, rates] : {std::pair{"power (items with DIF)", &r.with_dif},
                                      std::pair{"size (items without DIF)", &r.without_dif}}) {
        if (rates->tested[0] == 0 && rates->tested[1] == 0) continue;
        std::printf("| %s | %s |", condition, what);
        for (int t = 0; t < simulation::DIF_TEST_COUNT; ++t)
            std::printf(" %.3f |", rates->rate(static_cast<simulation::DifTest>(t)));
        std::printf(" %.0f |\n", rates->tested[0]);
    }
    std::printf("  (%s: %u replications with a fault%s%s; %.1f s)\n", condition, r.faults,
                r.faults ? ", the first: " : "", r.first_fault.c_str(), seconds);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const int replications = static_cast<int>(study::argument(argc, argv, 1, 500));
    const int persons = static_cast<int>(study::argument(argc, argv, 2, 1000));
    const int items = static_cast<int>(study::argument(argc, argv, 3, 30));
    const int studied = static_cast<int>(study::argument(argc, argv, 4, 10));
    const int dif_items = static_cast<int>(study::argument(argc, argv, 5, 3));
    const double impact = argc > 6 ? std::atof(argv[6]) / 10.0 : 0.0;
    std::printf("DIF tests: 2PL, D = 1.7, %d items, %d persons per group, focal mean %.1f, "
                "%d replications, items 1-%d tested, items 1-%d with DIF (b + 0.3), level 0.05, "
                "%d threads\n\n",
                items, persons, impact, replications, studied, dif_items, parallel::threads());
    std::printf("| condition | share rejected |");
    for (int t = 0; t < simulation::DIF_TEST_COUNT; ++t)
        std::printf(" %s |", simulation::dif_test_name(static_cast<simulation::DifTest>(t)));
    std::printf(" LR tests |\n|---|---|");
    for (int t = 0; t <= simulation::DIF_TEST_COUNT; ++t) std::printf("---|");
    std::printf("\n");

    simulation::DifDesign design;
    design.settings = study::settings_for(2);
    design.item_count = static_cast<std::size_t>(items);
    design.persons = static_cast<std::size_t>(persons);
    design.focal = {impact, 1.0};
    design.replications = static_cast<std::uint32_t>(replications);
    for (int i = 0; i < studied; ++i) design.studied.push_back(i);
    for (const bool dif : {false, true}) {
        const study::Clock clock;
        design.shifts.clear();
        if (dif)
            for (int i = 0; i < dif_items; ++i) design.shifts.push_back({static_cast<std::size_t>(i), 0.0, 0.3, 0.0});
        design.first_replication = dif ? 1'000'000u : 0u;
        const simulation::DifResult result = simulation::dif_study(design);
        rows(dif ? "b shift 0.3" : "no DIF", result, clock.seconds());
    }
}

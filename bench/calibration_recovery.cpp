// Parameter recovery of marginal maximum likelihood calibration by
// simulation (core/simulation/recovery.hpp): for the 1PL, 2PL and 3PL and
// 500, 1,000 and 5,000 persons, REPLICATIONS data sets of ITEMS items
// (true parameters drawn once per model: b ~ N(0, 1), log a ~
// N(0, 0.25^2), c ~ Beta(5, 17); abilities N(0, 1); D = 1.7) are
// calibrated; prints the bias and RMSE of a, b and c over items and
// replications (with the largest error in brackets) and the share of
// items S-X^2 rejects at 0.05, and for the
// 2PL at 1,000 persons (over COVERAGE replications) the coverage of the
// 95 % intervals estimate +- 1.96 SE for a and b.
//
// With PRIOR 1 the calibrations put the normal prior N(0, 0.5^2) on log a
// (the calibration's optional prior), with 0 (the default) none.
//
//   calibration_recovery [REPLICATIONS [COVERAGE [ITEMS [PRIOR]]]]   (defaults 500, 500, 30, 0)
#include <algorithm>
#include <cstdio>
#include <string>

#include "bench/simulation_study.hpp"
#include "parallel/pool.hpp"
#include "simulation/recovery.hpp"

using namespace torvex;

namespace {

void condition(int parameters, int persons, int replications, int items, bool coverage,
               bool prior) {
    const study::Clock clock;
    simulation::RecoveryDesign design;
    design.seed = 31415 + static_cast<std::uint64_t>(parameters);
    design.settings = study::settings_for(parameters);
    design.settings.priors.log_a.active = prior;
    if (!coverage) design.settings.covariance = calibration::CovarianceMethod::None;
    design.items = simulation::usual_distributions(parameters);
    design.item_count = static_cast<std::size_t>(items);
    design.persons = static_cast<std::size_t>(persons);
    design.replications = static_cast<std::uint32_t>(replications);
    const simulation::RecoveryResult r = simulation::recovery_study(design);
    std::printf("| %s | %d | %u of %d |", parameters == 1 ? "1PL" : parameters == 2 ? "2PL" : "3PL",
                persons, r.usable, replications);
    for (const simulation::ParameterRecovery* p : {&r.a, &r.b, &r.c}) {
        if (p->count == 0) std::printf(" – | – |");
        else std::printf(" %+.4f | %.4f (%.2f) |", p->bias, p->rmse, p->largest);
    }
    std::printf(" %.3f | %.1f s |\n", r.fit_tested > 0 ? r.fit_rejected / r.fit_tested : 0.0,
                clock.seconds());
    if (r.usable < static_cast<std::uint32_t>(replications)) {
        std::printf("  (not usable:");
        for (std::size_t s = 1; s < r.statuses.size(); ++s)
            if (r.statuses[s] > 0)
                std::printf(" %u %s", r.statuses[s],
                            calibration::status_name(static_cast<calibration::RunStatus>(s)));
        if (r.refused > 0) std::printf(" %u refused: %s", r.refused, r.first_refusal.c_str());
        std::printf(")\n");
    }
    if (coverage && r.usable > 0) {
        std::printf("\ncoverage of 95 %% intervals, 2PL, %d persons, %u usable replications x %d items:\n",
                    persons, r.usable, items);
        for (const auto& [name, p] : {std::pair{"a", &r.a}, std::pair{"b", &r.b}}) {
            const auto [lo, hi] = std::minmax_element(p->item_coverage.begin(), p->item_coverage.end());
            std::printf("  %s: %.4f (SE %.4f; items from %.3f to %.3f)\n", name, p->coverage,
                        study::proportion_se(p->coverage, p->count), *lo, *hi);
        }
    }
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const int replications = static_cast<int>(study::argument(argc, argv, 1, 500));
    const int coverage = static_cast<int>(study::argument(argc, argv, 2, 500));
    const int items = static_cast<int>(study::argument(argc, argv, 3, 30));
    const bool prior = argc > 4 && std::string(argv[4]) == "1";
    std::printf("recovery: %d items, D = 1.7, %d replications per condition, %s, %d threads\n\n",
                items, replications, prior ? "prior N(0, 0.5^2) on log a" : "no prior on log a",
                parallel::threads());
    std::printf("| model | N | usable | bias a | RMSE a (largest) | bias b | RMSE b (largest) | bias c | RMSE c (largest) | "
                "S-X² p < 0.05 | time |\n|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (int parameters : {1, 2, 3})
        for (int persons : {500, 1000, 5000})
            condition(parameters, persons, replications, items, false, prior);
    condition(2, 1000, coverage, items, true, prior);
}

// Parameter recovery of marginal maximum likelihood calibration by
// simulation: for the 1PL, 2PL and 3PL and 500, 1,000 and 5,000 persons,
// REPLICATIONS data sets of ITEMS items (true parameters drawn once per
// model: b ~ N(0, 1), log a ~ N(0, 0.25^2), c ~ Beta(5, 17); abilities
// N(0, 1); D = 1.7) are calibrated; prints the bias and RMSE of a, b and c
// over items and replications, and for the 2PL at 1,000 persons (over
// COVERAGE replications) the coverage of the 95 % intervals
// estimate +- 1.96 SE for a and b.  Replications run on every core
// (core/parallel); each replication's data come from its own streams, so
// the figures do not depend on the thread count.  Every calibration's
// S-X^2 item fit is computed too, and the share of items it rejects at 0.05
// (the model being true, about 0.05) is printed beside.
//
//   calibration_recovery [REPLICATIONS [COVERAGE [ITEMS]]]   (defaults 100, 500, 30)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "bench/simulation_study.hpp"
#include "calibration/calibrate.hpp"
#include "calibration/error.hpp"
#include "calibration/item_fit.hpp"
#include "parallel/pool.hpp"
#include "simulation/generate.hpp"

using namespace torvex;

namespace {

constexpr std::uint64_t SEED = 31415;
constexpr double Z_95 = 1.959963984540054;

// One replication's estimates and SEs, or why there are none.
struct Replicate {
    bool usable = false;  // converged, every item estimated
    calibration::RunStatus status = calibration::RunStatus::Converged;
    std::vector<calibration::ItemEstimate> items;
    double fit_rejected = 0.0, fit_tested = 0.0;  // S-X^2 at 0.05
};

struct Errors {
    double sum = 0.0, squares = 0.0, count = 0.0;
    void add(double error) {
        sum += error;
        squares += error * error;
        count += 1.0;
    }
    double bias() const { return sum / count; }
    double rmse() const { return std::sqrt(squares / count); }
};

void condition(int parameters, int persons, int replications, int items, bool coverage) {
    const study::Clock clock;
    const std::uint64_t seed = SEED + static_cast<std::uint64_t>(parameters);
    const simulation::TrueItems truth =
        simulation::draw_items(seed, static_cast<std::size_t>(items),
                               simulation::usual_distributions(parameters), 0);
    calibration::CalibrationSettings settings = study::settings_for(parameters);
    if (!coverage) settings.covariance = calibration::CovarianceMethod::None;
    std::vector<Replicate> runs(static_cast<std::size_t>(replications));
    parallel::for_each(runs.size(), 1, [&](std::size_t r) {
        const auto rep = static_cast<std::uint32_t>(r);
        const std::vector<double> theta =
            simulation::draw_abilities(seed, static_cast<std::size_t>(persons), {0.0, 1.0}, 0, rep);
        const calibration::Responses data =
            simulation::simulate_responses(seed, truth, theta, {settings.D, 0.0}, 0, rep);
        try {
            calibration::Calibration fit = calibration::calibrate(data, settings);
            runs[r].status = fit.status;
            runs[r].usable = fit.status == calibration::RunStatus::Converged;
            const calibration::ItemFitResult item_fit = calibration::item_fit(
                data, fit.items, settings, calibration::normal_quadrature(settings.points));
            for (const calibration::ItemFit& f : item_fit.items) {
                if (f.status != calibration::FitStatus::Computed) continue;
                runs[r].fit_tested += 1;
                runs[r].fit_rejected += f.p < 0.05 ? 1 : 0;
            }
            runs[r].items = std::move(fit.items);
        } catch (const calibration::Error& e) {
            std::fprintf(stderr, "replication %zu: %s\n", r, e.what());
        }
    });
    Errors a, b, c;
    double covered_a = 0, covered_b = 0, intervals = 0;
    std::vector<double> item_covered_a(items, 0.0), item_covered_b(items, 0.0);
    int usable = 0;
    double fit_rejected = 0.0, fit_tested = 0.0;
    for (const Replicate& run : runs) {
        if (!run.usable) continue;
        ++usable;
        fit_rejected += run.fit_rejected;
        fit_tested += run.fit_tested;
        for (int i = 0; i < items; ++i) {
            const calibration::ItemEstimate& e = run.items[i];
            if (parameters >= 2) a.add(e.a - truth.a[i]);
            b.add(e.b - truth.b[i]);
            if (parameters == 3) c.add(e.c - truth.c[i]);
            if (coverage) {
                const bool in_a = std::abs(e.a - truth.a[i]) <= Z_95 * e.se_a;
                const bool in_b = std::abs(e.b - truth.b[i]) <= Z_95 * e.se_b;
                covered_a += in_a;
                covered_b += in_b;
                item_covered_a[i] += in_a;
                item_covered_b[i] += in_b;
                intervals += 1;
            }
        }
    }
    std::printf("| %s | %d | %d of %d |", parameters == 1 ? "1PL" : parameters == 2 ? "2PL" : "3PL",
                persons, usable, replications);
    auto cell = [](const Errors& e) {
        if (e.count == 0) std::printf(" – | – |");
        else std::printf(" %+.4f | %.4f |", e.bias(), e.rmse());
    };
    cell(a);
    cell(b);
    cell(c);
    std::printf(" %.3f | %.1f s |\n", fit_tested > 0 ? fit_rejected / fit_tested : 0.0, clock.seconds());
    if (coverage && intervals > 0) {
        const auto [lo_a, hi_a] = std::minmax_element(item_covered_a.begin(), item_covered_a.end());
        const auto [lo_b, hi_b] = std::minmax_element(item_covered_b.begin(), item_covered_b.end());
        std::printf("\ncoverage of 95 %% intervals, 2PL, %d persons, %d usable replications x %d items:\n"
                    "  a: %.4f (SE %.4f; items from %.3f to %.3f)\n"
                    "  b: %.4f (SE %.4f; items from %.3f to %.3f)\n\n",
                    persons, usable, items, covered_a / intervals,
                    study::proportion_se(covered_a / intervals, intervals), *lo_a / usable,
                    *hi_a / usable, covered_b / intervals,
                    study::proportion_se(covered_b / intervals, intervals), *lo_b / usable,
                    *hi_b / usable);
    }
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const int replications = static_cast<int>(study::argument(argc, argv, 1, 100));
    const int coverage = static_cast<int>(study::argument(argc, argv, 2, 500));
    const int items = static_cast<int>(study::argument(argc, argv, 3, 30));
    std::printf("recovery: %d items, D = 1.7, %d replications per condition, %d threads\n\n",
                items, replications, parallel::threads());
    std::printf("| model | N | usable | bias a | RMSE a | bias b | RMSE b | bias c | RMSE c | S-X2 p < 0.05 | time |\n"
                "|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (int parameters : {1, 2, 3})
        for (int persons : {500, 1000, 5000})
            condition(parameters, persons, replications, items, false);
    condition(2, 1000, coverage, items, true);
}

// The size of S-X^2 for items scored 0..m under the true model, by
// simulation: REPLICATIONS data sets of 1,000 persons (abilities N(0, 1),
// D = 1) on each of three 10-item tests — graded items of four categories,
// partial credit items of four categories (one with steps out of order),
// and a mixed test of 2PL, three-category graded and four-category partial
// credit items — are calibrated (calibrate_mixed, defaults, no covariance)
// and every item's S-X^2 computed (mixed_item_fit).  Printed per test: the
// share of items with p < 0.05 and < 0.01, the mean statistic per df, the
// mean df, and the seconds of the calibrations and of the fits; for the
// mixed test also by the items' model.
//
// With `speed`, instead: S-X^2 of a graded test of 100 items of five
// categories (summed scores 0..400) and 10,000 persons at the true
// parameters, 61 points, on one thread and on all, side by side, the
// median of three runs each.
//
//   mixed_item_fit [REPLICATIONS]   (default 200)
//   mixed_item_fit speed
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "calibration/error.hpp"
#include "calibration/mixed_format.hpp"
#include "calibration/mixed_item_fit.hpp"
#include "parallel/pool.hpp"
#include "simulation/generate.hpp"
#include "simulation/generate_polytomous.hpp"

using namespace torvex;

namespace {

simulation::MixedTrueItem make(ItemModel model, double a, std::vector<double> b) {
    simulation::MixedTrueItem t;
    t.model = model;
    t.item.a = a;
    t.item.steps = static_cast<int>(b.size());
    for (std::size_t k = 0; k < b.size(); ++k) t.item.b[k] = b[k];
    return t;
}

std::vector<simulation::MixedTrueItem> test_of(int kind) {
    std::vector<simulation::MixedTrueItem> items;
    for (int i = 0; i < 10; ++i) {
        const double a = 0.7 + 1.3 * i / 9.0, centre = -1.0 + 2.0 * i / 9.0;
        if (kind == 0) {
            items.push_back(make(ItemModel::Graded, a, {centre - 1.0, centre, centre + 1.0}));
        } else if (kind == 1) {
            items.push_back(make(ItemModel::GeneralizedPartialCredit, a,
                                 i == 3 ? std::vector<double>{centre + 0.5, centre - 0.5, centre + 1.0}
                                        : std::vector<double>{centre - 1.0, centre, centre + 1.0}));
        } else if (i % 3 == 0) {
            items.push_back(make(ItemModel::TwoPL, a, {centre}));
        } else if (i % 3 == 1) {
            items.push_back(make(ItemModel::Graded, a, {centre - 0.8, centre + 0.8}));
        } else {
            items.push_back(make(ItemModel::GeneralizedPartialCredit, a, {centre - 0.9, centre + 0.2, centre + 0.8}));
        }
    }
    return items;
}

void speed() {
    std::vector<simulation::MixedTrueItem> items;
    std::vector<calibration::MixedItemEstimate> estimates;
    for (int i = 0; i < 100; ++i) {
        const double a = 0.7 + 1.3 * (i % 10) / 9.0, centre = -1.0 + 2.0 * i / 99.0;
        items.push_back(make(ItemModel::Graded, a, {centre - 1.2, centre - 0.4, centre + 0.4, centre + 1.2}));
        calibration::MixedItemEstimate e;
        e.model = ItemModel::Graded;
        e.steps = 4;
        e.a = a;
        e.b.assign(items.back().item.b.begin(), items.back().item.b.begin() + 4);
        estimates.push_back(e);
    }
    const std::vector<double> theta = simulation::draw_abilities(99, 10000, {0.0, 1.0}, 0, 0);
    const calibration::Responses data = simulation::simulate_mixed_responses(99, items, theta, {1.0, 0.0}, 0, 0);
    calibration::CalibrationSettings s;
    const calibration::Quadrature q = calibration::normal_quadrature(s.points);
    const int all = parallel::threads();
    double statistic[2] = {0.0, 0.0};
    for (int pass = 0; pass < 2; ++pass) {
        const int threads = pass == 0 ? 1 : all;
        parallel::set_threads(threads);
        std::vector<double> times;
        for (int run = 0; run < 3; ++run) {
            const auto start = std::chrono::steady_clock::now();
            const calibration::ItemFitResult fit = calibration::mixed_item_fit(data, estimates, s, q);
            times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            statistic[pass] = fit.items[0].statistic;
        }
        std::sort(times.begin(), times.end());
        std::printf("S-X2, 100 GRM items of 5 categories, 10,000 persons, %d thread(s): %.3f s (median of 3)\n",
                    threads, times[1]);
    }
    parallel::set_threads(0);
    std::printf("same statistic on both: %s\n", statistic[0] == statistic[1] ? "yes" : "no");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "speed") {
        speed();
        return 0;
    }
    const int replications = argc > 1 ? std::atoi(argv[1]) : 200;
    const char* names[] = {"GRM, 4 categories", "GPCM, 4 categories", "mixed 2PL/GRM/GPCM"};
    std::printf("S-X2 under the true model: 10 items, 1,000 persons, %d replications, %d threads\n\n",
                replications, parallel::threads());
    std::printf("| test | items tested | p < 0.05 | p < 0.01 | mean S-X2/df | mean df | calibration s | fit s |\n");
    std::printf("|---|---|---|---|---|---|---|---|\n");
    for (int kind = 0; kind < 3; ++kind) {
        const std::vector<simulation::MixedTrueItem> items = test_of(kind);
        std::vector<calibration::ItemSpec> specs;
        for (const auto& t : items) specs.push_back({t.model, t.item.steps + 1});
        long tested = 0, below05 = 0, below01 = 0;
        double per_df = 0.0, df = 0.0, calibrating = 0.0, fitting = 0.0;
        // By the items' model (the mixed test's rows below the table).
        long model_tested[3] = {0, 0, 0}, model_below05[3] = {0, 0, 0};
        double model_per_df[3] = {0.0, 0.0, 0.0};
        calibration::CalibrationSettings s;
        s.covariance = calibration::CovarianceMethod::None;
        for (int rep = 0; rep < replications; ++rep) {
            const auto r = static_cast<std::uint32_t>(rep);
            const std::vector<double> theta = simulation::draw_abilities(4242, 1000, {0.0, 1.0}, 0, r);
            const calibration::Responses data = simulation::simulate_mixed_responses(4242, items, theta, {1.0, 0.0}, 0, r);
            const auto start = std::chrono::steady_clock::now();
            calibration::MixedCalibration cal;
            try {
                cal = calibration::calibrate_mixed(data, specs, s);
            } catch (const calibration::Error&) {
                continue;  // a category no one used
            }
            const auto middle = std::chrono::steady_clock::now();
            if (cal.status != calibration::RunStatus::Converged) continue;
            const calibration::ItemFitResult fit =
                calibration::mixed_item_fit(data, cal.items, s, calibration::normal_quadrature(s.points));
            const auto end = std::chrono::steady_clock::now();
            calibrating += std::chrono::duration<double>(middle - start).count();
            fitting += std::chrono::duration<double>(end - middle).count();
            for (std::size_t i = 0; i < fit.items.size(); ++i) {
                const calibration::ItemFit& f = fit.items[i];
                if (f.status != calibration::FitStatus::Computed) continue;
                const int family = items[i].model == ItemModel::Graded                     ? 1
                                   : items[i].model == ItemModel::GeneralizedPartialCredit ? 2
                                                                                           : 0;
                ++model_tested[family];
                model_below05[family] += f.p < 0.05;
                model_per_df[family] += f.statistic / f.df;
                ++tested;
                below05 += f.p < 0.05;
                below01 += f.p < 0.01;
                per_df += f.statistic / f.df;
                df += f.df;
            }
        }
        std::printf("| %s | %ld | %.3f | %.3f | %.3f | %.1f | %.2f | %.2f |\n", names[kind], tested,
                    static_cast<double>(below05) / tested, static_cast<double>(below01) / tested,
                    per_df / tested, df / tested, calibrating, fitting);
        if (kind == 2)
            for (int family = 0; family < 3; ++family)
                std::printf("|   of which %s | %ld | %.3f | | %.3f | | | |\n",
                            family == 0 ? "2PL" : family == 1 ? "GRM" : "GPCM", model_tested[family],
                            static_cast<double>(model_below05[family]) / model_tested[family],
                            model_per_df[family] / model_tested[family]);
    }
    return 0;
}

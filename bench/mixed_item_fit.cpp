// The size of S-X^2 for items scored 0..m under the true model, by
// simulation: REPLICATIONS data sets of 1,000 persons (abilities N(0, 1),
// D = 1) on each of three 10-item tests — graded items of four categories,
// partial credit items of four categories (one with steps out of order),
// and a mixed test of 2PL, three-category graded and four-category partial
// credit items — are calibrated (calibrate_mixed, defaults, no covariance)
// and every item's S-X^2 computed (mixed_item_fit).  Printed per test: the
// share of items with p < 0.05 and < 0.01, the mean statistic per df, the
// mean df, and the seconds of the calibrations and of the fits.
//
//   mixed_item_fit [REPLICATIONS]   (default 200)
#include <chrono>
#include <cstdio>
#include <cstdlib>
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

}  // namespace

int main(int argc, char** argv) {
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
            for (const calibration::ItemFit& f : fit.items) {
                if (f.status != calibration::FitStatus::Computed) continue;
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
    }
    return 0;
}

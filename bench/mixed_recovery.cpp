// Parameter recovery of the calibration of items scored 0..m
// (calibrate_mixed) by simulation: for the graded response and generalized
// partial credit models and 500, 1,000 and 2,000 persons, REPLICATIONS data
// sets of a 10-item test (slopes 0.7 to 2.0, three to five categories;
// abilities N(0, 1), D = 1) are calibrated, and the bias and RMSE of a and
// of the b_k over items and replications are printed with the coverage of
// the 95 % intervals estimate +- 1.96 SE.
//
// With `speed`, instead: one calibration of a graded test of 20 items of
// five categories and 10,000 persons (with the observed information) on
// one thread and on all, side by side, the median of three runs each.
//
//   mixed_recovery [REPLICATIONS]   (default 200)
//   mixed_recovery speed
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "calibration/mixed_format.hpp"
#include "parallel/pool.hpp"
#include "simulation/generate.hpp"
#include "simulation/generate_polytomous.hpp"

using namespace torvex;

namespace {

std::vector<simulation::MixedTrueItem> test_of(ItemModel model, int items, int fixed_steps) {
    std::vector<simulation::MixedTrueItem> out;
    for (int i = 0; i < items; ++i) {
        simulation::MixedTrueItem t;
        t.model = model;
        t.item.a = 0.7 + 1.3 * i / std::max(items - 1, 1);
        t.item.steps = fixed_steps > 0 ? fixed_steps : 2 + i % 3;
        const double centre = -1.0 + 2.0 * i / std::max(items - 1, 1);
        for (int k = 0; k < t.item.steps; ++k)
            t.item.b[static_cast<std::size_t>(k)] = centre + 1.6 * (k - 0.5 * (t.item.steps - 1)) / t.item.steps * 1.5;
        if (model == ItemModel::GeneralizedPartialCredit && i % 4 == 1 && t.item.steps >= 2)
            std::swap(t.item.b[0], t.item.b[1]);  // a reversal, which the model allows
        out.push_back(t);
    }
    return out;
}

std::vector<calibration::ItemSpec> specs_of(const std::vector<simulation::MixedTrueItem>& items) {
    std::vector<calibration::ItemSpec> specs;
    for (const auto& t : items) specs.push_back({t.model, t.item.steps + 1});
    return specs;
}

struct Tally {
    double sum = 0.0, squares = 0.0, covered = 0.0;
    long count = 0;
    void add(double error, double se) {
        sum += error;
        squares += error * error;
        covered += std::abs(error) <= 1.96 * se ? 1.0 : 0.0;
        ++count;
    }
};

void recovery(ItemModel model, int persons, int replications) {
    const auto start = std::chrono::steady_clock::now();
    const std::vector<simulation::MixedTrueItem> items = test_of(model, 10, 0);
    const std::vector<calibration::ItemSpec> specs = specs_of(items);
    Tally a, b;
    int usable = 0, refused = 0;
    for (int rep = 0; rep < replications; ++rep) {
        const auto r = static_cast<std::uint32_t>(rep);
        const std::vector<double> theta = simulation::draw_abilities(2718, static_cast<std::size_t>(persons), {0.0, 1.0}, 0, r);
        const calibration::Responses data = simulation::simulate_mixed_responses(2718, items, theta, {1.0, 0.0}, 0, r);
        try {
            const calibration::MixedCalibration cal = calibrate_mixed(data, specs, calibration::CalibrationSettings{});
            if (cal.status != calibration::RunStatus::Converged) continue;
            ++usable;
            for (std::size_t i = 0; i < items.size(); ++i) {
                const calibration::MixedItemEstimate& e = cal.items[i];
                a.add(e.a - items[i].item.a, e.se_a);
                for (int k = 0; k < e.steps; ++k)
                    b.add(e.b[static_cast<std::size_t>(k)] - items[i].item.b[static_cast<std::size_t>(k)],
                          e.se_b[static_cast<std::size_t>(k)]);
            }
        } catch (const std::exception&) {
            ++refused;  // a category no simulee gave
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    auto row = [](const Tally& t) {
        std::printf(" %+.4f | %.4f | %.3f |", t.sum / t.count, std::sqrt(t.squares / t.count), t.covered / t.count);
    };
    std::printf("| %s | %d | %d of %d |", item_model_name(model), persons, usable, replications);
    row(a);
    row(b);
    std::printf(" %.1f s |\n", seconds);
    if (refused > 0) std::printf("  (%d refused: a category no simulee gave)\n", refused);
}

double median_seconds(const calibration::Responses& data, const std::vector<calibration::ItemSpec>& specs, int threads,
                      int& cycles) {
    parallel::set_threads(threads);
    std::vector<double> times;
    for (int run = 0; run < 3; ++run) {
        const auto start = std::chrono::steady_clock::now();
        const calibration::MixedCalibration cal = calibrate_mixed(data, specs, calibration::CalibrationSettings{});
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        cycles = cal.cycles;
    }
    parallel::set_threads(0);
    std::sort(times.begin(), times.end());
    return times[1];
}

void speed() {
    const std::vector<simulation::MixedTrueItem> items = test_of(ItemModel::Graded, 20, 4);
    const std::vector<double> theta = simulation::draw_abilities(99, 10000, {0.0, 1.0}, 0, 0);
    const calibration::Responses data = simulation::simulate_mixed_responses(99, items, theta, {1.0, 0.0}, 0, 0);
    const std::vector<calibration::ItemSpec> specs = specs_of(items);
    const int all = parallel::threads();
    int cycles1 = 0, cycles_all = 0;
    const double one = median_seconds(data, specs, 1, cycles1);
    const double many = median_seconds(data, specs, all, cycles_all);
    std::printf("GRM, 20 items of 5 categories, 10,000 persons, 61 points, observed information:\n");
    std::printf("| threads | seconds (median of 3) | cycles |\n|---|---|---|\n");
    std::printf("| 1 | %.3f | %d |\n| %d | %.3f | %d |\n", one, cycles1, all, many, cycles_all);
    std::printf("speed-up %.1fx on %d threads\n", one / many, all);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "speed") {
        speed();
        return 0;
    }
    const int replications = argc > 1 ? std::atoi(argv[1]) : 200;
    std::printf("| model | persons | usable | bias a | RMSE a | coverage a | bias b | RMSE b | coverage b | time |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|\n");
    for (ItemModel model : {ItemModel::Graded, ItemModel::GeneralizedPartialCredit})
        for (int persons : {500, 1000, 2000}) recovery(model, persons, replications);
    return 0;
}

/*
 * Measures how well calibration recovers known item parameters. One set of true items is drawn,
 * then each replication simulates and calibrates its own data in parallel and stores the outcome
 * in its own slot. A serial pass afterwards adds the converged runs' errors through add, and
 * finish turns those sums into means, so finish must come last and run once for each parameter.
 */
#include "simulation/recovery.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "calibration/calibrate.hpp"
#include "calibration/error.hpp"
#include "calibration/item_fit.hpp"
#include "parallel/pool.hpp"

namespace torvex::simulation {
namespace {

// The outcome of one replication, written by the thread that runs it and read only after the
// parallel loop. When refused is set, items stays empty and status is not meaningful.
struct Replicate {
    bool refused = false;
    std::string refusal;
    calibration::RunStatus status = calibration::RunStatus::Converged;
    std::vector<calibration::ItemEstimate> items;
    double fit_rejected = 0.0, fit_tested = 0.0;
};

// The two-sided normal quantile 1 - level / 2, by bisection on erfc.
double normal_quantile(double level) {
    // erfc(x / sqrt(2)) is the probability beyond +-x and falls as x grows, so a value above level
    // means the quantile lies higher. Level 0.05 gives about 1.96.
    double lo = 0.0, hi = 40.0;
    for (int k = 0; k < 200; ++k) {
        const double mid = 0.5 * (lo + hi);
        (std::erfc(mid / std::sqrt(2.0)) > level ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

// Until finish runs, bias, rmse and coverage hold plain sums, rmse that of the squared errors. An
// estimate of 1.2 against a truth of 1.0 with SE 0.15 and z 1.96 has error 0.2 within 0.294, and
// so counts as covered.
void add(ParameterRecovery& r, std::size_t item, double estimate, double truth, double se, double z) {
    const double error = estimate - truth;
    r.bias += error;
    r.rmse += error * error;
    r.count += 1.0;
    r.largest = std::max(r.largest, std::abs(error));
    // A NaN standard error makes the comparison false and counts as not covered.
    const double in = std::abs(error) <= z * se ? 1.0 : 0.0;
    r.coverage += in;
    r.item_coverage[item] += in;
}

void finish(ParameterRecovery& r, std::uint32_t usable, bool with_se) {
    // Nothing was added, either because the model does not estimate this parameter or because no
    // run was usable. Returning here avoids dividing by 0 and leaves the figures at 0.
    if (r.count == 0.0) {
        r.item_coverage.clear();
        return;
    }
    r.bias /= r.count;
    r.rmse = std::sqrt(r.rmse / r.count);
    if (!with_se) {
        r.coverage = std::numeric_limits<double>::quiet_NaN();
        r.item_coverage.clear();
        return;
    }
    r.coverage /= r.count;
    // An item is added once per usable run, so its divisor is usable and not count: 80 usable runs
    // of 30 items give a count of 2400 but 80 values per item.
    for (double& c : r.item_coverage) c /= usable;
}

}  // namespace

RecoveryResult recovery_study(const RecoveryDesign& design) {
    RecoveryResult result;
    // Drawn once, before the loop, and only read by the replications.
    result.truth = draw_items(design.seed, design.item_count, design.items, 0);
    const calibration::CalibrationSettings& settings = design.settings;
    // Sized up front so that each replication can fill its own element without a lock.
    std::vector<Replicate> runs(design.replications);
    parallel::for_each(runs.size(), 1, [&](std::size_t r) {
        const auto rep = static_cast<std::uint32_t>(r);
        const std::vector<double> theta =
            draw_abilities(design.seed, design.persons, design.ability, 0, rep);
        const calibration::Responses data =
            simulate_responses(design.seed, result.truth, theta, {settings.D, 0.0}, 0, rep);
        Replicate& out = runs[r];
        // Only a calibration error becomes a refusal. The data are generated before the try, so a
        // design the generators reject is not counted as one.
        try {
            calibration::Calibration fit = calibration::calibrate(data, settings);
            out.status = fit.status;
            if (design.item_fit && fit.status == calibration::RunStatus::Converged) {
                const calibration::ItemFitResult item_fit = calibration::item_fit(
                    data, fit.items, settings, calibration::normal_quadrature(settings.points));
                for (const calibration::ItemFit& f : item_fit.items) {
                    if (f.status != calibration::FitStatus::Computed) continue;
                    out.fit_tested += 1.0;
                    out.fit_rejected += f.p < design.level ? 1.0 : 0.0;
                }
            }
            // The estimates are moved out last because item_fit reads them above. If item_fit
            // throws a calibration error, the whole replication counts as refused.
            out.items = std::move(fit.items);
        } catch (const calibration::Error& e) {
            out.refused = true;
            out.refusal = e.what();
        }
    });

    const bool with_se = settings.covariance != calibration::CovarianceMethod::None;
    const double z = normal_quantile(design.level);
    const ModelInfo& model = model_info(settings.model);
    // A common slope is an estimated a even under a model whose has_a is false.
    const bool has_a = model.has_a || settings.common_slope;
    for (ParameterRecovery* p : {&result.a, &result.b, &result.c})
        p->item_coverage.assign(design.item_count, 0.0);
    // Floating-point sums depend on their order, so the runs are added here in replication order
    // and not as threads finish.
    for (const Replicate& run : runs) {
        if (run.refused) {
            // The old count is tested, so the text kept is that of the lowest-numbered refused
            // replication.
            if (result.refused++ == 0) result.first_refusal = run.refusal;
            continue;
        }
        // The status is used as an index, so RunStatus values must stay below the array's size of
        // 5.
        ++result.statuses[static_cast<std::size_t>(run.status)];
        if (run.status != calibration::RunStatus::Converged) continue;
        ++result.usable;
        result.fit_rejected += run.fit_rejected;
        result.fit_tested += run.fit_tested;
        for (std::size_t i = 0; i < design.item_count; ++i) {
            const calibration::ItemEstimate& e = run.items[i];
            if (has_a) add(result.a, i, e.a, result.truth.a[i], e.se_a, z);
            add(result.b, i, e.b, result.truth.b[i], e.se_b, z);
            if (model.free_c) add(result.c, i, e.c, result.truth.c[i], e.se_c, z);
        }
    }
    finish(result.a, result.usable, with_se);
    finish(result.b, result.usable, with_se);
    finish(result.c, result.usable, with_se);
    return result;
}

}  // namespace torvex::simulation

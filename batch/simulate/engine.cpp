/*
 * Runs one replication of one condition and boils it down to a small record, then adds many
 * records into figures per condition. run_pair has plan_of turn the condition into a plan, hands
 * it to the core and keeps a status, a decision character for each item and test, and sums of
 * estimation errors. summarise reads those records back, taking rates and sums from the usable
 * ones and counting the others. The two share a layout: decisions run item by item in the order of
 * design.tests, and sums follow Quantity.
 */
#include "simulate/engine.hpp"

#include <cmath>
#include <exception>
#include <limits>

#include "simulation/dif_replication.hpp"

namespace torvex::simulate {
namespace {

// The two-sided normal quantile 1 - level / 2, by bisection on erfc.
double normal_quantile(double level) {
    double lo = 0.0, hi = 40.0;
    for (int k = 0; k < 200; ++k) {
        // erfc(z / sqrt 2) is the two-sided tail beyond z and falls as z grows, so a tail still
        // above the level moves the lower end up. Level 0.05 ends near 1.96; 200 halvings go past
        // a double's precision.
        const double mid = 0.5 * (lo + hi);
        (std::erfc(mid / std::sqrt(2.0)) > level ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

// A non-finite estimate adds nothing, and one without a positive finite SE counts for bias and
// RMSE but not for coverage. Estimate 1.2 against truth 1.0 with SE 0.15 and z 1.96 is covered, as
// 0.2 is within 0.294.
void add(Sums& s, double estimate, double truth, double se, double z) {
    if (!std::isfinite(estimate)) return;
    const double error = estimate - truth;
    s.count += 1.0;
    s.error += error;
    s.squared += error * error;
    if (std::isfinite(se) && se > 0.0) {
        s.with_se += 1.0;
        s.covered += std::abs(error) <= z * se ? 1.0 : 0.0;
    }
}

ModelKind model_of(int parameters) {
    return parameters == 1 ? ModelKind::OneParameter
           : parameters == 2 ? ModelKind::TwoParameter
                             : ModelKind::ThreeParameterFreeC;
}

// The replication tests' seed of a pair: its number mixed into the
// design's seed (splitmix64), so that pairs draw apart.
std::uint64_t pair_seed(std::uint64_t seed, std::uint64_t pair) {
    // Unsigned arithmetic wraps modulo 2^64. Multiplying by an odd constant and the xor-shifts
    // below can all be undone, so under one design seed two different pairs never get the same
    // result.
    std::uint64_t z = seed + 0x9E3779B97F4A7C15ull * (pair + 1);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

bool is_replication(Test t) {
    return t == Test::ReplicationEsa || t == Test::ReplicationH || t == Test::ReplicationNcdif;
}

}  // namespace

simulation::ReplicationPlan plan_of(const Design& design, const Condition& c, std::uint64_t pair) {
    simulation::ReplicationPlan plan;
    plan.seed = design.seed;
    plan.settings.model = model_of(c.parameters);
    plan.settings.D = design.D;
    plan.items = simulation::usual_distributions(c.parameters);
    plan.item_count = static_cast<std::size_t>(c.items);
    if (!design.bank_b.empty()) plan.truth = simulation::TrueItems{design.bank_a, design.bank_b, design.bank_c};
    plan.reference_persons = static_cast<std::size_t>(c.reference_persons);
    plan.focal_persons = static_cast<std::size_t>(c.focal_persons);
    plan.focal = {c.focal_mean, c.focal_sd};
    // The DIF items are the last ones: 20 items with a share of 0.2 give 4, indices 16 to 19. A
    // dif_size of 0 gives none, so no shift is added.
    for (std::int32_t i = c.items - c.dif_items(); i < c.items; ++i) {
        simulation::DifShift shift;
        shift.item = static_cast<std::size_t>(i);
        (c.dif_parameter == 'a' ? shift.a : c.dif_parameter == 'b' ? shift.b : shift.c) = c.dif_size;
        plan.shifts.push_back(shift);
    }
    for (std::int32_t i = 0; i < c.items; ++i) plan.studied.push_back(i);
    // An anchors level of 0, every item, leaves this list empty.
    for (std::int32_t i = 0; i < c.anchors; ++i) plan.anchors.push_back(i);
    plan.concurrent = c.concurrent;
    plan.methods = {c.linking};
    plan.likelihood_ratio = false;
    for (const Test t : design.tests) {
        plan.likelihood_ratio |= t == Test::LikelihoodRatio;
        // The first replication test in the list fills the settings, which then serve all of them.
        if (is_replication(t) && !plan.replication) {
            replication::Settings settings;
            settings.draws = design.replication_draws;
            settings.alpha = design.alpha;
            settings.seed = pair_seed(design.seed, pair);
            plan.replication = settings;
        }
    }
    return plan;
}

namespace {

char decision(double p, double alpha) { return std::isfinite(p) ? (p < alpha ? '1' : '0') : '-'; }

}  // namespace

const char* quantity_name(Quantity q) {
    static constexpr const char* NAMES[QUANTITY_COUNT] = {"a", "b", "c", "A", "K"};
    return NAMES[static_cast<int>(q)];
}

PairRecord run_pair(const Design& design, std::uint32_t condition, std::uint32_t replication) {
    const Condition& c = design.conditions[condition];
    PairRecord record;
    record.condition = condition;
    record.replication = replication;
    const std::size_t tests = design.tests.size();
    // Filled with '-' before anything can fail, so that a record stopped by a fault still has a
    // character for each item and test, which records_csv reads by index.
    record.decisions.assign(static_cast<std::size_t>(c.items) * tests, '-');
    simulation::ReplicationOutcome out;
    const std::uint32_t pair = condition * design.replications + replication;
    try {
        out = simulation::dif_replication(plan_of(design, c, pair), pair);
    } catch (const std::exception& e) {
        record.status = e.what();
        return record;
    }
    if (!out.fault.empty()) {
        record.status = out.fault;
        return record;
    }
    // A replication that did not converge still goes on to get its decisions and sums; usable()
    // keeps them out of the summaries, while records_csv lists the decisions.
    record.status = out.converged ? "converged" : "not converged";
    const simulation::LinkedTests& linked = out.linked.front();
    for (std::size_t i = 0; i < static_cast<std::size_t>(c.items); ++i)
        for (std::size_t t = 0; t < tests; ++t) {
            const Test test = design.tests[t];
            double p = 0.0;
            if (test == Test::LikelihoodRatio) {
                p = out.likelihood_ratio_p[i];
            } else if (is_replication(test)) {
                const int k = static_cast<int>(test) - static_cast<int>(Test::ReplicationEsa);
                p = linked.replication_p[i][static_cast<std::size_t>(k)];
            } else {
                // Lord to HLinked are 0 to 5 in Test and index linked.p directly, so their order
                // in the enum matters.
                p = linked.p[i][static_cast<std::size_t>(test)];
            }
            record.decisions[i * tests + t] = decision(p, design.alpha);
        }
    // Recovery: each group against its truth on its calibration's scale
    // (the focal group's own scale, theta_ref = A theta + K, when calibrated
    // alone; the reference scale when calibrated concurrently).
    const double z = normal_quantile(design.alpha);
    const double A = c.focal_sd, K = c.focal_mean;
    auto recover = [&](const std::vector<calibration::ItemEstimate>& estimates,
                       const simulation::TrueItems& truth, bool own_scale) {
        for (std::size_t i = 0; i < estimates.size(); ++i) {
            const calibration::ItemEstimate& e = estimates[i];
            if (e.status != calibration::ItemStatus::Estimated) continue;
            // With theta_ref = A theta + K, a (theta_ref - b) equals a A (theta - (b - K) / A).
            // For A = 2 and K = 1, a true a of 1.5 and b of 2 become 3 and 0.5.
            const double a = own_scale ? truth.a[i] * A : truth.a[i];
            const double b = own_scale ? (truth.b[i] - K) / A : truth.b[i];
            if (c.parameters > 1) add(record.sums[0], e.a, a, e.se_a, z);
            add(record.sums[1], e.b, b, e.se_b, z);
            if (c.parameters == 3) add(record.sums[2], e.c, truth.c[i], e.se_c, z);
        }
    };
    recover(out.reference_items, out.reference_truth, false);
    recover(out.focal_items, out.focal_truth, !c.concurrent);
    if (c.parameters > 1 || c.concurrent) add(record.sums[3], linked.A, A, linked.se_A, z);
    add(record.sums[4], linked.K, K, linked.se_K, z);
    return record;
}

double Rate::rate() const {
    return tested > 0.0 ? rejected / tested : std::numeric_limits<double>::quiet_NaN();
}
double Rate::se() const {
    const double p = rate();
    // Binomial standard error: 5 rejections in 100 tests give sqrt(0.05 * 0.95 / 100), about
    // 0.022.
    return tested > 0.0 ? std::sqrt(p * (1.0 - p) / tested) : std::numeric_limits<double>::quiet_NaN();
}

std::vector<ConditionSummary> summarise(const Design& design, const std::vector<PairRecord>& records) {
    std::vector<ConditionSummary> out(design.conditions.size());
    const std::size_t tests = design.tests.size();
    for (ConditionSummary& s : out) {
        s.size.assign(tests, {});
        s.power.assign(tests, {});
    }
    for (const PairRecord& r : records) {
        ConditionSummary& s = out[r.condition];
        const Condition& c = design.conditions[r.condition];
        ++s.replications;
        if (!r.usable()) {
            if (r.status == "not converged") {
                ++s.not_converged;
            } else if (s.faults++ == 0) {
                s.first_fault = r.status;
            }
            continue;
        }
        ++s.usable;
        for (std::int32_t i = 0; i < c.items; ++i)
            for (std::size_t t = 0; t < tests; ++t) {
                const char d = r.decisions[static_cast<std::size_t>(i) * tests + t];
                // A test that was not made stays out of the denominator, so it does not pull the
                // rate down.
                if (d == '-') continue;
                Rate& rate = c.has_dif(i) ? s.power[t] : s.size[t];
                rate.tested += 1.0;
                rate.rejected += d == '1' ? 1.0 : 0.0;
            }
        for (int q = 0; q < QUANTITY_COUNT; ++q) {
            Sums& to = s.recovery[static_cast<std::size_t>(q)];
            const Sums& from = r.sums[static_cast<std::size_t>(q)];
            to.count += from.count;
            to.error += from.error;
            to.squared += from.squared;
            to.with_se += from.with_se;
            to.covered += from.covered;
        }
    }
    return out;
}

}  // namespace torvex::simulate

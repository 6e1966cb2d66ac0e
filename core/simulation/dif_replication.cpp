/*
 * Simulates the responses of two groups, calibrates them and turns each test of a studied item
 * into a p-value, with NaN for a test not made. dif_replication generates the data, runs the
 * likelihood-ratio test if asked, then either hands over to concurrent_tests or calibrates the
 * groups apart and calls separate_tests once per linking method. Both routes convert estimates
 * with kernel_item and end in item_tests and replication_tests; they differ in the A and K the run
 * carries. The p-value rows follow plan.studied, so callers pair them with items by position.
 */
#include "simulation/dif_replication.hpp"

#include <cmath>
#include <exception>
#include <limits>

#include "calibration/concurrent.hpp"
#include "calibration/likelihood_ratio.hpp"
#include "indices/exact_areas.hpp"
#include "indices/lord.hpp"
#include "linking/anchors.hpp"
#include "linking/criterion.hpp"
#include "linking/item_linking.hpp"
#include "linking/linking_error.hpp"
#include "linking/methods.hpp"
#include "replication/replicate.hpp"

namespace torvex::simulation {
namespace {

// NaN cannot be mistaken for a p-value, as 0 or 1 could. It compares unequal even to itself, so
// readers must check with std::isfinite or std::isnan.
constexpr double NOT_MADE = std::numeric_limits<double>::quiet_NaN();

// Both conditions must hold: a computed status with a non-finite p still gives NaN, so later code
// has a single mark to look for.
double p_of(bool computed, double p) { return computed && std::isfinite(p) ? p : NOT_MADE; }

// An item's estimates and its (a, b, c) covariance as the kernels take them.
ItemParameters kernel_item(const calibration::ItemEstimate& e, const std::array<double, 9>& v) {
    ItemParameters p;
    p[Parameter::A] = static_cast<float>(e.a);
    p[Parameter::B] = static_cast<float>(e.b);
    p[Parameter::C] = static_cast<float>(e.c);
    // `v` is the symmetric 3 by 3 matrix in the order a, b, c, stored row by row: element (i, j)
    // is v[3i + j]. The variances are therefore at 0, 4 and 8; 3, 6 and 7 repeat the covariances
    // taken from 1, 2 and 5.
    p[Parameter::VA] = static_cast<float>(v[0]);
    p[Parameter::CAB] = static_cast<float>(v[1]);
    p[Parameter::CAC] = static_cast<float>(v[2]);
    p[Parameter::VB] = static_cast<float>(v[4]);
    p[Parameter::CBC] = static_cast<float>(v[5]);
    p[Parameter::VC] = static_cast<float>(v[8]);
    return p;
}

// A calibration's full covariance as linking reads it.
linking::GroupCovariance group_covariance(const calibration::Calibration& fit) {
    // Keeps the whole matrix, since the linking error needs covariances between items as well as
    // within one. `rows` tells linking where an item's a, b and c stand in it: if parameter 4 is
    // the B of item 1, rows[1][1] becomes 4.
    linking::GroupCovariance c;
    c.full = fit.covariance;
    c.size = fit.parameters.size();
    c.rows.resize(fit.items.size());
    for (std::size_t r = 0; r < fit.parameters.size(); ++r) {
        const calibration::ParameterRef& p = fit.parameters[r];
        // A negative index belongs to no item and would turn into a huge subscript in the cast
        // below. Such a parameter keeps its row in the matrix but gets no entry in `rows`.
        if (p.index < 0) continue;
        std::size_t slot = 3;
        if (p.quantity == calibration::Quantity::A) slot = 0;
        if (p.quantity == calibration::Quantity::B) slot = 1;
        if (p.quantity == calibration::Quantity::C) slot = 2;
        // Slot 3 means a quantity other than A, B or C, which has no place in an item's row.
        if (slot < 3) c.rows[static_cast<std::size_t>(p.index)][slot] = r;
    }
    return c;
}

RunSettings run_settings(const ReplicationPlan& plan, double A, double K) {
    RunSettings run;
    run.model = plan.settings.model;
    run.has_matrices = true;
    run.D = static_cast<float>(plan.settings.D);
    run.equating = {static_cast<float>(A), static_cast<float>(K)};
    return run;
}

// The tests of one studied item; the linked ones only with `linking`.
std::array<double, ITEM_TEST_COUNT> item_tests(const RunSettings& run, const ItemParameters& r,
                                               const ItemParameters& f,
                                               const LinkingCovariance* linking) {
    // Starting from NaN lets the linked tests stay marked as not made when `linking` is null, as
    // it is after a concurrent calibration.
    std::array<double, ITEM_TEST_COUNT> p;
    p.fill(NOT_MADE);
    const LordChiSquare chi = lord_chi_square(run, r, f);
    const ExactAreas areas = exact_areas(run, r, f);
    p[static_cast<std::size_t>(ItemTest::Lord)] = p_of(chi.status == Status::Computed, chi.chi_square_p);
    p[static_cast<std::size_t>(ItemTest::Esa)] = p_of(areas.esa == Status::Computed, areas.signed_area_p);
    p[static_cast<std::size_t>(ItemTest::H)] = p_of(areas.h == Status::Computed, areas.h_p);
    if (linking != nullptr) {
        const LordChiSquare chi_l = lord_chi_square(run, r, f, *linking);
        const ExactAreas areas_l = exact_areas(run, r, f, *linking);
        p[static_cast<std::size_t>(ItemTest::LordLinked)] =
            p_of(chi_l.status == Status::Computed, chi_l.chi_square_p);
        p[static_cast<std::size_t>(ItemTest::EsaLinked)] =
            p_of(areas_l.esa == Status::Computed, areas_l.signed_area_p);
        p[static_cast<std::size_t>(ItemTest::HLinked)] = p_of(areas_l.h == Status::Computed, areas_l.h_p);
    }
    return p;
}

// The replication tests of one studied item under the run's A and K.
std::array<double, REPLICATION_TEST_COUNT> replication_tests(const RunSettings& run,
                                                             const replication::Settings& settings,
                                                             std::int32_t item, const ItemParameters& r,
                                                             const ItemParameters& f) {
    // No draw constants are passed to replicate_item, so every draw is evaluated under the run's
    // own A and K.
    const replication::Evaluation shared =
        replication::evaluation(run, replication::default_abilities(run));
    const replication::ItemReplication rep = replication::replicate_item(
        run, settings, shared, static_cast<std::uint32_t>(item), r, f);
    std::array<double, REPLICATION_TEST_COUNT> p;
    // The order must match ReplicationTest, because position k here is the position callers read
    // in the result.
    const replication::Index indices[REPLICATION_TEST_COUNT] = {
        replication::Index::ESA, replication::Index::H, replication::Index::NCDIF};
    for (int k = 0; k < REPLICATION_TEST_COUNT; ++k) {
        const replication::IndexReplication& x = rep[indices[k]];
        p[static_cast<std::size_t>(k)] = p_of(x.status == Status::Computed, x.p);
    }
    return p;
}

// One linking of the separate calibrations on the anchors, and the tests
// of the studied items under it.
LinkedTests separate_tests(const ReplicationPlan& plan, linking::Method method,
                           const std::vector<std::int32_t>& anchors,
                           const calibration::Calibration& reference,
                           const calibration::Calibration& focal) {
    // Reference estimates go in as `y` and focal ones as `x`, so the A and K found carry the focal
    // scale to the reference scale. The anchors must be valid positions in both groups' items.
    const ModelKind model = plan.settings.model;
    const double D = plan.settings.D;
    linking::GroupValues y, x;
    std::vector<int> numbers;
    for (const std::int32_t i : anchors) {
        const auto u = static_cast<std::size_t>(i);
        y.a.push_back(reference.items[u].a);
        y.b.push_back(reference.items[u].b);
        y.c.push_back(reference.items[u].c);
        x.a.push_back(focal.items[u].a);
        x.b.push_back(focal.items[u].b);
        x.c.push_back(focal.items[u].c);
        // The linking numbers items from 1 while the plan counts from 0: anchor 0 is passed as 1.
        // linked.item() further down takes the position from 0 again.
        numbers.push_back(i + 1);
    }
    const linking::AnchorParameters ap = linking::anchor_parameters(model, y, x);
    const linking::Constants k = linking::link(method, model, D, ap, plan.criterion);
    // Only the two characteristic curve methods get quadrature points from the criterion; the
    // others get an empty set.
    const bool curve = method == linking::Method::Haebara || method == linking::Method::StockingLord;
    const linking::LinkingJacobian jacobian = linking::linking_jacobian(
        method, model, D, ap, k.A, k.K,
        curve ? linking::quadrature(plan.criterion) : linking::Quadrature{},
        plan.criterion.symmetric);
    // Joins the derivatives of A and K with both groups' sampling covariances. The result gives
    // the variances of A and K and, for each studied item, the extra covariance that the linked
    // tests add.
    const linking::ItemsLinking linked = linking::items_linking(
        jacobian, numbers, group_covariance(reference), group_covariance(focal));
    LinkedTests out;
    out.A = k.A;
    out.K = k.K;
    out.se_A = std::sqrt(linked.error.var_A);
    out.se_K = std::sqrt(linked.error.var_K);
    const RunSettings run = run_settings(plan, k.A, k.K);
    for (const std::int32_t i : plan.studied) {
        const ItemParameters r = kernel_item(reference.items[static_cast<std::size_t>(i)],
                                             calibration::item_covariance(reference, i));
        const ItemParameters f = kernel_item(focal.items[static_cast<std::size_t>(i)],
                                             calibration::item_covariance(focal, i));
        const LinkingCovariance l = linked.item(static_cast<std::size_t>(i));
        // Pushed once for every studied item, so row s belongs to plan.studied[s]; the replication
        // rows keep the same order when they are asked for.
        out.p.push_back(item_tests(run, r, f, &l));
        if (plan.replication) out.replication_p.push_back(replication_tests(run, *plan.replication, i, r, f));
    }
    return out;
}

// Both groups in one calibration, the anchors shared: the studied items
// that are free tested with A = 1 and K = 0 (no linking, so no linking
// error); an anchor studied has no test.
void concurrent_tests(const ReplicationPlan& plan, const std::vector<calibration::Responses>& groups,
                      const std::vector<std::int32_t>& anchors, ReplicationOutcome& out) {
    // Every item outside the anchors is free, meaning it gets separate parameters in each group.
    // With 4 items and anchors 0, 1 and 3, only item 2 is free and can be tested.
    std::vector<bool> shared(plan.item_count, false);
    for (const std::int32_t i : anchors) shared[static_cast<std::size_t>(i)] = true;
    std::vector<std::int32_t> free_items;
    for (std::size_t i = 0; i < plan.item_count; ++i)
        if (!shared[i]) free_items.push_back(static_cast<std::int32_t>(i));
    const calibration::ItemMap map =
        calibration::shared_map(2, static_cast<std::int32_t>(plan.item_count), free_items);
    const calibration::ConcurrentCalibration fit =
        calibration::calibrate_concurrent(groups, map, plan.settings);
    // The estimates are copied out before any test runs, so they survive if a later step throws.
    out.reference_items = fit.items[0];
    out.focal_items = fit.items[1];
    out.converged = fit.status == calibration::RunStatus::Converged;
    LinkedTests tests;
    // The focal ability SD and mean are reported as A and K, though the tests do not use them. The
    // focal items are already on the reference scale, and applying these values would transform
    // them a second time.
    tests.A = fit.sd[1];
    tests.K = fit.mean[1];
    tests.se_A = fit.se_sd[1];
    tests.se_K = fit.se_mean[1];
    const RunSettings run = run_settings(plan, 1.0, 0.0);
    for (const std::int32_t i : plan.studied) {
        std::array<double, ITEM_TEST_COUNT> p;
        p.fill(NOT_MADE);
        const auto u = static_cast<std::size_t>(i);
        // An anchor has one set of estimates for both groups and so nothing to compare. Without a
        // covariance matrix no test can be formed either; both cases keep their NaN row so that
        // positions still match plan.studied.
        if (!shared[u] && !fit.covariance.empty()) {
            // The joint calibration numbers its items differently from the test: a free item
            // stands in two columns, one per group. The map gives the column whose covariance
            // belongs to each group's estimates.
            const std::int32_t mr = map.column[0][u], mf = map.column[1][u];
            const ItemParameters r = kernel_item(fit.items[0][u], calibration::item_covariance(fit, mr));
            const ItemParameters f = kernel_item(fit.items[1][u], calibration::item_covariance(fit, mf));
            p = item_tests(run, r, f, nullptr);
            if (plan.replication) tests.replication_p.push_back(replication_tests(run, *plan.replication, i, r, f));
        } else if (plan.replication) {
            tests.replication_p.push_back({NOT_MADE, NOT_MADE, NOT_MADE});
        }
        tests.p.push_back(p);
    }
    out.linked.push_back(std::move(tests));
}

}  // namespace

// The truth, abilities and responses are generated outside the try block, so a plan the generators
// refuse throws to the caller. Failures in calibration, linking or testing are caught and end up
// in `fault` instead.
ReplicationOutcome dif_replication(const ReplicationPlan& plan, std::uint32_t replication) {
    ReplicationOutcome out;
    out.reference_truth =
        plan.truth ? *plan.truth : draw_items(plan.seed, plan.item_count, plan.items, replication);
    out.focal_truth = with_dif(out.reference_truth, plan.shifts);
    // Sized before anything can fail, so callers may index it by studied item even when the
    // replication stops early.
    out.likelihood_ratio_p.assign(plan.studied.size(), NOT_MADE);
    std::vector<std::int32_t> anchors = plan.anchors;
    if (anchors.empty())
        for (std::size_t i = 0; i < plan.item_count; ++i) anchors.push_back(static_cast<std::int32_t>(i));
    const calibration::CalibrationSettings& settings = plan.settings;
    const ResponseSettings responses{settings.D, 0.0};
    const std::vector<calibration::Responses> groups = {
        simulate_responses(plan.seed, out.reference_truth,
                           draw_abilities(plan.seed, plan.reference_persons, plan.reference, 0, replication),
                           responses, 0, replication),
        simulate_responses(plan.seed, out.focal_truth,
                           draw_abilities(plan.seed, plan.focal_persons, plan.focal, 1, replication),
                           responses, 1, replication)};
    // Whatever was stored before an exception stays in `out`. If the second linking method throws,
    // `linked` holds the first method's tests only, so its size can be smaller than plan.methods.
    try {
        if (plan.likelihood_ratio) {
            const std::vector<calibration::LikelihoodRatio> lr =
                calibration::likelihood_ratio_dif(groups, plan.studied, anchors, settings);
            // Results are matched by item number and not by position, so their order does not
            // matter, and an item listed twice in plan.studied gets its p-value in both places.
            for (const calibration::LikelihoodRatio& test : lr)
                for (std::size_t s = 0; s < plan.studied.size(); ++s)
                    if (plan.studied[s] == test.item)
                        out.likelihood_ratio_p[s] = p_of(test.message.empty(), test.p);
        }
        if (plan.concurrent) {
            concurrent_tests(plan, groups, anchors, out);
            return out;
        }
        const calibration::Calibration reference = calibration::calibrate(groups[0], settings);
        const calibration::Calibration focal = calibration::calibrate(groups[1], settings);
        out.reference_items = reference.items;
        out.focal_items = focal.items;
        out.converged = reference.status == calibration::RunStatus::Converged &&
                        focal.status == calibration::RunStatus::Converged;
        // Each test past this point needs both groups' covariances. The estimates and the
        // convergence flag are already stored and are returned with the fault.
        if (reference.covariance.empty() || focal.covariance.empty()) {
            out.fault = "a group's calibration has no covariance matrix";
            return out;
        }
        for (const linking::Method method : plan.methods)
            out.linked.push_back(separate_tests(plan, method, anchors, reference, focal));
    } catch (const std::exception& e) {
        out.fault = e.what();
    }
    return out;
}

}  // namespace torvex::simulation

// The size and power of DIF tests on calibrated groups, by simulation:
// REPLICATIONS pairs of groups of PERSONS persons each answer ITEMS
// two-parameter items (D = 1.7; b ~ N(0, 1), log a ~ N(0, 0.25^2), drawn
// once; both groups' abilities N(0, 1), or the focal group's N(IMPACT, 1)).
// Under no DIF, and with the b of the first DIF_ITEMS items shifted by 0.3
// in the focal group, the first STUDIED items are tested by
//   - the likelihood-ratio test (concurrent calibration, every other item an
//     anchor);
//   - Lord's chi-square and the Z tests of the exact signed area and of H,
//     on the two groups calibrated separately (covariance from the observed
//     information) and linked on all items by mean/mean or Haebara, with A
//     and K held fixed and with their linking error carried in;
// and the share of p-values below 0.05 is printed for the items with DIF
// (power) and those without (size).  Replications run on every core.
//
//   calibration_dif [REPLICATIONS [PERSONS [ITEMS [STUDIED [DIF_ITEMS [IMPACT_TENTHS]]]]]]
//   (defaults 500, 1000, 30, 10, 3, 0)
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/simulation_study.hpp"
#include "calibration/calibrate.hpp"
#include "calibration/error.hpp"
#include "calibration/likelihood_ratio.hpp"
#include "indices/exact_areas.hpp"
#include "indices/lord.hpp"
#include "linking/anchors.hpp"
#include "linking/criterion.hpp"
#include "linking/error.hpp"
#include "linking/item_linking.hpp"
#include "linking/methods.hpp"
#include "parallel/pool.hpp"
#include "simulation/generate.hpp"

using namespace torvex;

namespace {

constexpr std::uint64_t SEED = 27182;
constexpr double LEVEL = 0.05;
constexpr double B_SHIFT = 0.3;

// The tests, in the order of the table's columns.
enum Test { LR, LORD_MM, LORD_MM_LINKED, ZESA_MM, ZESA_MM_LINKED, ZH_MM, LORD_HB, LORD_HB_LINKED,
            ZESA_HB, ZESA_HB_LINKED, ZH_HB, TEST_COUNT };
const char* const TEST_NAMES[TEST_COUNT] = {
    "LR", "Lord mm", "Lord mm+L", "Z(ESA) mm", "Z(ESA) mm+L", "Z(H) mm",
    "Lord hb", "Lord hb+L", "Z(ESA) hb", "Z(ESA) hb+L", "Z(H) hb"};

// One replication's verdicts: per studied item and test, 1 rejected, 0 not,
// -1 no p-value.
struct Verdicts {
    std::vector<std::array<int, TEST_COUNT>> items;
    std::string fault;
};

// The item's parameters and their covariance as the kernels take them.
ItemParameters kernel_item(const calibration::Calibration& fit, int item) {
    const calibration::ItemEstimate& e = fit.items[item];
    const std::array<double, 9> v = calibration::item_covariance(fit, item);
    ItemParameters p;
    p[Parameter::A] = static_cast<float>(e.a);
    p[Parameter::B] = static_cast<float>(e.b);
    p[Parameter::C] = static_cast<float>(e.c);
    p[Parameter::VA] = static_cast<float>(v[0]);
    p[Parameter::CAB] = static_cast<float>(v[1]);
    p[Parameter::VB] = static_cast<float>(v[4]);
    return p;
}

// The full covariance of a calibration as linking reads it.
linking::GroupCovariance group_covariance(const calibration::Calibration& fit) {
    linking::GroupCovariance c;
    c.full = fit.covariance;
    c.size = fit.parameters.size();
    c.rows.resize(fit.items.size());
    for (std::size_t r = 0; r < fit.parameters.size(); ++r) {
        const calibration::ParameterRef& p = fit.parameters[r];
        if (p.index < 0) continue;
        const std::size_t slot = p.quantity == calibration::Quantity::A   ? 0
                                 : p.quantity == calibration::Quantity::B ? 1
                                 : p.quantity == calibration::Quantity::C ? 2
                                                                           : 3;
        if (slot < 3) c.rows[static_cast<std::size_t>(p.index)][slot] = r;
    }
    return c;
}

int verdict(bool computed, double p) { return computed && std::isfinite(p) ? (p < LEVEL ? 1 : 0) : -1; }

// Lord's chi-square and the area tests of the studied items for one
// linking method, into columns lord, lord + 1 (linked), zesa, zesa + 1
// (linked) and zh.
void separate_tests(linking::Method method, const calibration::Calibration& reference,
                    const calibration::Calibration& focal, int items, int studied, double D,
                    Test lord, Test zesa, Test zh, Verdicts& out) {
    linking::GroupValues y, x;
    std::vector<int> anchors;
    for (int i = 0; i < items; ++i) {
        y.a.push_back(reference.items[i].a);
        y.b.push_back(reference.items[i].b);
        x.a.push_back(focal.items[i].a);
        x.b.push_back(focal.items[i].b);
        anchors.push_back(i + 1);
    }
    const linking::AnchorParameters ap = linking::anchor_parameters(ModelKind::TwoParameter, y, x);
    linking::Criterion criterion;
    criterion.rule = linking::Rule::Grid;
    const linking::Constants k = linking::link(method, ModelKind::TwoParameter, D, ap, criterion);
    const bool curve = method == linking::Method::Haebara;
    const linking::LinkingJacobian jacobian = linking::linking_jacobian(
        method, ModelKind::TwoParameter, D, ap, k.A, k.K,
        curve ? linking::quadrature(criterion) : linking::Quadrature{}, criterion.symmetric);
    const linking::ItemsLinking linked =
        linking::items_linking(jacobian, anchors, group_covariance(reference), group_covariance(focal));
    RunSettings run;
    run.model = ModelKind::TwoParameter;
    run.has_matrices = true;
    run.D = static_cast<float>(D);
    run.equating = {static_cast<float>(k.A), static_cast<float>(k.K)};
    for (int i = 0; i < studied; ++i) {
        const ItemParameters r = kernel_item(reference, i), f = kernel_item(focal, i);
        const LinkingCovariance l = linked.item(static_cast<std::size_t>(i));
        const LordChiSquare chi = lord_chi_square(run, r, f);
        const LordChiSquare chi_l = lord_chi_square(run, r, f, l);
        const ExactAreas areas = exact_areas(run, r, f);
        const ExactAreas areas_l = exact_areas(run, r, f, l);
        auto& v = out.items[static_cast<std::size_t>(i)];
        v[lord] = verdict(chi.status == Status::Computed, chi.PCHI);
        v[lord + 1] = verdict(chi_l.status == Status::Computed, chi_l.PCHI);
        v[zesa] = verdict(areas.esa == Status::Computed, areas.PESA);
        v[zesa + 1] = verdict(areas_l.esa == Status::Computed, areas_l.PESA);
        v[zh] = verdict(areas.h == Status::Computed, areas.PH);
    }
}

struct Design {
    int replications, persons, items, studied, dif_items;
    double impact;
};

void condition(const Design& d, bool dif) {
    const study::Clock clock;
    const calibration::CalibrationSettings settings = study::settings_for(2);
    const simulation::TrueItems reference_items = simulation::draw_items(
        SEED, static_cast<std::size_t>(d.items), simulation::usual_distributions(2), 0);
    std::vector<simulation::DifShift> shifts;
    if (dif)
        for (int i = 0; i < d.dif_items; ++i) shifts.push_back({static_cast<std::size_t>(i), 0.0, B_SHIFT, 0.0});
    const simulation::TrueItems focal_items = simulation::with_dif(reference_items, shifts);
    std::vector<std::int32_t> studied, anchors;
    for (int i = 0; i < d.studied; ++i) studied.push_back(i);
    for (int i = 0; i < d.items; ++i) anchors.push_back(i);

    std::vector<Verdicts> runs(static_cast<std::size_t>(d.replications));
    // Each condition its own replications' streams: no DIF 0.., DIF 1'000'000..
    const std::uint32_t first = dif ? 1'000'000u : 0u;
    parallel::for_each(runs.size(), 1, [&](std::size_t r) {
        const auto rep = first + static_cast<std::uint32_t>(r);
        Verdicts& out = runs[r];
        out.items.assign(static_cast<std::size_t>(d.studied), {});
        for (auto& v : out.items) v.fill(-1);
        const auto persons = static_cast<std::size_t>(d.persons);
        const std::vector<calibration::Responses> groups = {
            simulation::simulate_responses(SEED, reference_items,
                                           simulation::draw_abilities(SEED, persons, {0.0, 1.0}, 0, rep),
                                           {settings.D, 0.0}, 0, rep),
            simulation::simulate_responses(SEED, focal_items,
                                           simulation::draw_abilities(SEED, persons, {d.impact, 1.0}, 1, rep),
                                           {settings.D, 0.0}, 1, rep)};
        try {
            const auto lr = calibration::likelihood_ratio_dif(groups, studied, anchors, settings);
            for (const calibration::LikelihoodRatio& t : lr)
                out.items[static_cast<std::size_t>(t.item)][LR] =
                    verdict(t.message.empty(), t.p);
            const calibration::Calibration ref = calibration::calibrate(groups[0], settings);
            const calibration::Calibration foc = calibration::calibrate(groups[1], settings);
            if (ref.covariance.empty() || foc.covariance.empty()) {
                out.fault = "no covariance";
                return;
            }
            separate_tests(linking::Method::MeanMean, ref, foc, d.items, d.studied, settings.D,
                           LORD_MM, ZESA_MM, ZH_MM, out);
            separate_tests(linking::Method::Haebara, ref, foc, d.items, d.studied, settings.D,
                           LORD_HB, ZESA_HB, ZH_HB, out);
        } catch (const std::exception& e) {
            out.fault = e.what();
        }
    });

    // Shares rejected, items with DIF and items without apart.
    double rejected[2][TEST_COUNT] = {}, tested[2][TEST_COUNT] = {};
    int faults = 0;
    for (const Verdicts& run : runs) {
        if (!run.fault.empty()) {
            if (++faults <= 3) std::fprintf(stderr, "a replication: %s\n", run.fault.c_str());
        }
        for (int i = 0; i < d.studied; ++i) {
            const int kind = dif && i < d.dif_items ? 1 : 0;
            for (int t = 0; t < TEST_COUNT; ++t) {
                const int v = run.items[static_cast<std::size_t>(i)][t];
                if (v < 0) continue;
                tested[kind][t] += 1;
                rejected[kind][t] += v;
            }
        }
    }
    for (int kind = 0; kind < 2; ++kind) {
        if (tested[kind][LR] == 0 && tested[kind][LORD_MM] == 0) continue;
        std::printf("| %s | %s |", dif ? "b shift 0.3" : "no DIF",
                    kind == 1 ? "power (DIF items)" : "size (items without DIF)");
        for (int t = 0; t < TEST_COUNT; ++t) {
            if (tested[kind][t] == 0) std::printf(" – |");
            else std::printf(" %.3f |", rejected[kind][t] / tested[kind][t]);
        }
        std::printf(" %.0f |\n", tested[kind][LR]);
    }
    std::printf("(%s: %d replications with a fault, %.1f s)\n", dif ? "DIF" : "no DIF", faults, clock.seconds());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const Design d{static_cast<int>(study::argument(argc, argv, 1, 500)),
                   static_cast<int>(study::argument(argc, argv, 2, 1000)),
                   static_cast<int>(study::argument(argc, argv, 3, 30)),
                   static_cast<int>(study::argument(argc, argv, 4, 10)),
                   static_cast<int>(study::argument(argc, argv, 5, 3)),
                   argc > 6 ? std::atof(argv[6]) / 10.0 : 0.0};
    std::printf("DIF tests: 2PL, D = 1.7, %d items, %d persons per group, focal mean %.1f, "
                "%d replications, items 1-%d tested, items 1-%d with DIF (b + 0.3), level 0.05, "
                "%d threads\n\n",
                d.items, d.persons, d.impact, d.replications, d.studied, d.dif_items, parallel::threads());
    std::printf("| condition | share rejected |");
    for (const char* name : TEST_NAMES) std::printf(" %s |", name);
    std::printf(" LR tests |\n|---|---|");
    for (int t = 0; t <= TEST_COUNT; ++t) std::printf("---|");
    std::printf("\n");
    condition(d, false);
    condition(d, true);
}

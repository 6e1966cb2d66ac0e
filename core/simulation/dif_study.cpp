#include "simulation/dif_study.hpp"

#include <cmath>
#include <exception>

#include "calibration/calibrate.hpp"
#include "calibration/likelihood_ratio.hpp"
#include "indices/exact_areas.hpp"
#include "indices/lord.hpp"
#include "linking/anchors.hpp"
#include "linking/criterion.hpp"
#include "linking/item_linking.hpp"
#include "linking/linking_error.hpp"
#include "linking/methods.hpp"
#include "parallel/pool.hpp"

namespace torvex::simulation {
namespace {

// Per studied item and test: 1 rejected, 0 not, -1 no p-value.
using Verdicts = std::vector<std::array<int, DIF_TEST_COUNT>>;

struct Replicate {
    Verdicts items;
    std::string fault;
};

int verdict(bool computed, double p, double level) {
    return computed && std::isfinite(p) ? (p < level ? 1 : 0) : -1;
}

// An item's estimates and covariance as the kernels take them.
ItemParameters kernel_item(const calibration::Calibration& fit, std::int32_t item) {
    const calibration::ItemEstimate& e = fit.items[static_cast<std::size_t>(item)];
    const std::array<double, 9> v = calibration::item_covariance(fit, item);
    ItemParameters p;
    p[Parameter::A] = static_cast<float>(e.a);
    p[Parameter::B] = static_cast<float>(e.b);
    p[Parameter::C] = static_cast<float>(e.c);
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
    linking::GroupCovariance c;
    c.full = fit.covariance;
    c.size = fit.parameters.size();
    c.rows.resize(fit.items.size());
    for (std::size_t r = 0; r < fit.parameters.size(); ++r) {
        const calibration::ParameterRef& p = fit.parameters[r];
        if (p.index < 0) continue;
        std::size_t slot = 3;
        if (p.quantity == calibration::Quantity::A) slot = 0;
        if (p.quantity == calibration::Quantity::B) slot = 1;
        if (p.quantity == calibration::Quantity::C) slot = 2;
        if (slot < 3) c.rows[static_cast<std::size_t>(p.index)][slot] = r;
    }
    return c;
}

struct Columns {
    DifTest lord, lord_linked, esa, esa_linked, h, h_linked;
};

// The separate calibrations' tests of the studied items under one linking
// of all items.
void separate_tests(const DifDesign& design, linking::Method method, const Columns& columns,
                    const calibration::Calibration& reference,
                    const calibration::Calibration& focal, Verdicts& out) {
    const ModelKind model = design.settings.model;
    const double D = design.settings.D;
    linking::GroupValues y, x;
    std::vector<int> anchors;
    for (std::size_t i = 0; i < design.item_count; ++i) {
        y.a.push_back(reference.items[i].a);
        y.b.push_back(reference.items[i].b);
        y.c.push_back(reference.items[i].c);
        x.a.push_back(focal.items[i].a);
        x.b.push_back(focal.items[i].b);
        x.c.push_back(focal.items[i].c);
        anchors.push_back(static_cast<int>(i) + 1);
    }
    const linking::AnchorParameters ap = linking::anchor_parameters(model, y, x);
    const linking::Constants k = linking::link(method, model, D, ap, design.criterion);
    const bool curve = method == linking::Method::Haebara || method == linking::Method::StockingLord;
    const linking::LinkingJacobian jacobian = linking::linking_jacobian(
        method, model, D, ap, k.A, k.K,
        curve ? linking::quadrature(design.criterion) : linking::Quadrature{},
        design.criterion.symmetric);
    const linking::ItemsLinking linked = linking::items_linking(
        jacobian, anchors, group_covariance(reference), group_covariance(focal));
    RunSettings run;
    run.model = model;
    run.has_matrices = true;
    run.D = static_cast<float>(D);
    run.equating = {static_cast<float>(k.A), static_cast<float>(k.K)};
    const double level = design.level;
    for (std::size_t s = 0; s < design.studied.size(); ++s) {
        const std::int32_t i = design.studied[s];
        const ItemParameters r = kernel_item(reference, i), f = kernel_item(focal, i);
        const LinkingCovariance l = linked.item(static_cast<std::size_t>(i));
        const LordChiSquare chi = lord_chi_square(run, r, f);
        const LordChiSquare chi_linked = lord_chi_square(run, r, f, l);
        const ExactAreas areas = exact_areas(run, r, f);
        const ExactAreas areas_linked = exact_areas(run, r, f, l);
        auto& v = out[s];
        v[static_cast<std::size_t>(columns.lord)] =
            verdict(chi.status == Status::Computed, chi.chi_square_p, level);
        v[static_cast<std::size_t>(columns.lord_linked)] =
            verdict(chi_linked.status == Status::Computed, chi_linked.chi_square_p, level);
        v[static_cast<std::size_t>(columns.esa)] =
            verdict(areas.esa == Status::Computed, areas.signed_area_p, level);
        v[static_cast<std::size_t>(columns.esa_linked)] =
            verdict(areas_linked.esa == Status::Computed, areas_linked.signed_area_p, level);
        v[static_cast<std::size_t>(columns.h)] =
            verdict(areas.h == Status::Computed, areas.h_p, level);
        v[static_cast<std::size_t>(columns.h_linked)] =
            verdict(areas_linked.h == Status::Computed, areas_linked.h_p, level);
    }
}

}  // namespace

const char* dif_test_name(DifTest test) {
    static constexpr const char* NAMES[DIF_TEST_COUNT] = {
        "LR",      "Lord mm",   "Lord mm+L", "Z(ESA) mm", "Z(ESA) mm+L", "Z(H) mm", "Z(H) mm+L",
        "Lord hb", "Lord hb+L", "Z(ESA) hb", "Z(ESA) hb+L", "Z(H) hb", "Z(H) hb+L"};
    return NAMES[static_cast<int>(test)];
}

DifResult dif_study(const DifDesign& design) {
    const TrueItems reference_items = draw_items(design.seed, design.item_count, design.items, 0);
    const TrueItems focal_items = with_dif(reference_items, design.shifts);
    std::vector<std::int32_t> anchors;
    for (std::size_t i = 0; i < design.item_count; ++i) anchors.push_back(static_cast<std::int32_t>(i));
    const calibration::CalibrationSettings& settings = design.settings;

    std::vector<Replicate> runs(design.replications);
    parallel::for_each(runs.size(), 1, [&](std::size_t r) {
        const std::uint32_t rep = design.first_replication + static_cast<std::uint32_t>(r);
        Replicate& out = runs[r];
        out.items.assign(design.studied.size(), {});
        for (auto& v : out.items) v.fill(-1);
        const ResponseSettings responses{settings.D, 0.0};
        const std::vector<calibration::Responses> groups = {
            simulate_responses(design.seed, reference_items,
                               draw_abilities(design.seed, design.persons, design.reference, 0, rep),
                               responses, 0, rep),
            simulate_responses(design.seed, focal_items,
                               draw_abilities(design.seed, design.persons, design.focal, 1, rep),
                               responses, 1, rep)};
        try {
            const std::vector<calibration::LikelihoodRatio> lr =
                calibration::likelihood_ratio_dif(groups, design.studied, anchors, settings);
            for (const calibration::LikelihoodRatio& test : lr)
                for (std::size_t s = 0; s < design.studied.size(); ++s)
                    if (design.studied[s] == test.item)
                        out.items[s][static_cast<std::size_t>(DifTest::LikelihoodRatio)] =
                            verdict(test.message.empty(), test.p, design.level);
            const calibration::Calibration reference = calibration::calibrate(groups[0], settings);
            const calibration::Calibration focal = calibration::calibrate(groups[1], settings);
            if (reference.covariance.empty() || focal.covariance.empty()) {
                out.fault = "a group's calibration has no covariance matrix";
                return;
            }
            separate_tests(design, linking::Method::MeanMean,
                           {DifTest::LordMeanMean, DifTest::LordMeanMeanLinked, DifTest::EsaMeanMean,
                            DifTest::EsaMeanMeanLinked, DifTest::HMeanMean, DifTest::HMeanMeanLinked},
                           reference, focal, out.items);
            separate_tests(design, linking::Method::Haebara,
                           {DifTest::LordHaebara, DifTest::LordHaebaraLinked, DifTest::EsaHaebara,
                            DifTest::EsaHaebaraLinked, DifTest::HHaebara, DifTest::HHaebaraLinked},
                           reference, focal, out.items);
        } catch (const std::exception& e) {
            out.fault = e.what();
        }
    });

    DifResult result;
    std::vector<bool> has_dif(design.item_count, false);
    for (const DifShift& s : design.shifts)
        if (s.a != 0.0 || s.b != 0.0 || s.c != 0.0) has_dif[s.item] = true;
    for (const Replicate& run : runs) {
        if (!run.fault.empty() && result.faults++ == 0) result.first_fault = run.fault;
        for (std::size_t s = 0; s < design.studied.size(); ++s) {
            DifRates& rates =
                has_dif[static_cast<std::size_t>(design.studied[s])] ? result.with_dif : result.without_dif;
            for (int t = 0; t < DIF_TEST_COUNT; ++t) {
                const int v = run.items[s][static_cast<std::size_t>(t)];
                if (v < 0) continue;
                rates.tested[static_cast<std::size_t>(t)] += 1.0;
                rates.rejected[static_cast<std::size_t>(t)] += v;
            }
        }
    }
    return result;
}

}  // namespace torvex::simulation

// The size and power of the joint tests of several focal groups by
// simulation.  Each replication draws true parameters for ITEMS items, the
// reference's and every focal group's estimates from their normal sampling
// distributions (the inverse information of a calibration on EXAMINEES
// examinees per group, tests/support/simulated_items.hpp), each focal group
// on its own scale; links every focal group to the reference over the first
// 20 items by mean-mean or Haebara; and tests every other item jointly, with
// and without the linking error.  Items 21-520 carry DIF in the first focal
// group (b shifted by 0.3 on the reference scale): their share flagged is
// the power; the rest give the size.  Prints one table row per condition.
//
//   joint_size [REPLICATIONS [EXAMINEES [ITEMS [redraw]]]]
//   (defaults 200, 1000, 5000)
//
// The estimates are the normal draws as they come; with `redraw` a draw
// with a <= 0 or c outside (0, 1) is drawn again, which narrows the draws'
// spread below the stated covariance (the 3PL's c most) and makes every
// test conservative.  The intercept form has no logit of a c outside
// (0, 1): such an item has no test there (the "untested" column).
//
// Replications run on every core, each from its own seed: the counts do not
// depend on the number of threads.
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "joint/wald.hpp"
#include "linking/anchors.hpp"
#include "linking/criterion.hpp"
#include "linking/joint_linking.hpp"
#include "linking/methods.hpp"
#include "parallel/pool.hpp"
#include "tests/support/simulated_items.hpp"

namespace {

using namespace torvex;

constexpr int ANCHORS = 20;
constexpr int DIF_FIRST = 20, DIF_LAST = 520;  // items (from 0) with DIF in focal group 1
constexpr double SHIFT = 0.3;

// The tests counted: the Wald test in difficulty and intercept form and the
// signed-area test, each plain and with the linking error.
enum Test { WaldPlain, WaldLinked, InterceptPlain, InterceptLinked, AreaPlain, AreaLinked, TESTS };

struct Counts {
    std::array<long, TESTS> null_flagged{}, null_tested{}, dif_flagged{}, dif_tested{};
    std::array<long, TESTS> null_items{};
    void add(const Counts& o) {
        for (int t = 0; t < TESTS; ++t) {
            null_flagged[t] += o.null_flagged[t];
            null_tested[t] += o.null_tested[t];
            dif_flagged[t] += o.dif_flagged[t];
            dif_tested[t] += o.dif_tested[t];
            null_items[t] += o.null_items[t];
        }
    }
};

// Estimates = truth + L z; with `redraw` drawn again while out of the
// parameters' range.
void draw(ItemParameters& g, const ItemParameters& truth, ModelKind model, bool redraw,
          std::mt19937_64& random) {
    using P = Parameter;
    const ModelInfo& m = model_info(model);
    const double v[3][3] = {{g[P::VA], g[P::CAB], g[P::CAC]},
                            {g[P::CAB], g[P::VB], g[P::CBC]},
                            {g[P::CAC], g[P::CBC], g[P::VC]}};
    double L[3][3] = {};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j <= i; ++j) {
            double s = v[i][j];
            for (int k = 0; k < j; ++k) s -= L[i][k] * L[j][k];
            L[i][j] = i == j ? (s > 0 ? std::sqrt(s) : 0.0) : (L[j][j] > 0 ? s / L[j][j] : 0.0);
        }
    std::normal_distribution<double> normal;
    while (true) {
        const double z[3] = {normal(random), normal(random), normal(random)};
        double x[3] = {truth[P::A], truth[P::B], truth[P::C]};
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k <= i; ++k) x[i] += L[i][k] * z[k];
        if (redraw && m.has_a && x[0] <= 0) continue;
        if (redraw && m.free_c && (x[2] <= 0 || x[2] >= 1)) continue;
        if (m.has_a) g[P::A] = static_cast<float>(x[0]);
        g[P::B] = static_cast<float>(x[1]);
        if (m.free_c) g[P::C] = static_cast<float>(x[2]);
        return;
    }
}

linking::GroupCovariance blocks(const GroupParameters& g) {
    using P = Parameter;
    const P cells[3][3] = {{P::VA, P::CAB, P::CAC}, {P::CAB, P::VB, P::CBC}, {P::CAC, P::CBC, P::VC}};
    linking::GroupCovariance c;
    c.blocks.resize(g.items());
    for (std::size_t i = 0; i < g.items(); ++i) {
        const ItemParameters item = g.item(i);
        for (std::size_t p = 0; p < 3; ++p)
            for (std::size_t q = 0; q < 3; ++q) c.blocks[i][p][q] = item[cells[p][q]];
    }
    return c;
}

Counts replication(ModelKind model, std::size_t focal_groups, linking::Method method, int examinees,
                   std::size_t items, bool redraw, std::uint64_t seed) {
    const double D = 1.7;
    const ModelInfo& m = model_info(model);
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    GroupParameters reference;
    reference.resize(items);
    std::vector<GroupParameters> focal(focal_groups);
    for (GroupParameters& f : focal) f.resize(items);
    const auto scale_A = [](std::size_t g) { return 1.0 + 0.1 * static_cast<double>(g); };
    const auto scale_K = [](std::size_t g) { return -0.2 + 0.1 * static_cast<double>(g); };
    for (std::size_t i = 0; i < items; ++i) {
        ItemParameters truth;
        truth[Parameter::A] = m.has_a ? static_cast<float>(0.7 + 1.1 * uniform(random)) : 1.0f;
        truth[Parameter::B] = static_cast<float>(-1.5 + 3.0 * uniform(random));
        truth[Parameter::C] = m.has_c ? static_cast<float>(0.1 + 0.15 * uniform(random)) : 0.0f;
        ItemParameters r = truth;
        testing::set_covariance(r, model, D, examinees);
        draw(r, truth, model, redraw, random);
        reference.set_item(i, r);
        for (std::size_t g = 0; g < focal_groups; ++g) {
            ItemParameters t = truth;
            if (g == 0 && i >= DIF_FIRST && i < DIF_LAST)
                t[Parameter::B] = static_cast<float>(t[Parameter::B] + SHIFT);
            ItemParameters f = t;
            testing::set_covariance(f, model, D, examinees);
            draw(f, t, model, redraw, random);
            // Onto the focal scale: a = A a*, b = (b* - K) / A, the
            // covariance by the same map.
            using P = Parameter;
            const double A = scale_A(g), K = scale_K(g);
            f[P::A] = static_cast<float>(f[P::A] * A);
            f[P::B] = static_cast<float>((f[P::B] - K) / A);
            f[P::VA] = static_cast<float>(f[P::VA] * A * A);
            f[P::VB] = static_cast<float>(f[P::VB] / (A * A));
            f[P::CAC] = static_cast<float>(f[P::CAC] * A);
            f[P::CBC] = static_cast<float>(f[P::CBC] / A);
            focal[g].set_item(i, f);
        }
    }

    // Each focal group linked over the anchors, and the joint error.
    std::vector<int> anchors;
    for (int k = 1; k <= ANCHORS; ++k) anchors.push_back(k);
    const linking::GroupCovariance reference_covariance = blocks(reference);
    std::vector<linking::GroupCovariance> focal_covariance(focal_groups);
    std::vector<linking::FocalLinking> links(focal_groups);
    std::vector<Equating> equating(focal_groups);
    const linking::Criterion criterion;
    const bool curve = method == linking::Method::Haebara;
    const linking::Quadrature points = curve ? linking::quadrature(criterion) : linking::Quadrature{};
    for (std::size_t g = 0; g < focal_groups; ++g) {
        focal_covariance[g] = blocks(focal[g]);
        const linking::AnchorParameters a = linking::anchor_parameters(
            model, {reference[Parameter::A], reference[Parameter::B], reference[Parameter::C]},
            {focal[g][Parameter::A], focal[g][Parameter::B], focal[g][Parameter::C]}, anchors);
        const linking::Constants k = linking::link(method, model, D, a, criterion);
        links[g].jacobian = linking::linking_jacobian(method, model, D, a, k.A, k.K, points, false);
        links[g].reference_anchors = anchors;
        links[g].focal_anchors = anchors;
        links[g].covariance = &focal_covariance[g];
        equating[g] = {static_cast<float>(k.A), static_cast<float>(k.K)};
    }
    const linking::JointLinking joint = linking::joint_linking(links, reference_covariance);
    const ConstantsCovariance constants{focal_groups, joint.constants};

    RunSettings run;
    run.model = model;
    run.has_matrices = true;
    run.D = static_cast<float>(D);
    RunSettings intercept = run;
    intercept.parameterisation = Parameterisation::Intercept;
    Counts counts;
    std::vector<JointGroup> groups(focal_groups);
    for (std::size_t i = ANCHORS; i < items; ++i) {
        for (std::size_t g = 0; g < focal_groups; ++g)
            groups[g] = {focal[g].item(i), equating[g], joint.groups[g].item(i), g};
        const ItemParameters r = reference.item(i);
        const bool dif = i >= DIF_FIRST && i < DIF_LAST;
        const auto count = [&](Test t, const JointTest& x) {
            if (!dif) counts.null_items[t] += 1;
            if (x.status != Status::Computed) return;
            (dif ? counts.dif_tested : counts.null_tested)[t] += 1;
            (dif ? counts.dif_flagged : counts.null_flagged)[t] += x.p_value < 0.05f ? 1 : 0;
        };
        count(WaldPlain, joint_wald(run, r, groups));
        count(WaldLinked, joint_wald(run, r, groups, constants));
        count(InterceptPlain, joint_wald(intercept, r, groups));
        count(InterceptLinked, joint_wald(intercept, r, groups, constants));
        if (run.has(Statistic::ESA)) {
            count(AreaPlain, joint_signed_area(run, r, groups));
            count(AreaLinked, joint_signed_area(run, r, groups, constants));
        }
    }
    return counts;
}

}  // namespace

int main(int argc, char** argv) {
    const int replications = argc > 1 ? std::atoi(argv[1]) : 200;
    const int examinees = argc > 2 ? std::atoi(argv[2]) : 1000;
    const auto items = static_cast<std::size_t>(argc > 3 ? std::atoi(argv[3]) : 5000);
    const bool redraw = argc > 4 && std::string(argv[4]) == "redraw";
    if (replications < 1 || examinees < 1 || items <= static_cast<std::size_t>(DIF_LAST)) {
        std::fprintf(stderr, "joint_size: REPLICATIONS and EXAMINEES above 0, ITEMS above %d\n",
                     DIF_LAST);
        return 2;
    }
    std::printf("%d replications of %zu items, %d examinees per group, %d anchors; "
                "DIF: b + %.1f in focal group 1 on items %d-%d; draws %s\n\n",
                replications, items, examinees, ANCHORS, SHIFT, DIF_FIRST + 1, DIF_LAST,
                redraw ? "redrawn out of range" : "as they come");
    std::printf("| groups | model | linking | test | size, with linking error | size, without | "
                "power, with | power, without | untested |\n"
                "|---|---|---|---|---|---|---|---|---|\n");
    const char* names[] = {"Wald (a, b, c)", "Wald (slope, intercept)", "signed areas"};
    for (std::size_t groups : {3, 5}) {
        for (ModelKind model : {ModelKind::TwoParameter, ModelKind::ThreeParameterFreeC}) {
            for (linking::Method method : {linking::Method::MeanMean, linking::Method::Haebara}) {
                std::vector<Counts> each(static_cast<std::size_t>(replications));
                parallel::for_each(each.size(), 1, [&](std::size_t r) {
                    each[r] = replication(model, groups - 1, method, examinees, items, redraw,
                                          1000003 * groups + 7919 * r +
                                              (model == ModelKind::TwoParameter ? 0 : 17) +
                                              (method == linking::Method::Haebara ? 31 : 0));
                });
                Counts total;
                for (const Counts& c : each) total.add(c);
                for (int test = 0; test < 3; ++test) {
                    const int plain = 2 * test, linked = plain + 1;
                    if (total.null_tested[static_cast<std::size_t>(linked)] == 0) continue;
                    const auto share = [](long flagged, long tested) {
                        return tested > 0 ? static_cast<double>(flagged) / static_cast<double>(tested) : 0.0;
                    };
                    const auto L = static_cast<std::size_t>(linked), P = static_cast<std::size_t>(plain);
                    std::printf("| %zu | %s | %s | %s | %.4f | %.4f | %.3f | %.3f | %.4f |\n", groups,
                                model_info(model).name, linking::method_word(method), names[test],
                                share(total.null_flagged[L], total.null_tested[L]),
                                share(total.null_flagged[P], total.null_tested[P]),
                                share(total.dif_flagged[L], total.dif_tested[L]),
                                share(total.dif_flagged[P], total.dif_tested[P]),
                                1.0 - share(total.null_tested[L], total.null_items[L]));
                }
                std::fflush(stdout);
            }
        }
    }
    return 0;
}

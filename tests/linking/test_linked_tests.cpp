// The tests that carry the linking error: the kernels' Lord's chi-square,
// Var(ESA) and Var(H) with linked A and K against the delta method taken
// whole, by central differences of each item's statistic in every
// parameter of both forms (A and K linked again at every step) and the
// full covariance matrices; and the est2pl figures with and without the
// linking term.
#include <gtest/gtest.h>

#include <Eigen/Cholesky>
#include <Eigen/Core>

#include <cmath>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "est2pl.hpp"
#include "indices/exact_areas.hpp"
#include "indices/lord.hpp"
#include "kolen_brennan.hpp"
#include "linking/criterion.hpp"
#include "linking/item_linking.hpp"
#include "linking/methods.hpp"
#include "numeric/single.hpp"

namespace torvex::linking {
namespace {

// Every item of both groups as one vector, numbered as linking_error.hpp
// numbers anchors (all the items counting as anchors), with its covariance.
struct Bank {
    ModelKind model;
    double D;
    std::size_t items;
    Eigen::VectorXd values;      // 6 * items
    Eigen::MatrixXd covariance;  // block-diagonal across the groups
    std::size_t at(Group g, std::size_t i, Parameter p) const {
        return parameter_index(items, g, i, p);
    }
    double value(Group g, std::size_t i, Parameter p) const {
        return values(static_cast<Eigen::Index>(at(g, i, p)));
    }
};

// est2pl over I31-I40 with the forms' full matrices.
Bank est2pl_bank() {
    const Est2pl data;
    const std::size_t n = data.labels.size();
    Bank bank{ModelKind::TwoParameter, 1.0, n, Eigen::VectorXd::Zero(6 * n),
              Eigen::MatrixXd::Zero(6 * n, 6 * n)};
    for (Group g : {Group::Reference, Group::Focal}) {
        const Form& f = data.form(g);
        for (std::size_t i = 0; i < n; ++i) {
            const std::string& l = data.labels[i];
            bank.values(static_cast<Eigen::Index>(bank.at(g, i, Parameter::A))) = f.a.at(l);
            bank.values(static_cast<Eigen::Index>(bank.at(g, i, Parameter::B))) = f.b.at(l);
            for (std::size_t j = 0; j < n; ++j) {
                for (Parameter p : {Parameter::A, Parameter::B}) {
                    for (Parameter q : {Parameter::A, Parameter::B}) {
                        bank.covariance(static_cast<Eigen::Index>(bank.at(g, i, p)),
                                        static_cast<Eigen::Index>(bank.at(g, j, q))) =
                            f.covariance(f.at(l, p), f.at(data.labels[j], q));
                    }
                }
            }
        }
    }
    return bank;
}

// Kolen and Brennan's twelve 3PL items with a free c and made-up own blocks
// (no covariance between items), to reach every entry of the 3 x 3 case.
Bank kolen_brennan_bank() {
    const testing::KolenBrennan kb;
    const std::size_t n = kb.reference.labels.size();
    Bank bank{ModelKind::ThreeParameterFreeC, 1.7, n, Eigen::VectorXd::Zero(6 * n),
              Eigen::MatrixXd::Zero(6 * n, 6 * n)};
    for (Group g : {Group::Reference, Group::Focal}) {
        const testing::ParameterTable& t = g == Group::Reference ? kb.reference : kb.focal;
        for (std::size_t i = 0; i < n; ++i) {
            const double v[3] = {t.a[i], t.b[i], t.c[i]};
            const double s = 0.002 * (1.0 + 0.1 * static_cast<double>(i));
            const double block[3][3] = {
                {s, 0.3 * s, 0.1 * s}, {0.3 * s, 2.0 * s, 0.2 * s}, {0.1 * s, 0.2 * s, 0.5 * s}};
            for (int p = 0; p < 3; ++p) {
                bank.values(static_cast<Eigen::Index>(bank.at(g, i, static_cast<Parameter>(p)))) =
                    v[p];
                for (int q = 0; q < 3; ++q) {
                    bank.covariance(
                        static_cast<Eigen::Index>(bank.at(g, i, static_cast<Parameter>(p))),
                        static_cast<Eigen::Index>(bank.at(g, i, static_cast<Parameter>(q)))) =
                        block[p][q];
                }
            }
        }
    }
    return bank;
}

// The anchors' parameters of a parameter vector.
AnchorParameters anchors_of(const Bank& bank, const Eigen::VectorXd& v,
                            const std::vector<std::size_t>& anchors) {
    GroupValues y, x;
    for (std::size_t k : anchors) {
        for (Group g : {Group::Reference, Group::Focal}) {
            GroupValues& out = g == Group::Reference ? y : x;
            out.a.push_back(v(static_cast<Eigen::Index>(bank.at(g, k, Parameter::A))));
            out.b.push_back(v(static_cast<Eigen::Index>(bank.at(g, k, Parameter::B))));
            out.c.push_back(v(static_cast<Eigen::Index>(bank.at(g, k, Parameter::C))));
        }
    }
    return anchor_parameters(bank.model, y, x);
}

// One item's differences a1 - a2*, b1 - b2*, c1 - c2 and its H, in double
// precision, with A and K linked from the vector's anchors.
Eigen::Vector4d item_figures(const Bank& bank, const Eigen::VectorXd& v, std::size_t i,
                             Method method, const Criterion& criterion,
                             const std::vector<std::size_t>& anchors) {
    const Constants c = link(method, bank.model, bank.D, anchors_of(bank, v, anchors), criterion);
    const auto get = [&](Group g, Parameter p) {
        return v(static_cast<Eigen::Index>(bank.at(g, i, p)));
    };
    const double a1 = get(Group::Reference, Parameter::A), b1 = get(Group::Reference, Parameter::B);
    const double a2 = get(Group::Focal, Parameter::A) / c.A;
    const double b2 = c.A * get(Group::Focal, Parameter::B) + c.K;
    // Raju's H for unequal discriminations: S = b2* - b1,
    // X = -D a1 a2* S / (a1 - a2*), H = (2 S / X) ln(1 + e^X) - S.
    const double S = b2 - b1;
    const double X = -bank.D * a1 * a2 * S / (a1 - a2);
    const double H = 2.0 * S / X * std::log1p(std::exp(X)) - S;
    return {a1 - a2, b1 - b2, get(Group::Reference, Parameter::C) - get(Group::Focal, Parameter::C),
            H};
}

// The delta method taken whole: the covariance of the item's figures from
// central differences in every parameter of the bank.
Eigen::Matrix4d whole_delta(const Bank& bank, std::size_t i, Method method,
                            const Criterion& criterion, const std::vector<std::size_t>& anchors) {
    const auto m = bank.values.size();
    Eigen::Matrix<double, 4, Eigen::Dynamic> G(4, m);
    for (Eigen::Index k = 0; k < m; ++k) {
        if (bank.covariance(k, k) == 0.0) {
            G.col(k).setZero();
            continue;
        }
        const double h = 1e-5;
        Eigen::VectorXd up = bank.values, down = bank.values;
        up(k) += h;
        down(k) -= h;
        G.col(k) = (item_figures(bank, up, i, method, criterion, anchors) -
                    item_figures(bank, down, i, method, criterion, anchors)) /
                   (2 * h);
    }
    return G * bank.covariance * G.transpose();
}

// The kernels' inputs for item i: the run with the stored constants, both
// groups' values and own blocks, and the item's LinkingCovariance from the
// linking error over the anchors and the bank's covariance.
struct KernelInputs {
    RunSettings run;
    ItemParameters reference, focal;
    LinkingCovariance linking;
};

KernelInputs kernel_inputs(const Bank& bank, std::size_t i, Method method,
                           const Criterion& criterion, const std::vector<std::size_t>& anchors) {
    const AnchorParameters p = anchors_of(bank, bank.values, anchors);
    const Constants c = link(method, bank.model, bank.D, p, criterion);
    // Both groups' full matrices as the run holds them, by rows over every
    // item of the bank.
    std::vector<double> reference_cells, focal_cells;
    const auto group = [&](Group g) {
        GroupCovariance c;
        c.size = 3 * bank.items;
        c.rows.resize(bank.items);
        std::vector<double>& cells = g == Group::Reference ? reference_cells : focal_cells;
        cells.assign(c.size * c.size, 0.0);
        for (std::size_t i = 0; i < bank.items; ++i) {
            for (std::size_t p = 0; p < 3; ++p) c.rows[i][p] = 3 * i + p;
        }
        for (std::size_t r = 0; r < c.size; ++r) {
            for (std::size_t s = 0; s < c.size; ++s) {
                cells[r * c.size + s] = bank.covariance(
                    static_cast<Eigen::Index>(bank.at(g, r / 3, static_cast<Parameter>(r % 3))),
                    static_cast<Eigen::Index>(bank.at(g, s / 3, static_cast<Parameter>(s % 3))));
            }
        }
        c.full = cells;
        return c;
    };
    std::vector<int> numbers;
    for (std::size_t k : anchors) numbers.push_back(static_cast<int>(k) + 1);
    const LinkingJacobian J = linking_jacobian(method, bank.model, bank.D, p, c.A, c.K,
                                               quadrature(criterion), criterion.symmetric);
    const ItemsLinking linked =
        items_linking(J, numbers, group(Group::Reference), group(Group::Focal));
    KernelInputs in;
    in.run.model = bank.model;
    in.run.has_matrices = true;
    in.run.D = to_single(bank.D);
    in.run.equating = {to_single(c.A), to_single(c.K)};
    in.linking = linked.item(i);
    using P = Parameter;
    for (Group g : {Group::Reference, Group::Focal}) {
        ItemParameters& item = g == Group::Reference ? in.reference : in.focal;
        const auto cov = [&](P p, P q) {
            return to_single(bank.covariance(static_cast<Eigen::Index>(bank.at(g, i, p)),
                                             static_cast<Eigen::Index>(bank.at(g, i, q))));
        };
        item[P::A] = to_single(bank.value(g, i, P::A));
        item[P::B] = to_single(bank.value(g, i, P::B));
        item[P::C] = to_single(bank.value(g, i, P::C));
        item[P::VA] = cov(P::A, P::A);
        item[P::VB] = cov(P::B, P::B);
        item[P::VC] = cov(P::C, P::C);
        item[P::CAB] = cov(P::A, P::B);
        item[P::CAC] = cov(P::A, P::C);
        item[P::CBC] = cov(P::B, P::C);
    }
    return in;
}

Criterion gauss_hermite(int points) {
    Criterion c;
    c.rule = Rule::GaussHermite;
    c.points = points;
    return c;
}

// Lord's chi-square of the differences under covariance V (the model's
// parameters only: 2 or 3 of them).
double chi_square(const Eigen::Vector4d& figures, const Eigen::Matrix4d& V, int parameters) {
    const Eigen::VectorXd d = figures.head(parameters);
    const Eigen::MatrixXd S = V.topLeftCorner(parameters, parameters);
    return d.dot(S.ldlt().solve(d));
}

// Each item, anchor or not, under each method: the kernels' linking-aware
// statistics equal the whole delta method's to the single precision the
// kernels store their sums in.
TEST(LinkedTests, MatchTheDeltaMethodTakenWhole) {
    const Bank est2pl = est2pl_bank(), kb = kolen_brennan_bank();
    // I39 and I40 are not anchors: the full matrices still correlate them
    // with the anchors.
    const std::vector<std::size_t> eight{0, 1, 2, 3, 4, 5, 6, 7};
    std::vector<std::size_t> twelve;
    for (std::size_t k = 0; k < 12; ++k) twelve.push_back(k);
    const std::vector<std::size_t> nine{0, 1, 2, 3, 4, 5, 6, 7, 8};
    struct Case {
        const char* name;
        const Bank& bank;
        Method method;
        Criterion criterion;
        std::vector<std::size_t> anchors;
    };
    const std::vector<Case> cases = {
        {"est2pl mean-mean", est2pl, Method::MeanMean, {}, eight},
        {"est2pl mean-sigma", est2pl, Method::MeanSigma, {}, eight},
        {"est2pl haebara", est2pl, Method::Haebara, gauss_hermite(30), eight},
        {"est2pl stocking-lord", est2pl, Method::StockingLord, gauss_hermite(30), eight},
        {"kolen-brennan 3PL haebara", kb, Method::Haebara, {}, nine},
        {"kolen-brennan 3PL mean-sigma", kb, Method::MeanSigma, {}, nine},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool free_c = c.bank.model == ModelKind::ThreeParameterFreeC;
        for (std::size_t i = 0; i < c.bank.items; ++i) {
            SCOPED_TRACE(i);
            const KernelInputs in = kernel_inputs(c.bank, i, c.method, c.criterion, c.anchors);
            const Eigen::Vector4d figures =
                item_figures(c.bank, c.bank.values, i, c.method, c.criterion, c.anchors);
            const Eigen::Matrix4d V = whole_delta(c.bank, i, c.method, c.criterion, c.anchors);

            const LordChiSquare chi = lord_chi_square(in.run, in.reference, in.focal, in.linking);
            ASSERT_EQ(chi.status, Status::Computed);
            EXPECT_NEAR(chi.chi_square / chi_square(figures, V, free_c ? 3 : 2), 1.0, 2e-4);
            if (free_c) continue;  // no exact areas under a free c
            const ExactAreas e = exact_areas(in.run, in.reference, in.focal, in.linking);
            ASSERT_EQ(e.esa, Status::Computed);
            EXPECT_NEAR(e.signed_area_variance / V(1, 1), 1.0, 2e-4);
            ASSERT_EQ(e.h, Status::Computed);
            EXPECT_NEAR(e.h_statistic / figures(3), 1.0, 1e-4);
            EXPECT_NEAR(e.h_variance / V(3, 3), 1.0, 2e-4);
        }
    }
}

// Without covariances between items a full matrix and the items' own
// blocks give the same linking error and item covariances.
TEST(LinkedTests, OwnBlocksAreTheFullMatrixWithoutCrossCovariances) {
    const Bank bank = kolen_brennan_bank();
    std::vector<int> anchors{1, 2, 3, 5, 8, 9, 12};
    const AnchorParameters p = anchors_of(bank, bank.values, {0, 1, 2, 4, 7, 8, 11});
    const Constants c = link(Method::Haebara, bank.model, bank.D, p, {});
    const LinkingJacobian J =
        linking_jacobian(Method::Haebara, bank.model, bank.D, p, c.A, c.K, quadrature({}), false);
    GroupCovariance full[2], own[2];
    std::vector<double> cells[2];
    for (int g = 0; g < 2; ++g) {
        const Group group = g == 0 ? Group::Reference : Group::Focal;
        full[g].size = 3 * bank.items;
        full[g].rows.resize(bank.items);
        own[g].blocks.resize(bank.items);
        cells[g].assign(full[g].size * full[g].size, 0.0);
        for (std::size_t i = 0; i < bank.items; ++i) {
            for (std::size_t u = 0; u < 3; ++u) {
                full[g].rows[i][u] = 3 * i + u;
                for (std::size_t v = 0; v < 3; ++v) {
                    const double s = bank.covariance(
                        static_cast<Eigen::Index>(bank.at(group, i, static_cast<Parameter>(u))),
                        static_cast<Eigen::Index>(bank.at(group, i, static_cast<Parameter>(v))));
                    own[g].blocks[i][u][v] = s;
                    cells[g][(3 * i + u) * full[g].size + 3 * i + v] = s;
                }
            }
        }
        full[g].full = cells[g];
    }
    const ItemsLinking a = items_linking(J, anchors, full[0], full[1]);
    const ItemsLinking b = items_linking(J, anchors, own[0], own[1]);
    EXPECT_NEAR(a.error.var_A / b.error.var_A, 1.0, 1e-12);
    EXPECT_NEAR(a.error.var_K / b.error.var_K, 1.0, 1e-12);
    EXPECT_NEAR(a.error.cov_AK, b.error.cov_AK, 1e-15);
    for (std::size_t i = 0; i < bank.items; ++i) {
        const LinkingCovariance x = a.item(i), y = b.item(i);
        for (int u = 0; u < 3; ++u) {
            for (int v = 0; v < 2; ++v) {
                EXPECT_NEAR(x.reference[u][v], y.reference[u][v], 1e-15);
                EXPECT_NEAR(x.focal[u][v], y.focal[u][v], 1e-15);
            }
        }
    }
    // A non-anchor has no covariance with A and K here.
    EXPECT_EQ(b.item(3).reference[1][1], 0.0);
    EXPECT_NE(b.item(4).reference[1][1], 0.0);
}

// est2pl, all ten common items the anchors: each item's chi-square with and
// without the linking term.  Under mean-mean and Haebara every anchor's
// statistic rises, as Battauz reports for these data; under mean-sigma the
// term's sign varies with the item and some fall.
TEST(LinkedTests, Est2plAnchorsRiseUnderMeanMeanAndHaebara) {
    const Bank bank = est2pl_bank();
    const std::vector<std::size_t> all{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    const Est2pl data;
    struct Case {
        const char* name;
        Method method;
        Criterion criterion;
        bool all_rise;
    };
    const Case cases[] = {{"mean-mean", Method::MeanMean, {}, true},
                          {"mean-sigma", Method::MeanSigma, {}, false},
                          {"haebara", Method::Haebara, gauss_hermite(30), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int fell = 0;
        std::cout << c.name << ": item, chi-square, chi-square with the linking term\n";
        for (std::size_t i = 0; i < bank.items; ++i) {
            const KernelInputs in = kernel_inputs(bank, i, c.method, c.criterion, all);
            const LordChiSquare plain = lord_chi_square(in.run, in.reference, in.focal);
            const LordChiSquare linked = lord_chi_square(in.run, in.reference, in.focal, in.linking);
            std::cout << "  " << data.labels[i] << " " << plain.chi_square << " "
                      << linked.chi_square << "\n";
            if (c.all_rise) {
                EXPECT_GT(linked.chi_square, plain.chi_square) << data.labels[i];
            }
            fell += linked.chi_square < plain.chi_square ? 1 : 0;
        }
        if (!c.all_rise) {
            EXPECT_GT(fell, 0);
        }
    }
}

}  // namespace
}  // namespace torvex::linking

// The joint tests of several focal groups and the joint linking error,
// against an independent computation that stacks every group's estimates
// into one vector with its full covariance, builds the contrasts' Jacobian
// over it with its own code and takes the Wald statistic with Eigen; and,
// with one focal group, against the two-group kernels.
#include <gtest/gtest.h>

#include <Eigen/Cholesky>
#include <Eigen/Core>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "indices/exact_areas.hpp"
#include "indices/lord.hpp"
#include "linking/item_linking.hpp"
#include "parallel/pool.hpp"
#include "study.hpp"

namespace torvex::joint_test {
namespace {

using linking::Method;
using Eigen::Index;

Index at(std::size_t i) { return static_cast<Index>(i); }

// Every group's estimates as one vector: the reference's (a, b, c) item by
// item, then each focal group's; its covariance (the groups apart are
// independent) and the constants' derivatives J over it, so that the
// constants move as J times the vector.
struct Whole {
    Eigen::MatrixXd sigma, J;
};

Eigen::Matrix3d block_of(const ItemParameters& item) {
    using P = Parameter;
    Eigen::Matrix3d S;
    S << item[P::VA], item[P::CAB], item[P::CAC], item[P::CAB], item[P::VB], item[P::CBC],
        item[P::CAC], item[P::CBC], item[P::VC];
    return S;
}

Whole whole(const Study& s) {
    const std::size_t n = s.items, F = s.groups(), dim = 3 * n * (F + 1);
    Whole w{Eigen::MatrixXd::Zero(at(dim), at(dim)), Eigen::MatrixXd::Zero(at(2 * F), at(dim))};
    if (!s.reference_full.empty()) {
        w.sigma.topLeftCorner(at(3 * n), at(3 * n)) =
            Eigen::Map<const Eigen::MatrixXd>(s.reference_full.data(), at(3 * n), at(3 * n));
    } else {
        for (std::size_t i = 0; i < n; ++i)
            w.sigma.block<3, 3>(at(3 * i), at(3 * i)) = block_of(s.reference.item(i));
    }
    for (std::size_t g = 0; g < F; ++g)
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t o = 3 * n * (g + 1) + 3 * i;
            w.sigma.block<3, 3>(at(o), at(o)) = block_of(s.focal[g].item(i));
        }
    for (std::size_t g = 0; g < F; ++g) {
        const linking::FocalLinking& l = s.links[g];
        const std::size_t k_count = l.reference_anchors.size();
        for (std::size_t k = 0; k < k_count; ++k) {
            for (int q = 0; q < 3; ++q) {
                const auto p = static_cast<Parameter>(q);
                const std::size_t er = linking::parameter_index(k_count, linking::Group::Reference, k, p);
                const std::size_t ef = linking::parameter_index(k_count, linking::Group::Focal, k, p);
                const std::size_t cr = 3 * static_cast<std::size_t>(l.reference_anchors[k] - 1) + static_cast<std::size_t>(q);
                const std::size_t cf = 3 * n * (g + 1) +
                                       3 * static_cast<std::size_t>(l.focal_anchors[k] - 1) + static_cast<std::size_t>(q);
                w.J(at(2 * g), at(cr)) += l.jacobian.dA[er];
                w.J(at(2 * g + 1), at(cr)) += l.jacobian.dK[er];
                w.J(at(2 * g), at(cf)) += l.jacobian.dA[ef];
                w.J(at(2 * g + 1), at(cf)) += l.jacobian.dK[ef];
            }
        }
    }
    return w;
}

// The compared parameters of (a, b, c) and the map of the parameterisation
// with its Jacobian, written out here.
std::vector<int> compared(ModelKind model) {
    const ModelInfo& m = model_info(model);
    if (!m.has_a) return {1};
    if (!m.free_c) return {0, 1};
    return {0, 1, 2};
}

void map(Parameterisation form, double D, bool logit_c, const Eigen::Vector3d& x,
         Eigen::Vector3d& value, Eigen::Matrix3d& J) {
    if (form == Parameterisation::Difficulty) {
        value = x;
        J.setIdentity();
        return;
    }
    const double a = x(0), b = x(1), c = x(2);
    value << D * a, -D * a * b, logit_c ? std::log(c) - std::log1p(-c) : c;
    J << D, 0, 0, -D * b, -D * a, 0, 0, 0, logit_c ? 1.0 / c + 1.0 / (1.0 - c) : 1.0;
}

// The stacked contrasts of item i and their covariance, with (linked) or
// without the constants' sampling error.
double independent_wald(const Study& s, const Whole& w, std::size_t i, bool linked) {
    const ModelInfo& m = s.run.info();
    const std::vector<int> tested = compared(s.run.model);
    const std::size_t p = tested.size(), F = s.groups(), n = s.items;
    const double D = s.run.D;
    const ItemParameters r = s.reference.item(i);
    const Eigen::Vector3d rx(m.has_a ? r[Parameter::A] : 1.0, r[Parameter::B],
                             m.has_c ? r[Parameter::C] : 0.0);
    Eigen::Vector3d rv, ev;
    Eigen::Matrix3d rJ, eJ;
    map(s.run.parameterisation, D, m.free_c, rx, rv, rJ);
    Eigen::VectorXd d(at(F * p));
    Eigen::MatrixXd GP = Eigen::MatrixXd::Zero(at(F * p), w.sigma.cols());
    Eigen::MatrixXd Gd = Eigen::MatrixXd::Zero(at(F * p), at(2 * F));
    for (std::size_t g = 0; g < F; ++g) {
        const ItemParameters f = s.focal[g].item(i);
        const double A = s.equating[g].A, K = s.equating[g].K;
        const double a2 = m.has_a ? f[Parameter::A] : 1.0, b2 = f[Parameter::B];
        const Eigen::Vector3d ex(m.has_a ? a2 / A : 1.0, A * b2 + K, m.has_c ? f[Parameter::C] : 0.0);
        map(s.run.parameterisation, D, m.free_c, ex, ev, eJ);
        // de*/d(own a, b, c) and de*/d(A, K).
        const Eigen::Vector3d scale(1.0 / A, A, 1.0);
        const Eigen::Vector3d dA(m.has_a ? -a2 / (A * A) : 0.0, b2, 0.0), dK(0.0, 1.0, 0.0);
        for (std::size_t t = 0; t < p; ++t) {
            const Index row = at(g * p + t);
            const int k = tested[t];
            d(row) = rv(k) - ev(k);
            for (int q = 0; q < 3; ++q) {
                GP(row, at(3 * i) + q) = rJ(k, q);
                GP(row, at(3 * n * (g + 1) + 3 * i) + q) = -eJ(k, q) * scale(q);
            }
            Gd(row, at(2 * g)) = -eJ.row(k).dot(dA);
            Gd(row, at(2 * g + 1)) = -eJ.row(k).dot(dK);
        }
    }
    const Eigen::MatrixXd G = linked ? Eigen::MatrixXd(GP + Gd * w.J) : GP;
    const Eigen::MatrixXd V = G * w.sigma * G.transpose();
    return d.dot(V.ldlt().solve(d));
}

// The same for the signed areas (1 - c)(A b2 + K - b1).
double independent_signed(const Study& s, const Whole& w, std::size_t i, bool linked) {
    const std::size_t F = s.groups(), n = s.items;
    const ItemParameters r = s.reference.item(i);
    const double one_minus_c = s.run.info().has_c ? 1.0 - r[Parameter::C] : 1.0;
    Eigen::VectorXd e(at(F));
    Eigen::MatrixXd GP = Eigen::MatrixXd::Zero(at(F), w.sigma.cols());
    Eigen::MatrixXd Gd = Eigen::MatrixXd::Zero(at(F), at(2 * F));
    for (std::size_t g = 0; g < F; ++g) {
        const double A = s.equating[g].A, K = s.equating[g].K;
        const double b2 = s.focal[g].item(i)[Parameter::B];
        e(at(g)) = one_minus_c * (A * b2 + K - r[Parameter::B]);
        GP(at(g), at(3 * i + 1)) = -one_minus_c;
        GP(at(g), at(3 * n * (g + 1) + 3 * i + 1)) = one_minus_c * A;
        Gd(at(g), at(2 * g)) = one_minus_c * b2;
        Gd(at(g), at(2 * g + 1)) = one_minus_c;
    }
    const Eigen::MatrixXd G = linked ? Eigen::MatrixXd(GP + Gd * w.J) : GP;
    const Eigen::MatrixXd V = G * w.sigma * G.transpose();
    return e.dot(V.ldlt().solve(e));
}

struct Case {
    ModelKind model;
    std::size_t groups;
    Method method;
    Parameterisation form;
    bool full_reference;
};

std::string name(const Case& c) {
    return std::string(model_info(c.model).name) + ", " + std::to_string(c.groups) +
           " focal, " + linking::method_word(c.method) + ", " +
           (c.form == Parameterisation::Difficulty ? "difficulty" : "intercept") +
           (c.full_reference ? ", full reference matrix" : ", blocks");
}

std::vector<Case> cases(std::vector<ModelKind> models, std::vector<Parameterisation> forms) {
    std::vector<Case> out;
    for (ModelKind model : models)
        for (std::size_t groups : {1, 2, 4})
            for (Method method : {Method::MeanMean, Method::Haebara})
                for (Parameterisation form : forms)
                    for (bool full : {true, false}) out.push_back({model, groups, method, form, full});
    return out;
}

// The joint constants' covariance is J S J' over all groups' estimates,
// whatever the number of threads.
TEST(JointLinking, IsTheDeltaMethodOverEveryGroup) {
    for (const Case& c : cases({ModelKind::TwoParameter, ModelKind::ThreeParameterFreeC},
                               {Parameterisation::Difficulty})) {
        SCOPED_TRACE(name(c));
        const Study s = make_study(c.model, c.groups, c.method, c.form, c.full_reference);
        const Whole w = whole(s);
        const Eigen::MatrixXd C = w.J * w.sigma * w.J.transpose();
        const std::size_t n = 2 * s.groups();
        const double scale = C.cwiseAbs().maxCoeff();
        ASSERT_GT(scale, 0.0);
        for (std::size_t u = 0; u < n; ++u)
            for (std::size_t v = 0; v < n; ++v)
                EXPECT_NEAR(s.joint.constants[u * n + v], C(at(u), at(v)), 1e-12 * scale);
        // The cross blocks are there: a reference shared by every group.
        if (s.groups() > 1) {
            EXPECT_NE(s.joint.covariance(0, 1, 1, 1), 0.0);
        }
        // The reference's anchors' covariances with every group's constants
        // are S x_g: Sigma J' at the reference's rows.
        const Eigen::MatrixXd W = w.sigma * w.J.transpose();
        for (std::size_t g = 0; g < s.groups(); ++g)
            for (std::size_t i = 0; i < s.items; ++i)
                for (std::size_t q = 0; q < 3; ++q)
                    for (std::size_t u = 0; u < 2; ++u)
                        EXPECT_NEAR(s.joint.groups[g].reference[i][q][u],
                                    W(at(3 * i + q), at(2 * g + u)), 1e-12 * scale);

        parallel::set_threads(1);
        const linking::JointLinking one = linking::joint_linking(s.links, s.reference_covariance);
        parallel::set_threads(4);
        const linking::JointLinking four = linking::joint_linking(s.links, s.reference_covariance);
        parallel::set_threads(0);
        EXPECT_EQ(one.constants, four.constants);
    }
}

// Every item's joint Wald statistic, with and without the linking error,
// against the stacked computation: to 1e-9 with several contrasts (both
// in double throughout), to the stored two-group figures' precision with
// one (Lord's chi-square, whose summed matrix is stored in floats).
TEST(JointWald, AgreesWithTheStackedCovariance) {
    for (const Case& c :
         cases({ModelKind::TwoParameter, ModelKind::ThreeParameterFreeC},
               {Parameterisation::Difficulty, Parameterisation::Intercept})) {
        SCOPED_TRACE(name(c));
        const Study s = make_study(c.model, c.groups, c.method, c.form, c.full_reference);
        const Whole w = whole(s);
        const double tolerance = c.groups == 1 ? 1e-5 : 1e-9;
        for (std::size_t i = 0; i < s.items; ++i) {
            SCOPED_TRACE("item " + std::to_string(i + 1));
            const std::vector<JointGroup> groups = s.item_groups(i);
            for (bool linked : {false, true}) {
                const JointTest t = linked ? joint_wald(s.run, s.reference.item(i), groups, s.constants())
                                           : joint_wald(s.run, s.reference.item(i), groups);
                ASSERT_EQ(t.status, Status::Computed);
                EXPECT_EQ(t.df, static_cast<int>(c.groups * compared(c.model).size()));
                const double expected = independent_wald(s, w, i, linked);
                ASSERT_GT(expected, 0.0);
                EXPECT_NEAR(t.value, expected, tolerance * std::max(1.0, expected)) << linked;
            }
        }
    }
}

// The joint test of the signed areas likewise; the pairs' areas and their
// variances are the stored ones of the two-group kernel, hence 1e-5.
TEST(JointSignedArea, AgreesWithTheStackedCovariance) {
    for (const Case& c : cases({ModelKind::TwoParameter, ModelKind::ThreeParameterFixedC},
                               {Parameterisation::Difficulty})) {
        SCOPED_TRACE(name(c));
        const Study s = make_study(c.model, c.groups, c.method, c.form, c.full_reference);
        const Whole w = whole(s);
        for (std::size_t i = 0; i < s.items; ++i) {
            const std::vector<JointGroup> groups = s.item_groups(i);
            for (bool linked : {false, true}) {
                const JointTest t =
                    linked ? joint_signed_area(s.run, s.reference.item(i), groups, s.constants())
                           : joint_signed_area(s.run, s.reference.item(i), groups);
                ASSERT_EQ(t.status, Status::Computed);
                EXPECT_EQ(t.df, static_cast<int>(c.groups));
                const double expected = independent_signed(s, w, i, linked);
                EXPECT_NEAR(t.value, expected, 1e-5 * std::max(1.0, expected))
                    << "item " << i + 1 << (linked ? " linked" : "");
            }
        }
    }
}

// One focal group: the joint figures are the two-group run's, bit for bit
// (the signed-area statistic is Z(ESA)^2 before Z is stored, so against the
// stored Z to a float's precision), and the joint linking of one group is
// the two-group linking error.
TEST(JointTests, OneFocalGroupIsTheTwoGroupTest) {
    for (ModelKind model : {ModelKind::OneParameter, ModelKind::TwoParameter,
                            ModelKind::ThreeParameterFixedC, ModelKind::ThreeParameterFreeC}) {
        for (Parameterisation form : {Parameterisation::Difficulty, Parameterisation::Intercept}) {
            SCOPED_TRACE(std::string(model_info(model).name) +
                         (form == Parameterisation::Difficulty ? " difficulty" : " intercept"));
            const Study s = make_study(model, 1, Method::Haebara, form, true, 11);
            const linking::ItemsLinking pair = linking::items_linking(
                s.links[0].jacobian, s.links[0].reference_anchors, s.reference_covariance,
                s.focal_covariance[0]);
            RunSettings run = s.run;
            run.equating = s.equating[0];
            for (std::size_t i = 0; i < s.items; ++i) {
                const ItemParameters r = s.reference.item(i), f = s.focal[0].item(i);
                const LinkingCovariance own = pair.item(i);
                const LinkingCovariance joint = s.joint.groups[0].item(i);
                EXPECT_EQ(std::memcmp(&own, &joint, sizeof own), 0);
                const std::vector<JointGroup> groups = s.item_groups(i);
                const LordChiSquare plain = lord_chi_square(run, r, f);
                const LordChiSquare linked = lord_chi_square(run, r, f, own);
                const JointTest jp = joint_wald(s.run, r, groups);
                const JointTest jl = joint_wald(s.run, r, groups, s.constants());
                EXPECT_EQ(jp.statistic, plain.chi_square);
                EXPECT_EQ(jp.p_value, plain.chi_square_p);
                EXPECT_EQ(jl.statistic, linked.chi_square);
                EXPECT_EQ(jl.p_value, linked.chi_square_p);
                EXPECT_EQ(jp.df, model_info(model).chi_df);
                if (!run.has(Statistic::ESA)) continue;
                const ExactAreas ap = exact_areas(run, r, f), al = exact_areas(run, r, f, own);
                const JointTest sp = joint_signed_area(s.run, r, groups);
                const JointTest sl = joint_signed_area(s.run, r, groups, s.constants());
                EXPECT_EQ(sp.p_value, ap.signed_area_p);
                EXPECT_EQ(sl.p_value, al.signed_area_p);
                EXPECT_FLOAT_EQ(sp.statistic, ap.signed_area_z * ap.signed_area_z);
                EXPECT_FLOAT_EQ(sl.statistic, al.signed_area_z * al.signed_area_z);
            }
        }
    }
}

// The intercept form is another statistic of the same curves (not a
// relabelling of the difficulty form's), and the difficulty form's
// two-group figure does not depend on the new setting's existence.
TEST(JointTests, TheParameterisationChangesTheStatistic) {
    const Study d = make_study(ModelKind::ThreeParameterFreeC, 2, Method::MeanMean,
                               Parameterisation::Difficulty, false);
    RunSettings intercept = d.run;
    intercept.parameterisation = Parameterisation::Intercept;
    const std::vector<JointGroup> groups = d.item_groups(3);
    const JointTest a = joint_wald(d.run, d.reference.item(3), groups);
    const JointTest b = joint_wald(intercept, d.reference.item(3), groups);
    ASSERT_EQ(a.status, Status::Computed);
    ASSERT_EQ(b.status, Status::Computed);
    EXPECT_GT(std::fabs(a.value - b.value), 1e-3 * a.value);

    // Under one parameter the intercept -D b is linear in b: the same
    // statistic, to rounding (joint and linking-aware too).
    const Study one = make_study(ModelKind::OneParameter, 2, Method::Haebara,
                                 Parameterisation::Difficulty, true);
    RunSettings one_intercept = one.run;
    one_intercept.parameterisation = Parameterisation::Intercept;
    for (std::size_t i = 0; i < one.items; ++i) {
        const std::vector<JointGroup> g = one.item_groups(i);
        const ItemParameters r = one.reference.item(i);
        const JointTest x = joint_wald(one.run, r, g, one.constants());
        const JointTest y = joint_wald(one_intercept, r, g, one.constants());
        ASSERT_EQ(x.status, Status::Computed);
        EXPECT_NEAR(x.value, y.value, 1e-12 * std::max(1.0, x.value));
    }
}

// What has no test says why.
TEST(JointTests, Statuses) {
    const Study s = make_study(ModelKind::TwoParameter, 2, Method::MeanMean,
                               Parameterisation::Difficulty, false);
    const ItemParameters r = s.reference.item(0);
    std::vector<JointGroup> groups = s.item_groups(0);
    EXPECT_EQ(joint_wald(s.run, r, {}).status, Status::MissingInput);
    EXPECT_EQ(joint_signed_area(s.run, r, {}, s.constants()).status, Status::MissingInput);

    RunSettings bare = s.run;
    bare.has_matrices = false;
    EXPECT_EQ(joint_wald(bare, r, groups).status, Status::NotForModel);
    EXPECT_EQ(joint_signed_area(bare, r, groups).status, Status::NotForModel);
    RunSettings free_c = s.run;
    free_c.model = ModelKind::ThreeParameterFreeC;
    EXPECT_EQ(joint_signed_area(free_c, r, groups).status, Status::NotForModel);

    // No sampling error anywhere: the stacked matrix is zero.
    ItemParameters flat = r;
    for (Parameter p : {Parameter::VA, Parameter::VB, Parameter::CAB}) flat[p] = 0.0f;
    for (JointGroup& g : groups)
        for (Parameter p : {Parameter::VA, Parameter::VB, Parameter::CAB}) g.focal[p] = 0.0f;
    const JointTest t = joint_wald(s.run, flat, groups);
    EXPECT_EQ(t.status, Status::BadDeterminant);
    EXPECT_EQ(t.df, 4);

    // A c of 1 has no logit: not a number, said so.
    const Study c = make_study(ModelKind::ThreeParameterFreeC, 2, Method::MeanMean,
                               Parameterisation::Intercept, false);
    ItemParameters top = c.reference.item(0);
    top[Parameter::C] = 1.0f;
    EXPECT_EQ(joint_wald(c.run, top, c.item_groups(0)).status, Status::BadDeterminant);
}

}  // namespace
}  // namespace torvex::joint_test

// The covariance of several groups' constants over mixed-format anchors,
// and the joint tests of a polytomous item over several focal groups,
// against an independent computation: every group's parameter vector and every
// group's constants as linear functions of independent sources (the
// reference's, each focal group's, and one all groups' constants share),
// their whole covariance, the contrasts' Jacobian over them written out
// here, and the Wald statistic with Eigen.
#include <gtest/gtest.h>

#include <Eigen/Cholesky>
#include <Eigen/Core>

#include <cmath>
#include <random>
#include <vector>

#include "joint/polytomous.hpp"
#include "linking/joint_linking.hpp"

namespace torvex {
namespace {

using Eigen::Index;
using Eigen::MatrixXd;
using Eigen::VectorXd;

Index at(std::size_t i) { return static_cast<Index>(i); }

// One item's study: n = m + 1 parameters, G focal groups.  v_R = R u_R,
// v_g = F_g u_g about their values, (A_g, K_g) = P_g u_R + Q_g u_g + W_g w
// about theirs: each group's constants move with the reference's estimates,
// its own and a part all groups share (the reference's other anchors).
struct Study {
    std::size_t n = 0, G = 0;
    PolytomousItem reference;
    std::vector<PolytomousItem> focal;  // own scale
    std::vector<double> A, K;
    MatrixXd M;  // z = M s over s = (u_R, u_1..u_G, w); z = (v_R, v_1..v_G, delta_1..delta_G)

    std::size_t dim() const { return n * (G + 1) + 2 * G; }
    MatrixXd sigma() const { return M * M.transpose(); }
    MatrixXd block(std::size_t row, std::size_t rows, std::size_t col, std::size_t cols) const {
        return sigma().block(at(row), at(col), at(rows), at(cols));
    }
    std::size_t v(std::size_t g) const { return n * g; }  // g = 0 the reference, g >= 1 focal g
    std::size_t delta(std::size_t g) const { return n * (G + 1) + 2 * g; }  // g from 0
};

Study study(PolytomousFamily family, int steps, std::size_t groups, unsigned seed) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    Study s;
    s.n = static_cast<std::size_t>(steps) + 1;
    s.G = groups;
    s.reference.steps = steps;
    s.reference.a = 1.2;
    for (int k = 0; k < steps; ++k)
        s.reference.b[static_cast<std::size_t>(k)] =
            family == PolytomousFamily::Graded ? -1.0 + 0.9 * k : 0.6 * u(rng);
    for (std::size_t g = 0; g < groups; ++g) {
        const double A = 1.0 + 0.15 * static_cast<double>(g) - 0.1, K = 0.2 * u(rng);
        PolytomousItem f = s.reference;
        // On the focal scale, with a little DIF in every group.
        f.a = s.reference.a * A * (1.0 + 0.1 * u(rng));
        for (int k = 0; k < steps; ++k) {
            const auto i = static_cast<std::size_t>(k);
            f.b[i] = (s.reference.b[i] + 0.15 * u(rng) - K) / A;
        }
        s.focal.push_back(f);
        s.A.push_back(A);
        s.K.push_back(K);
    }
    const std::size_t sources = s.n * (groups + 1) + 2;
    s.M = MatrixXd::Zero(at(s.dim()), at(sources));
    // Each group's estimates: a lower-triangular factor of size about 0.1.
    for (std::size_t g = 0; g <= groups; ++g)
        for (std::size_t i = 0; i < s.n; ++i)
            for (std::size_t j = 0; j <= i; ++j)
                s.M(at(s.v(g) + i), at(s.v(g) + j)) = i == j ? 0.08 + 0.03 * (u(rng) + 1.0) : 0.03 * u(rng);
    for (std::size_t g = 0; g < groups; ++g)
        for (int c = 0; c < 2; ++c) {
            const Index row = at(s.delta(g) + static_cast<std::size_t>(c));
            for (std::size_t j = 0; j < s.n; ++j) {
                s.M(row, at(s.v(0) + j)) = 0.05 * u(rng);      // P_g
                s.M(row, at(s.v(g + 1) + j)) = 0.05 * u(rng);  // Q_g
            }
            for (int w = 0; w < 2; ++w) s.M(row, at(sources - 2 + static_cast<std::size_t>(w))) = 0.03 * u(rng);
        }
    return s;
}

// The contrasts d_g = v_R - (a_g / A_g, A_g b_g + K_g) and their Jacobian
// over z; with `linking` the constants' columns too.
struct Contrasts {
    VectorXd d;
    MatrixXd J;
};

Contrasts contrasts(const Study& s, bool linking) {
    const std::size_t n = s.n;
    Contrasts c{VectorXd::Zero(at(n * s.G)), MatrixXd::Zero(at(n * s.G), at(s.dim()))};
    for (std::size_t g = 0; g < s.G; ++g) {
        const PolytomousItem& f = s.focal[g];
        const double A = s.A[g], K = s.K[g];
        for (std::size_t i = 0; i < n; ++i) {
            const Index row = at(n * g + i);
            const double focal = i == 0 ? f.a / A : A * f.b[i - 1] + K;
            c.d(row) = s.reference.parameter(static_cast<int>(i)) - focal;
            c.J(row, at(s.v(0) + i)) = 1.0;
            c.J(row, at(s.v(g + 1) + i)) = i == 0 ? -1.0 / A : -A;
            if (!linking) continue;
            c.J(row, at(s.delta(g))) = i == 0 ? f.a / (A * A) : -f.b[i - 1];
            c.J(row, at(s.delta(g) + 1)) = i == 0 ? 0.0 : -1.0;
        }
    }
    return c;
}

double quadratic(const VectorXd& x, const MatrixXd& V) { return x.dot(V.llt().solve(x)); }

double wald(const Study& s, bool linking) {
    const Contrasts c = contrasts(s, linking);
    return quadratic(c.d, c.J * s.sigma() * c.J.transpose());
}

// The signed areas sum_k (b*_k - b_k^R) = -(b entries of d_g).
double areas(const Study& s, bool linking) {
    const Contrasts c = contrasts(s, linking);
    MatrixXd W = MatrixXd::Zero(at(s.G), at(s.n * s.G));
    for (std::size_t g = 0; g < s.G; ++g)
        for (std::size_t i = 1; i < s.n; ++i) W(at(g), at(s.n * g + i)) = -1.0;
    return quadratic(W * c.d, W * c.J * s.sigma() * c.J.transpose() * W.transpose());
}

// The kernels' inputs from the study's covariance.
struct Inputs {
    PolytomousJointReference reference;
    std::vector<double> reference_matrix;
    std::vector<std::vector<double>> focal_matrices;
    std::vector<PolytomousJointGroup> groups;
    std::vector<double> constants;
};

std::vector<double> by_rows(const MatrixXd& m) {
    std::vector<double> out;
    for (Index i = 0; i < m.rows(); ++i)
        for (Index j = 0; j < m.cols(); ++j) out.push_back(m(i, j));
    return out;
}

Inputs inputs(const Study& s) {
    Inputs in;
    const std::size_t n = s.n;
    in.reference_matrix = by_rows(s.block(s.v(0), n, s.v(0), n));
    in.reference = {s.reference, in.reference_matrix};
    in.focal_matrices.resize(s.G);
    for (std::size_t g = 0; g < s.G; ++g) {
        in.focal_matrices[g] = by_rows(s.block(s.v(g + 1), n, s.v(g + 1), n));
        PolytomousJointGroup group;
        group.equated = equated_item(s.focal[g], s.A[g], s.K[g]);
        group.covariance = in.focal_matrices[g];
        group.A = s.A[g];
        group.K = s.K[g];
        group.group = g;
        const MatrixXd V = s.block(s.delta(g), 2, s.delta(g), 2);
        group.linking.A = s.A[g];
        group.linking.K = s.K[g];
        group.linking.var_A = V(0, 0);
        group.linking.var_K = V(1, 1);
        group.linking.cov_AK = V(0, 1);
        const MatrixXd XR = s.block(s.v(0), n, s.delta(g), 2);
        const MatrixXd XF = s.block(s.v(g + 1), n, s.delta(g), 2);
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t u = 0; u < 2; ++u) {
                group.linking.reference[i][u] = XR(at(i), at(u));
                group.linking.focal[i][u] = XF(at(i), at(u));
            }
        in.groups.push_back(group);
    }
    in.constants = by_rows(s.block(s.delta(0), 2 * s.G, s.delta(0), 2 * s.G));
    return in;
}

TEST(PolytomousJoint, AgreesWithTheStackedCovariance) {
    const struct {
        PolytomousFamily family;
        int steps;
        std::size_t groups;
    } cases[] = {{PolytomousFamily::Graded, 3, 3},
                 {PolytomousFamily::Graded, 1, 4},
                 {PolytomousFamily::Graded, 2, 1},
                 {PolytomousFamily::GeneralizedPartialCredit, 2, 3},
                 {PolytomousFamily::GeneralizedPartialCredit, 4, 5}};
    unsigned seed = 11;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "steps " << c.steps << ", groups " << c.groups);
        const Study s = study(c.family, c.steps, c.groups, ++seed);
        const Inputs in = inputs(s);
        PolytomousSettings settings;
        settings.family = c.family;
        settings.D = 1.7;
        const ConstantsCovariance constants{s.G, in.constants};
        const struct {
            JointTest kernel;
            double independent;
            int df;
        } tests[] = {
            {polytomous_joint_wald(settings, in.reference, in.groups), wald(s, false),
             static_cast<int>(s.G * s.n)},
            {polytomous_joint_wald(settings, in.reference, in.groups, constants), wald(s, true),
             static_cast<int>(s.G * s.n)},
            {polytomous_joint_signed_area(settings, in.reference, in.groups), areas(s, false),
             static_cast<int>(s.G)},
            {polytomous_joint_signed_area(settings, in.reference, in.groups, constants),
             areas(s, true), static_cast<int>(s.G)},
        };
        for (const auto& t : tests) {
            ASSERT_EQ(t.kernel.status, Status::Computed);
            EXPECT_EQ(t.kernel.df, t.df);
            EXPECT_NEAR(t.kernel.value, t.independent, 1e-9 * t.independent);
            EXPECT_GT(t.independent, 0.05);  // the DIF drawn is seen: no zero compared with zero
        }
        // The linking error is felt: the twin differs from the plain test.
        EXPECT_GT(std::fabs(tests[1].independent - tests[0].independent), 1e-3 * tests[0].independent);
    }
}

TEST(PolytomousJoint, Statuses) {
    const Study s = study(PolytomousFamily::Graded, 2, 2, 5);
    Inputs in = inputs(s);
    PolytomousSettings settings;
    EXPECT_EQ(polytomous_joint_wald(settings, in.reference, {}).status, Status::MissingInput);
    // No matrices: no test.
    std::vector<PolytomousJointGroup> bare = in.groups;
    bare[1].covariance = {};
    EXPECT_EQ(polytomous_joint_wald(settings, in.reference, bare).status, Status::NotForModel);
    EXPECT_EQ(polytomous_joint_signed_area(settings, in.reference, bare).status, Status::NotForModel);
    // A graded item whose thresholds are out of order in one group.
    std::vector<PolytomousJointGroup> disordered = in.groups;
    std::swap(disordered[0].equated.b[0], disordered[0].equated.b[1]);
    EXPECT_EQ(polytomous_joint_wald(settings, in.reference, disordered).status, Status::NotANumber);
    // Two groups with one and the same estimates: the stacked covariance is
    // singular only with no own error, so make the focal matrices zero and
    // the groups equal.
    std::vector<double> zero(in.reference_matrix.size(), 0.0);
    std::vector<PolytomousJointGroup> same{in.groups[0], in.groups[0]};
    same[1].group = 1;
    for (PolytomousJointGroup& g : same) g.covariance = zero;
    EXPECT_EQ(polytomous_joint_wald(settings, in.reference, same).status, Status::BadDeterminant);
}

// Over mixed anchors the constants' covariance is J S J' over every
// group's estimates: three dichotomous items and three polytomous ones of
// 3, 4 and 2 parameters, each group linked over its own four of them.
TEST(JointMixedLinking, IsTheDeltaMethodOverEveryGroup) {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    const std::vector<int> width{3, 3, 3, 3, 4, 2};  // entries of items 1..6
    std::vector<std::size_t> offset{0};
    for (int w : width) offset.push_back(offset.back() + static_cast<std::size_t>(w));
    const std::size_t per_group = offset.back(), G = 3;
    // Each group's own blocks (the reference's at g = 0), positive definite.
    auto blocks = [&] {
        linking::MixedGroupCovariance c;
        for (int w : width) {
            MatrixXd L = MatrixXd::Zero(w, w);
            for (Index i = 0; i < w; ++i)
                for (Index j = 0; j <= i; ++j) L(i, j) = i == j ? 0.1 + 0.05 * (u(rng) + 1.0) : 0.04 * u(rng);
            c.blocks.push_back(by_rows(L * L.transpose()));
        }
        return c;
    };
    std::vector<linking::MixedGroupCovariance> covariance;
    for (std::size_t g = 0; g <= G; ++g) covariance.push_back(blocks());
    const std::vector<std::vector<int>> anchors{{1, 2, 4, 5}, {2, 3, 5, 6}, {1, 3, 4, 6}};
    std::vector<linking::MixedFocalLinking> focal(G);
    for (std::size_t g = 0; g < G; ++g) {
        linking::MixedFocalLinking& f = focal[g];
        for (int a : anchors[g]) {
            if (width[static_cast<std::size_t>(a - 1)] == 3 && a <= 3) {
                ++f.layout.dichotomous;
            } else {
                f.layout.start.push_back(f.layout.group_width);
                f.layout.width.push_back(width[static_cast<std::size_t>(a - 1)]);
                f.layout.group_width += static_cast<std::size_t>(width[static_cast<std::size_t>(a - 1)]);
            }
        }
        f.reference_items = f.focal_items = anchors[g];
        for (std::size_t e = 0; e < f.layout.count(); ++e) {
            f.jacobian.dA.push_back(u(rng));
            f.jacobian.dK.push_back(u(rng));
        }
        f.covariance = &covariance[g + 1];
    }
    const linking::JointMixedLinking joint = linking::joint_linking(focal, covariance[0]);

    // The whole vector: the reference's entries item by item, then each group's.
    const std::size_t dim = per_group * (G + 1);
    MatrixXd sigma = MatrixXd::Zero(at(dim), at(dim)), J = MatrixXd::Zero(at(2 * G), at(dim));
    for (std::size_t g = 0; g <= G; ++g)
        for (std::size_t i = 0; i < width.size(); ++i) {
            const auto w = static_cast<std::size_t>(width[i]);
            for (std::size_t p = 0; p < w; ++p)
                for (std::size_t q = 0; q < w; ++q)
                    sigma(at(per_group * g + offset[i] + p), at(per_group * g + offset[i] + q)) =
                        covariance[g].blocks[i][p * w + q];
        }
    for (std::size_t g = 0; g < G; ++g) {
        const linking::MixedFocalLinking& f = focal[g];
        for (std::size_t k = 0; k < anchors[g].size(); ++k) {
            const auto item = static_cast<std::size_t>(anchors[g][k] - 1);
            for (int q = 0; q < f.layout.entries(k); ++q) {
                const std::size_t r = f.layout.index(linking::Group::Reference, k, q);
                const std::size_t c = f.layout.index(linking::Group::Focal, k, q);
                const std::size_t column = offset[item] + static_cast<std::size_t>(q);
                J(at(2 * g), at(column)) += f.jacobian.dA[r];
                J(at(2 * g + 1), at(column)) += f.jacobian.dK[r];
                J(at(2 * g), at(per_group * (g + 1) + column)) += f.jacobian.dA[c];
                J(at(2 * g + 1), at(per_group * (g + 1) + column)) += f.jacobian.dK[c];
            }
        }
    }
    const MatrixXd C = J * sigma * J.transpose();
    const double scale = C.cwiseAbs().maxCoeff();
    for (std::size_t a = 0; a < 2 * G; ++a)
        for (std::size_t b = 0; b < 2 * G; ++b)
            EXPECT_NEAR(joint.constants[a * 2 * G + b], C(at(a), at(b)), 1e-12 * scale);
    EXPECT_GT(std::fabs(C(0, 2)), 1e-3 * scale);  // a cross block that is not zero
}

}  // namespace
}  // namespace torvex

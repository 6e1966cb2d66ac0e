// The covariance of the linking constants: the published est2pl figures,
// every method's Jacobian against differences of the linking itself, and
// the standard errors against the spread of A and K over linkings of
// parameter sets drawn from the covariance matrices.
#include <gtest/gtest.h>

#include <Eigen/Cholesky>
#include <Eigen/Eigenvalues>

#include <cmath>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "est2pl.hpp"
#include "kolen_brennan.hpp"
#include "linking/criterion.hpp"
#include "linking/error.hpp"
#include "linking/linking_error.hpp"
#include "linking/methods.hpp"

namespace torvex::linking {
namespace {

// Follows the anchors' parameters through a linking method to A and K, and from there through the
// Jacobian and the parameters' covariance to var_A, var_K and cov_AK. The Jacobian and the error
// take A and K as arguments, so the tests that check their values link first and pass the solution
// on with the matching quadrature and symmetric flag. The variances become standard errors through
// se before they are compared. Constants that were given instead of estimated must be refused.
double se(double variance) { return std::sqrt(variance); }

TEST(LinkingError, Est2plPublishedFigures) {
    const Est2pl data;
    const AnchorParameters p = data.anchors();

    const Constants mm = mean_mean(ModelKind::TwoParameter, p);
    const LinkingError full = linking_error(Method::MeanMean, ModelKind::TwoParameter, 1.0, p,
                                            mm.A, mm.K, {}, false, data.full());
    // Each tolerance is half a unit in the last digit of the expected figure: 5e-6 for five
    // decimals, 5e-7 for six.
    EXPECT_NEAR(mm.A, 0.96497, 5e-6);
    EXPECT_NEAR(mm.K, -0.47418, 5e-6);
    EXPECT_NEAR(se(full.var_A), 0.021313, 5e-7);
    EXPECT_NEAR(se(full.var_K), 0.024224, 5e-7);

    // Without the cross-item covariances the errors are much smaller.
    const auto y = data.blocks(Group::Reference), x = data.blocks(Group::Focal);
    const LinkingError own = linking_error(Method::MeanMean, ModelKind::TwoParameter, 1.0, p,
                                           mm.A, mm.K, {}, false, own_blocks(y, x));
    // Squared, 0.0169 against 0.021313 keeps about 63 % of A's variance, and 0.0147 against
    // 0.024224 about 37 % of K's. The rest comes from the covariances between items, which own
    // blocks cannot carry.
    EXPECT_NEAR(se(own.var_A), 0.0169, 5e-5);
    EXPECT_NEAR(se(own.var_K), 0.0147, 5e-5);

    // Haebara over 30 Gauss-Hermite points for a standard normal ability.
    Criterion criterion;
    criterion.rule = Rule::GaussHermite;
    criterion.points = 30;
    // The error has to be worked out over the same points and weights that A and K were found
    // with, so gh and the linking below share one criterion.
    const Quadrature gh = quadrature(criterion);
    const Constants hb =
        characteristic_curve(Method::Haebara, ModelKind::TwoParameter, 1.0, p, criterion);
    const LinkingError haebara = linking_error(Method::Haebara, ModelKind::TwoParameter, 1.0, p,
                                               hb.A, hb.K, gh, false, data.full());
    EXPECT_NEAR(hb.A, 0.97152, 5e-6);
    EXPECT_NEAR(hb.K, -0.47511, 5e-6);
    EXPECT_NEAR(se(haebara.var_A), 0.021344, 5e-7);
    EXPECT_NEAR(se(haebara.var_K), 0.023886, 5e-7);
    std::cout << "mean-mean A " << mm.A << " (" << se(full.var_A) << "), K " << mm.K << " ("
              << se(full.var_K) << "); own blocks " << se(own.var_A) << ", " << se(own.var_K)
              << "\nhaebara A " << hb.A << " (" << se(haebara.var_A) << "), K " << hb.K << " ("
              << se(haebara.var_K) << ")\n";
}

// Every entry of every method's Jacobian against central differences of
// the linking itself; a parameter the model does not estimate has none.
TEST(LinkingError, JacobianMatchesDifferencesOfTheLinking) {
    const Est2pl est2pl;
    const testing::KolenBrennan kb;
    // Item numbers start at 1 here, while the j given to parameter_index below starts at 0.
    std::vector<int> all;
    for (int i = 1; i <= static_cast<int>(kb.reference.labels.size()); ++i) all.push_back(i);
    const auto kolen_brennan = [&](ModelKind model) {
        return anchor_parameters(model, testing::columns(kb.reference), testing::columns(kb.focal),
                                 all);
    };
    Criterion normal;
    normal.normal_weights = true;
    Criterion symmetric;
    symmetric.symmetric = true;

    struct Case {
        const char* name;
        Method method;
        ModelKind model;
        double D;
        AnchorParameters anchors;
        Criterion criterion;
    };
    const ModelKind two = ModelKind::TwoParameter, free_c = ModelKind::ThreeParameterFreeC;
    const std::vector<Case> cases = {
        {"mean-mean 2PL", Method::MeanMean, two, 1.0, est2pl.anchors(), {}},
        {"mean-sigma 2PL", Method::MeanSigma, two, 1.0, est2pl.anchors(), {}},
        {"haebara 2PL", Method::Haebara, two, 1.0, est2pl.anchors(), normal},
        {"stocking-lord 2PL", Method::StockingLord, two, 1.0, est2pl.anchors(), normal},
        {"mean-mean 3PL", Method::MeanMean, free_c, 1.7, kolen_brennan(free_c), {}},
        {"mean-sigma 3PL", Method::MeanSigma, free_c, 1.7, kolen_brennan(free_c), {}},
        {"haebara 3PL", Method::Haebara, free_c, 1.7, kolen_brennan(free_c), {}},
        {"stocking-lord 3PL", Method::StockingLord, free_c, 1.7, kolen_brennan(free_c), {}},
        {"haebara 3PL symmetric", Method::Haebara, free_c, 1.7, kolen_brennan(free_c), symmetric},
        {"stocking-lord 3PL symmetric", Method::StockingLord, free_c, 1.7, kolen_brennan(free_c),
         symmetric},
        {"haebara 3PL fixed c", Method::Haebara, ModelKind::ThreeParameterFixedC, 1.7,
         kolen_brennan(ModelKind::ThreeParameterFixedC), {}},
        {"mean-sigma 1PL", Method::MeanSigma, ModelKind::OneParameter, 1.0,
         est2pl.anchors(ModelKind::OneParameter), {}},
        {"stocking-lord 1PL", Method::StockingLord, ModelKind::OneParameter, 1.0,
         est2pl.anchors(ModelKind::OneParameter), symmetric},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The curve methods' derivatives describe how the criterion's minimum moves, so they hold
        // only at the solution for this same method, D and criterion.
        const Constants at = link(c.method, c.model, c.D, c.anchors, c.criterion);
        const LinkingJacobian J = linking_jacobian(c.method, c.model, c.D, c.anchors, at.A, at.K,
                                                   quadrature(c.criterion), c.criterion.symmetric);
        const std::size_t n = c.anchors.size();
        ASSERT_EQ(J.dA.size(), parameter_count(n));
        ASSERT_EQ(J.dK.size(), parameter_count(n));
        const ModelInfo& info = model_info(c.model);
        for (Group g : {Group::Reference, Group::Focal}) {
            for (std::size_t j = 0; j < n; ++j) {
                for (Parameter par : {Parameter::A, Parameter::B, Parameter::C}) {
                    // The reference group's parameters come first, three to an item in the order
                    // a, b, c. With n = 10, the b of the item at j = 3 is entry 3 * 3 + 1 = 10 in
                    // the reference group and 30 + 10 = 40 in the focal group.
                    const std::size_t i = parameter_index(n, g, j, par);
                    SCOPED_TRACE(i);
                    // These entries must be exactly zero, and differences cannot stand in for
                    // them: a fixed c still shapes the curves, so moving it could move A and K
                    // although it is not an estimated parameter.
                    if ((par == Parameter::A && !info.has_a) ||
                        (par == Parameter::C && !info.free_c)) {
                        EXPECT_EQ(J.dA[i], 0.0);
                        EXPECT_EQ(J.dK[i], 0.0);
                        continue;
                    }
                    const bool ref = g == Group::Reference;
                    // Returns a reference into the set passed in, so that the += and -= below
                    // change the copies up and down and leave the case's anchors alone.
                    auto column = [&](AnchorParameters& p) -> double& {
                        auto& v = par == Parameter::A ? (ref ? p.aY : p.aX)
                                  : par == Parameter::B ? (ref ? p.bY : p.bX)
                                                        : (ref ? p.cY : p.cX);
                        return v[j];
                    };
                    // The error of a central difference shrinks with h squared, about 1e-10 here,
                    // but dividing by 2h = 2e-5 magnifies any noise in the linked constants 50,000
                    // times. To stay within 1e-6, the difference u.A - d.A must be good to about
                    // 2e-11, so a looser stopping rule in the curve methods would show up here.
                    const double h = 1e-5;
                    AnchorParameters up = c.anchors, down = c.anchors;
                    column(up) += h;
                    column(down) -= h;
                    const Constants u = link(c.method, c.model, c.D, up, c.criterion);
                    const Constants d = link(c.method, c.model, c.D, down, c.criterion);
                    EXPECT_NEAR(J.dA[i], (u.A - d.A) / (2 * h), 1e-6);
                    EXPECT_NEAR(J.dK[i], (u.K - d.K) / (2 * h), 1e-6);
                }
            }
        }
        // The loop above compares the b entries only with differences. Under this model A must not
        // respond to the difficulties either, even for mean-sigma, so the whole of dA is exactly
        // zero.
        if (c.model == ModelKind::OneParameter) {
            for (double d : J.dA) EXPECT_EQ(d, 0.0);
        }
    }
}

// The delta method's standard errors and covariance against the spread of
// A and K over 10,000 parameter sets drawn from the full matrices (about
// 4 s: the curve methods link 10,000 times each).
TEST(LinkingError, StandardErrorsMatchTheSpreadOfDrawnLinkings) {
    const Est2pl data;
    const AnchorParameters p = data.anchors();
    const std::size_t n = p.size();
    const ParameterCovariance full = data.full();

    // Each group's a and b of the anchors: 2n values, drawn as mean + L z.
    struct Draws {
        Eigen::VectorXd mean;
        Eigen::MatrixXd L;
        std::vector<std::size_t> index;  // into the parameter vector
    };
    // The order matters: the drawing loop takes entry 0 as the reference group and entry 1 as the
    // focal group. They can be drawn apart because the full covariance is zero between groups.
    std::vector<Draws> groups;
    for (Group g : {Group::Reference, Group::Focal}) {
        Draws d;
        for (std::size_t j = 0; j < n; ++j) {
            d.index.push_back(parameter_index(n, g, j, Parameter::A));
            d.index.push_back(parameter_index(n, g, j, Parameter::B));
        }
        const auto m = static_cast<Eigen::Index>(d.index.size());
        Eigen::MatrixXd S(m, m);
        d.mean.resize(m);
        for (Eigen::Index r = 0; r < m; ++r) {
            // Positions alternate between a and b, so r = 5 is the b of the anchor at j = 2.
            const std::size_t j = static_cast<std::size_t>(r) / 2;
            const bool ref = g == Group::Reference;
            d.mean(r) = r % 2 == 0 ? (ref ? p.aY : p.aX)[j] : (ref ? p.bY : p.bX)[j];
            for (Eigen::Index s = 0; s < m; ++s) {
                S(r, s) = full(d.index[static_cast<std::size_t>(r)],
                               d.index[static_cast<std::size_t>(s)]);
            }
        }
        // With S = L L', the vector mean + L z has covariance S when z holds independent standard
        // normals. The factorization needs a positive definite S, and the assertion ends the test
        // before an unusable L is stored.
        const Eigen::LLT<Eigen::MatrixXd> llt(S);
        ASSERT_EQ(llt.info(), Eigen::Success);
        d.L = llt.matrixL();
        groups.push_back(d);
    }

    const int draws = 10000;
    // The fixed seed repeats the engine's sequence, but the standard leaves the method of
    // normal_distribution to the library, so the drawn sets can differ between platforms.
    std::mt19937_64 random(20260101);
    std::normal_distribution<double> normal;
    std::vector<AnchorParameters> drawn;
    for (int k = 0; k < draws; ++k) {
        // Starting from a copy of p keeps whatever c it holds, since only a and b are overwritten
        // below.
        AnchorParameters q = p;
        for (std::size_t g = 0; g < 2; ++g) {
            Eigen::VectorXd z(groups[g].mean.size());
            for (Eigen::Index r = 0; r < z.size(); ++r) z(r) = normal(random);
            const Eigen::VectorXd v = groups[g].mean + groups[g].L * z;
            for (std::size_t j = 0; j < n; ++j) {
                (g == 0 ? q.aY : q.aX)[j] = v(static_cast<Eigen::Index>(2 * j));
                (g == 0 ? q.bY : q.bX)[j] = v(static_cast<Eigen::Index>(2 * j + 1));
            }
        }
        drawn.push_back(q);
    }

    for (Method method :
         {Method::MeanMean, Method::MeanSigma, Method::Haebara, Method::StockingLord}) {
        SCOPED_TRACE(method_word(method));
        const Constants at = link(method, ModelKind::TwoParameter, 1.0, p, {});
        const LinkingError e = linking_error(method, ModelKind::TwoParameter, 1.0, p, at.A, at.K,
                                             quadrature({}), false, full);
        double sA = 0, sK = 0, sAA = 0, sKK = 0, sAK = 0;
        for (const AnchorParameters& q : drawn) {
            // Each set is linked afresh, so the spread also holds the curvature of A and K in the
            // parameters, which the first-order delta method leaves out. The tolerances have to
            // cover that as well as the sampling noise.
            const Constants c = link(method, ModelKind::TwoParameter, 1.0, q, {});
            sA += c.A;
            sK += c.K;
            sAA += c.A * c.A;
            sKK += c.K * c.K;
            sAK += c.A * c.K;
        }
        const double N = draws;
        // The sums nearly cancel: for mean-mean sAA is about 9,300 and what remains after the
        // subtraction about 4.5. That costs some three of a double's roughly sixteen digits, far
        // below the tolerance.
        const double vA = (sAA - sA * sA / N) / (N - 1), vK = (sKK - sK * sK / N) / (N - 1);
        const double cAK = (sAK - sA * sK / N) / (N - 1);
        // The standard deviation of a sample's standard deviation is about
        // sd / sqrt(2N), 0.7 % at 10,000 draws; its correlation's about
        // (1 - rho^2) / sqrt(N).  Four of each.
        const double rel = 4.0 / std::sqrt(2.0 * N);
        // At N = 10,000 rel is 4 / sqrt(20,000), about 0.028, so the two standard errors may
        // differ by some 2.8 %.
        EXPECT_NEAR(std::sqrt(vA) / se(e.var_A), 1.0, rel);
        EXPECT_NEAR(std::sqrt(vK) / se(e.var_K), 1.0, rel);
        const double rho = e.cov_AK / std::sqrt(e.var_A * e.var_K);
        // The margin narrows as the correlation grows: a rho of 0.5 would allow 4 * 0.75 / 100 =
        // 0.03, a rho of 0.9 only about 0.008.
        EXPECT_NEAR(cAK / std::sqrt(vA * vK), rho, 4.0 * (1.0 - rho * rho) / std::sqrt(N));
        std::cout << method_word(method) << ": SE(A) " << se(e.var_A) << " vs " << std::sqrt(vA)
                  << ", SE(K) " << se(e.var_K) << " vs " << std::sqrt(vK) << ", corr " << rho
                  << " vs " << cAK / std::sqrt(vA * vK) << "\n";
    }
}

TEST(LinkingError, GivenConstantsHaveNone) {
    const Est2pl data;
    try {
        // Given constants do not depend on the anchors, so there is nothing to differentiate, and
        // the call must throw instead of returning zeros that would read as no error.
        linking_jacobian(Method::Given, ModelKind::TwoParameter, 1.0, data.anchors(), 1.0, 0.0, {},
                         false);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.fault(), Fault::BadSetting);
    }
}

}  // namespace
}  // namespace torvex::linking

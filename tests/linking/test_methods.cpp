// The four linking methods on the Kolen and Brennan anchors (this program's
// own constants, pinned, and checked against moments and a direct minimum
// written out here), and their errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "kolen_brennan.hpp"
#include "linking/criterion.hpp"
#include "linking/error.hpp"
#include "linking/methods.hpp"

namespace torvex::linking {
namespace {

// Checks link and the functions beneath it against published constants, made data with a known
// answer, and numerical identities. Most tests follow one path: anchor_parameters turns the two
// groups' item values into anchors as a model sees them, and link takes these with a scale
// constant and a Criterion and returns A, K and the criterion reached, or throws an Error. The
// gradient and quadrature tests call criterion_value and quadrature directly, without link. The
// tests share no changing state; this helper rebuilds the published anchors for each test that
// calls it.
AnchorParameters kolen_brennan_anchors() {
    const testing::KolenBrennan kb;
    // Items are paired by position, so the two tables must list them in the same order. This is an
    // EXPECT because the ASSERT macros return void and cannot be used in a function with a result.
    EXPECT_EQ(kb.reference.labels, kb.focal.labels);
    std::vector<int> items;
    // Item numbers count from 1, not 0.
    for (int i = 1; i <= static_cast<int>(kb.reference.labels.size()); ++i) items.push_back(i);
    return anchor_parameters(ModelKind::ThreeParameterFreeC, testing::columns(kb.reference),
                             testing::columns(kb.focal), items);
}

// The twelve common items of Kolen and Brennan (2004), Table 6.5, D = 1.7,
// the default criterion (40 equally spaced points from -4 to 4, equal
// weights): this program's own constants to six decimals, pinned against
// regressions (the book's table gives the item parameters, not these
// figures).  The moment methods' are also formed here from the tables.
TEST(Linking, KolenBrennanConstants) {
    const AnchorParameters anchors = kolen_brennan_anchors();
    ASSERT_EQ(anchors.size(), 12u);
    {
        const testing::KolenBrennan kb;
        auto mean = [](const std::vector<float>& v) {
            double s = 0.0;
            for (float x : v) s += x;
            return s / static_cast<double>(v.size());
        };
        auto sd = [&](const std::vector<float>& v) {
            double s = 0.0;
            for (float x : v) s += (x - mean(v)) * (x - mean(v));
            return std::sqrt(s / static_cast<double>(v.size()));
        };
        // Form X (focal) onto form Y: mean-mean A = mean aX / mean aY,
        // mean-sigma A = sd bY / sd bX; K = mean bY - A mean bX.
        const double mm = mean(kb.focal.a) / mean(kb.reference.a);
        const double ms = sd(kb.reference.b) / sd(kb.focal.b);
        EXPECT_NEAR(mm, 1.217266, 1e-6);
        EXPECT_NEAR(mean(kb.reference.b) - mm * mean(kb.focal.b), -0.557155, 1e-6);
        EXPECT_NEAR(ms, 1.168892, 1e-6);
        EXPECT_NEAR(mean(kb.reference.b) - ms * mean(kb.focal.b), -0.515543, 1e-6);
    }
    struct Case {
        Method method;
        double A, K;
    };
    for (const Case& c : {Case{Method::MeanMean, 1.217266, -0.557155},
                          Case{Method::MeanSigma, 1.168892, -0.515543},
                          Case{Method::Haebara, 1.092919, -0.457488},
                          Case{Method::StockingLord, 1.101547, -0.476496}}) {
        const Constants got = link(c.method, ModelKind::ThreeParameterFreeC, 1.7, anchors, {});
        EXPECT_NEAR(got.A, c.A, 1e-6) << static_cast<int>(c.method);
        EXPECT_NEAR(got.K, c.K, 1e-6) << static_cast<int>(c.method);
    }
}

// Weights that differ from point to point: the constants of both curve
// criteria over 21 points from -3 to 3 weighted by the normal density,
// against the minimum a Nelder-Mead search finds of the criterion written
// out here from the two tables (Haebara: the weighted squared differences
// of each anchor's curves; Stocking-Lord: of the sums of the curves).
TEST(Linking, WeightedCriteriaAgainstADirectMinimum) {
    const testing::KolenBrennan kb;
    const double D = 1.7;
    std::vector<double> theta, weight;
    double total = 0.0;
    for (int q = 0; q < 21; ++q) {
        theta.push_back(-3.0 + 0.3 * q);
        weight.push_back(std::exp(-0.5 * theta.back() * theta.back()));
        total += weight.back();
    }
    auto P = [D](double t, double a, double b, double c) {
        return c + (1.0 - c) / (1.0 + std::exp(-D * a * (t - b)));
    };
    const std::size_t n = kb.reference.a.size();
    auto criterion = [&](bool haebara, double A, double K) {
        double sum = 0.0;
        for (std::size_t q = 0; q < theta.size(); ++q) {
            double Y = 0.0, X = 0.0, squares = 0.0;
            for (std::size_t j = 0; j < n; ++j) {
                const double y = P(theta[q], kb.reference.a[j], kb.reference.b[j], kb.reference.c[j]);
                const double x = P(theta[q], kb.focal.a[j] / A, A * kb.focal.b[j] + K, kb.focal.c[j]);
                squares += (y - x) * (y - x);
                Y += y;
                X += x;
            }
            sum += weight[q] / total * (haebara ? squares : (Y - X) * (Y - X));
        }
        return sum;
    };
    // Nelder-Mead over (A, K) from (1, 0) until the simplex is below 1e-10.
    auto minimum = [](auto f) {
        std::array<std::array<double, 2>, 3> x{{{1.0, 0.0}, {1.1, 0.0}, {1.0, 0.1}}};
        std::array<double, 3> fx;
        for (int i = 0; i < 3; ++i) fx[i] = f(x[i][0], x[i][1]);
        for (int step = 0; step < 5000; ++step) {
            std::array<int, 3> o{0, 1, 2};
            std::sort(o.begin(), o.end(), [&](int i, int j) { return fx[i] < fx[j]; });
            const int best = o[0], worst = o[2];
            const double size = std::fabs(x[worst][0] - x[best][0]) + std::fabs(x[worst][1] - x[best][1]) +
                                std::fabs(x[o[1]][0] - x[best][0]) + std::fabs(x[o[1]][1] - x[best][1]);
            if (size < 1e-10) break;
            const double m[2] = {(x[best][0] + x[o[1]][0]) / 2, (x[best][1] + x[o[1]][1]) / 2};
            auto along = [&](double t) {
                return std::array<double, 2>{m[0] + t * (x[worst][0] - m[0]), m[1] + t * (x[worst][1] - m[1])};
            };
            const auto r = along(-1.0);
            const double fr = f(r[0], r[1]);
            if (fr < fx[best]) {
                const auto e = along(-2.0);
                const double fe = f(e[0], e[1]);
                x[worst] = fe < fr ? e : r;
                fx[worst] = std::min(fe, fr);
            } else if (fr < fx[o[1]]) {
                x[worst] = r;
                fx[worst] = fr;
            } else {
                const auto k = along(fr < fx[worst] ? -0.5 : 0.5);
                const double fk = f(k[0], k[1]);
                if (fk < std::min(fr, fx[worst])) {
                    x[worst] = k;
                    fx[worst] = fk;
                } else {
                    for (int i : {o[1], worst}) {
                        x[i] = {(x[i][0] + x[best][0]) / 2, (x[i][1] + x[best][1]) / 2};
                        fx[i] = f(x[i][0], x[i][1]);
                    }
                }
            }
        }
        return x[static_cast<std::size_t>(std::min_element(fx.begin(), fx.end()) - fx.begin())];
    };
    const AnchorParameters anchors = kolen_brennan_anchors();
    const Criterion weighted{21, -3.0, 3.0, true, false};
    for (bool haebara : {true, false}) {
        SCOPED_TRACE(haebara ? "Haebara" : "Stocking-Lord");
        const auto direct = minimum([&](double A, double K) { return criterion(haebara, A, K); });
        const Constants got = link(haebara ? Method::Haebara : Method::StockingLord,
                                   ModelKind::ThreeParameterFreeC, D, anchors, weighted);
        EXPECT_NEAR(got.A, direct[0], 1e-6);
        EXPECT_NEAR(got.K, direct[1], 1e-6);
        EXPECT_NEAR(got.criterion, criterion(haebara, direct[0], direct[1]), 1e-12);
    }
}

// Focal parameters made from the reference ones by a known (A, K): every
// method must give back exactly that A and K, the characteristic-curve
// criteria at a minimum of zero, under every criterion setting.
TEST(Linking, RecoversKnownConstants) {
    const testing::KolenBrennan kb;
    const double A0 = 1.3, K0 = -0.4;
    GroupValues Y{{}, {}, {}}, X{{}, {}, {}};
    for (std::size_t j = 0; j < kb.reference.a.size(); ++j) {
        Y.a.push_back(kb.reference.a[j]);
        Y.b.push_back(kb.reference.b[j]);
        Y.c.push_back(kb.reference.c[j]);
        // An item with a* = 1.0 and b* = 0.9 becomes a = 1.3 and b = (0.9 + 0.4) / 1.3 = 1.0.
        // Linking back gives 1.3 / 1.3 = 1.0 and 1.3 * 1.0 - 0.4 = 0.9. The lower asymptote c does
        // not depend on the scale and stays as it is.
        X.a.push_back(kb.reference.a[j] * A0);          // a = a* A
        X.b.push_back((kb.reference.b[j] - K0) / A0);   // b = (b* - K) / A
        X.c.push_back(kb.reference.c[j]);
    }
    struct Case {
        ModelKind model;
        Criterion criterion;
        double A;  // the slope to expect
    };
    // The values are, in order, the number of points, the two ends of the range, normal weights
    // and the symmetric form.
    const Criterion normal{20, -3.0, 3.0, true, false};
    const Criterion symmetric{40, -4.0, 4.0, false, true};
    for (const Case& c : {Case{ModelKind::ThreeParameterFreeC, {}, A0},
                          Case{ModelKind::ThreeParameterFreeC, normal, A0},
                          Case{ModelKind::ThreeParameterFixedC, symmetric, A0},
                          Case{ModelKind::TwoParameter, symmetric, A0}}) {
        const AnchorParameters anchors = anchor_parameters(c.model, Y, X);
        for (Method m : {Method::MeanMean, Method::MeanSigma, Method::Haebara,
                         Method::StockingLord}) {
            const Constants got = link(m, c.model, 1.7, anchors, c.criterion);
            EXPECT_NEAR(got.A, c.A, 1e-9) << static_cast<int>(m);
            EXPECT_NEAR(got.K, K0, 1e-9) << static_cast<int>(m);
            // With the right constants the two sets of curves coincide and only rounding is left.
            // The criterion grows with the square of the error near its minimum, so this bound is
            // a tight one on A and K as well.
            EXPECT_LT(got.criterion, 1e-20);
        }
    }
    // The one-parameter model: a = 1 and c = 0 whatever the tables hold, A
    // is 1 and K alone is linked.
    GroupValues X1 = Y;
    // Taking away K0 = -0.4 adds 0.4: a difficulty of 0.5 becomes 0.9, and 1 * 0.9 - 0.4 gives 0.5
    // again. The slopes in X1 are still those of Y, so the test relies on the model replacing them
    // with 1.
    for (double& b : X1.b) b -= K0;
    const AnchorParameters one = anchor_parameters(ModelKind::OneParameter, Y, X1);
    for (Method m : {Method::MeanMean, Method::MeanSigma, Method::Haebara, Method::StockingLord}) {
        const Constants got = link(m, ModelKind::OneParameter, 1.0, one, {});
        // Exact equality, since A is held at 1 here; a slope estimated from the spreads or from a
        // search would only come near it.
        EXPECT_EQ(got.A, 1.0) << static_cast<int>(m);
        EXPECT_NEAR(got.K, K0, 1e-9) << static_cast<int>(m);
    }
}

// The symmetric criterion treats the two groups alike: linking Y onto X's
// scale gives the inverse transformation (1/A, -K/A).
TEST(Linking, SymmetricCriterionIsInvertible) {
    const testing::KolenBrennan kb;
    std::vector<int> items;
    for (int i = 1; i <= 12; ++i) items.push_back(i);
    const auto Y = testing::columns(kb.reference), X = testing::columns(kb.focal);
    const ModelKind model = ModelKind::ThreeParameterFreeC;
    Criterion symmetric;
    symmetric.symmetric = true;
    // Only the two characteristic-curve methods are run, because the symmetric form is a property
    // of their criterion.
    for (Method m : {Method::Haebara, Method::StockingLord}) {
        // The two calls differ in nothing but the order of the groups, so any asymmetry in the
        // results comes from the linking itself.
        const Constants xy = link(m, model, 1.7, anchor_parameters(model, Y, X, items), symmetric);
        const Constants yx = link(m, model, 1.7, anchor_parameters(model, X, Y, items), symmetric);
        EXPECT_NEAR(yx.A, 1.0 / xy.A, 1e-9);
        // From y = A x + K follows x = y / A - K / A. With A = 1.25 and K = -0.5 the inverse has
        // slope 0.8 and intercept 0.4.
        EXPECT_NEAR(yx.K, -xy.K / xy.A, 1e-9);
        EXPECT_NEAR(yx.criterion, xy.criterion, 1e-12);
    }
}

// The analytic gradient against central differences of the criterion, for
// both criteria, both weightings and both forms, away from the minimum.
TEST(Linking, GradientMatchesDifferences) {
    const AnchorParameters anchors = kolen_brennan_anchors();
    for (CurveCriterion kind : {CurveCriterion::Haebara, CurveCriterion::StockingLord}) {
        for (bool normal : {false, true}) {
            for (bool symmetric : {false, true}) {
                // Only the weighting goes through the settings, which shape the quadrature; the
                // symmetric form is passed to criterion_value as its own argument.
                Criterion settings;
                settings.normal_weights = normal;
                const Quadrature q = quadrature(settings);
                // The published minima lie near A = 1.1 and K = -0.46, so at this point the
                // derivatives are clearly not zero. The step h balances two errors: the truncation
                // error shrinks with h squared, while rounding in the difference grows as 1 / h.
                const double A = 0.9, K = 0.2, h = 1e-6;
                const CriterionValue v = criterion_value(kind, symmetric, 1.7, anchors, q, A, K);
                auto f = [&](double a, double k) {
                    return criterion_value(kind, symmetric, 1.7, anchors, q, a, k).value;
                };
                const double dA = (f(A + h, K) - f(A - h, K)) / (2 * h);
                const double dK = (f(A, K + h) - f(A, K - h)) / (2 * h);
                // The relative part allows for the error of the differences; the small absolute
                // part keeps the bound from vanishing if a derivative is near zero.
                EXPECT_NEAR(v.dA, dA, 1e-7 * std::fabs(dA) + 1e-10);
                EXPECT_NEAR(v.dK, dK, 1e-7 * std::fabs(dK) + 1e-10);
            }
        }
    }
}

TEST(Linking, Quadrature) {
    const Quadrature equal = quadrature({});
    ASSERT_EQ(equal.theta.size(), 40u);
    EXPECT_EQ(equal.theta.front(), -4.0);
    EXPECT_EQ(equal.theta.back(), 4.0);
    // Both ends are points themselves, so 40 points leave 39 gaps over a width of 8.
    EXPECT_NEAR(equal.theta[1] - equal.theta[0], 8.0 / 39.0, 1e-15);
    EXPECT_DOUBLE_EQ(equal.weight[0], 1.0 / 40.0);
    const Quadrature normal = quadrature({3, -1.0, 1.0, true, false});
    const double e = std::exp(-0.5);  // density ratio at +-1 to 0
    // The weights are densities divided by their sum, so the constant of the normal density
    // cancels. With e about 0.6065 the sum is 2.2131, and the weights are about 0.274, 0.452 and
    // 0.274.
    EXPECT_NEAR(normal.weight[0], e / (1.0 + 2.0 * e), 1e-15);
    EXPECT_NEAR(normal.weight[1], 1.0 / (1.0 + 2.0 * e), 1e-15);
}

// The Gauss-Hermite rule against a standard normal ability: exact for the
// even moments up to degree 2n - 1 ((2k - 1)!!), the mean of cos(theta)
// (exp(-1/2)) to double precision once n is large, and for the largest rule
// no overflow in the outer weights.
TEST(Linking, GaussHermiteRule) {
    Criterion criterion;
    criterion.rule = Rule::GaussHermite;
    criterion.points = 3;
    const Quadrature three = quadrature(criterion);
    ASSERT_EQ(three.theta.size(), 3u);
    // The three points are -sqrt(3), 0 and sqrt(3) with weights 1/6, 2/3 and 1/6. They give a
    // second moment of 2 * 3 / 6 = 1 and a fourth of 2 * 9 / 6 = 3, as the standard normal has.
    EXPECT_NEAR(three.theta[2], std::sqrt(3.0), 1e-14);
    EXPECT_EQ(three.theta[1], 0.0);
    EXPECT_EQ(three.theta[0], -three.theta[2]);
    EXPECT_NEAR(three.weight[0], 1.0 / 6.0, 1e-15);
    EXPECT_NEAR(three.weight[1], 2.0 / 3.0, 1e-15);

    // Even and odd sizes are both needed, since only an odd rule has a point at zero.
    for (int n : {2, 3, 30, 31, 1000}) {
        SCOPED_TRACE(n);
        criterion.points = n;
        const Quadrature q = quadrature(criterion);
        ASSERT_EQ(q.theta.size(), static_cast<std::size_t>(n));
        ASSERT_EQ(q.weight.size(), static_cast<std::size_t>(n));
        double sum = 0.0, m1 = 0.0, m2 = 0.0, m4 = 0.0, m10 = 0.0, cosine = 0.0;
        for (std::size_t i = 0; i < q.theta.size(); ++i) {
            const double t = q.theta[i], w = q.weight[i];
            // Zero is allowed: far out in the largest rule the true weights are smaller than a
            // double can hold.
            EXPECT_TRUE(std::isfinite(w) && w >= 0.0) << i;
            if (i > 0) {
                EXPECT_LT(q.theta[i - 1], t) << i;
            }
            // The points must mirror each other exactly, not just nearly. In an odd rule the
            // middle point is compared with its own negative, so it must be zero.
            EXPECT_EQ(q.theta[q.theta.size() - 1 - i], -t) << i;
            sum += w;
            m1 += w * t;
            m2 += w * t * t;
            m4 += w * std::pow(t, 4);
            m10 += w * std::pow(t, 10);
            cosine += w * std::cos(t);
        }
        EXPECT_NEAR(sum, 1.0, 1e-14);
        EXPECT_NEAR(m1, 0.0, 1e-14);
        EXPECT_NEAR(m2, 1.0, 1e-13);
        // Two points are exact only up to degree 3, so the fourth moment needs at least three.
        if (n >= 3) {
            EXPECT_NEAR(m4, 3.0, 1e-12);
        }
        // Degree 10 needs 2n - 1 >= 10, hence six points; the moment is 1 * 3 * 5 * 7 * 9 = 945.
        if (n >= 6) {
            EXPECT_NEAR(m10, 945.0, 1e-9);
        }
        // A cosine is no polynomial, so no rule is exact for it. Two points, at -1 and 1, give
        // cos(1) = 0.540 instead of 0.607.
        if (n >= 30) {
            EXPECT_NEAR(cosine, std::exp(-0.5), 1e-14);
        }
    }
}

// Every way the anchors or the settings cannot give constants is an Error
// of its own kind, with a message.
TEST(Linking, Errors) {
    const double nan = std::nan("");
    struct Case {
        const char* what;
        Method method;
        GroupValues Y, X;
        Criterion criterion;
        Fault fault;
    };
    const GroupValues two{{1.0, 1.2}, {-0.5, 0.5}, {}};
    // The same NaN difficulty ends in different faults: mean-sigma computes a slope that is not a
    // number, which must count as not positive although it compares false with zero, while Haebara
    // fails in its search. Equal focal difficulties are a fault for Stocking-Lord too, not only
    // where a ratio of spreads is the result.
    const std::vector<Case> cases = {
        {"no anchor", Method::MeanMean, {}, {}, {}, Fault::TooFewAnchors},
        {"one anchor, haebara", Method::Haebara, {{1.0}, {0.0}, {}}, {{1.0}, {0.0}, {}}, {},
         Fault::TooFewAnchors},
        {"one anchor, mean-sigma", Method::MeanSigma, {{1.0}, {0.0}, {}}, {{1.0}, {0.0}, {}}, {},
         Fault::TooFewAnchors},
        {"equal focal difficulties", Method::StockingLord, two, {{1.0, 1.1}, {0.3, 0.3}, {}}, {},
         Fault::ZeroSpread},
        {"equal reference difficulties", Method::MeanSigma, {{1.0, 1.1}, {0.3, 0.3}, {}}, two, {},
         Fault::ZeroSpread},
        {"negative mean slope", Method::MeanMean, two, {{-1.0, -1.2}, {-0.5, 0.5}, {}}, {},
         Fault::NonPositiveSlope},
        {"no number", Method::MeanSigma, two, {{1.0, 1.2}, {nan, 0.5}, {}}, {},
         Fault::NonPositiveSlope},
        {"criterion of no number", Method::Haebara, two, {{1.0, 1.2}, {nan, 0.5}, {}}, {},
         Fault::NoConvergence},
        {"one point", Method::Haebara, two, two, {1, -4.0, 4.0, false, false}, Fault::BadSetting},
        {"empty range", Method::StockingLord, two, two, {40, 2.0, 2.0, false, false},
         Fault::BadSetting},
        {"given", Method::Given, two, two, {}, Fault::BadSetting},
    };
    for (const Case& c : cases) {
        // Outside the try block, so that the expected fault must come from link; an Error thrown
        // here would fail the test.
        const AnchorParameters anchors = anchor_parameters(ModelKind::TwoParameter, c.Y, c.X);
        try {
            link(c.method, ModelKind::TwoParameter, 1.7, anchors, c.criterion);
            // Reached only if link returned. The failure is recorded and the remaining cases still
            // run.
            ADD_FAILURE() << c.what << ": no error";
        } catch (const Error& e) {
            EXPECT_EQ(e.fault(), c.fault) << c.what << ": " << e.what();
            if (c.fault == Fault::NoConvergence) {
                EXPECT_NE(std::string(e.what()).find("criterion reached"), std::string::npos);
            }
        }
    }
}

// The anchors' curves as the model has them.
TEST(Linking, AnchorParametersFollowTheModel) {
    const std::vector<float> a1{0.8f, 1.2f}, b1{-1.0f, 1.0f}, c1{0.2f, 0.25f};
    const std::vector<float> a2{0.9f, 1.1f}, b2{-0.8f, 1.1f}, c2{0.1f, 0.15f};
    const GroupParameters Y{a1, b1, c1}, X{a2, b2, c2};
    // Item 2 is the second entry of each column, so a mistake between counting from 0 and from 1
    // would show in every value below.
    const std::vector<int> second{2};
    const AnchorParameters one = anchor_parameters(ModelKind::OneParameter, Y, X, second);
    EXPECT_EQ(one.aY, std::vector<double>{1.0});
    EXPECT_EQ(one.aX, std::vector<double>{1.0});
    EXPECT_EQ(one.cX, std::vector<double>{0.0});
    // The expected value is the float 1.1f widened to double, which differs from the double 1.1;
    // the comparison is exact.
    EXPECT_EQ(one.bX, std::vector<double>{1.1f});
    const AnchorParameters fixed = anchor_parameters(ModelKind::ThreeParameterFixedC, Y, X, second);
    // With a fixed c the focal curve takes the reference group's 0.25 in place of its own 0.15.
    EXPECT_EQ(fixed.cX, std::vector<double>{0.25f});
    const AnchorParameters free = anchor_parameters(ModelKind::ThreeParameterFreeC, Y, X, second);
    EXPECT_EQ(free.cX, std::vector<double>{0.15f});
    EXPECT_EQ(free.aX, std::vector<double>{1.1f});
}

}  // namespace
}  // namespace torvex::linking

/*
 * Computes A and K from the anchors, either directly from means and spreads or by minimising a
 * characteristic-curve criterion. link first runs check_anchors, then calls the method's function;
 * moment results pass through positive_slope. The curve methods share curve_minimum, which starts
 * from the mean-mean constants, runs an NLopt optimiser and then refines the point with Newton
 * steps on the gradient. One Problem object is shared by both stages and counts their evaluations.
 * The templates serve dichotomous and mixed anchors alike, with overloads chosen by the anchor
 * type.
 */
#include "linking/methods.hpp"
#include "linking/moments.hpp"

#include <nlopt.hpp>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "linking/criterion.hpp"
#include "linking/error.hpp"
#include "linking/mixed.hpp"

namespace torvex::linking {

namespace {

// Compares exactly, so values that differ in the last digit count as different. An empty vector
// gives true, and front() is not reached then.
bool all_equal(const std::vector<double>& v) {
    for (double x : v) {
        if (x != v.front()) return false;
    }
    return true;
}

// Ten significant digits in general format keep small values readable in messages: 1.2e-7 prints
// as 1.2e-07, where std::to_string would give 0.000000.
std::string figure(double x) {
    std::ostringstream s;
    s.precision(10);
    s << x;
    return s.str();
}

Constants positive_slope(Method method, Constants c) {
    // Written as a negated comparison so that NaN fails as well. A zero denominator in a moment
    // formula shows up here as an infinite or NaN slope.
    if (!(c.A > 0.0) || !std::isfinite(c.A) || !std::isfinite(c.K)) {
        throw Error(Fault::NonPositiveSlope, std::string(method_word(method)) +
                                                 " linking gives the slope A = " + figure(c.A) +
                                                 "; it must be a positive number");
    }
    return c;
}

// What the optimiser sees: the criterion and its gradient at x = (A, K), or
// x = (K) under the one-parameter model, with a count of evaluations.
template <class Anchors>
struct Problem {
    CurveCriterion kind;
    bool symmetric;
    double D;
    // Not owned: the anchors must outlive the Problem.
    const Anchors* anchors;
    Quadrature points;
    // Decides the meaning of x everywhere in this struct: true means x = (K) with A held at 1,
    // false means x = (A, K).
    bool slope_fixed;
    int evaluations = 0;

    CriterionValue at(const std::vector<double>& x) {
        // Both the optimiser and the Newton steps come through here, so the count covers the two
        // stages together.
        ++evaluations;
        return criterion_value(kind, symmetric, D, *anchors, points, slope_fixed ? 1.0 : x[0],
                               slope_fixed ? x[0] : x[1]);
    }
    std::vector<double> gradient(const std::vector<double>& x) {
        const CriterionValue v = at(x);
        return slope_fixed ? std::vector<double>{v.dK} : std::vector<double>{v.dA, v.dK};
    }
};

// NLopt's callback. `data` must point to a Problem with the same Anchors type, since the cast is
// unchecked.
template <class Anchors>
double objective(const std::vector<double>& x, std::vector<double>& grad, void* data) {
    auto& p = *static_cast<Problem<Anchors>*>(data);
    const CriterionValue v = p.at(x);
    // NLopt passes an empty gradient when it wants the value only. Otherwise the vector already
    // has the length of x and is filled in place.
    if (!grad.empty()) {
        grad[0] = p.slope_fixed ? v.dK : v.dA;
        if (!p.slope_fixed) grad[1] = v.dK;
    }
    return v.value;
}

// Near the minimum the criterion changes by less than its rounding error
// over steps of 1e-9, so no optimiser that looks at its values can place
// the minimum that closely; the analytic gradient can.  Newton steps on the
// gradient (with its Jacobian by central differences) take the optimiser's
// point to the zero of the gradient; the size of the last step bounds the
// distance that is left.  Returns that size, or infinity when the point is
// no minimum (a Jacobian that is not positive definite) or A would leave
// the positive half-line.
template <class Anchors>
double newton_to_minimum(Problem<Anchors>& p, std::vector<double>& x) {
    const std::size_t n = x.size();
    double last = HUGE_VAL;
    // At most 20 steps, each costing 1 + 2n gradients: 3 for K alone, 5 for A and K. Running out
    // of steps is not signalled separately; the caller judges the returned size.
    for (int step = 0; step < 20; ++step) {
        const std::vector<double> g = p.gradient(x);
        double H[2][2] = {{0.0, 0.0}, {0.0, 0.0}};
        for (std::size_t j = 0; j < n; ++j) {
            // The difference step is relative for large values and absolute for small ones: x = 3
            // gives 3e-5, x = 0.2 gives 1e-5.
            const double h = 1e-5 * std::max(1.0, std::fabs(x[j]));
            std::vector<double> up = x, down = x;
            up[j] += h;
            down[j] -= h;
            const std::vector<double> gu = p.gradient(up), gd = p.gradient(down);
            for (std::size_t i = 0; i < n; ++i) H[i][j] = (gu[i] - gd[i]) / (2.0 * h);
        }
        std::vector<double> dx(n);
        if (n == 1) {
            if (!(H[0][0] > 0.0)) return HUGE_VAL;
            dx[0] = g[0] / H[0][0];
        } else {
            // Finite differences make the two mixed entries slightly unequal, so their mean is
            // used to keep the matrix symmetric.
            const double off = 0.5 * (H[0][1] + H[1][0]);
            const double det = H[0][0] * H[1][1] - off * off;
            // A symmetric 2x2 matrix is positive definite when its first entry and its determinant
            // are positive. Without this test a step could head for a saddle point or a maximum.
            if (!(H[0][0] > 0.0 && det > 0.0)) return HUGE_VAL;
            // Cramer's rule for H dx = g. With H = {{4, 1}, {1, 3}} and g = (0.1, 0.2), det = 11
            // and dx is about (0.0091, 0.0636).
            dx[0] = (H[1][1] * g[0] - off * g[1]) / det;
            dx[1] = (H[0][0] * g[1] - off * g[0]) / det;
        }
        double size = 0.0;
        for (std::size_t i = 0; i < n; ++i) size = std::max(size, std::fabs(dx[i]));
        if (!std::isfinite(size)) return HUGE_VAL;
        // Tested before x is changed, so a refused step is not applied.
        if (!p.slope_fixed && !(x[0] - dx[0] > 0.0)) return HUGE_VAL;
        for (std::size_t i = 0; i < n; ++i) x[i] -= dx[i];
        last = size;
        // Stops far below the 1e-9 the caller asks for, where further steps would mostly follow
        // rounding.
        if (size < 1e-13) break;
    }
    return last;
}

// The shift of the mean b that starts the optimiser when the moment slope
// is no use.
double b_shift(const AnchorParameters& anchors) { return mean(anchors.bY) - mean(anchors.bX); }
// Uses the pooled b's, so a polytomous anchor counts once for each of its thresholds.
double b_shift(const MixedAnchors& anchors) {
    return mean(all_b(anchors, Group::Reference)) - mean(all_b(anchors, Group::Focal));
}

// The minimum of the criterion over the anchors, dichotomous or mixed.
template <class Anchors>
Constants curve_minimum(Method method, ModelKind model, double D, const Anchors& anchors,
                        const Criterion& criterion) {
    Problem<Anchors> problem{method == Method::Haebara ? CurveCriterion::Haebara
                                              : CurveCriterion::StockingLord,
                    criterion.symmetric,
                    D,
                    &anchors,
                    quadrature(criterion),
                    model == ModelKind::OneParameter};

    // The overload follows the anchor type. mean_mean does not reject a bad slope itself, which
    // lets this function fall back to another start.
    Constants start = mean_mean(model, anchors);
    if (!(start.A > 0.0) || !std::isfinite(start.A)) {
        start.A = 1.0;  // no usable moment slope: start from the identity slope
        start.K = b_shift(anchors);
    }
    std::vector<double> x = problem.slope_fixed ? std::vector<double>{start.K}
                                                : std::vector<double>{start.A, start.K};

    // Sequential quadratic programming with the analytic gradient, then
    // Newton steps on the gradient to settle the last digits.
    nlopt::opt opt(nlopt::LD_SLSQP, static_cast<unsigned>(x.size()));
    // The optimiser keeps the address of `problem`, which therefore has to live until optimize
    // returns.
    opt.set_min_objective(objective<Anchors>, &problem);
    if (!problem.slope_fixed) {
        // A stays positive: the focal discriminations are divided by it.
        opt.set_lower_bounds({1e-6, -HUGE_VAL});
    }
    opt.set_xtol_abs(1e-10);
    opt.set_maxeval(1000);

    double value = 0.0;
    std::string why;
    // NLopt's C++ interface reports failures by throwing. The reason is kept in `why`, so that one
    // error below can add the evaluation count and the criterion value.
    try {
        const nlopt::result result = opt.optimize(x, value);
        if (result == nlopt::MAXEVAL_REACHED) why = "the evaluation limit was reached";
    } catch (const std::exception& e) {
        why = std::string("the optimiser stopped: ") + e.what();
    }
    // Runs only after the optimiser has succeeded. The infinity returned for a point that is no
    // minimum fails this comparison too.
    if (why.empty() && !(newton_to_minimum(problem, x) <= 1e-9)) {
        why = "no minimum was found near the optimiser's point";
    }
    // The Newton steps have moved x, so the optimiser's own value belongs to an older point. This
    // evaluation is counted as well.
    value = problem.at(x).value;
    if (!why.empty() || !std::isfinite(value)) {
        if (why.empty()) why = "the criterion is no number";
        throw Error(Fault::NoConvergence,
                    std::string(method_word(method)) +
                        " linking did not converge to 1e-9 in A and K (" + why + " after " +
                        std::to_string(problem.evaluations) + " evaluations); the criterion reached " +
                        figure(value));
    }
    Constants c;
    c.A = problem.slope_fixed ? 1.0 : x[0];
    c.K = problem.slope_fixed ? x[0] : x[1];
    c.criterion = value;
    c.iterations = problem.evaluations;
    return c;
}

}  // namespace

// One anchor is enough for two ratios of means, while a spread needs two different b's.
int anchors_needed(Method method) { return method == Method::MeanMean ? 1 : 2; }

void check_anchors(Method method, const AnchorParameters& anchors) {
    const int needed = anchors_needed(method);
    if (static_cast<int>(anchors.size()) < needed) {
        throw Error(Fault::TooFewAnchors,
                    std::string(method_word(method)) + " linking needs at least " +
                        std::to_string(needed) + (needed == 1 ? " anchor" : " anchors") +
                        ", and " + std::to_string(anchors.size()) +
                        (anchors.size() == 1 ? " is" : " are") + " left");
    }
    // Equal b's make a spread zero, so mean-sigma would divide by zero or give A = 0. The count is
    // tested first, and if both groups are flat the message names the reference group.
    if (needed == 2 && (all_equal(anchors.bY) || all_equal(anchors.bX))) {
        throw Error(Fault::ZeroSpread,
                    std::string(method_word(method)) +
                        " linking needs anchors whose difficulties differ, in each group; in " +
                        (all_equal(anchors.bY) ? "the reference" : "the focal") +
                        " group they are all equal");
    }
}

Constants mean_mean(ModelKind model, const AnchorParameters& p) {
    Constants c;
    // The slope divides the focal a's, so this ratio brings their mean to the reference mean.
    // Means of 1.5 and 1.0 give A = 1.5.
    c.A = model == ModelKind::OneParameter ? 1.0 : mean(p.aX) / mean(p.aY);
    // K maps the focal mean b onto the reference mean. With A = 1.5 and means 0.4 (reference) and
    // 0.2 (focal), K = 0.4 - 0.3 = 0.1.
    c.K = mean(p.bY) - c.A * mean(p.bX);
    return c;
}

Constants mean_sigma(ModelKind model, const AnchorParameters& p) {
    Constants c;
    // Multiplying the focal b's by this ratio gives them the reference spread; K then aligns the
    // means.
    c.A = model == ModelKind::OneParameter ? 1.0 : spread(p.bY) / spread(p.bX);
    c.K = mean(p.bY) - c.A * mean(p.bX);
    return c;
}

Constants characteristic_curve(Method method, ModelKind model, double D,
                               const AnchorParameters& anchors, const Criterion& criterion) {
    return curve_minimum(method, model, D, anchors, criterion);
}

Constants characteristic_curve(Method method, ModelKind model, double D,
                               const MixedAnchors& anchors, const Criterion& criterion) {
    // Without polytomous anchors the dichotomous path is taken, so both overloads give the same
    // result for the same anchors.
    if (anchors.polytomous.empty())
        return characteristic_curve(method, model, D, anchors.dichotomous, criterion);
    return curve_minimum(method, model, D, anchors, criterion);
}

Constants link(Method method, ModelKind model, double D, const AnchorParameters& anchors,
               const Criterion& criterion) {
    // Has to come first: the formulas below divide by means and spreads without testing them.
    check_anchors(method, anchors);
    switch (method) {
        case Method::MeanMean: return positive_slope(method, mean_mean(model, anchors));
        case Method::MeanSigma: return positive_slope(method, mean_sigma(model, anchors));
        case Method::Haebara:
        case Method::StockingLord:
            return characteristic_curve(method, model, D, anchors, criterion);
        case Method::Given: break;
    }
    throw Error(Fault::BadSetting, "linking with given constants computes nothing");
}

Constants link(Method method, ModelKind model, double D, const MixedAnchors& anchors,
               const Criterion& criterion) {
    if (anchors.polytomous.empty()) {
        return link(method, model, D, anchors.dichotomous, criterion);
    }
    // This overload also checks that each polytomous pair fits together, and counts b parameters
    // instead of anchors.
    check_anchors(method, anchors);
    switch (method) {
        case Method::MeanMean: return positive_slope(method, mean_mean(model, anchors));
        case Method::MeanSigma: return positive_slope(method, mean_sigma(model, anchors));
        case Method::Haebara:
        case Method::StockingLord:
            return characteristic_curve(method, model, D, anchors, criterion);
        case Method::Given: break;
    }
    throw Error(Fault::BadSetting, "linking with given constants computes nothing");
}

}  // namespace torvex::linking

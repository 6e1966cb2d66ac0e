/*
 * Calibrates a test that may mix dichotomous, graded and partial credit items, by EM over a fixed
 * quadrature grid, with priors where the settings have them active. lay_out checks the data and
 * builds the Layout that the later steps read; start gives the first beta, and run_em_cycles works
 * on it through expected_counts (E-step) and maximise (M-step). Beta holds one contiguous block
 * per item in internal form: slope, intercepts d_k, logit of c. calibrate_mixed then turns the
 * final beta into a, b and c, and inverts the information, carried over to those parameters, for
 * the standard errors. mixed_log_likelihood goes the other way, from given estimates back to beta
 * and through a single E-step.
 */
#include "calibration/mixed_format.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <Eigen/Cholesky>
#include <Eigen/Dense>
#include <Eigen/Eigenvalues>

#include "calibration/category_curve.hpp"
#include "calibration/em_cycles.hpp"
#include "calibration/error.hpp"
#include "calibration/priors.hpp"
#include "numeric/gauss_hermite.hpp"
#include "parallel/pool.hpp"

namespace torvex::calibration {

namespace {

using detail::CurveKind;
using detail::CurveShape;
using Matrix = Eigen::MatrixXd;
using Vector = Eigen::VectorXd;

// Stands for a standard error or condition number that was not obtained; the standard error of a
// fixed a or c is 0 instead.
constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();
// Where the M-step keeps an estimate that runs away, beyond the reported
// bounds, so that such an item stops changing and is reported as Boundary.
constexpr double slope_clamp = 1.5 * MAX_SLOPE;
constexpr double difficulty_clamp = 1.5 * MAX_DIFFICULTY;
// Bounds the logit of c: logistic(-12) is about 6e-6, so c can sink close to 0 while its logit
// stays finite.
constexpr double logit_clamp = 12.0;

// Gives at most 256 chunks of at least 256 rows: 1000 rows make 4 chunks of up to 256, 100000 rows
// make 256 chunks of up to 391. The size depends on the number of rows alone, not on the threads,
// so the chunked sums round the same way on any number of them.
std::size_t row_chunk(std::size_t rows) { return std::max<std::size_t>(256, (rows + 255) / 256); }

bool is_dichotomous(ItemModel m) { return !is_polytomous(m); }

// The problem laid out: per item its curve, its place in beta and in the
// table of categories.
struct Layout {
    // A copy, so the Layout does not depend on how long the caller's settings live.
    CalibrationSettings settings;
    std::int32_t points = 0;
    std::vector<double> node, log_weight;
    std::vector<CurveShape> shape;
    std::vector<std::int32_t> offset;    // first index in beta
    std::vector<std::int32_t> category;  // first row of the item's categories (sum of m + 1)
    std::int32_t categories = 0;
    std::int32_t size = 0;
    // Compressed rows.
    std::int32_t items = 0;
    // Row by row, rows() * items cells, with MISSING_RESPONSE where an item was not answered. Rows
    // with no answer at all are not kept here.
    std::vector<std::int8_t> cells;
    std::vector<double> weight;
    // The sum of the kept weights, not the number of kept rows; the BIC uses it as the sample
    // size.
    double persons = 0.0;
    std::int64_t empty_rows = 0;
    std::size_t rows() const { return weight.size(); }
};

CurveShape shape_of(const ItemSpec& spec, const CalibrationSettings& s) {
    CurveShape c;
    const ItemModelInfo& info = item_model_info(spec.model);
    c.steps = spec.categories - 1;
    c.has_a = !info.unit_slope;
    switch (info.family) {
        case ItemFamily::Dichotomous:
            c.kind = CurveKind::Dichotomous;
            if (spec.model == ItemModel::ThreePL) {
                // The run's settings decide whether c is estimated. A free c takes one more place
                // in the item's block of beta, directly after its only intercept, at d_at(1) + 1.
                c.free_c = s.model != ModelKind::ThreeParameterFixedC;
                c.fixed_c = c.free_c ? 0.0 : s.fixed_c;
            }
            break;
        case ItemFamily::Graded: c.kind = CurveKind::Graded; break;
        case ItemFamily::GeneralizedPartialCredit: c.kind = CurveKind::PartialCredit; break;
    }
    return c;
}

Layout lay_out(const Responses& responses, std::span<const ItemSpec> items, const CalibrationSettings& s) {
    check_settings(s);
    // Must come before anything is laid out: the later steps use scores as table indices, and
    // start() divides by category counts, without testing them again.
    check_mixed(responses, items);
    Layout p;
    p.settings = s;
    p.points = s.points;
    const GaussHermiteRule rule = gauss_hermite(s.points);
    if (static_cast<std::int32_t>(rule.theta.size()) != s.points)
        throw Error(Fault::BadSetting, "no Gauss-Hermite rule of " + std::to_string(s.points) + " points");
    p.node = rule.theta;
    // A node whose weight underflowed to 0 gets a huge negative log instead of minus infinity. The
    // sums over items then stay finite, and the node's share in a posterior comes out as exp of a
    // huge negative number, which is 0.
    for (double w : rule.weight) p.log_weight.push_back(w > 0.0 ? std::log(w) : -1e300);
    p.items = responses.items;
    for (const ItemSpec& spec : items) {
        p.shape.push_back(shape_of(spec, s));
        // Both starts are running totals, read before the item's own size is added. A two-category
        // item with a slope and no free c, followed by a four-category graded item with a slope,
        // gives offsets 0 and 2 with size 6, and category starts 0 and 2 with 6 categories.
        p.offset.push_back(p.size);
        p.size += p.shape.back().size();
        p.category.push_back(p.categories);
        p.categories += spec.categories;
    }
    const Responses compressed = compress_patterns(responses);
    const auto J = static_cast<std::size_t>(responses.items);
    // Counted on the rows as given, before compression and without weights, so this is a number of
    // input rows.
    for (std::size_t row = 0; row < responses.rows(); ++row) {
        bool any = false;
        for (std::size_t j = 0; j < J && !any; ++j) any = responses.cell(row, static_cast<std::int32_t>(j)) != MISSING_RESPONSE;
        if (!any) p.empty_rows += 1;
    }
    for (std::size_t row = 0; row < compressed.rows(); ++row) {
        bool any = false;
        for (std::size_t j = 0; j < J && !any; ++j) any = compressed.cell(row, static_cast<std::int32_t>(j)) != MISSING_RESPONSE;
        // A row with no answers adds no count to any item. Dropping it also keeps its weight out
        // of persons, and so out of the check below and the BIC.
        if (!any) continue;
        p.cells.insert(p.cells.end(), compressed.cells.begin() + static_cast<std::ptrdiff_t>(row * J),
                       compressed.cells.begin() + static_cast<std::ptrdiff_t>((row + 1) * J));
        p.weight.push_back(compressed.weight[row]);
        p.persons += compressed.weight[row];
    }
    // Weights count here, not rows: 40 patterns of weight 10 are 400 persons.
    if (p.persons < static_cast<double>(p.size))
        throw Error(Fault::TooFewPersons,
                    "only " + std::to_string(static_cast<long long>(std::llround(p.persons))) +
                        " persons answered: the test has " + std::to_string(p.size) + " parameters to estimate");
    return p;
}

// The expected counts of each category at each node, and the
// log-likelihood.
struct Counts {
    double log_likelihood = 0.0;
    std::vector<double> r;  // categories * points
};

// log P of every category at every node: categories * points.
std::vector<double> log_table(const Layout& p, const std::vector<double>& beta, bool& valid) {
    const auto Q = static_cast<std::size_t>(p.points);
    // Entry (category[j] + x) * Q + q is item j's score x at node q. The nodes of one category lie
    // side by side, so the E-step adds a response to a row as one run over Q consecutive values.
    // The counts in Counts::r use the same index.
    std::vector<double> table(static_cast<std::size_t>(p.categories) * Q);
    std::array<double, detail::MAX_LOCAL + 1> lp{};
    valid = true;
    for (std::size_t j = 0; j < p.shape.size(); ++j) {
        const CurveShape& s = p.shape[j];
        const double* par = &beta[static_cast<std::size_t>(p.offset[j])];
        for (std::size_t q = 0; q < Q; ++q) {
            detail::category_log_probabilities(s, par, p.settings.D, p.node[q], lp.data());
            for (int x = 0; x <= s.steps; ++x) {
                // One value that is not finite spoils the whole beta, because any row's sum might
                // need it.
                if (!std::isfinite(lp[x])) valid = false;
                table[(static_cast<std::size_t>(p.category[j]) + static_cast<std::size_t>(x)) * Q + q] = lp[x];
            }
        }
    }
    return table;
}

// Each row's posterior over the nodes (unweighted, into post when given)
// and the counts; the rows in fixed chunks added in order.
Counts expected_counts(const Layout& p, const std::vector<double>& beta, std::vector<double>* post = nullptr) {
    const auto Q = static_cast<std::size_t>(p.points);
    const auto J = static_cast<std::size_t>(p.items);
    const auto C = static_cast<std::size_t>(p.categories);
    Counts out;
    bool valid = true;
    const std::vector<double> table = log_table(p, beta, valid);
    // An impossible beta yields minus infinity, which the caller can compare like any other
    // log-likelihood. The counts stay empty and post is not touched, so such a result must not be
    // passed on to item_objective, which indexes r.
    if (!valid) {
        out.log_likelihood = -std::numeric_limits<double>::infinity();
        return out;
    }
    const std::size_t rows = p.rows();
    if (post) post->assign(rows * Q, 0.0);
    const std::size_t chunk = row_chunk(rows), chunks = (rows + chunk - 1) / chunk;
    // Each chunk owns C * Q counts and one last slot for its log-likelihood, so parallel chunks
    // never write to the same element.
    const std::size_t stride = C * Q + 1;
    std::vector<double> sums(chunks * stride, 0.0);
    parallel::for_each(chunks, 1, [&](std::size_t ch) {
        double* s = &sums[ch * stride];
        std::vector<double> acc(Q);
        const std::size_t end = std::min(rows, (ch + 1) * chunk);
        for (std::size_t i = ch * chunk; i < end; ++i) {
            const std::int8_t* x = &p.cells[i * J];
            for (std::size_t q = 0; q < Q; ++q) acc[q] = p.log_weight[q];
            for (std::size_t j = 0; j < J; ++j) {
                // A missing response leaves the row's likelihood as it is; the item is taken as
                // not presented rather than as wrong.
                if (x[j] == MISSING_RESPONSE) continue;
                const double* t = &table[(static_cast<std::size_t>(p.category[j]) + static_cast<std::size_t>(x[j])) * Q];
                for (std::size_t q = 0; q < Q; ++q) acc[q] += t[q];
            }
            // The largest log term is taken out before exponentiating, as a long test's likelihood
            // would underflow to 0. With terms -800 and -801, both plain exponentials are 0; less
            // the top they are 1 and 0.368, the sum is 1.368 and the row's log-likelihood is -800
            // + 0.313. The sum is at least 1, so the divisions by it are sound.
            const double top = *std::max_element(acc.begin(), acc.end());
            double sum = 0.0;
            for (std::size_t q = 0; q < Q; ++q) sum += acc[q] = std::exp(acc[q] - top);
            const double w = p.weight[i];
            s[C * Q] += w * (top + std::log(sum));
            if (post) {
                for (std::size_t q = 0; q < Q; ++q) (*post)[i * Q + q] = acc[q] / sum;
            }
            // Normalises the posterior and applies the row's weight in one factor. Over all nodes
            // the row thus adds exactly w, up to rounding, to the counts of each item it answered.
            const double scale = w / sum;
            for (std::size_t q = 0; q < Q; ++q) acc[q] *= scale;
            for (std::size_t j = 0; j < J; ++j) {
                if (x[j] == MISSING_RESPONSE) continue;
                double* r = &s[(static_cast<std::size_t>(p.category[j]) + static_cast<std::size_t>(x[j])) * Q];
                for (std::size_t q = 0; q < Q; ++q) r[q] += acc[q];
            }
        }
    });
    out.r.assign(C * Q, 0.0);
    // Floating-point addition depends on its order; adding the chunks by index rather than as they
    // finish keeps the result the same from run to run.
    for (std::size_t ch = 0; ch < chunks; ++ch) {
        const double* s = &sums[ch * stride];
        for (std::size_t i = 0; i < C * Q; ++i) out.r[i] += s[i];
        out.log_likelihood += s[C * Q];
    }
    return out;
}

// An item's priors in its local parameters: log a normal, b_k normal for
// each threshold or step, c beta (3PL with c free).
double add_item_prior(const Layout& p, std::size_t j, const double* par, double* g, double* hess) {
    // Adds to g and hess without clearing them, so the caller zeroes them first; either may be
    // null. hess is the item's n by n block, row by row.
    const CurveShape& s = p.shape[j];
    const int n = s.size();
    const CalibrationSettings& st = p.settings;
    const double a = s.has_a ? par[0] : 1.0;
    double f = 0.0;
    if (s.has_a && st.priors.log_a.active) {
        // The item's own has_a has already settled that there is a slope, so its prior is asked
        // for under a two-parameter model whatever the run's model is.
        CalibrationSettings two = st;
        two.model = ModelKind::TwoParameter;
        const detail::ItemPrior pr = detail::slope_prior(two, a);
        f += pr.value;
        if (g) g[0] += pr.gradient[0];
        if (hess) hess[0] += pr.hessian[0][0];
    }
    const int steps = s.kind == CurveKind::Dichotomous ? 1 : s.steps;
    const bool free_c = s.kind == CurveKind::Dichotomous && s.free_c;
    // item_prior is called once per threshold below. With the slope's prior left on, an item of
    // three steps would count it three more times on top of the one added above.
    CalibrationSettings no_slope = st;
    no_slope.priors.log_a.active = false;
    for (int k = 1; k <= steps; ++k) {
        const int id = s.d_at(k);
        const double c = free_c ? detail::logistic(par[id + 1]) : 0.0;
        const detail::ItemPrior pr = detail::item_prior(no_slope, a, par[id], c, free_c && k == 1, false);
        f += pr.value;
        // Maps the (a, d, c) order of item_prior to places in the item's block, -1 for a parameter
        // the item does not have. The slope's place matters even with its own prior off: the prior
        // on b = -d / a also changes with a.
        const std::array<int, 3> at{s.has_a ? 0 : -1, id, free_c ? id + 1 : -1};
        for (int v = 0; v < 3; ++v) {
            if (at[v] < 0) continue;
            if (g) g[at[v]] += pr.gradient[v];
            if (!hess) continue;
            for (int w = 0; w < 3; ++w)
                if (at[w] >= 0) hess[at[v] * n + at[w]] += pr.hessian[v][w];
        }
    }
    return f;
}

// Item j's M-step objective (its expected complete-data log-likelihood and
// priors) with its gradient and Hessian when asked.
double item_objective(const Layout& p, const Counts& counts, std::size_t j, const double* par, double* g,
                      double* hess) {
    const CurveShape& s = p.shape[j];
    const int n = s.size();
    const auto Q = static_cast<std::size_t>(p.points);
    if (g) std::fill(g, g + n, 0.0);
    if (hess) std::fill(hess, hess + n * n, 0.0);
    double f = 0.0;
    std::array<double, detail::MAX_LOCAL + 1> r{};
    for (std::size_t q = 0; q < Q; ++q) {
        double any = 0.0;
        for (int x = 0; x <= s.steps; ++x) {
            r[x] = counts.r[(static_cast<std::size_t>(p.category[j]) + static_cast<std::size_t>(x)) * Q + q];
            any += r[x];
        }
        // A node that no one is expected at adds nothing to the value or its derivatives.
        if (any <= 0.0) continue;
        if (g) {
            detail::add_category_terms(s, par, p.settings.D, p.node[q], r.data(), f, g, hess);
        } else {
            // The value alone, for the trial points of the line search. The test on r[x] below
            // keeps a zero count times a log-probability of minus infinity from turning the sum
            // into NaN. This path adds no curve terms to hess, so a caller that wants the Hessian
            // must pass g as well.
            std::array<double, detail::MAX_LOCAL + 1> lp{};
            detail::category_log_probabilities(s, par, p.settings.D, p.node[q], lp.data());
            for (int x = 0; x <= s.steps; ++x)
                if (r[x] != 0.0) f += r[x] * lp[x];
        }
    }
    return f + add_item_prior(p, j, par, g, hess);
}

void clamp_item(const Layout& p, std::size_t j, double* par) {
    const CurveShape& s = p.shape[j];
    // The slope comes first because the intercepts' limit is derived from it. With a prior on log
    // a the slope has to stay positive for the logarithm to exist; without one it may go negative.
    if (s.has_a) par[0] = std::clamp(par[0], p.settings.priors.log_a.active ? 1e-3 : -slope_clamp, slope_clamp);
    const double a = s.has_a ? par[0] : 1.0;
    // The bound is meant for b = -d / a, so it is scaled by |a|: at a = 0.5 an intercept may reach
    // half of difficulty_clamp, which is |b| = difficulty_clamp. The floor of 1e-8 keeps the range
    // from closing to a single point at a = 0.
    const double limit = difficulty_clamp * std::max(std::abs(a), 1e-8);
    const int steps = s.kind == CurveKind::Dichotomous ? 1 : s.steps;
    for (int k = 1; k <= steps; ++k) par[s.d_at(k)] = std::clamp(par[s.d_at(k)], -limit, limit);
    if (s.kind == CurveKind::Dichotomous && s.free_c)
        par[s.d_at(1) + 1] = std::clamp(par[s.d_at(1) + 1], -logit_clamp, logit_clamp);
}

// Damped Newton on one item: a Levenberg shift where the Hessian is not
// negative definite, step halving where the objective would fall (or a
// graded item's thresholds would lose their order).
void solve_item(const Layout& p, const Counts& counts, std::size_t j, double* par) {
    const int n = p.shape[j].size();
    std::array<double, detail::MAX_LOCAL> grad{}, trial{};
    std::array<double, detail::MAX_LOCAL * detail::MAX_LOCAL> hess{};
    double f = item_objective(p, counts, j, par, grad.data(), hess.data());
    // No usable starting point: the item keeps its current parameters for this cycle.
    if (!std::isfinite(f)) return;
    // Fixed-capacity matrices: no allocation in the items' parallel loop.
    using Small = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, 0, detail::MAX_LOCAL, detail::MAX_LOCAL>;
    using SmallVector = Eigen::Matrix<double, Eigen::Dynamic, 1, 0, detail::MAX_LOCAL, 1>;
    for (int iteration = 0; iteration < 50; ++iteration) {
        Small neg(n, n);
        SmallVector g(n);
        for (int v = 0; v < n; ++v) {
            g(v) = grad[v];
            // Negated because this is a maximisation: near a maximum the Hessian is negative
            // definite, and Cholesky needs a positive definite matrix.
            for (int w = 0; w < n; ++w) neg(v, w) = -hess[v * n + w];
        }
        double shift = 0.0;
        Eigen::LLT<Small> llt(neg);
        // The sum is tested as well because a NaN might get through the factorisation unnoticed.
        // neg itself does not change in the loop, so entries that are not finite always end in the
        // return below, once the shift is too large.
        while (llt.info() != Eigen::Success || !std::isfinite(neg.sum())) {
            // Starts tiny relative to the largest diagonal entry and grows tenfold: with a largest
            // entry of 99 the shifts are 1e-4, 1e-3, 1e-2 and so on. A larger shift turns the step
            // towards the plain gradient and shortens it.
            shift = shift == 0.0 ? 1e-6 * (1.0 + neg.diagonal().cwiseAbs().maxCoeff()) : shift * 10.0;
            if (!std::isfinite(shift) || shift > 1e12) return;
            llt.compute(neg + shift * Small::Identity(n, n));
        }
        const SmallVector step = llt.solve(g);
        double length = 1.0;
        bool accepted = false;
        double ft = 0.0;
        for (int halving = 0; halving < 40; ++halving, length *= 0.5) {
            for (int v = 0; v < n; ++v) trial[v] = par[v] + length * step(v);
            // Clamped before it is judged, so the objective compared is that of the point which
            // would really be taken.
            clamp_item(p, j, trial.data());
            ft = item_objective(p, counts, j, trial.data(), nullptr, nullptr);
            // A fall of a relative 1e-12 is let through: close to the maximum the true gain is
            // smaller than the rounding in f, and a strict test would reject good steps. The
            // shortest length tried is 2^-39, about 2e-12.
            if (std::isfinite(ft) && ft >= f - 1e-12 * std::abs(f)) {
                accepted = true;
                break;
            }
        }
        // par still holds the last accepted point, so giving up here loses nothing.
        if (!accepted) return;
        double moved = 0.0;
        for (int v = 0; v < n; ++v) {
            // Measured after clamping, so an item pressed against a bound shows no movement and
            // stops, even though its gradient is not zero there.
            moved = std::max(moved, std::abs(trial[v] - par[v]));
            par[v] = trial[v];
        }
        f = item_objective(p, counts, j, par, grad.data(), hess.data());
        if (moved < 1e-10) return;
    }
}

// Given the counts, the objective is a sum of one term per item with no parameter in common, so
// the items can be solved apart and in parallel. Each solve writes only its own block of next,
// starting from the current beta.
std::vector<double> maximise(const Layout& p, const Counts& counts, const std::vector<double>& beta) {
    std::vector<double> next = beta;
    parallel::for_each(p.shape.size(), 1, [&](std::size_t j) {
        solve_item(p, counts, j, &next[static_cast<std::size_t>(p.offset[j])]);
    });
    return next;
}

// With no gradient or Hessian passed, add_item_prior returns just the value.
double log_prior(const Layout& p, const std::vector<double>& beta) {
    double sum = 0.0;
    for (std::size_t j = 0; j < p.shape.size(); ++j)
        sum += add_item_prior(p, j, &beta[static_cast<std::size_t>(p.offset[j])], nullptr, nullptr);
    return sum;
}

// The reported values (a, b_k, c) of beta, in its order.
std::vector<double> reported(const Layout& p, const std::vector<double>& beta) {
    std::vector<double> out(beta.size());
    for (std::size_t j = 0; j < p.shape.size(); ++j) {
        const CurveShape& s = p.shape[j];
        const double* par = &beta[static_cast<std::size_t>(p.offset[j])];
        double* o = &out[static_cast<std::size_t>(p.offset[j])];
        const double a = s.has_a ? par[0] : 1.0;
        if (s.has_a) o[0] = a;
        const int steps = s.kind == CurveKind::Dichotomous ? 1 : s.steps;
        // Inverts d_k = -a b_k: a = 2 and d = -1 give b = 0.5. Without a slope parameter the
        // division is by 1.
        for (int k = 1; k <= steps; ++k) o[s.d_at(k)] = -par[s.d_at(k)] / a;
        if (s.kind == CurveKind::Dichotomous && s.free_c) o[s.d_at(1) + 1] = detail::logistic(par[s.d_at(1) + 1]);
    }
    return out;
}

// Starting values: a = 1; a dichotomous or graded item's intercepts from
// the shares scoring at least k (those of a normal ogive's average over
// N(0, 1), as calibrate() starts), kept in order; a partial credit item's
// steps from the log ratios of adjacent categories' counts; c at the
// prior's mode (or 0.2).
std::vector<double> start(const Layout& p) {
    std::vector<double> beta(static_cast<std::size_t>(p.size), 0.0);
    const double D = p.settings.D;
    const auto J = static_cast<std::size_t>(p.items);
    // Weighted count of each score of each item, in the same rows as the table of categories.
    std::vector<double> n(static_cast<std::size_t>(p.categories), 0.0);
    for (std::size_t i = 0; i < p.rows(); ++i)
        for (std::size_t j = 0; j < J; ++j) {
            const std::int8_t x = p.cells[i * J + j];
            if (x != MISSING_RESPONSE) n[static_cast<std::size_t>(p.category[j] + x)] += p.weight[i];
        }
    const BetaPrior& cp = p.settings.priors.c;
    // The mode of a beta prior is (alpha - 1) / (alpha + beta - 2): alpha = 5 and beta = 17 give 4
    // / 20 = 0.2. The formula is used only when its denominator is positive.
    const double c0 = cp.active && cp.alpha + cp.beta > 2.0 ? (cp.alpha - 1.0) / (cp.alpha + cp.beta - 2.0) : 0.2;
    // Averaging a logistic curve over N(0, 1) flattens it by about sqrt(1 + pi D^2 / 8), so the
    // logit of an observed share is stretched by as much and then divided by D. At D = 1 the
    // factor is 1.18, and a share of 0.75 starts at 1.10 * 1.18 = 1.30.
    const double spread = std::sqrt(1.0 + 3.14159265358979 * D * D / 8.0) / D;
    for (std::size_t j = 0; j < J; ++j) {
        const CurveShape& s = p.shape[j];
        double* par = &beta[static_cast<std::size_t>(p.offset[j])];
        const double* nj = &n[static_cast<std::size_t>(p.category[j])];
        double total = 0.0;
        for (int x = 0; x <= s.steps; ++x) total += nj[x];
        if (s.has_a) par[0] = 1.0;
        if (s.kind == CurveKind::PartialCredit) {
            // Counts of 50 and then 100 give log 2 times the spread. check_mixed has refused any
            // item with an unused category, so neither count is 0 and the logarithm is finite.
            for (int k = 1; k <= s.steps; ++k) par[s.d_at(k)] = std::log(nj[k] / nj[k - 1]) * spread;
        } else {
            double c = s.fixed_c;
            if (s.kind == CurveKind::Dichotomous && s.free_c) {
                // Kept off 0 and 1 so that the logit below is finite and the division by 1 - c
                // further down is possible.
                c = std::clamp(c0, 0.01, 0.5);
                par[s.d_at(1) + 1] = std::log(c / (1.0 - c));
            }
            double above = total, last = std::numeric_limits<double>::infinity();
            for (int k = 1; k <= s.steps; ++k) {
                // Leaves the weight of those scoring at least k: counts of 20, 30 and 50 give 80
                // and then 50 of 100.
                above -= nj[k - 1];
                // Takes out the part of the share that c alone explains: with c = 0.2, a share of
                // 0.6 becomes 0.4 / 0.8 = 0.5, an intercept of 0. The clamp on the next line
                // covers shares below c, which come out negative and have no logit.
                double share = (above / total - c) / (1.0 - c);
                share = std::clamp(share, 0.02, 0.98);
                // Shares held at the same clamp would give equal intercepts, and a graded item's
                // must fall strictly. Each is therefore put at least 0.05 under the one before;
                // the first is compared with infinity and so is free.
                const double d = std::min(std::log(share / (1.0 - share)) * spread, last - 0.05);
                par[s.d_at(k)] = d;
                last = d;
            }
        }
        clamp_item(p, j, par);
    }
    return beta;
}

using Fit = detail::EmFit<Counts>;

// The EM cycles with SQUAREM, as calibrate() runs them.
Fit estimate(const Layout& p) {
    // The model's E-step and M-step for the shared EM cycles.
    struct Model {
        const Layout& p;
        Counts counts(const std::vector<double>& beta) const { return expected_counts(p, beta); }
        // The qualified name reaches the free function, which the member of the same name would
        // otherwise hide.
        double log_prior(const std::vector<double>& beta) const { return calibration::log_prior(p, beta); }
        std::vector<double> reported(const std::vector<double>& beta) const { return calibration::reported(p, beta); }
        std::vector<double> maximise(const Counts& counts, const std::vector<double>& beta) const {
            return calibration::maximise(p, counts, beta);
        }
        // An extrapolated SQUAREM point can leave the bounds that solve_item keeps; this brings
        // each item's block back inside them.
        void clamp(std::vector<double>& beta) const {
            for (std::size_t j = 0; j < p.shape.size(); ++j)
                clamp_item(p, j, &beta[static_cast<std::size_t>(p.offset[j])]);
        }
    };
    Fit fit;
    fit.beta = start(p);
    detail::run_em_cycles(fit, p.settings, Model{p});
    return fit;
}

// The information in the internal parameters.  Louis' identity: the
// marginal log-likelihood's Hessian is
//   sum_i w_i [ E_i(H_iq) + E_i((s_iq - g_i)(s_iq - g_i)') ],
// s_iq the complete-data gradient of row i at node q, g_i its posterior
// mean; E_i(H) summed over rows is the M-step's Hessian at the expected
// counts.  The cross-product form is sum_i w_i g_i g_i' (with the priors'
// Hessian).  Rows in fixed chunks, each its own matrix, added in order.
Matrix information(const Layout& p, const Fit& fit, bool observed) {
    const auto P = static_cast<Eigen::Index>(p.size);
    const auto Q = static_cast<std::size_t>(p.points);
    const auto J = static_cast<std::size_t>(p.items);
    Matrix info = Matrix::Zero(P, P);
    // -E(H) (or the priors' alone) block by block.
    for (std::size_t j = 0; j < p.shape.size(); ++j) {
        const int n = p.shape[j].size();
        std::array<double, detail::MAX_LOCAL> g{};
        std::array<double, detail::MAX_LOCAL * detail::MAX_LOCAL> h{};
        const double* par = &fit.beta[static_cast<std::size_t>(p.offset[j])];
        if (observed) {
            // fit.counts must be the expected counts at fit.beta itself, since the identity holds
            // only when both belong to the same point. The priors' Hessian is already included in
            // this call.
            item_objective(p, fit.counts, j, par, g.data(), h.data());
        } else {
            std::fill(h.begin(), h.end(), 0.0);
            add_item_prior(p, j, par, g.data(), h.data());
        }
        for (int v = 0; v < n; ++v)
            for (int w = 0; w < n; ++w) info(p.offset[j] + v, p.offset[j] + w) -= h[static_cast<std::size_t>(v * n + w)];
    }
    // Each category's complete-data gradient at each node.
    std::vector<double> score(static_cast<std::size_t>(p.categories) * Q * detail::MAX_LOCAL, 0.0);
    for (std::size_t j = 0; j < J; ++j) {
        const CurveShape& s = p.shape[j];
        const double* par = &fit.beta[static_cast<std::size_t>(p.offset[j])];
        std::array<double, detail::MAX_LOCAL + 1> unit{};
        for (int x = 0; x <= s.steps; ++x) {
            unit.fill(0.0);
            // A count of one in a single category makes add_category_terms return the gradient of
            // that category's log-probability alone. Tabulating it here spares the loop over rows
            // from evaluating any curve.
            unit[x] = 1.0;
            for (std::size_t q = 0; q < Q; ++q) {
                double f = 0.0;
                double* out = &score[((static_cast<std::size_t>(p.category[j] + x)) * Q + q) * detail::MAX_LOCAL];
                detail::add_category_terms(s, par, p.settings.D, p.node[q], unit.data(), f, out, nullptr);
            }
        }
    }
    std::vector<double> post;
    // The posteriors come without the row weights, which enter further down through square roots.
    expected_counts(p, fit.beta, &post);
    const std::size_t rows = p.rows();
    // At most 64 chunks, fewer than the E-step's 256, because every chunk holds a full P by P
    // matrix until the final sum.
    const std::size_t chunk = std::max<std::size_t>(256, (rows + 63) / 64), chunks = (rows + chunk - 1) / chunk;
    std::vector<Matrix> parts(chunks);
    parallel::for_each(chunks, 1, [&](std::size_t ch) {
        const std::size_t begin = ch * chunk, end = std::min(rows, begin + chunk);
        Matrix part = Matrix::Zero(P, P);
        // The observed form produces up to one row of y per node for each pattern, so y is emptied
        // in blocks of 1024. The cross-product form produces one row per pattern, and its buffer
        // holds the entire chunk.
        const std::size_t block = observed ? 1024 : end - begin;
        Matrix y(static_cast<Eigen::Index>(observed ? block : block), P);
        Eigen::Index filled = 0;
        auto flush = [&] {
            if (filled == 0) return;
            // Adds y'y for the rows filled so far, to the lower triangle only; the upper one is
            // filled in when the chunk's part is stored.
            part.selfadjointView<Eigen::Lower>().rankUpdate(y.topRows(filled).transpose());
            filled = 0;
        };
        Vector gi(P), sq(P);
        for (std::size_t i = begin; i < end; ++i) {
            const std::int8_t* x = &p.cells[i * J];
            const double* pi = &post[i * Q];
            gi.setZero();
            for (std::size_t j = 0; j < J; ++j) {
                if (x[j] == MISSING_RESPONSE) continue;
                const int n = p.shape[j].size();
                for (std::size_t q = 0; q < Q; ++q) {
                    const double* sc = &score[((static_cast<std::size_t>(p.category[j] + x[j])) * Q + q) * detail::MAX_LOCAL];
                    // The posterior mean of the complete-data gradient, which is also the gradient
                    // of this row's marginal log-likelihood (Fisher's identity).
                    for (int v = 0; v < n; ++v) gi(p.offset[j] + v) += pi[q] * sc[v];
                }
            }
            const double w = p.weight[i];
            if (!observed) {
                // The root of the weight goes into the row, so that y'y sums w g g' without a
                // separate weighting.
                y.row(filled++) = std::sqrt(w) * gi.transpose();
                if (filled == y.rows()) flush();
                continue;
            }
            for (std::size_t q = 0; q < Q; ++q) {
                // The weight and the posterior share both go in under the root, so y'y gives the
                // weighted covariance of the gradient over the nodes. Nodes whose share
                // underflowed to 0 are skipped.
                const double root = std::sqrt(w * pi[q]);
                if (root == 0.0) continue;
                // Starts from minus the mean and adds the scores of the answered items, giving
                // s_iq - g_i. For an unanswered item the mean is 0, so its places remain 0.
                sq = -gi;
                for (std::size_t j = 0; j < J; ++j) {
                    if (x[j] == MISSING_RESPONSE) continue;
                    const int n = p.shape[j].size();
                    const double* sc = &score[((static_cast<std::size_t>(p.category[j] + x[j])) * Q + q) * detail::MAX_LOCAL];
                    for (int v = 0; v < n; ++v) sq(p.offset[j] + v) += sc[v];
                }
                y.row(filled++) = root * sq.transpose();
                if (filled == y.rows()) flush();
            }
        }
        flush();
        parts[ch] = part.selfadjointView<Eigen::Lower>();
    });
    // The observed form starts from the complete-data information and takes away what is lost by
    // not knowing theta: for one parameter, 50 less 12 leaves 38. The cross-product form adds its
    // sum to the priors' part.
    for (const Matrix& m : parts) info += observed ? Matrix(-m) : m;
    return info;
}

}  // namespace

void check_mixed(const Responses& r, std::span<const ItemSpec> items) {
    if (r.items <= 0) throw Error(Fault::BadShape, "the responses have no items");
    if (r.rows() == 0) throw Error(Fault::BadShape, "the responses have no rows");
    if (items.size() != static_cast<std::size_t>(r.items))
        throw Error(Fault::BadShape, std::to_string(items.size()) + " item models for " + std::to_string(r.items) + " items");
    const auto J = static_cast<std::size_t>(r.items);
    if (r.cells.size() != r.rows() * J)
        throw Error(Fault::BadShape, std::to_string(r.cells.size()) + " cells for " + std::to_string(r.rows()) +
                                         " rows of " + std::to_string(r.items) + " items");
    // The numbers of categories are settled before the cells are read, because the tables of used
    // scores below take their size from them. Messages number rows and items from 1; the indices
    // passed to Error start at 0, with -1 for no particular row.
    for (std::size_t j = 0; j < J; ++j) {
        const ItemSpec& s = items[j];
        const std::string name = "item " + std::to_string(j + 1);
        const bool dich = is_dichotomous(s.model);
        if (dich && s.categories != 2)
            throw Error(Fault::BadCategories, name + ": a " + std::string(item_model_name(s.model)) + " item has 2 categories, not " +
                                                  std::to_string(s.categories), -1, static_cast<std::int32_t>(j));
        if (!dich && (s.categories < 2 || s.categories > 20))
            throw Error(Fault::BadCategories, name + ": " + std::to_string(s.categories) +
                                                  " categories; a polytomous item has 2 to 20", -1, static_cast<std::int32_t>(j));
    }
    std::vector<std::vector<double>> used(J);
    for (std::size_t j = 0; j < J; ++j) used[j].assign(static_cast<std::size_t>(items[j].categories), 0.0);
    for (std::size_t row = 0; row < r.rows(); ++row) {
        const double w = r.weight[row];
        // A weight of 0 is accepted, and its row still has its cells checked.
        if (!std::isfinite(w) || w < 0.0)
            throw Error(Fault::BadWeight, "row " + std::to_string(row + 1) + ": the weight is not a number >= 0",
                        static_cast<std::int64_t>(row));
        for (std::size_t j = 0; j < J; ++j) {
            const std::int8_t x = r.cells[row * J + j];
            if (x == MISSING_RESPONSE) continue;
            if (x < 0 || x >= items[j].categories)
                throw Error(Fault::BadCell,
                            "row " + std::to_string(row + 1) + ", item " + std::to_string(j + 1) + ": the response " +
                                std::to_string(static_cast<int>(x)) + " is not a score 0.." +
                                std::to_string(items[j].categories - 1) + " of the item, nor missing",
                            static_cast<std::int64_t>(row), static_cast<std::int32_t>(j));
            // Adds weights rather than rows, so a category seen only in rows of weight 0 counts as
            // unused. No weight is negative, so the total is 0 only if every one of its terms is.
            used[j][static_cast<std::size_t>(x)] += w;
        }
    }
    for (std::size_t j = 0; j < J; ++j) {
        std::string none;
        int missing = 0;
        for (std::size_t x = 0; x < used[j].size(); ++x)
            if (used[j][x] == 0.0) {
                // Collects all of the item's empty categories, such as "1, 3", before throwing, so
                // the message names them together.
                none += (missing++ ? ", " : "") + std::to_string(x);
            }
        if (missing == 0) continue;
        throw Error(Fault::BadCategories,
                    "item " + std::to_string(j + 1) + ": no one scored " + none + " of its " +
                        std::to_string(items[j].categories) + " categories 0.." +
                        std::to_string(items[j].categories - 1) +
                        ", so its model has no finite estimate there; declare the categories the "
                        "item has, or recode the scores (merging categories changes the item's model, "
                        "so it is not done here)",
                    -1, static_cast<std::int32_t>(j));
    }
}

// Bad input throws from lay_out. A fit that does not converge, is not identified or runs to a
// bound is still returned, with its status and messages set.
MixedCalibration calibrate_mixed(const Responses& responses, std::span<const ItemSpec> items,
                                 const CalibrationSettings& settings) {
    const Layout p = lay_out(responses, items, settings);
    const Fit fit = estimate(p);
    MixedCalibration out;
    const auto P = static_cast<Eigen::Index>(p.size);
    const std::vector<double> values = reported(p, fit.beta);
    // The reported parameters.
    for (std::size_t j = 0; j < p.shape.size(); ++j) {
        const CurveShape& s = p.shape[j];
        const auto item = static_cast<std::int32_t>(j);
        // The order a, b_1..b_m, c within an item is that of its block in beta, so entry i here
        // describes row and column i of the covariance.
        if (s.has_a) out.parameters.push_back({Quantity::A, item, 0});
        if (s.kind == CurveKind::Dichotomous) {
            out.parameters.push_back({Quantity::B, item, 0});
            if (s.free_c) out.parameters.push_back({Quantity::C, item, 0});
        } else {
            for (int k = 1; k <= s.steps; ++k) out.parameters.push_back({Quantity::B, item, k});
        }
    }
    // The covariance: K' I K inverted, K the derivatives of the internal
    // parameters (d_k = -a b_k, gamma = logit c) in the reported ones.
    std::vector<double> cov;
    const bool asked = settings.covariance != CovarianceMethod::None;
    out.condition_number = not_a_number;
    bool positive = false;
    if (asked) {
        const Matrix info = information(p, fit, settings.covariance == CovarianceMethod::ObservedInformation);
        Matrix k = Matrix::Zero(P, P);
        for (std::size_t j = 0; j < p.shape.size(); ++j) {
            const CurveShape& s = p.shape[j];
            const int o = p.offset[j];
            const double a = s.has_a ? values[static_cast<std::size_t>(o)] : 1.0;
            if (s.has_a) k(o, o) = 1.0;
            const int steps = s.kind == CurveKind::Dichotomous ? 1 : s.steps;
            for (int st = 1; st <= steps; ++st) {
                const int id = o + s.d_at(st);
                // From d = -a b, the derivative in b is -a and the one in a is -b: a = 1.5 and b =
                // 0.4 give -1.5 and -0.4.
                k(id, id) = -a;
                if (s.has_a) k(id, o) = -values[static_cast<std::size_t>(id)];
            }
            if (s.kind == CurveKind::Dichotomous && s.free_c) {
                const int ig = o + s.d_at(1) + 1;
                const double c = values[static_cast<std::size_t>(ig)];
                // The derivative of logit c in c: at c = 0.2 it is 1 / 0.16 = 6.25.
                k(ig, ig) = 1.0 / (c * (1.0 - c));
            }
        }
        // A change of parameters also brings in terms with the gradient, but these vanish at a
        // maximum, which leaves K' I K.
        Matrix rep = k.transpose() * info * k;
        // Removes the slight asymmetry that rounding leaves in the product; the solvers below take
        // the matrix as symmetric.
        rep = 0.5 * (rep + rep.transpose());
        if (rep.allFinite()) {
            const Eigen::SelfAdjointEigenSolver<Matrix> eigen(rep, Eigen::EigenvaluesOnly);
            const double low = eigen.eigenvalues().minCoeff(), high = eigen.eigenvalues().maxCoeff();
            out.condition_number = low > 0.0 ? high / low : std::numeric_limits<double>::infinity();
            const Eigen::LLT<Matrix> llt(rep);
            // A matrix can pass Cholesky and still be so close to singular that its inverse is
            // mostly rounding error, hence the limit on the condition number as well. If any test
            // fails, cov stays empty, and that is what the code below goes by.
            if (low > 0.0 && out.condition_number <= MAX_CONDITION_NUMBER && llt.info() == Eigen::Success) {
                const Matrix inverse = llt.solve(Matrix::Identity(P, P));
                positive = true;
                cov.resize(static_cast<std::size_t>(P * P));
                for (Eigen::Index i = 0; i < P; ++i)
                    for (Eigen::Index j = 0; j < P; ++j) cov[static_cast<std::size_t>(i * P + j)] = inverse(i, j);
            }
        }
    }
    out.covariance = cov;
    // An index of -1 stands for a parameter that is fixed or that the item does not have; its
    // variance and covariances are 0. For real indices cov must not be empty, so this is called
    // only in the branch where it was filled.
    auto at = [&](std::int32_t i, std::int32_t j) {
        return i < 0 || j < 0 ? 0.0 : cov[static_cast<std::size_t>(i) * static_cast<std::size_t>(P) + static_cast<std::size_t>(j)];
    };
    bool boundary = false;
    for (std::size_t j = 0; j < p.shape.size(); ++j) {
        const CurveShape& s = p.shape[j];
        const int o = p.offset[j];
        MixedItemEstimate e;
        e.model = items[j].model;
        e.steps = s.steps;
        e.a = s.has_a ? values[static_cast<std::size_t>(o)] : 1.0;
        for (int k = 1; k <= s.steps; ++k) e.b.push_back(values[static_cast<std::size_t>(o + s.d_at(k))]);
        const std::int32_t ic = s.kind == CurveKind::Dichotomous && s.free_c ? o + s.d_at(1) + 1 : -1;
        e.c = s.kind == CurveKind::Dichotomous ? (s.free_c ? values[static_cast<std::size_t>(ic)] : s.fixed_c) : 0.0;
        // (a, b_1..b_m) and their places in the matrix.
        std::vector<std::int32_t> place{s.has_a ? o : -1};
        for (int k = 1; k <= s.steps; ++k) place.push_back(o + s.d_at(k));
        if (cov.empty()) {
            e.se_a = s.has_a && asked ? not_a_number : 0.0;
            e.se_b.assign(static_cast<std::size_t>(s.steps), not_a_number);
            e.se_c = ic >= 0 ? not_a_number : 0.0;
            if (ic >= 0) e.var_c = e.cov_ac = e.cov_bc = not_a_number;
        } else {
            e.var_c = at(ic, ic);
            e.cov_ac = at(place[0], ic);
            e.cov_bc = at(place[1], ic);
            e.se_a = std::sqrt(at(place[0], place[0]));
            for (int k = 1; k <= s.steps; ++k) e.se_b.push_back(std::sqrt(at(place[k], place[k])));
            e.se_c = std::sqrt(at(ic, ic));
            // Always (m + 1) by (m + 1), row by row: a four-category item has 16 values. With a
            // fixed slope the first row and column are kept and hold zeros, so the layout does not
            // depend on the model.
            for (std::int32_t u : place)
                for (std::int32_t v : place) e.covariance.push_back(at(u, v));
        }
        std::string why;
        // The M-step's clamps lie 1.5 times beyond these limits, so an estimate stopped by a clamp
        // on a or b is caught here. Only the first reason found is reported, in the order slope,
        // difficulties, c.
        if (std::abs(e.a) > MAX_SLOPE) why = "|a| = " + std::to_string(std::abs(e.a)) + " beyond " + std::to_string(MAX_SLOPE);
        for (double b : e.b)
            if (why.empty() && std::abs(b) > MAX_DIFFICULTY)
                why = "|b| = " + std::to_string(std::abs(b)) + " beyond " + std::to_string(MAX_DIFFICULTY);
        if (why.empty() && ic >= 0 && e.c < MIN_ASYMPTOTE) why = "c ran to 0";
        if (why.empty() && ic >= 0 && e.c > MAX_ASYMPTOTE) why = "c = " + std::to_string(e.c) + " beyond " + std::to_string(MAX_ASYMPTOTE);
        if (!why.empty()) {
            e.status = ItemStatus::Boundary;
            e.message = "the estimate ran to a bound: " + why;
            boundary = true;
            out.messages.push_back("item " + std::to_string(j + 1) + ": " + e.message);
        }
        out.items.push_back(std::move(e));
    }
    out.log_likelihood = fit.counts.log_likelihood;
    out.log_prior = fit.log_prior;
    out.persons = p.persons;
    out.empty_rows = p.empty_rows;
    // Both criteria use the log-likelihood without the priors. With -5000, 20 parameters and 1000
    // persons, the AIC is 10040 and the BIC about 10138.
    out.aic = -2.0 * out.log_likelihood + 2.0 * static_cast<double>(P);
    out.bic = -2.0 * out.log_likelihood + std::log(out.persons) * static_cast<double>(P);
    out.cycles = fit.cycles;
    // There is one status, so the gravest finding takes it: no convergence, then a singular
    // information, then a bound. The messages are added separately, and a run can carry all three
    // kinds.
    if (!fit.converged) {
        out.status = RunStatus::MaxCycles;
        out.messages.push_back("no convergence in " + std::to_string(settings.max_cycles) + " cycles");
    } else if (asked && !positive) {
        out.status = RunStatus::NotPositiveDefinite;
    } else if (boundary) {
        out.status = RunStatus::Boundary;
    }
    if (asked && !positive)
        out.messages.push_back("the information matrix is singular or not positive definite (condition number " +
                               std::to_string(out.condition_number) +
                               "): the data do not identify the model; no standard errors");
    return out;
}

// The data go through the same checks as for a calibration, so too few persons or an unused
// category throws here too, although nothing is estimated.
double mixed_log_likelihood(const Responses& responses, std::span<const ItemSpec> items,
                            std::span<const MixedItemEstimate> estimates, const CalibrationSettings& settings) {
    const Layout p = lay_out(responses, items, settings);
    if (estimates.size() != p.shape.size())
        throw Error(Fault::BadShape, std::to_string(estimates.size()) + " estimates for " + std::to_string(p.shape.size()) + " items");
    std::vector<double> beta(static_cast<std::size_t>(p.size));
    for (std::size_t j = 0; j < p.shape.size(); ++j) {
        const CurveShape& s = p.shape[j];
        const MixedItemEstimate& e = estimates[j];
        double* par = &beta[static_cast<std::size_t>(p.offset[j])];
        if (s.has_a) par[0] = e.a;
        // The inverse of reported(): a = 2 and b = 0.5 give d = -1. An item without a slope
        // parameter still uses e.a here, which calibrate_mixed sets to 1 for it.
        for (int k = 1; k <= s.steps; ++k) par[s.d_at(k)] = -e.a * e.b[static_cast<std::size_t>(k - 1)];
        // Needs c strictly between 0 and 1, as the logit is infinite at either end. When c is
        // fixed, e.c is not read and the settings' value applies.
        if (s.kind == CurveKind::Dichotomous && s.free_c) par[s.d_at(1) + 1] = std::log(e.c / (1.0 - e.c));
    }
    return expected_counts(p, beta).log_likelihood;
}

}  // namespace torvex::calibration

// What the calibration tests share: LSAT6 as responses, simulated
// responses, and the marginal log-likelihood written out independently of
// the calibration's own code, with its finite-difference Hessian.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <Eigen/Dense>

#include "calibration/concurrent.hpp"
#include "calibration/lsat6.hpp"
#include "numeric/gauss_hermite.hpp"

namespace torvex::calibration::testing {

// Builds test data and computes, apart from the calibration, what its results are compared with.
// lsat6 and simulate give Responses, whose cells run row by row with one weight per row.
// log_posterior evaluates the objective at a given parameter vector and difference_hessian
// differentiates such a function. estimates and covariance_matrix read a finished run in the order
// of its parameters, so vector, Hessian and covariance line up entry by entry.
inline Responses lsat6() {
    Responses r;
    r.items = 5;
    for (const auto& pattern : LSAT6_PATTERNS) {
        for (int x : pattern.cells) r.cells.push_back(static_cast<std::int8_t>(x));
        // The count becomes the row's weight, so 30 rows stand for 1,000 examinees.
        r.weight.push_back(pattern.count);
    }
    return r;
}

struct TrueItem {
    double a, b, c;
};

// Responses of `persons` simulees of ability N(mean, sd^2), D = 1.
inline Responses simulate(const std::vector<TrueItem>& items, int persons, double mean, double sd,
                          std::uint64_t seed) {
    std::mt19937_64 engine(seed);
    // The draws come in a fixed order, one normal per person and then one uniform per item.
    // Changing it changes the data behind every seed, and the standard distributions may also give
    // other values under another standard library.
    std::normal_distribution<double> normal(0.0, 1.0);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    Responses r;
    r.items = static_cast<std::int32_t>(items.size());
    for (int i = 0; i < persons; ++i) {
        const double theta = mean + sd * normal(engine);
        for (const TrueItem& it : items) {
            // At theta = b the exponential is 1, so c = 0.2 gives 0.2 + 0.8 / 2 = 0.6.
            const double p = it.c + (1.0 - it.c) / (1.0 + std::exp(-it.a * (theta - it.b)));
            r.cells.push_back(uniform(engine) < p ? 1 : 0);
        }
        r.weight.push_back(1.0);
    }
    return r;
}

// The marginal log-likelihood (plus the priors' log densities, without
// constants) of a concurrent model at `values`, given in the order of
// `parameters` (a, b, c of model items, a focal group's mean and SD), the
// other parameters at what the model fixes.
inline double log_posterior(std::span<const Responses> groups, const ItemMap& map,
                            const CalibrationSettings& s, const std::vector<ParameterRef>& parameters,
                            const std::vector<double>& values) {
    const auto K = static_cast<std::size_t>(map.model_items);
    // Parameters missing from the list keep these starting values: slope 1, c fixed or 0, and a
    // standard normal ability for each group.
    std::vector<double> a(K, 1.0), b(K, 0.0), c(K, s.model == ModelKind::ThreeParameterFixedC ? s.fixed_c : 0.0);
    std::vector<double> mean(groups.size(), 0.0), sd(groups.size(), 1.0);
    double common = 1.0;
    bool has_common = false;
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        const ParameterRef& r = parameters[i];
        switch (r.quantity) {
            case Quantity::A:
                // A negative index marks the one slope shared by the items. It is kept aside and
                // written over the whole of a after the loop.
                if (r.index < 0) { common = values[i]; has_common = true; } else { a[r.index] = values[i]; }
                break;
            case Quantity::B: b[r.index] = values[i]; break;
            case Quantity::C: c[r.index] = values[i]; break;
            case Quantity::Mean: mean[r.index] = values[i]; break;
            case Quantity::SD: sd[r.index] = values[i]; break;
        }
    }
    if (has_common) a.assign(K, common);
    const GaussHermiteRule rule = gauss_hermite(s.points);
    double total = 0.0;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const Responses& r = groups[g];
        for (std::size_t row = 0; row < r.rows(); ++row) {
            double likelihood = 0.0;
            for (std::size_t q = 0; q < rule.theta.size(); ++q) {
                // The nodes are shifted and scaled to the group's distribution while the weights
                // stay as they are.
                const double theta = mean[g] + sd[g] * rule.theta[q];
                double product = rule.weight[q];
                for (std::int32_t j = 0; j < r.items; ++j) {
                    const std::int8_t x = r.cell(row, j);
                    // A missing response leaves the product alone, as if the item had not been
                    // given to that person.
                    if (x == MISSING_RESPONSE) continue;
                    const std::size_t k = static_cast<std::size_t>(map.column[g][j]);
                    const double p = c[k] + (1.0 - c[k]) / (1.0 + std::exp(-s.D * a[k] * (theta - b[k])));
                    product *= x == 1 ? p : 1.0 - p;
                }
                likelihood += product;
            }
            // The integral over ability is logged once per row and then multiplied by the weight,
            // so a pattern with count 3 counts as three persons.
            total += r.weight[row] * std::log(likelihood);
        }
    }
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        const ParameterRef& r = parameters[i];
        if (r.quantity == Quantity::C && s.priors.c.active) {
            total += (s.priors.c.alpha - 1.0) * std::log(values[i]) + (s.priors.c.beta - 1.0) * std::log(1.0 - values[i]);
        }
        if (r.quantity == Quantity::A && s.priors.log_a.active) {
            const double e = std::log(values[i]) - s.priors.log_a.mean;
            // The prior is the normal density of log a itself, so there is no extra -log(a) term
            // from a change of variable.
            total -= e * e / (2.0 * s.priors.log_a.sd * s.priors.log_a.sd);
        }
        if (r.quantity == Quantity::B && s.priors.b.active) {
            const double e = values[i] - s.priors.b.mean;
            total -= e * e / (2.0 * s.priors.b.sd * s.priors.b.sd);
        }
    }
    return total;
}

// The Hessian of f at x by central differences of step h.
template <class F>
Eigen::MatrixXd difference_hessian(F f, const std::vector<double>& x, double h) {
    const auto n = static_cast<Eigen::Index>(x.size());
    Eigen::MatrixXd out(n, n);
    for (Eigen::Index i = 0; i < n; ++i) {
        for (Eigen::Index j = i; j < n; ++j) {
            auto at = [&](double di, double dj) {
                std::vector<double> y = x;
                y[i] += di;
                y[j] += dj;
                return f(y);
            };
            // On the diagonal both shifts hit the same element, so this becomes (f(x+2h) - 2f(x) +
            // f(x-2h)) / (4h^2), still a second derivative, with a reach of 2h.
            out(i, j) = out(j, i) = (at(h, h) - at(h, -h) - at(-h, h) + at(-h, -h)) / (4.0 * h * h);
        }
    }
    return out;
}

// The values of the estimated parameters in the order of run.parameters.
inline std::vector<double> estimates(const ConcurrentCalibration& run) {
    std::vector<double> out;
    for (const ParameterRef& r : run.parameters) {
        // The pointer is null for the shared slope, a mean or an SD, and those cases below don't
        // use it. The comparison needs A, B and C to come before Mean and SD in the enum.
        const ItemEstimate* e = r.index >= 0 && r.quantity <= Quantity::C ? &run.model_items[r.index] : nullptr;
        switch (r.quantity) {
            case Quantity::A: out.push_back(r.index < 0 ? run.model_items[0].a : e->a); break;
            case Quantity::B: out.push_back(e->b); break;
            case Quantity::C: out.push_back(e->c); break;
            case Quantity::Mean: out.push_back(run.mean[r.index]); break;
            case Quantity::SD: out.push_back(run.sd[r.index]); break;
        }
    }
    return out;
}

// Needs n * n cells stored row by row, so callers check that the covariance is not empty first.
// The result is a copy and does not depend on the run's lifetime.
inline Eigen::MatrixXd covariance_matrix(const RunSummary& run) {
    const auto n = static_cast<Eigen::Index>(run.parameters.size());
    return Eigen::Map<const Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>>(
        run.covariance.data(), n, n);
}

}  // namespace torvex::calibration::testing

// The stacked contrasts of a joint test and their covariance, the
// quadratic form that gives its statistic and the statistic's storing,
// shared by the joint tests of dichotomous and polytomous items.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

#include "joint/wald.hpp"
#include "numeric/single.hpp"
#include "numeric/tail.hpp"

namespace torvex::joint_detail {

// A stacked covariance, n x n by rows, and the stacked contrasts.
struct Stacked {
    std::size_t n = 0;
    std::vector<double> matrix;
    std::vector<double> contrasts;

    explicit Stacked(std::size_t size) : n(size), matrix(size * size), contrasts(size) {}
    double& at(std::size_t i, std::size_t j) { return matrix[i * n + j]; }
};

// x' M^-1 x by the lower Cholesky factor L of M (M = L L'): the squared
// norm of L^-1 x.  Written out rather than left to a library so that one
// contrast gives (x / sqrt(M))^2 in exactly the two-group tests' order of
// operations.  False when M is not positive definite (a pivot not above 0,
// or not a number).
inline bool quadratic_form(Stacked& s, double& value) {
    const std::size_t n = s.n;
    std::vector<double>& L = s.matrix;  // factorised in place, lower triangle
    for (std::size_t j = 0; j < n; ++j) {
        double pivot = L[j * n + j];
        for (std::size_t k = 0; k < j; ++k) pivot -= L[j * n + k] * L[j * n + k];
        if (!(pivot > 0.0)) return false;
        const double root = std::sqrt(pivot);
        L[j * n + j] = root;
        for (std::size_t i = j + 1; i < n; ++i) {
            double v = L[i * n + j];
            for (std::size_t k = 0; k < j; ++k) v -= L[i * n + k] * L[j * n + k];
            L[i * n + j] = v / root;
        }
    }
    std::vector<double>& y = s.contrasts;  // L y = x, in place
    value = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        double v = y[i];
        for (std::size_t k = 0; k < i; ++k) v -= L[i * n + k] * y[k];
        y[i] = v / L[i * n + i];
        value += y[i] * y[i];
    }
    return true;
}

// The stored statistic, its p-value on `df` degrees of freedom and its
// status from the unrounded value; `tested` is what the p-value routine
// compares against 100 (see numeric/tail.hpp).
inline JointTest finish(double value, int df, bool tested_rounded, Trace* trace) {
    JointTest out;
    out.df = df;
    out.value = value;
    out.statistic = to_single(value);
    const TailProbability p =
        tail_probability(to_single(df / 2.0), tested_rounded ? out.statistic : value,
                         out.statistic, trace);
    out.p_value = p.P;
    if (p.impossible)
        out.status = Status::ImpossibleStatistic;
    else if (std::isnan(out.statistic) || std::isnan(out.p_value))
        out.status = Status::NotANumber;
    else
        out.status = Status::Computed;
    return out;
}

inline JointTest no_test(Status status, int df) {
    JointTest out;
    out.status = status;
    out.df = df;
    return out;
}

}  // namespace torvex::joint_detail

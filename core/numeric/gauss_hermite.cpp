#include "numeric/gauss_hermite.hpp"

#include <cmath>
#include <map>
#include <mutex>

#include <Eigen/Eigenvalues>

namespace torvex {
namespace {

// The Christoffel number of the n-point rule at x: the reciprocal of the
// sum of squares of the orthonormal Hermite polynomials of degree 0 to n - 1
// (orthonormal under the standard normal density) at x.  Far from 0 the
// sum leaves the range of a double for large n, so the running values are
// rescaled by a power of two whenever they grow large, and the weight comes
// out of the logarithm: an outer weight too small for a double is 0.
double christoffel_weight(double x, int n) {
    constexpr int STEP = 512;  // 2^512 and its square are within range
    double previous = 0.0, current = 1.0, sum = 1.0;
    double log_scale = 0.0;    // the true sum is sum * exp(log_scale)
    for (int k = 1; k < n; ++k) {
        const double next = (x * current - std::sqrt(k - 1.0) * previous) / std::sqrt(double(k));
        previous = current;
        current = next;
        sum += current * current;
        if (std::abs(current) > std::ldexp(1.0, STEP)) {
            previous = std::ldexp(previous, -STEP);
            current = std::ldexp(current, -STEP);
            sum = std::ldexp(sum, -2 * STEP);
            log_scale += 2 * STEP * std::log(2.0);
        }
    }
    return std::exp(-(std::log(sum) + log_scale));
}


// The n-point Gauss-Hermite rule for a standard normal ability (the
// probabilists' rule), by Golub and Welsch: the nodes are the eigenvalues of
// the Jacobi matrix of the orthonormal Hermite polynomials (zero diagonal,
// sqrt(k) beside it), and each weight is the Christoffel number at its node.
// Only the eigenvalues are computed, in O(n^2), and the weights from the
// three-term recurrence, so large rules stay cheap and keep their tiny outer
// weights accurate.  The nodes are made exactly symmetric about 0, so odd
// moments vanish.
GaussHermiteRule compute_rule(int n) {
    if (n == 1) return {{0.0}, {1.0}};
    const Eigen::VectorXd diagonal = Eigen::VectorXd::Zero(n);
    Eigen::VectorXd beside(n - 1);
    for (int k = 1; k < n; ++k) beside(k - 1) = std::sqrt(double(k));
    Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> solver;
    solver.computeFromTridiagonal(diagonal, beside, Eigen::EigenvaluesOnly);
    if (solver.info() != Eigen::Success) return {};
    const Eigen::VectorXd& eigenvalues = solver.eigenvalues();  // ascending
    GaussHermiteRule q;
    // Node i from it and its mirror image: the two halves are each other's
    // negatives and the middle node of an odd rule is 0.
    for (int i = 0; i < n; ++i) q.theta.push_back(0.5 * (eigenvalues(i) - eigenvalues(n - 1 - i)));
    double sum = 0.0;
    for (double x : q.theta) {
        q.weight.push_back(christoffel_weight(x, n));
        sum += q.weight.back();
    }
    for (double& w : q.weight) w /= sum;
    return q;
}

}  // namespace

// Each rule is computed once and kept: every calibration problem asks for
// one (a simulation makes dozens a replication), and the eigenvalues cost
// far more than the copy.
GaussHermiteRule gauss_hermite(int n) {
    if (n < 1) return {};
    static std::mutex guard;
    static std::map<int, GaussHermiteRule> rules;
    {
        const std::lock_guard<std::mutex> lock(guard);
        if (auto at = rules.find(n); at != rules.end()) return at->second;
    }
    GaussHermiteRule q = compute_rule(n);
    if (n <= 4096 && !q.theta.empty()) {
        const std::lock_guard<std::mutex> lock(guard);
        rules.emplace(n, q);
    }
    return q;
}

}  // namespace torvex

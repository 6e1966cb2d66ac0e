#include "linking/criterion.hpp"

#include <cmath>

#include <Eigen/Eigenvalues>

#include "linking/curve.hpp"
#include "linking/check_settings.hpp"
#include "linking/error.hpp"

namespace torvex::linking {

namespace {

// One curve mapped onto the other group's scale by (A, K), with the
// derivatives of its height in A and K.
struct MappedHeight {
    double p, dA, dK;
};

// Focal curve on the reference scale: a/A, A*b + K.
MappedHeight to_reference(double theta, double D, double a, double b, double c, double A,
                          double K) {
    const CurveHeight h = curve_height(theta, D, a / A, A * b + K, c);
    return {h.p, h.dp_da * (-a / (A * A)) + h.dp_db * b, h.dp_db};
}

// Reference curve on the focal scale: a*A, (b - K)/A.
MappedHeight to_focal(double theta, double D, double a, double b, double c, double A, double K) {
    const CurveHeight h = curve_height(theta, D, a * A, (b - K) / A, c);
    return {h.p, h.dp_da * a - h.dp_db * (b - K) / (A * A), -h.dp_db / A};
}

// Adds one scale's part of the criterion: the fixed curves are (a1, b1, c1),
// the moving ones (a2, b2, c2) mapped by `map`.
template <class Map>
void add_scale(CriterionValue& total, CurveCriterion kind, double D,
               const std::vector<double>& a1, const std::vector<double>& b1,
               const std::vector<double>& c1, const std::vector<double>& a2,
               const std::vector<double>& b2, const std::vector<double>& c2,
               const Quadrature& points, double A, double K, Map map) {
    for (std::size_t q = 0; q < points.theta.size(); ++q) {
        const double theta = points.theta[q];
        const double w = points.weight[q];
        double diff = 0.0, dA = 0.0, dK = 0.0;  // Stocking-Lord: sums over the anchors
        for (std::size_t j = 0; j < b1.size(); ++j) {
            const double fixed = curve_height(theta, D, a1[j], b1[j], c1[j]).p;
            const MappedHeight moving = map(theta, D, a2[j], b2[j], c2[j], A, K);
            if (kind == CurveCriterion::Haebara) {
                const double d = fixed - moving.p;
                total.value += w * d * d;
                total.dA -= 2.0 * w * d * moving.dA;
                total.dK -= 2.0 * w * d * moving.dK;
            } else {
                diff += fixed - moving.p;
                dA += moving.dA;
                dK += moving.dK;
            }
        }
        if (kind == CurveCriterion::StockingLord) {
            total.value += w * diff * diff;
            total.dA -= 2.0 * w * diff * dA;
            total.dK -= 2.0 * w * diff * dK;
        }
    }
}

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
Quadrature gauss_hermite(int n) {
    const Eigen::VectorXd diagonal = Eigen::VectorXd::Zero(n);
    Eigen::VectorXd beside(n - 1);
    for (int k = 1; k < n; ++k) beside(k - 1) = std::sqrt(double(k));
    Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> solver;
    solver.computeFromTridiagonal(diagonal, beside, Eigen::EigenvaluesOnly);
    if (solver.info() != Eigen::Success) {
        throw Error(Fault::BadSetting, "the Gauss-Hermite rule of " + std::to_string(n) +
                                           " points could not be computed");
    }
    const Eigen::VectorXd& eigenvalues = solver.eigenvalues();  // ascending
    Quadrature q;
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

Quadrature quadrature(const Criterion& criterion) {
    const std::vector<SettingFault> faults = check_criterion(criterion);
    if (!faults.empty()) throw Error(Fault::BadSetting, faults.front().message);
    if (criterion.rule == Rule::GaussHermite) return gauss_hermite(criterion.points);
    Quadrature q;
    double sum = 0.0;
    for (int i = 0; i < criterion.points; ++i) {
        q.theta.push_back(criterion_point(criterion, i));
        q.weight.push_back(criterion_weight(criterion, i));
        sum += q.weight.back();
    }
    for (double& w : q.weight) w /= sum;
    return q;
}

CriterionValue criterion_value(CurveCriterion kind, bool symmetric, double D,
                               const AnchorParameters& p, const Quadrature& points, double A,
                               double K) {
    CriterionValue total;
    add_scale(total, kind, D, p.aY, p.bY, p.cY, p.aX, p.bX, p.cX, points, A, K, to_reference);
    if (symmetric) {
        add_scale(total, kind, D, p.aX, p.bX, p.cX, p.aY, p.bY, p.cY, points, A, K, to_focal);
    }
    return total;
}

}  // namespace torvex::linking

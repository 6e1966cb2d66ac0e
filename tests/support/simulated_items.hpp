// Test and benchmark support: item sets whose two groups' estimates are
// drawn from the sampling distribution of a calibration of a stated sample
// size, for the replication's size and power checks.  Independent of the
// replication code: its own generator (std::mt19937_64) and its own
// information matrices.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <random>

#include "common/model.hpp"
#include "common/parameters.hpp"

namespace torvex::testing {

// The per-examinee Fisher information of (a, b, c) of one item,
// P = c + (1 - c) L, L = 1 / (1 + exp(-D a (theta - b))), over a standard
// normal ability (a grid of 1,201 points on [-6, 6]); entries of the model's
// parameters only (c's when `free_c`, a's unless `one_parameter`).
inline std::array<std::array<double, 3>, 3> item_information(double D, double a, double b,
                                                            double c, bool one_parameter,
                                                            bool free_c) {
    std::array<std::array<double, 3>, 3> info{};
    const int n = 1201;
    const double h = 12.0 / (n - 1);
    for (int k = 0; k < n; ++k) {
        const double t = -6.0 + h * k;
        const double w = h * std::exp(-0.5 * t * t) / std::sqrt(2.0 * M_PI);
        const double L = 1.0 / (1.0 + std::exp(-D * a * (t - b)));
        const double P = c + (1.0 - c) * L;
        const double g[3] = {one_parameter ? 0.0 : (1.0 - c) * D * (t - b) * L * (1.0 - L),
                             -(1.0 - c) * D * a * L * (1.0 - L), free_c ? 1.0 - L : 0.0};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) info[i][j] += w * g[i] * g[j] / (P * (1.0 - P));
    }
    return info;
}

// The sampling covariance of one calibration with `examinees`: the inverse
// of the information of the parameters the model has, over the sample
// size, written into the item's variances and covariances.
inline void set_covariance(ItemParameters& item, ModelKind model, double D, int examinees) {
    const ModelInfo& m = model_info(model);
    auto I = item_information(D, m.has_a ? item[Parameter::A] : 1.0, item[Parameter::B],
                              m.has_c ? item[Parameter::C] : 0.0, !m.has_a, m.free_c);
    // Parameters absent from the model get a unit diagonal and drop out.
    if (!m.has_a) I[0] = {1, 0, 0}, I[1][0] = I[2][0] = 0;
    if (!m.free_c) I[2] = {0, 0, 1}, I[0][2] = I[1][2] = 0;
    const double det = I[0][0] * (I[1][1] * I[2][2] - I[1][2] * I[2][1]) -
                       I[0][1] * (I[1][0] * I[2][2] - I[1][2] * I[2][0]) +
                       I[0][2] * (I[1][0] * I[2][1] - I[1][1] * I[2][0]);
    auto inv = [&](int i, int j) {
        const int r0 = (j + 1) % 3, r1 = (j + 2) % 3, c0 = (i + 1) % 3, c1 = (i + 2) % 3;
        return (I[r0][c0] * I[r1][c1] - I[r0][c1] * I[r1][c0]) / det / examinees;
    };
    using P = Parameter;
    item[P::VB] = static_cast<float>(inv(1, 1));
    if (m.has_a) {
        item[P::VA] = static_cast<float>(inv(0, 0));
        item[P::CAB] = static_cast<float>(inv(0, 1));
    }
    if (m.free_c) {
        item[P::VC] = static_cast<float>(inv(2, 2));
        item[P::CAC] = static_cast<float>(inv(0, 2));
        item[P::CBC] = static_cast<float>(inv(1, 2));
    }
}

// One simulated item: true parameters drawn over a plausible range, the
// two groups' covariances at `examinees` each, and each group's estimates
// drawn from its normal sampling distribution (again while a <= 0 or c
// falls outside [0, 1)).  The focal group is on its own scale, put there by
// the inverse of a* = a/A, b* = A*b + K; `shift` adds DIF to its b on the
// reference scale.
struct SimulatedItem {
    ItemParameters reference, focal;
};

class ItemSimulation {
public:
    ItemSimulation(ModelKind model, double D, int examinees, float A, float K,
                   std::uint64_t seed)
        : model_(model), D_(D), examinees_(examinees), A_(A), K_(K), random_(seed) {}

    SimulatedItem item(double shift = 0.0) {
        const ModelInfo& m = model_info(model_);
        ItemParameters truth;
        truth[Parameter::A] = m.has_a ? uniform(0.7, 1.8) : 1.0f;
        truth[Parameter::B] = uniform(-1.5, 1.5);
        truth[Parameter::C] = m.has_c ? uniform(0.1, 0.25) : 0.0f;
        SimulatedItem s{truth, truth};
        set_covariance(s.reference, model_, D_, examinees_);
        set_covariance(s.focal, model_, D_, examinees_);
        estimate(s.reference, truth, 0.0);
        estimate(s.focal, truth, shift);
        // On the focal scale: a = A a*, b = (b* - K) / A; the covariance
        // carried by the same map.
        using P = Parameter;
        ItemParameters& f = s.focal;
        f[P::A] = f[P::A] * A_;
        f[P::B] = (f[P::B] - K_) / A_;
        f[P::VA] *= A_ * A_;
        f[P::VB] /= A_ * A_;
        f[P::CAC] *= A_;
        f[P::CBC] /= A_;
        return s;
    }

private:
    float uniform(double lo, double hi) {
        return static_cast<float>(std::uniform_real_distribution<double>(lo, hi)(random_));
    }

    // Estimates = truth (+ shift on b) + L z, redrawn while out of range.
    void estimate(ItemParameters& g, const ItemParameters& truth, double shift) {
        using P = Parameter;
        const ModelInfo& m = model_info(model_);
        const double v[3][3] = {{g[P::VA], g[P::CAB], g[P::CAC]},
                                {g[P::CAB], g[P::VB], g[P::CBC]},
                                {g[P::CAC], g[P::CBC], g[P::VC]}};
        double L[3][3] = {};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j <= i; ++j) {
                double s = v[i][j];
                for (int k = 0; k < j; ++k) s -= L[i][k] * L[j][k];
                L[i][j] = i == j ? (s > 0 ? std::sqrt(s) : 0.0) : (L[j][j] > 0 ? s / L[j][j] : 0.0);
            }
        std::normal_distribution<double> normal;
        while (true) {
            const double z[3] = {normal(random_), normal(random_), normal(random_)};
            double x[3] = {truth[P::A], truth[P::B] + shift, truth[P::C]};
            for (int i = 0; i < 3; ++i)
                for (int k = 0; k <= i; ++k) x[i] += L[i][k] * z[k];
            if (m.has_a && x[0] <= 0) continue;
            if (m.free_c && (x[2] < 0 || x[2] >= 1)) continue;
            if (m.has_a) g[P::A] = static_cast<float>(x[0]);
            g[P::B] = static_cast<float>(x[1]);
            if (m.free_c) g[P::C] = static_cast<float>(x[2]);
            return;
        }
    }

    ModelKind model_;
    double D_;
    int examinees_;
    float A_, K_;
    std::mt19937_64 random_;
};

}  // namespace torvex::testing

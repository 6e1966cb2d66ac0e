// The category probabilities of an item scored 0..m in the slope-intercept
// form the estimation works in, with the derivatives of their logarithms:
// the one routine the calibration of mixed-format tests takes them from.
//
// An item's local parameters are laid out as
//   dichotomous (1PL, 2PL, 3PL):  [a] d [gamma]     P_1 = c + (1 - c) L(D (a theta + d))
//   graded (GRM):                 a d_1 .. d_m      P*_k = L(D (a theta + d_k)), P_k = P*_k - P*_{k+1}
//   partial credit (GPCM; PCM):   [a] d_1 .. d_m    P_k ∝ exp sum_{v<=k} D (a theta + d_v)
// with b = -d / a (b_k = -d_k / a) and c = L(gamma); a in brackets is
// absent where the model fixes a = 1 (1PL, PCM), gamma where c is fixed.
// The graded model needs d_1 > ... > d_m (b_1 < ... < b_m): elsewhere some
// P_k is not positive and its log probability is -infinity, which the
// Newton steps of the M-step refuse.  With m = 1 the graded and the partial
// credit curve are both the 2PL's.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "calibration/item_curve.hpp"

namespace torvex::calibration::detail {

enum class CurveKind : std::uint8_t { Dichotomous, Graded, PartialCredit };

// Local parameters of one item at most: a and d_1..d_19.
inline constexpr int MAX_LOCAL = 20;

struct CurveShape {
    CurveKind kind = CurveKind::Dichotomous;
    int steps = 1;          // m
    bool has_a = true;      // a estimated (else 1)
    bool free_c = false;    // dichotomous: c = L(gamma) estimated
    double fixed_c = 0.0;   // dichotomous with c not estimated: its value
    int size() const {
        return (has_a ? 1 : 0) + (kind == CurveKind::Dichotomous ? 1 + (free_c ? 1 : 0) : steps);
    }
    int d_at(int k) const { return (has_a ? 1 : 0) + k - 1; }  // local index of d_k (k from 1)
};

// log P_0..log P_m at theta into `log_p`.
inline void category_log_probabilities(const CurveShape& s, const double* par, double D,
                                       double theta, double* log_p) {
    const double a = s.has_a ? par[0] : 1.0;
    if (s.kind == CurveKind::Dichotomous) {
        const double c = s.free_c ? logistic(par[s.d_at(1) + 1]) : s.fixed_c;
        log_heights(D, a, par[s.d_at(1)], c, theta, log_p[1], log_p[0]);
        return;
    }
    const int m = s.steps;
    if (s.kind == CurveKind::Graded) {
        // P_0 = L(-z_1), P_m = L(z_m), and between them
        // L(z_k) - L(z_{k+1}) = L(z_k) L(-z_{k+1}) (1 - exp(z_{k+1} - z_k)),
        // each factor without cancellation.
        double up_l = 0.0;  // log L(z_k)
        for (int k = 0; k <= m; ++k) {
            double lo_l = -std::numeric_limits<double>::infinity(), lo_1ml = 0.0, z_lo = 0.0;
            if (k < m) {
                z_lo = D * (a * theta + par[s.d_at(k + 1)]);
                log_logistic(z_lo, lo_l, lo_1ml);
            }
            if (k == 0) {
                log_p[0] = lo_1ml;
            } else if (k == m) {
                log_p[k] = up_l;
            } else {
                const double z_up = D * (a * theta + par[s.d_at(k)]);
                const double gap = z_lo - z_up;  // < 0 when ordered
                log_p[k] = gap < 0.0 ? up_l + lo_1ml + std::log(-std::expm1(gap))
                                     : -std::numeric_limits<double>::infinity();
            }
            up_l = lo_l;
        }
        return;
    }
    // Partial credit: z_k - log sum_j exp z_j.
    std::array<double, MAX_LOCAL + 1> z{};
    double top = 0.0;
    for (int k = 1; k <= m; ++k) {
        z[k] = z[k - 1] + D * (a * theta + par[s.d_at(k)]);
        top = std::max(top, z[k]);
    }
    double sum = 0.0;
    for (int k = 0; k <= m; ++k) sum += std::exp(z[k] - top);
    const double lse = top + std::log(sum);
    for (int k = 0; k <= m; ++k) log_p[k] = z[k] - lse;
}

// Adds sum_x r[x] log P_x at theta to f, its gradient in the local
// parameters to g and (when hess is not null) its Hessian to hess (size()
// squared, by rows).  r[x] >= 0 are counts (or weights) of category x.
inline void add_category_terms(const CurveShape& s, const double* par, double D, double theta,
                               const double* r, double& f, double* g, double* hess) {
    const int n = s.size();
    const double a = s.has_a ? par[0] : 1.0;
    const int m = s.steps;
    if (s.kind == CurveKind::Dichotomous) {
        const double d = par[s.d_at(1)];
        const double c = s.free_c ? logistic(par[s.d_at(1) + 1]) : s.fixed_c;
        double lp, lq;
        log_heights(D, a, d, c, theta, lp, lq);
        f += r[1] * lp + r[0] * lq;
        const Height h = height(D, a, d, c, s.free_c, theta, hess != nullptr);
        std::array<double, 4> gl{};
        std::array<std::array<double, 4>, 4> hl{};
        add_count_derivatives(h, r[1], r[0] + r[1], gl, hess ? &hl : nullptr);
        const std::array<int, 3> at{s.has_a ? 0 : -1, s.d_at(1), s.free_c ? s.d_at(1) + 1 : -1};
        for (int v = 0; v < 3; ++v) {
            if (at[v] < 0) continue;
            g[at[v]] += gl[v];
            if (!hess) continue;
            for (int w = 0; w < 3; ++w)
                if (at[w] >= 0) hess[at[v] * n + at[w]] += hl[v][w];
        }
        return;
    }
    if (s.kind == CurveKind::Graded) {
        // P*_k and its derivatives in z_k: s1 = P*(1 - P*), s2 = s1 (1 - 2 P*);
        // dz_k / da = D theta, dz_k / dd_k = D, and z is linear in both.
        std::array<double, MAX_LOCAL + 2> s1{}, s2{};
        for (int k = 1; k <= m; ++k) {
            const double z = D * (a * theta + par[s.d_at(k)]);
            const double l = logistic(z), ml = logistic(-z);
            s1[k] = l * ml;
            s2[k] = s1[k] * (ml - l);
        }
        std::array<double, MAX_LOCAL + 1> log_p{};
        category_log_probabilities(s, par, D, theta, log_p.data());
        for (int x = 0; x <= m; ++x) {
            if (r[x] == 0.0) continue;
            f += r[x] * log_p[x];
            const double p = std::max(std::exp(log_p[x]), std::numeric_limits<double>::min());
            // P_x = P*_x - P*_{x+1}: at most three parameters, a, d_x, d_{x+1}.
            int at[3];
            double dp[3] = {0.0, 0.0, 0.0};
            double d2[3][3] = {};
            int used = 0;
            const int ia = s.has_a ? used++ : -1;
            if (ia >= 0) at[ia] = 0;
            for (int side = 0; side < 2; ++side) {
                const int k = x + side;  // P*_x enters with +, P*_{x+1} with -
                if (k < 1 || k > m) continue;
                const double sign = side == 0 ? 1.0 : -1.0;
                const int id = used++;
                at[id] = s.d_at(k);
                const double dz[2] = {D * theta, D};
                const int idx[2] = {ia, id};
                for (int v = 0; v < 2; ++v) {
                    if (idx[v] < 0) continue;
                    dp[idx[v]] += sign * s1[k] * dz[v];
                    for (int w = 0; w < 2; ++w)
                        if (idx[w] >= 0) d2[idx[v]][idx[w]] += sign * s2[k] * dz[v] * dz[w];
                }
            }
            for (int v = 0; v < used; ++v) {
                const double gv = dp[v] / p;
                g[at[v]] += r[x] * gv;
                if (!hess) continue;
                for (int w = 0; w < used; ++w)
                    hess[at[v] * n + at[w]] += r[x] * (d2[v][w] / p - gv * dp[w] / p);
            }
        }
        return;
    }
    // Partial credit: log P_x = z_x - log sum exp z, z linear in the
    // parameters, so the gradient is dz_x - E(dz) and the Hessian -Cov(dz),
    // the same for every x.  dz_k/da = D k theta, dz_k/dd_v = D [v <= k].
    std::array<double, MAX_LOCAL + 1> log_p{}, p{}, tail{}, tail_k{};
    category_log_probabilities(s, par, D, theta, log_p.data());
    double total = 0.0, mean_k = 0.0, mean_k2 = 0.0;
    for (int k = 0; k <= m; ++k) {
        p[k] = std::exp(log_p[k]);
        total += r[k];
        f += r[k] == 0.0 ? 0.0 : r[k] * log_p[k];
        mean_k += k * p[k];
        mean_k2 += static_cast<double>(k) * k * p[k];
    }
    // tail[v] = sum_{k>=v} P_k and tail_k[v] = sum_{k>=v} k P_k; the counts'
    // tails likewise.
    std::array<double, MAX_LOCAL + 2> r_tail{};
    double rk = 0.0;
    for (int k = m; k >= 0; --k) {
        tail[k] = p[k] + (k < m ? tail[k + 1] : 0.0);
        tail_k[k] = k * p[k] + (k < m ? tail_k[k + 1] : 0.0);
        r_tail[k] = r[k] + r_tail[k + 1];
        rk += k * r[k];
    }
    const int o = s.has_a ? 1 : 0;
    if (s.has_a) g[0] += D * theta * (rk - total * mean_k);
    for (int v = 1; v <= m; ++v) g[o + v - 1] += D * (r_tail[v] - total * tail[v]);
    if (!hess) return;
    const double D2 = D * D;
    if (s.has_a) {
        hess[0] -= total * D2 * theta * theta * (mean_k2 - mean_k * mean_k);
        for (int v = 1; v <= m; ++v) {
            const double c = -total * D2 * theta * (tail_k[v] - mean_k * tail[v]);
            hess[0 * n + o + v - 1] += c;
            hess[(o + v - 1) * n + 0] += c;
        }
    }
    for (int v = 1; v <= m; ++v)
        for (int w = 1; w <= m; ++w)
            hess[(o + v - 1) * n + o + w - 1] -= total * D2 * (tail[std::max(v, w)] - tail[v] * tail[w]);
}

}  // namespace torvex::calibration::detail

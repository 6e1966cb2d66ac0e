/*
 * Computes a polytomous item's category curves or expected score at one ability, with derivatives
 * in the linking constants and in the item's own parameters. The heights come from the model's own
 * functions at the mapped item, while the derivatives start from the unmapped item and let A and K
 * enter through the exponents. categories writes the probabilities first, because the partial
 * credit derivatives read them back from the same Curves. expected runs categories and then folds
 * its rows, weighted by category number, into entry 0.
 */
#include "linking/polytomous_terms.hpp"

#include <span>

#include "linking/curve_terms.hpp"

namespace torvex::linking::poly {

namespace {

std::size_t at(int k) { return static_cast<std::size_t>(k); }

// Takes the item as given, not as mapped returns it: A and K have to enter here for the
// derivatives to include them. Fixed depends on neither.
terms::Exponent exponent(Side side, double theta, double D, double a, double b, double A,
                         double K) {
    switch (side) {
        case Side::ToReference: return terms::reference_exponent(theta, D, a, b, A, K);
        case Side::ToFocal: return terms::focal_exponent(theta, D, a, b, A, K);
        case Side::Fixed: break;
    }
    return terms::fixed_exponent(theta, D, a, b);
}

// Graded: each category the difference of two boundary curves, the
// boundaries below 1 and above m having no derivatives.
void graded_derivatives(double D, const PolytomousItem& item, Side side, double theta, double A,
                        double K, Order order, Curves& out) {
    const int m = item.steps;
    // The extra entry lets k = m refer to h[m + 1]; has_lo and has_hi keep the two unfilled ends
    // out of the differences.
    std::array<terms::Height, MAX_CATEGORIES + 1> h{};  // h[k] for k = 1..m
    for (int k = 1; k <= m; ++k)
        h[at(k)] = terms::height(exponent(side, theta, D, item.a, item.b[at(k - 1)], A, K), 0.0);
    // For m = 2 the derivative rows are those of -P*_1, P*_1 - P*_2 and P*_2, which cancel over
    // the categories, as probabilities summing to 1 require.
    for (int k = 0; k <= m; ++k) {
        const terms::Height& lo = h[at(k)];      // P*_k (none for k = 0)
        const terms::Height& hi = h[at(k + 1)];  // P*_{k+1} (none for k = m)
        const bool has_lo = k >= 1, has_hi = k < m;
        for (int u = 0; u < 2; ++u)
            out.d[at(k)][at(u)] = (has_lo ? lo.d[u] : 0.0) - (has_hi ? hi.d[u] : 0.0);
        if (order != Order::Second) continue;
        for (int u = 0; u < 2; ++u) {
            for (int v = 0; v < 2; ++v)
                out.dd[at(k)][at(u)][at(v)] =
                    (has_lo ? lo.dd[u][v] : 0.0) - (has_hi ? hi.dd[u][v] : 0.0);
        }
        // Curves gives these arrays no initial values and the threshold terms below are added in
        // place. Clearing them also leaves the correct zero for thresholds that do not bound
        // category k.
        for (int j = 0; j <= m; ++j) {
            out.dp[at(k)][at(j)] = 0.0;
            for (int u = 0; u < 2; ++u) out.dx[at(k)][at(u)][at(j)] = 0.0;
        }
        // a moves both boundaries; b_k only P*_k, b_{k+1} only P*_{k+1}.
        out.dp[at(k)][0] = (has_lo ? lo.dp[0] : 0.0) - (has_hi ? hi.dp[0] : 0.0);
        for (int u = 0; u < 2; ++u)
            out.dx[at(k)][at(u)][0] = (has_lo ? lo.dx[u][0] : 0.0) - (has_hi ? hi.dx[u][0] : 0.0);
        // For m = 3 and k = 1, b_1 adds through P*_1, b_2 subtracts through P*_2, and b_3 stays 0.
        if (has_lo) {
            out.dp[at(k)][at(k)] += lo.dp[1];
            for (int u = 0; u < 2; ++u) out.dx[at(k)][at(u)][at(k)] += lo.dx[u][1];
        }
        if (has_hi) {
            out.dp[at(k)][at(k + 1)] -= hi.dp[1];
            for (int u = 0; u < 2; ++u) out.dx[at(k)][at(u)][at(k + 1)] -= hi.dx[u][1];
        }
    }
}

// Partial credit: the softmax of the cumulative exponents Z_k.
void partial_credit_derivatives(double D, const PolytomousItem& item, Side side, double theta,
                                double A, double K, Order order, Curves& out) {
    const int m = item.steps;
    std::array<terms::Exponent, MAX_CATEGORIES> e{};  // e[v] for v = 1..m
    // Z_k's derivatives in (A, K), their second ones, and in a with (A, K) x a.
    std::array<std::array<double, 2>, MAX_CATEGORIES> Zu{};
    std::array<std::array<std::array<double, 2>, 2>, MAX_CATEGORIES> Zuu{};
    std::array<double, MAX_CATEGORIES> Za{};
    std::array<std::array<double, 2>, MAX_CATEGORIES> Zua{};
    // Each entry adds one step to the entry before it, so v must ascend; entry 0 stays zero
    // because Z_0 is an empty sum.
    for (int v = 1; v <= m; ++v) {
        e[at(v)] = exponent(side, theta, D, item.a, item.b[at(v - 1)], A, K);
        const terms::Exponent& x = e[at(v)];
        Za[at(v)] = Za[at(v - 1)] + x.p[0];
        for (int u = 0; u < 2; ++u) {
            Zu[at(v)][at(u)] = Zu[at(v - 1)][at(u)] + x.u[u];
            Zua[at(v)][at(u)] = Zua[at(v - 1)][at(u)] + x.up[u][0];
            for (int w = 0; w < 2; ++w)
                Zuu[at(v)][at(u)][at(w)] = Zuu[at(v - 1)][at(u)][at(w)] + x.uu[u][w];
        }
    }
    const auto& P = out.p;
    double Zbar_u[2] = {0.0, 0.0};
    for (int k = 0; k <= m; ++k)
        for (int u = 0; u < 2; ++u) Zbar_u[u] += P[at(k)] * Zu[at(k)][at(u)];
    // With P = (0.5, 0.5) and Z_u = (0, 2) the mean is 1, giving derivatives -0.5 and 0.5.
    for (int k = 0; k <= m; ++k)
        for (int u = 0; u < 2; ++u)
            out.d[at(k)][at(u)] = P[at(k)] * (Zu[at(k)][at(u)] - Zbar_u[u]);
    // Under Order::First the arrays dd, dp and dx are left as the caller passed them.
    if (order != Order::Second) return;

    // The means over the categories: of Z_uv, of Z_a, Z_ua, and the sums
    // sum_j P_j,v Z_j,u and sum_j P_j,u Z_j,a.
    double Zbar_uu[2][2] = {{0.0, 0.0}, {0.0, 0.0}}, C_uu[2][2] = {{0.0, 0.0}, {0.0, 0.0}};
    double Zbar_a = 0.0, Zbar_ua[2] = {0.0, 0.0}, C_ua[2] = {0.0, 0.0};
    // T_v = sum_{j >= v} P_j and S_u,v = sum_{j >= v} P_j,u: the means over
    // the categories that a step's exponent enters.
    std::array<double, MAX_CATEGORIES + 1> T{};
    std::array<std::array<double, 2>, MAX_CATEGORIES + 1> S{};
    // Summed from the top category down, after out.d is complete. P = (0.2, 0.5, 0.3) gives T =
    // (1.0, 0.8, 0.3), and the unused top entry supplies the starting zero.
    for (int k = m; k >= 0; --k) {
        T[at(k)] = T[at(k + 1)] + P[at(k)];
        for (int u = 0; u < 2; ++u) S[at(k)][at(u)] = S[at(k + 1)][at(u)] + out.d[at(k)][at(u)];
    }
    for (int k = 0; k <= m; ++k) {
        const double p = P[at(k)];
        Zbar_a += p * Za[at(k)];
        for (int u = 0; u < 2; ++u) {
            Zbar_ua[u] += p * Zua[at(k)][at(u)];
            C_ua[u] += out.d[at(k)][at(u)] * Za[at(k)];
            for (int w = 0; w < 2; ++w) {
                Zbar_uu[u][w] += p * Zuu[at(k)][at(u)][at(w)];
                C_uu[u][w] += out.d[at(k)][at(w)] * Zu[at(k)][at(u)];
            }
        }
    }
    for (int k = 0; k <= m; ++k) {
        const double p = P[at(k)];
        for (int u = 0; u < 2; ++u) {
            // Product rule on P_k (Z_k,u - Zbar_u): the mean itself moves with w, through the
            // Z_j,u (Zbar_uu) and through the weights P_j (C_uu).
            const double du = Zu[at(k)][at(u)] - Zbar_u[u];
            for (int w = 0; w < 2; ++w)
                out.dd[at(k)][at(u)][at(w)] =
                    out.d[at(k)][at(w)] * du +
                    p * (Zuu[at(k)][at(u)][at(w)] - Zbar_uu[u][w] - C_uu[u][w]);
        }
        // a
        const double da = Za[at(k)] - Zbar_a;
        out.dp[at(k)][0] = p * da;
        for (int u = 0; u < 2; ++u)
            out.dx[at(k)][at(u)][0] = out.d[at(k)][at(u)] * da +
                                      p * (Zua[at(k)][at(u)] - Zbar_ua[u] - C_ua[u]);
        // b_v enters Z_j for j >= v through z_v's derivative e_v.p[1].
        for (int v = 1; v <= m; ++v) {
            const terms::Exponent& x = e[at(v)];
            // Step v raises Z_k only when k >= v, but moves the mean by T_v for every category.
            // With T_2 = 0.3 the factor is 0.7 for k = 2 and -0.3 for k = 0 and 1.
            const double in = k >= v ? 1.0 : 0.0;
            const double db = x.p[1] * (in - T[at(v)]);
            out.dp[at(k)][at(v)] = p * db;
            for (int u = 0; u < 2; ++u)
                out.dx[at(k)][at(u)][at(v)] =
                    out.d[at(k)][at(u)] * db +
                    p * (x.up[u][1] * (in - T[at(v)]) - x.p[1] * S[at(v)][at(u)]);
        }
    }
}

}  // namespace

// ToFocal inverts the ToReference mapping, so A must not be 0. With A = 2 and K = 0.5, an item
// with a = 1 and b_1 = 1.5 becomes a = 2 and b_1 = 0.5.
PolytomousItem mapped(const PolytomousItem& item, Side side, double A, double K) {
    switch (side) {
        case Side::ToReference: return equated_item(item, A, K);
        case Side::ToFocal: {
            PolytomousItem out = item;
            out.a = item.a * A;
            for (int k = 0; k < item.steps; ++k) out.b[at(k)] = (item.b[at(k)] - K) / A;
            return out;
        }
        case Side::Fixed: break;
    }
    return item;
}

void categories(const FamilyInfo& family, double D, const PolytomousItem& item, Side side,
                double theta, double A, double K, Order order, Curves& out) {
    const int n = item.steps + 1;
    out.n = n;
    // One slope and m thresholds, which happens to equal the number of categories.
    out.parameters = n;
    family.probabilities(D, mapped(item, side, A, K), theta,
                         std::span<double>(out.p.data(), at(n)));
    if (order == Order::Heights) return;
    // Every family but Graded takes the partial credit branch, so a family with other curves needs
    // a branch of its own here.
    if (family.family == PolytomousFamily::Graded) {
        graded_derivatives(D, item, side, theta, A, K, order, out);
    } else {
        partial_credit_derivatives(D, item, side, theta, A, K, order, out);
    }
}

void expected(const FamilyInfo& family, double D, const PolytomousItem& item, Side side,
              double theta, double A, double K, Order order, Curves& out, ExpectedScore& score) {
    score = family.expected(D, mapped(item, side, A, K), theta);
    // The score alone needs no category curves, so the heights-only call skips categories.
    if (order == Order::Heights) {
        out.n = 1;
        out.parameters = item.steps + 1;
        out.p[0] = score.above_lowest;
        return;
    }
    categories(family, D, item, side, theta, A, K, order, out);
    const int n = out.n;
    std::array<double, 2> d{};
    std::array<std::array<double, 2>, 2> dd{};
    std::array<double, MAX_PARAMETERS> dp{};
    std::array<std::array<double, MAX_PARAMETERS>, 2> dx{};
    // Category 0 has weight 0 and is skipped. Category derivatives (-0.3, 0.1, 0.2) give 0.1 + 2 *
    // 0.2 = 0.5 for the score.
    for (int k = 1; k < n; ++k) {
        for (int u = 0; u < 2; ++u) {
            d[at(u)] += k * out.d[at(k)][at(u)];
            if (order != Order::Second) continue;
            for (int v = 0; v < 2; ++v) dd[at(u)][at(v)] += k * out.dd[at(k)][at(u)][at(v)];
            for (int j = 0; j < n; ++j) dx[at(u)][at(j)] += k * out.dx[at(k)][at(u)][at(j)];
        }
        if (order == Order::Second)
            for (int j = 0; j < n; ++j) dp[at(j)] += k * out.dp[at(k)][at(j)];
    }
    // Overwrites category 0 only after the sums are done; entries above 0 still hold category
    // values, which n = 1 tells callers to ignore. Under Order::First the second-order sums stored
    // here are zeros.
    out.n = 1;
    out.p[0] = score.above_lowest;
    out.d[0] = d;
    out.dd[0] = dd;
    out.dp[0] = dp;
    out.dx[0] = dx;
}

}  // namespace torvex::linking::poly

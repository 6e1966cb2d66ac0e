// The information matrix of the marginal log-likelihood (and the priors)
// at the estimates.
//
// Observed information, exactly (Louis 1982; the same matrix as Oakes'
// identity gives): with s_iq the complete-data gradient of person i at node
// q and H_iq its Hessian, the marginal log-likelihood's Hessian is
//
//   sum_i [ E_i(H_iq) + E_i(s_iq s_iq') - g_i g_i' ],  g_i = E_i(s_iq),
//
// expectations over person i's posterior on the nodes.  With
// s_iq = sum_j e_ijq u_jq, e_ijq = x_ij - P_j(theta_q) (0 when missing) and
// u_jq = dP_j/dparameters / (P Q), the middle term is
// sum_q sum_jk M_q[j, k] u_jq u_kq', M_q = sum_i w_i post_iq e_iq e_iq': one
// weighted product of the persons' residuals per node.  The first term
// comes from the E-step's expected counts.  The cross-product form is
// sum_i w_i g_i g_i' alone.
//
// Every sum runs over fixed chunks (of persons, or one node each) whose
// results are added in order: the same bits on any number of threads.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include <Eigen/Cholesky>
#include <Eigen/Dense>
#include <Eigen/Eigenvalues>

#include "calibration/engine.hpp"
#include "calibration/item_curve.hpp"
#include "calibration/priors.hpp"
#include "parallel/pool.hpp"

namespace torvex::calibration::detail {

namespace {

using Matrix = Eigen::MatrixXd;

// A node whose log posterior falls this far below the row's top node's
// (a share below 2e-22 of it) is left out, as in the E-step.
constexpr double negligible_log = 50.0;

// The local coordinates of a column's complete-data gradient: a, d, gamma,
// and the node theta = mean + exp(log_sd) x through the group's mean and
// log SD.
constexpr int coordinates = 5;

struct GroupTerms {
    std::vector<std::int32_t> index;  // beta index of each local parameter
    std::vector<std::array<std::int32_t, coordinates>> at;  // per column: local parameter or -1
    Matrix cross;                      // sum_i w_i g_i g_i' (local)
    Matrix middle;                     // sum_q U_q M_q U_q' (local)
};

GroupTerms group_terms(const Problem& p, const std::vector<double>& beta, std::size_t g, bool middle) {
    const GroupData& data = p.groups[g];
    const auto Q = static_cast<std::size_t>(p.points);
    const auto J = static_cast<std::size_t>(data.columns);
    const double D = p.settings.D;
    const double mu = p.group_mean(static_cast<std::int32_t>(g), beta);
    const double sd = p.group_sd(static_cast<std::int32_t>(g), beta);
    GroupTerms t;
    std::vector<std::int32_t> local(beta.size(), -1);
    auto place = [&](std::int32_t global) -> std::int32_t {
        if (global < 0) return -1;
        if (local[global] < 0) {
            local[global] = static_cast<std::int32_t>(t.index.size());
            t.index.push_back(global);
        }
        return local[global];
    };
    t.at.resize(J);
    for (std::size_t j = 0; j < J; ++j) {
        const std::int32_t k = data.model_item[j];
        t.at[j].fill(-1);
        if (k < 0) continue;
        t.at[j] = {place(p.slope_index(k)), place(p.intercept[k]), place(p.guessing[k]),
                   place(p.mean[g]), place(p.log_sd[g])};
    }
    const auto L = static_cast<Eigen::Index>(t.index.size());

    // Per column and node: P, Q and u in the five coordinates.
    std::vector<double> height_p(J * Q), height_q(J * Q), u(J * Q * coordinates, 0.0);
    std::vector<double> log_p(J * Q), log_q(J * Q);
    for (std::size_t j = 0; j < J; ++j) {
        const std::int32_t k = data.model_item[j];
        if (k < 0) continue;
        const double a = p.a(k, beta), d = beta[p.intercept[k]], c = p.c(k, beta);
        for (std::size_t q = 0; q < Q; ++q) {
            const double theta = mu + sd * p.node[q];
            const Height h = height(D, a, d, c, p.guessing[k] >= 0, theta, false);
            height_p[j * Q + q] = h.p;
            height_q[j * Q + q] = h.q;
            log_heights(D, a, d, c, theta, log_p[j * Q + q], log_q[j * Q + q]);
            double* uj = &u[(j * Q + q) * coordinates];
            uj[0] = h.dp[local_a] / h.p / h.q;
            uj[1] = h.dp[local_d] / h.p / h.q;
            uj[2] = h.dp[local_gamma] / h.p / h.q;
            uj[3] = h.dp[local_theta] / h.p / h.q;
            uj[4] = uj[3] * sd * p.node[q];
        }
    }

    // The posteriors of every row (unweighted).
    const std::size_t rows = data.rows();
    std::vector<double> post(rows * Q);
    std::vector<std::array<std::uint32_t, 2>> window(rows);  // the nodes of each row's posterior
    const std::size_t chunk = std::max<std::size_t>(256, (rows + 255) / 256);
    const std::size_t chunks = (rows + chunk - 1) / chunk;
    parallel::for_each(chunks, 1, [&](std::size_t ch) {
        const std::size_t end = std::min(rows, (ch + 1) * chunk);
        for (std::size_t i = ch * chunk; i < end; ++i) {
            double* acc = &post[i * Q];
            const std::int8_t* x = &data.cells[i * J];
            for (std::size_t q = 0; q < Q; ++q) acc[q] = p.log_weight[q];
            for (std::size_t j = 0; j < J; ++j) {
                if (x[j] == MISSING_RESPONSE) continue;
                const double* tab = x[j] == 1 ? &log_p[j * Q] : &log_q[j * Q];
                for (std::size_t q = 0; q < Q; ++q) acc[q] += tab[q];
            }
            const double top = *std::max_element(acc, acc + Q);
            // As in the E-step: nodes below exp(-50) of the top node's
            // share hold 0.
            std::size_t low = 0, high = Q;
            while (acc[low] - top < -negligible_log) acc[low++] = 0.0;
            while (acc[high - 1] - top < -negligible_log) acc[--high] = 0.0;
            double sum = 0.0;
            for (std::size_t q = low; q < high; ++q) sum += acc[q] = std::exp(acc[q] - top);
            for (std::size_t q = low; q < high; ++q) acc[q] /= sum;
            window[i] = {static_cast<std::uint32_t>(low), static_cast<std::uint32_t>(high)};
        }
    });

    // The cross products of the persons' gradients g_i, by chunks of rows
    // (at most 64, each its own matrix, added in order).
    {
        const std::size_t gram_chunk = std::max<std::size_t>(512, (rows + 63) / 64);
        const std::size_t gram_chunks = (rows + gram_chunk - 1) / gram_chunk;
        std::vector<Matrix> parts(gram_chunks);
        parallel::for_each(gram_chunks, 1, [&](std::size_t ch) {
            const std::size_t begin = ch * gram_chunk, end = std::min(rows, begin + gram_chunk);
            Matrix grads = Matrix::Zero(static_cast<Eigen::Index>(end - begin), L);
            for (std::size_t i = begin; i < end; ++i) {
                const std::int8_t* x = &data.cells[i * J];
                const double* pi = &post[i * Q];
                const auto row = static_cast<Eigen::Index>(i - begin);
                for (std::size_t j = 0; j < J; ++j) {
                    if (x[j] == MISSING_RESPONSE || data.model_item[j] < 0) continue;
                    double sums[coordinates] = {0, 0, 0, 0, 0};
                    for (std::size_t q = window[i][0]; q < window[i][1]; ++q) {
                        const double e = pi[q] * (x[j] == 1 ? height_q[j * Q + q] : -height_p[j * Q + q]);
                        const double* uj = &u[(j * Q + q) * coordinates];
                        for (int v = 0; v < coordinates; ++v) sums[v] += e * uj[v];
                    }
                    for (int v = 0; v < coordinates; ++v) {
                        if (t.at[j][v] >= 0) grads(row, t.at[j][v]) += sums[v];
                    }
                }
                grads.row(row) *= std::sqrt(data.weight[i]);
            }
            parts[ch] = Matrix::Zero(L, L);
            parts[ch].selfadjointView<Eigen::Lower>().rankUpdate(grads.transpose());
        });
        t.cross = Matrix::Zero(L, L);
        for (const Matrix& m : parts) t.cross += m;
        t.cross = t.cross.selfadjointView<Eigen::Lower>();
    }
    if (!middle) return t;

    // M_q for each node (one chunk each), then U_q M_q U_q' added in node
    // order.
    std::vector<Matrix> terms(Q);
    const auto Jn = static_cast<Eigen::Index>(J);
    parallel::for_each(Q, 1, [&](std::size_t q) {
        Matrix m = Matrix::Zero(Jn, Jn);
        constexpr std::size_t block = 256;
        Matrix y(static_cast<Eigen::Index>(block), Jn);
        // The rows whose posterior holds node q, by blocks.
        std::size_t i = 0;
        while (i < rows) {
            Eigen::Index n = 0;
            for (; i < rows && n < static_cast<Eigen::Index>(block); ++i) {
                if (q < window[i][0] || q >= window[i][1]) continue;
                const std::int8_t* x = &data.cells[i * J];
                const double root = std::sqrt(data.weight[i] * post[i * Q + q]);
                for (std::size_t j = 0; j < J; ++j) {
                    const double e = x[j] == 1 ? height_q[j * Q + q]
                                     : x[j] == 0 && data.model_item[j] >= 0 ? -height_p[j * Q + q]
                                                                             : 0.0;
                    y(n, static_cast<Eigen::Index>(j)) = root * e;
                }
                ++n;
            }
            if (n > 0) m.selfadjointView<Eigen::Lower>().rankUpdate(y.topRows(n).transpose());
        }
        m = m.selfadjointView<Eigen::Lower>();
        Matrix uq = Matrix::Zero(L, Jn);
        for (std::size_t j = 0; j < J; ++j) {
            const double* uj = &u[(j * Q + q) * coordinates];
            for (int v = 0; v < coordinates; ++v) {
                if (t.at[j][v] >= 0) uq(t.at[j][v], static_cast<Eigen::Index>(j)) += uj[v];
            }
        }
        terms[q] = uq * m * uq.transpose();
    });
    t.middle = Matrix::Zero(L, L);
    for (const Matrix& m : terms) t.middle += m;
    return t;
}

// sum_i E_i(H_iq) from the expected counts, plus the priors' Hessian; with
// only_group >= 0, that group's counts alone and no priors.
Matrix expected_hessian(const Problem& p, const Fit& fit, bool counts, int only_group = -1) {
    const auto P = static_cast<Eigen::Index>(p.size());
    const auto G = p.groups.size();
    const auto Q = static_cast<std::size_t>(p.points);
    const double D = p.settings.D;
    const std::vector<double>& beta = fit.beta;
    Matrix h = Matrix::Zero(P, P);
    for (std::int32_t k = 0; k < p.model_items; ++k) {
        if (!p.identified[k]) continue;
        const double a = p.a(k, beta), d = beta[p.intercept[k]], c = p.c(k, beta);
        const bool free_c = p.guessing[k] >= 0;
        if (counts) {
            for (std::size_t g = 0; g < G; ++g) {
                if (only_group >= 0 && g != static_cast<std::size_t>(only_group)) continue;
                const double sd = p.group_sd(static_cast<std::int32_t>(g), beta);
                const std::array<std::int32_t, coordinates> at{p.slope_index(k), p.intercept[k], p.guessing[k],
                                                               p.mean[g], p.log_sd[g]};
                const std::size_t base = (static_cast<std::size_t>(k) * G + g) * Q;
                for (std::size_t q = 0; q < Q; ++q) {
                    const double n = fit.counts.answered[base + q];
                    if (n <= 0.0) continue;
                    const Height ht = height(D, a, d, c, free_c, fit.counts.theta[g * Q + q], true);
                    std::array<double, 4> grad{};
                    std::array<std::array<double, 4>, 4> hess{};
                    add_count_derivatives(ht, fit.counts.right[base + q], n, grad, &hess);
                    // Local (a, d, gamma, theta) to (a, d, gamma, mean, log sd):
                    // theta = mean + exp(log sd) x.
                    const double dx = sd * p.node[q];
                    std::array<std::array<double, 4>, coordinates> jac{};
                    for (int v = 0; v < 3; ++v) jac[v][v] = 1.0;
                    jac[3][3] = 1.0;
                    jac[4][3] = dx;
                    for (int v = 0; v < coordinates; ++v) {
                        if (at[v] < 0) continue;
                        for (int w = 0; w < coordinates; ++w) {
                            if (at[w] < 0) continue;
                            double sum = 0.0;
                            for (int s = 0; s < 4; ++s) {
                                for (int r = 0; r < 4; ++r) sum += jac[v][s] * jac[w][r] * hess[s][r];
                            }
                            h(at[v], at[w]) += sum;
                        }
                    }
                    // d2 theta / d(log sd)^2 = exp(log sd) x.
                    if (at[4] >= 0) h(at[4], at[4]) += grad[3] * dx;
                }
            }
        }
        if (only_group >= 0) continue;
        const ItemPrior prior = item_prior(p.settings, a, d, c, free_c, p.common_slope < 0);
        const std::array<std::int32_t, 3> at{p.slope_index(k), p.intercept[k], p.guessing[k]};
        for (int v = 0; v < 3; ++v) {
            for (int w = 0; w < 3; ++w) {
                if (at[v] >= 0 && at[w] >= 0) h(at[v], at[w]) += prior.hessian[v][w];
            }
        }
    }
    if (p.common_slope >= 0 && only_group < 0) h(p.common_slope, p.common_slope) += slope_prior(p.settings, beta[p.common_slope]).hessian[0][0];
    return h;
}

}  // namespace

std::vector<double> group_information(const Problem& p, const Fit& fit, std::size_t g) {
    const auto P = static_cast<Eigen::Index>(p.size());
    Matrix info = -expected_hessian(p, fit, true, static_cast<int>(g));
    const GroupTerms t = group_terms(p, fit.beta, g, true);
    const auto L = static_cast<Eigen::Index>(t.index.size());
    for (Eigen::Index i = 0; i < L; ++i) {
        for (Eigen::Index j = 0; j < L; ++j) info(t.index[i], t.index[j]) += t.cross(i, j) - t.middle(i, j);
    }
    std::vector<double> out(static_cast<std::size_t>(P * P));
    for (Eigen::Index i = 0; i < P; ++i) {
        for (Eigen::Index j = 0; j < P; ++j) out[static_cast<std::size_t>(i * P + j)] = info(i, j);
    }
    return out;
}

std::vector<double> prior_information(const Problem& p, const std::vector<double>& beta) {
    const auto P = static_cast<Eigen::Index>(p.size());
    Fit at;
    at.beta = beta;
    const Matrix info = -expected_hessian(p, at, false);
    std::vector<double> out(static_cast<std::size_t>(P * P));
    for (Eigen::Index i = 0; i < P; ++i) {
        for (Eigen::Index j = 0; j < P; ++j) out[static_cast<std::size_t>(i * P + j)] = info(i, j);
    }
    return out;
}

Covariance covariance(const Problem& p, const Fit& fit) {
    const bool observed = p.settings.covariance == CovarianceMethod::ObservedInformation;
    const auto P = static_cast<Eigen::Index>(p.size());
    // The information in the internal coordinates.
    Matrix info = -expected_hessian(p, fit, observed);
    for (std::size_t g = 0; g < p.groups.size(); ++g) {
        const GroupTerms t = group_terms(p, fit.beta, g, observed);
        const auto L = static_cast<Eigen::Index>(t.index.size());
        for (Eigen::Index i = 0; i < L; ++i) {
            for (Eigen::Index j = 0; j < L; ++j) {
                const double term = observed ? t.cross(i, j) - t.middle(i, j) : t.cross(i, j);
                info(t.index[i], t.index[j]) += term;
            }
        }
    }
    // To the reported coordinates: info_reported = K' info K, K the
    // derivatives of the internal parameters in the reported ones (d = -a b,
    // gamma = logit c, log sd).
    Matrix k = Matrix::Zero(P, P);
    const std::vector<double>& beta = fit.beta;
    if (p.common_slope >= 0) k(p.common_slope, p.common_slope) = 1.0;
    for (std::int32_t item = 0; item < p.model_items; ++item) {
        if (!p.identified[item]) continue;
        const double a = p.a(item, beta), b = -beta[p.intercept[item]] / a;
        const std::int32_t ia = p.slope_index(item), id = p.intercept[item];
        if (p.slope[item] >= 0) k(ia, ia) = 1.0;
        k(id, id) = -a;
        if (ia >= 0) k(id, ia) = -b;
        if (p.guessing[item] >= 0) {
            const double c = p.c(item, beta);
            k(p.guessing[item], p.guessing[item]) = 1.0 / (c * (1.0 - c));
        }
    }
    for (std::size_t g = 1; g < p.groups.size(); ++g) {
        k(p.mean[g], p.mean[g]) = 1.0;
        k(p.log_sd[g], p.log_sd[g]) = 1.0 / p.group_sd(static_cast<std::int32_t>(g), beta);
    }
    Matrix reported = k.transpose() * info * k;
    reported = 0.5 * (reported + reported.transpose());
    Covariance out;
    if (!reported.allFinite()) {
        out.condition_number = std::numeric_limits<double>::quiet_NaN();
        return out;
    }
    const Eigen::SelfAdjointEigenSolver<Matrix> eigen(reported, Eigen::EigenvaluesOnly);
    const double low = eigen.eigenvalues().minCoeff(), high = eigen.eigenvalues().maxCoeff();
    out.condition_number = low > 0.0 ? high / low : std::numeric_limits<double>::infinity();
    const Eigen::LLT<Matrix> llt(reported);
    if (low <= 0.0 || out.condition_number > MAX_CONDITION_NUMBER || llt.info() != Eigen::Success) return out;
    const Matrix inverse = llt.solve(Matrix::Identity(P, P));
    out.positive_definite = true;
    out.matrix.resize(static_cast<std::size_t>(P * P));
    for (Eigen::Index i = 0; i < P; ++i) {
        for (Eigen::Index j = 0; j < P; ++j) out.matrix[static_cast<std::size_t>(i * P + j)] = inverse(i, j);
    }
    return out;
}

}  // namespace torvex::calibration::detail

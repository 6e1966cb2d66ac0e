#include "calibration/engine.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include <Eigen/Cholesky>
#include <Eigen/Dense>

#include "calibration/error.hpp"
#include "calibration/item_curve.hpp"
#include "calibration/priors.hpp"
#include "numeric/gauss_hermite.hpp"
#include "parallel/pool.hpp"

namespace torvex::calibration::detail {

namespace {

// Where the M-step keeps an estimate that runs away: beyond the reported
// bounds (settings.hpp), so that such an item stops changing, converges
// and is reported as Boundary.
constexpr double slope_clamp = 1.5 * MAX_SLOPE;
constexpr double difficulty_clamp = 1.5 * MAX_DIFFICULTY;
constexpr double logit_clamp = 12.0;  // c in (6e-6, 1 - 6e-6)
constexpr double log_sd_clamp = 5.0;

// A node whose log posterior falls this far below the row's top node's
// has a share below exp(-50) = 2e-22 of it.
constexpr double negligible_log = 50.0;

// Rows per chunk of the E-step: a function of the rows alone, never of the
// threads, so that the chunks' sums (added in chunk order) are the same
// bits on any number of threads.  At most 256 chunks.
std::size_t row_chunk(std::size_t rows) {
    return std::max<std::size_t>(256, (rows + 255) / 256);
}

// A row's log-likelihood at each node: start[q] plus each of the n
// tables' q-th term, added in table order.  Nodes go by blocks held in
// registers, each node's terms added in the same order whatever the block,
// so that every width gives the same bits.
template <std::size_t width>
[[gnu::always_inline]] inline std::size_t sum_block(const double* start, const double* const* tables,
                                                    std::size_t n, std::size_t q0, std::size_t Q, double* acc) {
    for (; q0 + width <= Q; q0 += width) {
        double block[width];
        for (std::size_t r = 0; r < width; ++r) block[r] = start[q0 + r];
        for (std::size_t t = 0; t < n; ++t) {
            const double* row = tables[t] + q0;
            for (std::size_t r = 0; r < width; ++r) block[r] += row[r];
        }
        for (std::size_t r = 0; r < width; ++r) acc[q0 + r] = block[r];
    }
    return q0;
}

[[gnu::always_inline]] inline void sum_tables_body(const double* start, const double* const* tables,
                                                   std::size_t n, std::size_t Q, double* acc) {
    std::size_t q = sum_block<16>(start, tables, n, 0, Q, acc);
    q = sum_block<8>(start, tables, n, q, Q, acc);
    q = sum_block<4>(start, tables, n, q, Q, acc);
    sum_block<1>(start, tables, n, q, Q, acc);
}

// The largest of x[0..n): four running maxima side by side, then the
// rest (the maximum of finite numbers whatever the order).
[[gnu::always_inline]] inline double largest(const double* x, std::size_t n) {
    double top = x[0];
    std::size_t q = 1;
    if (n >= 8) {
        double m[4] = {x[0], x[1], x[2], x[3]};
        for (q = 4; q + 4 <= n; q += 4) {
            for (std::size_t r = 0; r < 4; ++r) m[r] = m[r] < x[q + r] ? x[q + r] : m[r];
        }
        top = m[0];
        for (std::size_t r = 1; r < 4; ++r) top = top < m[r] ? m[r] : top;
    }
    for (; q < n; ++q) top = top < x[q] ? x[q] : top;
    return top;
}

// One chunk of an E-step's rows (expected_counts): the inputs.
struct ChunkInput {
    const std::int8_t* cells;
    const double* weight;
    const double* log_ratio;  // per column and node, log P - log(1 - P)
    const double* log_q;      // per column and node, -log(1 - P)
    const double* start;      // per node, its log weight plus the sum of log(1 - P)
    std::size_t J, Q, first, end;
};

// Adds the chunk's rows into `sums`: right answers by column and node,
// missing cells by column and node, persons by node and the
// log-likelihood.
[[gnu::always_inline]] inline void e_step_chunk_body(const ChunkInput& in, double* sums) {
    const std::size_t J = in.J, Q = in.Q;
    double* s_right = sums;
    double* s_missing = s_right + J * Q;
    double* s_total = s_missing + J * Q;
    std::vector<double> acc(Q);
    // Per row: the tables its answers add (each right answer's and
    // each missing one's, in column order), and the columns of its
    // right and of its missing answers, gathered without branches
    // (the answers follow no pattern a branch could predict).
    std::vector<const double*> table_list(J + 1);
    std::vector<std::size_t> right_list(J + 1), missing_list(J + 1);
    // Raw pointers held in locals: through the vectors the compiler
    // would reload them at every store into the lists.
    const double** tables = table_list.data();
    std::size_t* right_columns = right_list.data();
    std::size_t* missing_columns = missing_list.data();
    const double* const column_tables[2] = {in.log_q, in.log_ratio};
    const std::int8_t* const cells = in.cells;
    double ll = 0.0;  // the rows' log-likelihood, in row order
    for (std::size_t i = in.first; i < in.end; ++i) {
        const std::int8_t* x = cells + i * J;
        std::size_t n = 0, n_right = 0, n_missing = 0;
        for (std::size_t j = 0; j < J; ++j) {
            const std::int8_t v = x[j];
            const std::size_t right = static_cast<std::size_t>(v == 1);
            const std::size_t missing = static_cast<std::size_t>(v == MISSING_RESPONSE);
            tables[n] = column_tables[right] + j * Q;
            n += static_cast<std::size_t>(v != 0);
            right_columns[n_right] = j;
            n_right += right;
            missing_columns[n_missing] = j;
            n_missing += missing;
        }
        sum_tables_body(in.start, tables, n, Q, acc.data());
        const double top = largest(acc.data(), Q);
        // The nodes from `low` to `high` hold the posterior: beyond
        // them every node's share is below exp(-negligible_log)
        // (2e-22) of the top node's, less than the last bit of any
        // sum it could enter here, and is left out (neither exp
        // taken nor counts added).
        std::size_t low = 0, high = Q;
        while (acc[low] - top < -negligible_log) ++low;
        while (acc[high - 1] - top < -negligible_log) --high;
        // The exponentials first, then their sum in the same order:
        // no running sum kept in memory across the calls.
        for (std::size_t q = low; q < high; ++q) acc[q] = std::exp(acc[q] - top);
        double sum = 0.0;
        for (std::size_t q = low; q < high; ++q) sum += acc[q];
        const double w = in.weight[i];
        ll += w * (top + std::log(sum));
        const double scale = w / sum;
        for (std::size_t q = low; q < high; ++q) {
            acc[q] *= scale;
            s_total[q] += acc[q];
        }
        for (std::size_t t = 0; t < n_right; ++t) {
            double* r = &s_right[right_columns[t] * Q];
            for (std::size_t q = low; q < high; ++q) r[q] += acc[q];
        }
        for (std::size_t t = 0; t < n_missing; ++t) {
            double* m = &s_missing[missing_columns[t] * Q];
            for (std::size_t q = low; q < high; ++q) m[q] += acc[q];
        }
    }
    s_total[Q] = ll;
}

void e_step_chunk_plain(const ChunkInput& in, double* sums) { e_step_chunk_body(in, sums); }

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// The same operations in 4-wide registers where the processor has them
// (each addition and product an IEEE one as in the plain version, no fused
// operations, the same library exp and log): the same bits.
[[gnu::target("avx2")]] void e_step_chunk_wide(const ChunkInput& in, double* sums) { e_step_chunk_body(in, sums); }

using EStepChunk = void (*)(const ChunkInput&, double*);
const EStepChunk e_step_chunk = [] {
    __builtin_cpu_init();  // this runs among the static constructors
    return __builtin_cpu_supports("avx2") ? e_step_chunk_wide : e_step_chunk_plain;
}();
#else
constexpr auto e_step_chunk = e_step_chunk_plain;
#endif

}  // namespace

double Problem::c(std::int32_t k, const std::vector<double>& beta) const {
    if (guessing[k] >= 0) return logistic(beta[guessing[k]]);
    return settings.model == ModelKind::ThreeParameterFixedC ? settings.fixed_c : 0.0;
}

double Problem::group_sd(std::int32_t g, const std::vector<double>& beta) const {
    return log_sd[g] >= 0 ? std::exp(beta[log_sd[g]]) : 1.0;
}

Problem make_problem(std::span<const Responses> groups, const ItemMap& map,
                     const CalibrationSettings& settings) {
    check_settings(settings);
    if (groups.empty()) throw Error(Fault::BadShape, "no groups to calibrate");
    const auto G = static_cast<std::int32_t>(groups.size());
    if (map.model_items <= 0 || map.column.size() != groups.size()) {
        throw Error(Fault::BadItemMap, "the item map must name the model items of each of the " +
                                           std::to_string(G) + " groups");
    }
    Problem p;
    p.settings = settings;
    p.points = settings.points;
    const GaussHermiteRule rule = gauss_hermite(settings.points);
    if (static_cast<std::int32_t>(rule.theta.size()) != settings.points) {
        throw Error(Fault::BadSetting, "no Gauss-Hermite rule of " + std::to_string(settings.points) + " points");
    }
    p.node = rule.theta;
    for (double w : rule.weight) p.log_weight.push_back(w > 0.0 ? std::log(w) : -1e300);
    p.model_items = map.model_items;
    p.column_item = map.column;
    const auto K = static_cast<std::size_t>(map.model_items);

    // The map: every column one model item, no model item twice in a group,
    // every model item in some group.
    std::vector<std::vector<char>> in_group(K, std::vector<char>(groups.size(), 0));
    for (std::int32_t g = 0; g < G; ++g) {
        check_responses(groups[g]);
        const auto& cols = map.column[g];
        if (static_cast<std::int32_t>(cols.size()) != groups[g].items) {
            throw Error(Fault::BadItemMap, "group " + std::to_string(g + 1) + " has " +
                                               std::to_string(groups[g].items) + " items; the map names " +
                                               std::to_string(cols.size()));
        }
        for (std::int32_t j = 0; j < groups[g].items; ++j) {
            const std::int32_t k = cols[j];
            if (k < 0 || k >= map.model_items) {
                throw Error(Fault::BadItemMap, "group " + std::to_string(g + 1) + ", item " +
                                                   std::to_string(j + 1) + ": no model item " +
                                                   std::to_string(k),
                            -1, j);
            }
            if (in_group[k][g]) {
                throw Error(Fault::BadItemMap, "group " + std::to_string(g + 1) +
                                                   " names model item " + std::to_string(k) + " twice",
                            -1, j);
            }
            in_group[k][g] = 1;
        }
    }
    for (std::size_t k = 0; k < K; ++k) {
        if (std::find(in_group[k].begin(), in_group[k].end(), 1) == in_group[k].end()) {
            throw Error(Fault::BadItemMap, "model item " + std::to_string(k) + " is in no group");
        }
    }

    // Identified: someone answered the item right and someone wrong (over
    // all its groups).
    // (Without branches: the answers follow no pattern; adding 0 to a sum
    // of weights leaves it the same.)
    std::vector<double> right(K, 0.0), wrong(K, 0.0);
    for (std::int32_t g = 0; g < G; ++g) {
        const Responses& r = groups[g];
        const std::int32_t* column = map.column[g].data();
        for (std::size_t row = 0; row < r.rows(); ++row) {
            const double w = r.weight[row];
            for (std::int32_t j = 0; j < r.items; ++j) {
                const std::int8_t x = r.cell(row, j);
                right[column[j]] += x == 1 ? w : 0.0;
                wrong[column[j]] += x == 0 ? w : 0.0;
            }
        }
    }
    p.identified.assign(K, 1);
    p.item_message.assign(K, "");
    for (std::size_t k = 0; k < K; ++k) {
        if (right[k] + wrong[k] == 0.0) {
            p.item_message[k] = "no one answered the item";
        } else if (wrong[k] == 0.0) {
            p.item_message[k] = "everyone who answered the item answered it right";
        } else if (right[k] == 0.0) {
            p.item_message[k] = "everyone who answered the item answered it wrong";
        }
        if (!p.item_message[k].empty()) p.identified[k] = 0;
    }

    // The rows, with not-identified columns as missing and rows with no
    // answer left out.
    double persons = 0.0;
    for (std::int32_t g = 0; g < G; ++g) {
        const Responses compressed = compress_patterns(groups[g]);
        GroupData d;
        d.columns = compressed.items;
        d.model_item = map.column[g];
        for (auto& k : d.model_item) {
            if (!p.identified[k]) k = -1;
        }
        // Rows (of any weight) that answer no identified item.
        d.cells.reserve(compressed.rows() * static_cast<std::size_t>(d.columns));
        d.weight.reserve(compressed.rows());
        const Responses& original = groups[g];
        for (std::size_t row = 0; row < original.rows(); ++row) {
            bool any = false;
            for (std::int32_t j = 0; j < original.items && !any; ++j) {
                any = original.cell(row, j) != MISSING_RESPONSE && d.model_item[j] >= 0;
            }
            if (!any) d.empty_rows += 1;
        }
        for (std::size_t row = 0; row < compressed.rows(); ++row) {
            bool any = false;
            for (std::int32_t j = 0; j < d.columns; ++j) {
                std::int8_t x = compressed.cell(row, j);
                if (d.model_item[j] < 0) x = MISSING_RESPONSE;
                any = any || x != MISSING_RESPONSE;
                d.has_missing = d.has_missing || x == MISSING_RESPONSE;
            }
            if (!any) continue;
            for (std::int32_t j = 0; j < d.columns; ++j) {
                const std::int8_t x = compressed.cell(row, j);
                d.cells.push_back(d.model_item[j] < 0 ? MISSING_RESPONSE : x);
            }
            d.weight.push_back(compressed.weight[row]);
            d.persons += compressed.weight[row];
        }
        if (d.persons <= 0.0) {
            throw Error(Fault::TooFewPersons, G > 1 ? "no one in group " + std::to_string(g + 1) + " answered an item that can be estimated"
                                                    : "no one answered an item that can be estimated");
        }
        persons += d.persons;
        p.groups.push_back(std::move(d));
    }

    // The layout of beta.
    const ModelInfo& info = model_info(settings.model);
    p.slope.assign(K, -1);
    p.intercept.assign(K, -1);
    p.guessing.assign(K, -1);
    if (settings.common_slope) {
        p.common_slope = 0;
        p.parameters.push_back({Quantity::A, -1});
    }
    for (std::size_t k = 0; k < K; ++k) {
        if (!p.identified[k]) continue;
        const auto item = static_cast<std::int32_t>(k);
        if (info.has_a) {
            p.slope[k] = p.size();
            p.parameters.push_back({Quantity::A, item});
        }
        p.intercept[k] = p.size();
        p.parameters.push_back({Quantity::B, item});
        if (info.free_c) {
            p.guessing[k] = p.size();
            p.parameters.push_back({Quantity::C, item});
        }
    }
    p.mean.assign(groups.size(), -1);
    p.log_sd.assign(groups.size(), -1);
    for (std::int32_t g = 1; g < G; ++g) {
        p.mean[g] = p.size();
        p.parameters.push_back({Quantity::Mean, g});
        p.log_sd[g] = p.size();
        p.parameters.push_back({Quantity::SD, g});
    }

    // Each focal group's scale rests on model items it shares, directly or
    // through other groups, with the reference group.
    if (G > 1) {
        std::vector<std::int32_t> parent(groups.size());
        std::iota(parent.begin(), parent.end(), 0);
        auto root = [&](std::int32_t g) {
            while (parent[g] != g) g = parent[g] = parent[parent[g]];
            return g;
        };
        for (std::size_t k = 0; k < K; ++k) {
            if (!p.identified[k]) continue;
            std::int32_t first = -1;
            for (std::int32_t g = 0; g < G; ++g) {
                if (!in_group[k][g]) continue;
                if (first < 0) first = g;
                else parent[root(g)] = root(first);
            }
        }
        for (std::int32_t g = 1; g < G; ++g) {
            if (root(g) != root(0)) {
                throw Error(Fault::BadItemMap,
                            "group " + std::to_string(g + 1) +
                                " shares no identified item with the reference group (directly or "
                                "through other groups): its ability mean and SD cannot be estimated");
            }
        }
    }

    if (persons < static_cast<double>(p.size())) {
        throw Error(Fault::TooFewPersons,
                    "only " + std::to_string(static_cast<long long>(std::llround(persons))) +
                        " persons answered: the " + info.name + " has " + std::to_string(p.size()) +
                        " parameters to estimate");
    }
    return p;
}

Counts expected_counts(const Problem& p, const std::vector<double>& beta) {
    const auto G = p.groups.size();
    const auto Q = static_cast<std::size_t>(p.points);
    const auto K = static_cast<std::size_t>(p.model_items);
    const double D = p.settings.D;
    Counts out;
    out.theta.assign(G * Q, 0.0);
    out.right.assign(K * G * Q, 0.0);
    out.answered.assign(K * G * Q, 0.0);
    out.total.assign(G * Q, 0.0);
    for (std::size_t g = 0; g < G; ++g) {
        const GroupData& data = p.groups[g];
        const double mu = p.group_mean(static_cast<std::int32_t>(g), beta);
        const double sd = p.group_sd(static_cast<std::int32_t>(g), beta);
        double* theta = &out.theta[g * Q];
        for (std::size_t q = 0; q < Q; ++q) theta[q] = mu + sd * p.node[q];
        const auto J = static_cast<std::size_t>(data.columns);
        // Each row's log-likelihood at a node starts from `base`, the sum of
        // log(1 - P) over the columns, and adds log P - log(1 - P) for each
        // right answer and -log(1 - P) for each missing one: half the
        // additions of summing each answer's own logarithm.
        std::vector<double> log_ratio(J * Q, 0.0), log_q(J * Q, 0.0), base(Q, 0.0);
        for (std::size_t j = 0; j < J; ++j) {
            const std::int32_t k = data.model_item[j];
            if (k < 0) continue;
            const double a = p.a(k, beta), d = beta[p.intercept[k]], c = p.c(k, beta);
            for (std::size_t q = 0; q < Q; ++q) {
                double lp, lq;
                log_heights(D, a, d, c, theta[q], lp, lq);
                log_ratio[j * Q + q] = lp - lq;
                log_q[j * Q + q] = -lq;
                base[q] += lq;
            }
        }
        // Each row's sum starts from the node's log weight plus base.
        std::vector<double> start(Q);
        for (std::size_t q = 0; q < Q; ++q) start[q] = p.log_weight[q] + base[q];
        const std::size_t rows = data.rows();
        const std::size_t chunk = row_chunk(rows);
        const std::size_t chunks = (rows + chunk - 1) / chunk;
        // Per chunk: right answers and missing cells by column and node, the
        // persons by node, the log-likelihood.
        const std::size_t stride = 2 * J * Q + Q + 1;
        std::vector<double> sums(chunks * stride, 0.0);
        parallel::for_each(chunks, 1, [&](std::size_t ch) {
            const ChunkInput in{data.cells.data(), data.weight.data(), log_ratio.data(), log_q.data(), start.data(),
                                J, Q, ch * chunk, std::min(rows, (ch + 1) * chunk)};
            e_step_chunk(in, &sums[ch * stride]);
        });
        std::vector<double> right(J * Q, 0.0), missing(J * Q, 0.0), total(Q, 0.0);
        for (std::size_t ch = 0; ch < chunks; ++ch) {
            const double* s = &sums[ch * stride];
            for (std::size_t i = 0; i < J * Q; ++i) right[i] += s[i];
            for (std::size_t i = 0; i < J * Q; ++i) missing[i] += s[J * Q + i];
            for (std::size_t q = 0; q < Q; ++q) total[q] += s[2 * J * Q + q];
            out.log_likelihood += s[2 * J * Q + Q];
        }
        for (std::size_t q = 0; q < Q; ++q) out.total[g * Q + q] = total[q];
        for (std::size_t j = 0; j < J; ++j) {
            const std::int32_t k = data.model_item[j];
            if (k < 0) continue;
            const std::size_t at = (static_cast<std::size_t>(k) * G + g) * Q;
            for (std::size_t q = 0; q < Q; ++q) {
                out.right[at + q] = right[j * Q + q];
                out.answered[at + q] = total[q] - missing[j * Q + q];
            }
        }
    }
    return out;
}

namespace {

// The parameters one M-step block solves for together: one model item's,
// or with a common slope every item's.
struct Block {
    std::vector<std::int32_t> items;
    std::vector<std::int32_t> index;  // indices into beta
};

// The block's objective (the expected complete-data log-likelihood of its
// items plus their priors) at beta, with its gradient and Hessian over the
// block's indices when asked.
double block_objective(const Problem& p, const Counts& counts, const Block& block,
                       const std::vector<double>& beta, Eigen::VectorXd* grad, Eigen::MatrixXd* hess) {
    const auto G = p.groups.size();
    const auto Q = static_cast<std::size_t>(p.points);
    const double D = p.settings.D;
    const auto m = block.index.size();
    auto local = [&](std::int32_t global) -> int {
        if (global < 0) return -1;
        for (std::size_t i = 0; i < m; ++i) {
            if (block.index[i] == global) return static_cast<int>(i);
        }
        return -1;
    };
    if (grad) grad->setZero(static_cast<Eigen::Index>(m));
    if (hess) hess->setZero(static_cast<Eigen::Index>(m), static_cast<Eigen::Index>(m));
    double f = 0.0;
    for (std::int32_t k : block.items) {
        const double a = p.a(k, beta), d = beta[p.intercept[k]], c = p.c(k, beta);
        const bool free_c = p.guessing[k] >= 0;
        std::array<double, 4> g{};
        std::array<std::array<double, 4>, 4> h{};
        for (std::size_t gr = 0; gr < G; ++gr) {
            const std::size_t at = (static_cast<std::size_t>(k) * G + gr) * Q;
            for (std::size_t q = 0; q < Q; ++q) {
                const double n = counts.answered[at + q];
                if (n <= 0.0) continue;
                const double r = counts.right[at + q];
                const double theta = counts.theta[gr * Q + q];
                double lp, lq;
                log_heights(D, a, d, c, theta, lp, lq);
                f += r * lp + (n - r) * lq;
                if (grad) {
                    const Height ht = height(D, a, d, c, free_c, theta, hess != nullptr);
                    add_count_derivatives(ht, r, n, g, hess ? &h : nullptr);
                }
            }
        }
        const std::array<int, 3> at{local(p.slope_index(k)), local(p.intercept[k]), local(p.guessing[k])};
        ItemPrior prior = item_prior(p.settings, a, d, c, free_c, p.common_slope < 0);
        f += prior.value;
        if (!grad) continue;
        for (int v = 0; v < 3; ++v) {
            if (at[v] < 0) continue;
            (*grad)(at[v]) += g[v] + prior.gradient[v];
            if (!hess) continue;
            for (int w = 0; w < 3; ++w) {
                if (at[w] >= 0) (*hess)(at[v], at[w]) += h[v][w] + prior.hessian[v][w];
            }
        }
    }
    if (p.common_slope >= 0) {
        // The prior on the common slope counts once.
        const ItemPrior prior = slope_prior(p.settings, beta[p.common_slope]);
        f += prior.value;
        if (grad) (*grad)(local(p.common_slope)) += prior.gradient[0];
        if (hess) (*hess)(local(p.common_slope), local(p.common_slope)) += prior.hessian[0][0];
    }
    return f;
}

// Keeps an item's internal parameters inside the clamps.
void clamp_items(const Problem& p, std::vector<double>& beta) {
    const bool log_a_prior = p.settings.priors.log_a.active;
    auto clamp_slope = [&](double& a) {
        a = std::clamp(a, log_a_prior ? 1e-3 : -slope_clamp, slope_clamp);
    };
    if (p.common_slope >= 0) clamp_slope(beta[p.common_slope]);
    for (std::int32_t k = 0; k < p.model_items; ++k) {
        if (!p.identified[k]) continue;
        if (p.slope[k] >= 0) clamp_slope(beta[p.slope[k]]);
        const double a = p.a(k, beta);
        double& d = beta[p.intercept[k]];
        const double limit = difficulty_clamp * std::max(std::abs(a), 1e-8);
        d = std::clamp(d, -limit, limit);
        if (p.guessing[k] >= 0) beta[p.guessing[k]] = std::clamp(beta[p.guessing[k]], -logit_clamp, logit_clamp);
    }
    for (std::size_t g = 1; g < p.groups.size(); ++g) {
        beta[p.log_sd[g]] = std::clamp(beta[p.log_sd[g]], -log_sd_clamp, log_sd_clamp);
    }
}

// Newton's method with a Levenberg shift where the Hessian is not negative
// definite and step halving where the objective would fall.
void solve_block(const Problem& p, const Counts& counts, const Block& block, std::vector<double>& beta) {
    Eigen::VectorXd grad;
    Eigen::MatrixXd hess;
    std::vector<double> trial = beta;
    double f = block_objective(p, counts, block, beta, &grad, &hess);
    const auto m = static_cast<Eigen::Index>(block.index.size());
    for (int iteration = 0; iteration < 50; ++iteration) {
        Eigen::MatrixXd neg = -hess;
        double shift = 0.0;
        Eigen::LLT<Eigen::MatrixXd> llt(neg);
        while (llt.info() != Eigen::Success || !std::isfinite(neg.sum())) {
            shift = shift == 0.0 ? 1e-6 * (1.0 + neg.diagonal().cwiseAbs().maxCoeff()) : shift * 10.0;
            if (!std::isfinite(shift) || shift > 1e12) return;
            llt.compute(neg + shift * Eigen::MatrixXd::Identity(m, m));
        }
        const Eigen::VectorXd step = llt.solve(grad);
        double length = 1.0;
        bool accepted = false;
        for (int halving = 0; halving < 40; ++halving, length *= 0.5) {
            for (Eigen::Index i = 0; i < m; ++i) trial[block.index[i]] = beta[block.index[i]] + length * step(i);
            clamp_items(p, trial);
            const double ft = block_objective(p, counts, block, trial, nullptr, nullptr);
            if (std::isfinite(ft) && ft >= f - 1e-12 * std::abs(f)) {
                accepted = true;
                break;
            }
        }
        if (!accepted) return;
        double moved = 0.0;
        for (Eigen::Index i = 0; i < m; ++i) {
            moved = std::max(moved, std::abs(trial[block.index[i]] - beta[block.index[i]]));
            beta[block.index[i]] = trial[block.index[i]];
        }
        f = block_objective(p, counts, block, beta, &grad, &hess);
        if (moved < 1e-10) return;
    }
}

std::vector<Block> blocks_of(const Problem& p) {
    std::vector<Block> blocks;
    if (p.common_slope >= 0) {
        Block all;
        all.index.push_back(p.common_slope);
        for (std::int32_t k = 0; k < p.model_items; ++k) {
            if (!p.identified[k]) continue;
            all.items.push_back(k);
            all.index.push_back(p.intercept[k]);
        }
        blocks.push_back(std::move(all));
        return blocks;
    }
    for (std::int32_t k = 0; k < p.model_items; ++k) {
        if (!p.identified[k]) continue;
        Block b;
        b.items.push_back(k);
        for (std::int32_t i : {p.slope[k], p.intercept[k], p.guessing[k]}) {
            if (i >= 0) b.index.push_back(i);
        }
        blocks.push_back(std::move(b));
    }
    return blocks;
}

// The M-step: each block's parameters, then each focal group's mean and SD
// as the moments of its persons' posteriors.
std::vector<double> maximise(const Problem& p, const std::vector<Block>& blocks, const Counts& counts,
                             const std::vector<double>& beta) {
    std::vector<double> next = beta;
    std::vector<std::vector<double>> solved(blocks.size());
    parallel::for_each(blocks.size(), 1, [&](std::size_t b) {
        std::vector<double> local = beta;
        solve_block(p, counts, blocks[b], local);
        solved[b].reserve(blocks[b].index.size());
        for (std::int32_t i : blocks[b].index) solved[b].push_back(local[i]);
    });
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        for (std::size_t i = 0; i < blocks[b].index.size(); ++i) next[blocks[b].index[i]] = solved[b][i];
    }
    const auto Q = static_cast<std::size_t>(p.points);
    for (std::size_t g = 1; g < p.groups.size(); ++g) {
        double n = 0.0, sum = 0.0;
        for (std::size_t q = 0; q < Q; ++q) {
            n += counts.total[g * Q + q];
            sum += counts.total[g * Q + q] * counts.theta[g * Q + q];
        }
        const double mu = sum / n;
        double squares = 0.0;
        for (std::size_t q = 0; q < Q; ++q) {
            const double e = counts.theta[g * Q + q] - mu;
            squares += counts.total[g * Q + q] * e * e;
        }
        next[p.mean[g]] = mu;
        next[p.log_sd[g]] = 0.5 * std::log(squares / n);
    }
    clamp_items(p, next);
    return next;
}

double log_prior(const Problem& p, const std::vector<double>& beta) {
    double sum = 0.0;
    for (std::int32_t k = 0; k < p.model_items; ++k) {
        if (!p.identified[k]) continue;
        sum += item_prior(p.settings, p.a(k, beta), beta[p.intercept[k]], p.c(k, beta), p.guessing[k] >= 0,
                          p.common_slope < 0)
                   .value;
    }
    if (p.common_slope >= 0) sum += slope_prior(p.settings, beta[p.common_slope]).value;
    return sum;
}

// The reported values (a, b, c, mean, SD) of beta, for the convergence test.
std::vector<double> reported(const Problem& p, const std::vector<double>& beta) {
    std::vector<double> out(beta.size());
    if (p.common_slope >= 0) out[p.common_slope] = beta[p.common_slope];
    for (std::int32_t k = 0; k < p.model_items; ++k) {
        if (!p.identified[k]) continue;
        const double a = p.a(k, beta);
        if (p.slope[k] >= 0) out[p.slope[k]] = a;
        out[p.intercept[k]] = -beta[p.intercept[k]] / a;
        if (p.guessing[k] >= 0) out[p.guessing[k]] = p.c(k, beta);
    }
    for (std::size_t g = 1; g < p.groups.size(); ++g) {
        out[p.mean[g]] = beta[p.mean[g]];
        out[p.log_sd[g]] = std::exp(beta[p.log_sd[g]]);
    }
    return out;
}

// Starting values: a = 1, d from each item's proportion right (that of a
// normal ogive's average over N(0, 1) abilities), c at the prior's mode
// (or 0.2), the focal groups at N(0, 1).
std::vector<double> start(const Problem& p) {
    std::vector<double> beta(static_cast<std::size_t>(p.size()), 0.0);
    const double D = p.settings.D;
    if (p.common_slope >= 0) beta[p.common_slope] = 1.0;
    std::vector<double> right(static_cast<std::size_t>(p.model_items), 0.0), answered = right;
    for (const GroupData& g : p.groups) {
        for (std::size_t i = 0; i < g.rows(); ++i) {
            for (std::int32_t j = 0; j < g.columns; ++j) {
                const std::int8_t x = g.cells[i * static_cast<std::size_t>(g.columns) + static_cast<std::size_t>(j)];
                if (x == MISSING_RESPONSE) continue;
                answered[g.model_item[j]] += g.weight[i];
                if (x == 1) right[g.model_item[j]] += g.weight[i];
            }
        }
    }
    const BetaPrior& cp = p.settings.priors.c;
    const double c0 = cp.active && cp.alpha + cp.beta > 2.0 ? (cp.alpha - 1.0) / (cp.alpha + cp.beta - 2.0) : 0.2;
    for (std::int32_t k = 0; k < p.model_items; ++k) {
        if (!p.identified[k]) continue;
        if (p.slope[k] >= 0) beta[p.slope[k]] = 1.0;
        double c = 0.0;
        if (p.guessing[k] >= 0) {
            c = std::clamp(c0, 0.01, 0.5);
            beta[p.guessing[k]] = std::log(c / (1.0 - c));
        } else {
            c = p.c(k, beta);
        }
        double share = (right[k] / answered[k] - c) / (1.0 - c);
        share = std::clamp(share, 0.02, 0.98);
        beta[p.intercept[k]] = std::log(share / (1.0 - share)) * std::sqrt(1.0 + 3.14159265358979 * D * D / 8.0) / D;
    }
    for (std::size_t g = 1; g < p.groups.size(); ++g) {
        beta[p.mean[g]] = 0.0;
        beta[p.log_sd[g]] = 0.0;
    }
    clamp_items(p, beta);
    return beta;
}

}  // namespace

Fit estimate(const Problem& p, const std::vector<double>* from) {
    // The model's E-step and M-step for the shared EM cycles.
    struct Model {
        const Problem& p;
        const std::vector<Block> blocks;
        Counts counts(const std::vector<double>& beta) const { return expected_counts(p, beta); }
        double log_prior(const std::vector<double>& beta) const { return detail::log_prior(p, beta); }
        std::vector<double> reported(const std::vector<double>& beta) const { return detail::reported(p, beta); }
        std::vector<double> maximise(const Counts& counts, const std::vector<double>& beta) const {
            return detail::maximise(p, blocks, counts, beta);
        }
        void clamp(std::vector<double>& beta) const { clamp_items(p, beta); }
    };
    Fit fit;
    fit.beta = from != nullptr ? *from : start(p);
    run_em_cycles(fit, p.settings, Model{p, blocks_of(p)});
    return fit;
}

std::vector<double> objective_gradient(const Problem& p, const Counts& counts, const std::vector<double>& beta) {
    const auto G = p.groups.size();
    const auto Q = static_cast<std::size_t>(p.points);
    const double D = p.settings.D;
    std::vector<double> grad(beta.size(), 0.0);
    auto add = [&](std::int32_t index, double value) {
        if (index >= 0) grad[static_cast<std::size_t>(index)] += value;
    };
    for (std::int32_t k = 0; k < p.model_items; ++k) {
        if (!p.identified[k]) continue;
        const double a = p.a(k, beta), d = beta[p.intercept[k]], c = p.c(k, beta);
        const bool free_c = p.guessing[k] >= 0;
        std::array<double, 4> item{};
        for (std::size_t g = 0; g < G; ++g) {
            const double sd = p.group_sd(static_cast<std::int32_t>(g), beta);
            const std::size_t at = (static_cast<std::size_t>(k) * G + g) * Q;
            double mean = 0.0, log_sd = 0.0;
            for (std::size_t q = 0; q < Q; ++q) {
                const double n = counts.answered[at + q];
                if (n <= 0.0) continue;
                std::array<double, 4> node{};
                add_count_derivatives(height(D, a, d, c, free_c, counts.theta[g * Q + q], false),
                                      counts.right[at + q], n, node, nullptr);
                for (int v = 0; v < 3; ++v) item[v] += node[v];
                // theta = mean + exp(log sd) x.
                mean += node[local_theta];
                log_sd += node[local_theta] * sd * p.node[q];
            }
            add(p.mean[g], mean);
            add(p.log_sd[g], log_sd);
        }
        const ItemPrior prior = item_prior(p.settings, a, d, c, free_c, p.common_slope < 0);
        const std::array<std::int32_t, 3> index{p.slope_index(k), p.intercept[k], p.guessing[k]};
        for (int v = 0; v < 3; ++v) add(index[v], item[v] + prior.gradient[v]);
    }
    if (p.common_slope >= 0) add(p.common_slope, slope_prior(p.settings, beta[p.common_slope]).gradient[0]);
    return grad;
}

bool refine(const Problem& p, const std::vector<double>& information, Fit& fit, const Counts* counts_at_start) {
    const auto P = static_cast<Eigen::Index>(p.size());
    Eigen::MatrixXd B(P, P);
    for (Eigen::Index i = 0; i < P; ++i) {
        for (Eigen::Index j = 0; j < P; ++j) B(i, j) = information[static_cast<std::size_t>(i * P + j)];
    }
    std::vector<double> beta = fit.beta;
    Counts counts = counts_at_start != nullptr ? *counts_at_start : expected_counts(p, beta);
    double prior = log_prior(p, beta);
    double f = counts.log_likelihood + prior;
    std::vector<double> grad = objective_gradient(p, counts, beta);
    auto vec = [](const std::vector<double>& x) {
        return Eigen::Map<const Eigen::VectorXd>(x.data(), static_cast<Eigen::Index>(x.size()));
    };
    for (std::int32_t iteration = 0; iteration < 30; ++iteration) {
        if (!std::isfinite(f)) return false;
        const Eigen::LLT<Eigen::MatrixXd> llt(B);
        if (llt.info() != Eigen::Success) return false;
        const Eigen::VectorXd step = llt.solve(vec(grad));
        const double decrement = vec(grad).dot(step);
        if (!(decrement >= 0.0) || !std::isfinite(decrement)) return false;
        if (decrement <= 2e-7) {
            fit.beta = std::move(beta);
            fit.counts = std::move(counts);
            fit.log_prior = prior;
            fit.cycles = iteration;
            fit.converged = true;
            return true;
        }
        std::vector<double> trial(beta.size());
        for (Eigen::Index i = 0; i < P; ++i) trial[i] = beta[i] + step(i);
        std::vector<double> clamped = trial;
        clamp_items(p, clamped);
        if (clamped != trial) return false;  // EM handles an estimate at a clamp
        Counts trial_counts = expected_counts(p, trial);
        const double trial_prior = log_prior(p, trial);
        const double ft = trial_counts.log_likelihood + trial_prior;
        // Close to the maximum the full step rises; when it does not, the
        // start was not close enough for Newton.
        if (!std::isfinite(ft) || ft < f - 1e-12 * std::abs(f)) return false;
        std::vector<double> trial_grad = objective_gradient(p, trial_counts, trial);
        // BFGS on the information: s the step, y the fall of the gradient.
        const Eigen::VectorXd y = vec(grad) - vec(trial_grad);
        const double ys = y.dot(step);
        if (ys > 0.0) {
            const Eigen::VectorXd bs = B * step;
            B += y * y.transpose() / ys - bs * bs.transpose() / step.dot(bs);
        }
        beta = std::move(trial);
        counts = std::move(trial_counts);
        prior = trial_prior;
        f = ft;
        grad = std::move(trial_grad);
    }
    return false;
}

}  // namespace torvex::calibration::detail

#include "calibration/likelihood_ratio.hpp"

#include <algorithm>
#include <map>
#include <string>

#include "calibration/engine.hpp"
#include "calibration/error.hpp"
#include "numeric/gamma.hpp"
#include "parallel/pool.hpp"

namespace torvex::calibration {

namespace {

// A model's start from another model's estimates over the same groups:
// each parameter from the other's parameter of the same group and column.
// A relaxation: every parameter of `p` is one parameter of `from` (what p
// shares, from shares too), and p estimates every column from estimates;
// then the start has the same likelihood as from's estimates.
struct Start {
    std::vector<double> beta;
    std::vector<std::int32_t> source;  // per parameter of p, its parameter in from
    bool relaxation = true;
};

Start start_from(const detail::Problem& p, const detail::Problem& from, const std::vector<double>& beta) {
    Start s;
    s.beta.assign(static_cast<std::size_t>(p.size()), 0.0);
    s.source.assign(s.beta.size(), -1);
    auto take = [&](std::int32_t i, std::int32_t j) {
        if (i < 0) return;
        if (j < 0) {
            s.relaxation = false;
            return;
        }
        if (s.source[i] < 0) {
            s.source[i] = j;
            s.beta[i] = beta[j];
        } else if (s.source[i] != j) {
            s.relaxation = false;
        }
    };
    for (std::size_t g = 0; g < p.groups.size(); ++g) {
        for (std::size_t j = 0; j < p.column_item[g].size(); ++j) {
            const std::int32_t k = p.column_item[g][j], kf = from.column_item[g][j];
            if (p.identified[k] != from.identified[kf]) s.relaxation = false;
            if (!p.identified[k] || !from.identified[kf]) continue;
            take(p.slope_index(k), from.slope_index(kf));
            take(p.intercept[k], from.intercept[kf]);
            take(p.guessing[k], from.guessing[kf]);
        }
        take(p.mean[g], from.mean[g]);
        take(p.log_sd[g], from.log_sd[g]);
    }
    for (std::int32_t i : s.source) {
        if (i < 0) s.relaxation = false;
    }
    return s;
}

// A relaxation's information at its start: its priors' plus, for each
// group, the group's information over from's parameters taken to p's
// (the group's log-likelihood is the same function of the same values).
std::vector<double> relaxed_information(const detail::Problem& p, const detail::Problem& from, const Start& s,
                                        const std::vector<std::vector<double>>& group_info) {
    const auto P = static_cast<std::size_t>(p.size()), F = static_cast<std::size_t>(from.size());
    std::vector<double> info = detail::prior_information(p, s.beta);
    for (std::size_t g = 0; g < p.groups.size(); ++g) {
        // p's parameters that enter group g's likelihood.
        std::vector<char> in(P, 0);
        for (std::size_t j = 0; j < p.column_item[g].size(); ++j) {
            const std::int32_t k = p.column_item[g][j];
            if (!p.identified[k]) continue;
            for (std::int32_t i : {p.slope_index(k), p.intercept[k], p.guessing[k]}) {
                if (i >= 0) in[static_cast<std::size_t>(i)] = 1;
            }
        }
        for (std::int32_t i : {p.mean[g], p.log_sd[g]}) {
            if (i >= 0) in[static_cast<std::size_t>(i)] = 1;
        }
        std::vector<std::size_t> mine;
        for (std::size_t i = 0; i < P; ++i) {
            if (in[i]) mine.push_back(i);
        }
        const std::vector<double>& h = group_info[g];
        for (std::size_t i : mine) {
            for (std::size_t j : mine) {
                info[i * P + j] += h[static_cast<std::size_t>(s.source[i]) * F + static_cast<std::size_t>(s.source[j])];
            }
        }
    }
    return info;
}

// A relaxation's E-step at its start, from `from`'s at its estimates: each
// group's counts are the same, by column.
detail::Counts relaxed_counts(const detail::Problem& p, const detail::Problem& from, const detail::Counts& at) {
    const std::size_t G = p.groups.size(), Q = static_cast<std::size_t>(p.points);
    detail::Counts out;
    out.log_likelihood = at.log_likelihood;
    out.theta = at.theta;
    out.total = at.total;
    out.right.assign(static_cast<std::size_t>(p.model_items) * G * Q, 0.0);
    out.answered.assign(out.right.size(), 0.0);
    for (std::size_t g = 0; g < G; ++g) {
        for (std::size_t j = 0; j < p.column_item[g].size(); ++j) {
            const auto k = static_cast<std::size_t>(p.column_item[g][j]);
            const auto kf = static_cast<std::size_t>(from.column_item[g][j]);
            std::copy_n(&at.right[(kf * G + g) * Q], Q, &out.right[(k * G + g) * Q]);
            std::copy_n(&at.answered[(kf * G + g) * Q], Q, &out.answered[(k * G + g) * Q]);
        }
    }
    return out;
}

}  // namespace

double chi_square_upper(double x, std::int32_t df) {
    if (!(x > 0.0)) return 1.0;
    return static_cast<double>(
        upper_incomplete_gamma(static_cast<float>(0.5 * df), static_cast<float>(0.5 * x), nullptr));
}

std::vector<LikelihoodRatio> likelihood_ratio_dif(std::span<const Responses> groups,
                                                  std::span<const std::int32_t> studied,
                                                  std::span<const std::int32_t> anchors,
                                                  const CalibrationSettings& settings) {
    check_settings(settings);
    if (groups.size() < 2) throw Error(Fault::BadShape, "the likelihood-ratio test needs two groups or more");
    const std::int32_t items = groups[0].items;
    for (const Responses& g : groups) {
        check_responses(g);
        if (g.items != items) {
            throw Error(Fault::BadShape, "every group needs the same items for the likelihood-ratio test");
        }
    }
    auto in_range = [&](std::span<const std::int32_t> list, const char* what) {
        for (std::int32_t j : list) {
            if (j < 0 || j >= items) throw Error(Fault::BadItemMap, std::string(what) + " item " + std::to_string(j) + " is not an item", -1, j);
        }
    };
    in_range(studied, "studied");
    in_range(anchors, "anchor");

    // Each model by the items it shares: one fit for each distinct set.
    std::map<std::vector<char>, std::size_t> fits;
    std::vector<std::vector<char>> shared_sets;
    std::vector<std::pair<std::size_t, std::size_t>> pair_of;  // (free, constrained) per studied item
    for (std::int32_t s : studied) {
        std::vector<char> shared(static_cast<std::size_t>(items), 0);
        for (std::int32_t j : anchors) shared[j] = 1;
        std::pair<std::size_t, std::size_t> pr;
        for (int constrained = 0; constrained < 2; ++constrained) {
            shared[s] = static_cast<char>(constrained);
            auto [at, added] = fits.try_emplace(shared, shared_sets.size());
            if (added) shared_sets.push_back(shared);
            (constrained ? pr.second : pr.first) = at->second;
        }
        pair_of.push_back(pr);
    }
    CalibrationSettings fit_settings = settings;
    fit_settings.covariance = CovarianceMethod::None;
    fit_settings.on_cycle = nullptr;
    const auto G = static_cast<std::int32_t>(groups.size());
    // The problems are made (and checked) before the fits, so that a fault
    // is thrown the same way on any number of threads.
    std::vector<detail::Problem> problems;
    for (const auto& shared : shared_sets) {
        std::vector<std::int32_t> free_items;
        for (std::int32_t j = 0; j < items; ++j) {
            if (!shared[j]) free_items.push_back(j);
        }
        problems.push_back(detail::make_problem(groups, shared_map(G, items, free_items), fit_settings));
    }
    std::vector<ConcurrentCalibration> results(problems.size());
    // The model sharing the most items (the first such) by EM from the
    // start values, then Newton to its maximum; every other model starts
    // from its estimates.
    std::size_t base = 0;
    for (std::size_t f = 1; f < shared_sets.size(); ++f) {
        if (std::count(shared_sets[f].begin(), shared_sets[f].end(), 1) >
            std::count(shared_sets[base].begin(), shared_sets[base].end(), 1)) {
            base = f;
        }
    }
    const detail::Problem& b = problems[base];
    detail::Fit base_fit = detail::estimate(b);
    std::vector<std::vector<double>> group_info;
    if (base_fit.converged) {
        for (std::size_t g = 0; g < b.groups.size(); ++g) group_info.push_back(detail::group_information(b, base_fit, g));
        std::vector<double> info = detail::prior_information(b, base_fit.beta);
        for (const auto& h : group_info) {
            for (std::size_t i = 0; i < info.size(); ++i) info[i] += h[i];
        }
        detail::refine(b, info, base_fit);
    }
    results[base] = detail::summarise(b, base_fit);
    parallel::for_each(problems.size(), 1, [&](std::size_t f) {
        if (f == base) return;
        const detail::Problem& p = problems[f];
        const Start s = start_from(p, b, base_fit.beta);
        if (s.relaxation && base_fit.converged) {
            detail::Fit fit;
            fit.beta = s.beta;
            const detail::Counts counts = relaxed_counts(p, b, base_fit.counts);
            if (detail::refine(p, relaxed_information(p, b, s, group_info), fit, &counts)) {
                results[f] = detail::summarise(p, fit);
                return;
            }
        }
        results[f] = detail::summarise(p, detail::estimate(p, &s.beta));
    });

    std::vector<LikelihoodRatio> out;
    for (std::size_t i = 0; i < studied.size(); ++i) {
        const ConcurrentCalibration& free = results[pair_of[i].first];
        const ConcurrentCalibration& constrained = results[pair_of[i].second];
        LikelihoodRatio lr;
        lr.item = studied[i];
        lr.log_likelihood_free = free.log_likelihood;
        lr.log_likelihood_constrained = constrained.log_likelihood;
        lr.g2 = 2.0 * (free.log_likelihood - constrained.log_likelihood);
        lr.df = item_parameter_count(settings) * (G - 1);
        lr.p = chi_square_upper(lr.g2, lr.df);
        lr.status_free = free.status;
        lr.status_constrained = constrained.status;
        if (lr.status_free == RunStatus::MaxCycles || lr.status_constrained == RunStatus::MaxCycles) {
            lr.message = std::string("a fit did not converge (free: ") + status_name(lr.status_free) +
                         ", constrained: " + status_name(lr.status_constrained) + ")";
        }
        out.push_back(lr);
    }
    return out;
}

}  // namespace torvex::calibration

#include "calibration/likelihood_ratio.hpp"

#include <algorithm>
#include <map>
#include <string>

#include "calibration/engine.hpp"
#include "calibration/error.hpp"
#include "numeric/gamma.hpp"
#include "parallel/pool.hpp"

namespace torvex::calibration {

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
    parallel::for_each(problems.size(), 1, [&](std::size_t f) {
        results[f] = detail::summarise(problems[f], detail::estimate(problems[f]));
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

#include "linking/purify.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "linking/error.hpp"
#include "linking/methods.hpp"
#include "numeric/single.hpp"

namespace torvex::linking {

namespace {

const char* statistic_name(FlagStatistic s) {
    switch (s) {
        case FlagStatistic::LordChiSquare: return "Lord's chi-square";
        case FlagStatistic::ZEsa: return "Z(ESA)";
        case FlagStatistic::ZH: return "Z(H)";
        case FlagStatistic::Cua: return "CUA";
        case FlagStatistic::Eua: return "EUA";
    }
    return "?";
}

bool model_has(FlagStatistic s, ModelKind model) {
    const bool free_c = model == ModelKind::ThreeParameterFreeC;
    switch (s) {
        case FlagStatistic::LordChiSquare:
        case FlagStatistic::Cua: return true;
        case FlagStatistic::ZEsa:
        case FlagStatistic::Eua: return !free_c;
        case FlagStatistic::ZH: return !free_c && model != ModelKind::OneParameter;
    }
    return false;
}

}  // namespace

FlagStatistic flag_statistic(const Purification& purify, ModelKind model, bool matrices) {
    if (purify.max_rounds < 1) {
        throw Error(Fault::BadSetting, "purification needs at least 1 round, not " +
                                           std::to_string(purify.max_rounds));
    }
    if (!(purify.alpha > 0.0 && purify.alpha < 1.0)) {
        throw Error(Fault::BadSetting, "the level alpha of purification must lie between 0 and 1");
    }
    if (purify.threshold && !(std::isfinite(*purify.threshold) && *purify.threshold > 0.0)) {
        throw Error(Fault::BadSetting, "the area threshold of purification must be a positive number");
    }
    if (!purify.statistic) {
        if (matrices) return FlagStatistic::LordChiSquare;
        throw Error(Fault::BadSetting,
                    "purification without variance-covariance matrices needs an area statistic "
                    "(CUA or EUA) and its threshold");
    }
    const FlagStatistic s = *purify.statistic;
    const bool area = s == FlagStatistic::Cua || s == FlagStatistic::Eua;
    if (!area && !matrices) {
        throw Error(Fault::BadSetting, std::string("purification by ") + statistic_name(s) +
                                           " needs variance-covariance matrices");
    }
    if (!model_has(s, model)) {
        throw Error(Fault::BadSetting, std::string("purification by ") + statistic_name(s) +
                                           ": the model has no such statistic");
    }
    if (area && !purify.threshold) {
        throw Error(Fault::BadSetting, std::string("purification by ") + statistic_name(s) +
                                           " needs a threshold");
    }
    return s;
}

Record link_items(const Settings& settings, ModelKind model, double D,
                                  const GroupParameters& reference, const GroupParameters& focal,
                                  std::span<const int> anchors, const FlagItems& flag) {
    if (settings.method == Method::Given) {
        throw Error(Fault::BadSetting, "linking with given constants computes nothing");
    }
    const bool purifying = settings.purify.enabled;
    if (purifying && settings.purify.max_rounds < 1) {
        throw Error(Fault::BadSetting, "purification needs at least 1 round");
    }
    if (purifying && !flag) {
        throw Error(Fault::BadSetting, "purification needs a flagging statistic");
    }

    Record record;
    record.settings = settings;
    std::vector<std::vector<int>> flagged_sets{{}};  // what each round took out; none at first
    std::vector<int> current(anchors.begin(), anchors.end());
    for (int round = 1;; ++round) {
        Constants c;
        try {
            c = link(settings.method, model, D, anchor_parameters(model, reference, focal, current),
                     settings.criterion);
        } catch (const Error& e) {
            if (round == 1 || (e.fault() != Fault::TooFewAnchors && e.fault() != Fault::ZeroSpread)) {
                throw;
            }
            throw Error(e.fault(), std::string(e.what()) + " after purification round " +
                                       std::to_string(round - 1) + " flagged " +
                                       std::to_string(flagged_sets.back().size()) + " items");
        }
        Round r;
        r.A = c.A;
        r.K = c.K;
        r.criterion = c.criterion;
        r.iterations = c.iterations;
        r.anchors = current;
        if (flag) {
            r.flagged = flag(to_single(c.A), to_single(c.K));
            std::sort(r.flagged.begin(), r.flagged.end());
            r.flagged.erase(std::unique(r.flagged.begin(), r.flagged.end()), r.flagged.end());
        }
        record.rounds.push_back(r);
        if (!purifying) return record;

        if (r.flagged == flagged_sets.back()) {
            record.settled = true;
            return record;
        }
        if (std::find(flagged_sets.begin(), flagged_sets.end(), r.flagged) != flagged_sets.end() ||
            round == settings.purify.max_rounds) {
            record.settled = false;
            return record;
        }
        flagged_sets.push_back(r.flagged);
        current.clear();
        for (int item : anchors) {
            if (!std::binary_search(r.flagged.begin(), r.flagged.end(), item)) {
                current.push_back(item);
            }
        }
    }
}

}  // namespace torvex::linking

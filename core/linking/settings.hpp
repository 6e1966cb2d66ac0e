// What a batch run asks of linking: how the constants A and K that put the
// focal group (group 2, X) on the reference group's scale (group 1, Y) are
// obtained, which items they come from, how items with DIF are taken out of
// the anchor set, and how p-values are adjusted for testing many items.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace torvex::linking {

enum class Method { Given, MeanMean, MeanSigma, Haebara, StockingLord };

// The ability points and weights of the Haebara and Stocking-Lord criteria.
struct Criterion {
    int points = 40;          // equally spaced from lo to hi
    double lo = -4.0;
    double hi = 4.0;
    bool normal_weights = false;  // weights from the normal density instead of equal ones
    bool symmetric = false;       // the criterion added on the focal scale too
};

// The statistic that flags an item for DIF in purification.
enum class FlagStatistic { LordChiSquare, ZEsa, ZH, Cua, Eua };

struct Purification {
    bool enabled = false;
    int max_rounds = 10;
    // Unset: Lord's chi-square when matrices are given, else none (an area
    // statistic then needs a threshold).
    std::optional<FlagStatistic> statistic;
    double alpha = 0.05;                // for the p-value statistics
    std::optional<double> threshold;    // for CUA and EUA
};

enum class Adjustment { None, Bonferroni, Holm, BenjaminiHochberg };

// An anchor as the user named it: a label, or an item number from 1.
struct AnchorName {
    std::string label;   // empty when named by number
    int number = 0;
};

struct Settings {
    Method method = Method::Given;
    Criterion criterion;
    std::vector<AnchorName> anchors;  // empty: all items
    Purification purify;
    Adjustment adjust = Adjustment::None;
};

// The words a job file and the outputs use for the settings.
inline const char* method_word(Method method) {
    switch (method) {
        case Method::Given: return "given";
        case Method::MeanMean: return "mean-mean";
        case Method::MeanSigma: return "mean-sigma";
        case Method::Haebara: return "haebara";
        case Method::StockingLord: return "stocking-lord";
    }
    return "?";
}

inline const char* statistic_word(FlagStatistic statistic) {
    switch (statistic) {
        case FlagStatistic::LordChiSquare: return "chi-square";
        case FlagStatistic::ZEsa: return "z-esa";
        case FlagStatistic::ZH: return "z-h";
        case FlagStatistic::Cua: return "cua";
        case FlagStatistic::Eua: return "eua";
    }
    return "?";
}

inline const char* adjustment_word(Adjustment adjust) {
    switch (adjust) {
        case Adjustment::None: return "none";
        case Adjustment::Bonferroni: return "bonferroni";
        case Adjustment::Holm: return "holm";
        case Adjustment::BenjaminiHochberg: return "bh";
    }
    return "?";
}

}  // namespace torvex::linking

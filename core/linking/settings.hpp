// What a batch run asks of linking: how the constants A and K that put the
// focal group (group 2, X) on the reference group's scale (group 1, Y) are
// obtained, which items they come from, how items with DIF are taken out of
// the anchor set, and how p-values are adjusted for testing many items.
#pragma once

#include <cmath>
#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace torvex::linking {

enum class Method { Given, MeanMean, MeanSigma, Haebara, StockingLord };

// The most ability points a criterion takes: each evaluation of the
// criterion visits every point for every anchor.
inline constexpr int MAX_CRITERION_POINTS = 1000;

// The most rounds of purification: each round computes every index of
// every item again.
inline constexpr int MAX_PURIFICATION_ROUNDS = 100;

// Where the criterion's ability points lie: equally spaced over a range
// (with equal or normal weights), or the nodes of the Gauss-Hermite rule for
// a standard normal ability, which fixes both the points and their weights.
enum class Rule { Grid, GaussHermite };

// The ability points and weights of the Haebara and Stocking-Lord criteria.
struct Criterion {
    int points = 40;
    double lo = -4.0;             // the grid's range; not used by Gauss-Hermite
    double hi = 4.0;
    bool normal_weights = false;  // grid weights from the normal density instead of equal ones
    bool symmetric = false;       // the criterion added on the focal scale too
    Rule rule = Rule::Grid;
    bool operator==(const Criterion&) const = default;
};

// Ability point i (from 0) of the equally spaced grid, and its weight
// before the weights are scaled to sum to 1.
inline double criterion_point(const Criterion& c, int i) {
    return c.lo + (c.hi - c.lo) * i / (c.points - 1);
}
inline double criterion_weight(const Criterion& c, int i) {
    if (!c.normal_weights) return 1.0;
    const double theta = criterion_point(c, i);
    return std::exp(-0.5 * theta * theta);
}

enum class Adjustment { None, Bonferroni, Holm, BenjaminiHochberg };

// The statistic that flags an item for DIF in purification.  The *Linked
// ones are the tests with the linking error of A and K carried in; the
// Replication* ones flag by item parameter replication's p-values of CSA,
// CUA and NCDIF (computed with the round's constants, at purification's
// level and adjustment).
enum class FlagStatistic {
    LordChiSquare, ZEsa, ZH, Cua, Eua,
    LordChiSquareLinked, ZEsaLinked, ZHLinked,
    ReplicationCsa, ReplicationCua, ReplicationNcdif,
};

inline bool by_replication(FlagStatistic s) {
    return s == FlagStatistic::ReplicationCsa || s == FlagStatistic::ReplicationCua ||
           s == FlagStatistic::ReplicationNcdif;
}

struct Purification {
    bool enabled = false;
    int max_rounds = 10;
    // Unset: Lord's chi-square when matrices are given, else none (an area
    // statistic then needs a threshold).
    std::optional<FlagStatistic> statistic;
    double alpha = 0.05;                // for the p-value statistics
    Adjustment adjust = Adjustment::None;  // of the p-values purification compares with alpha
    std::optional<double> threshold;    // for CUA and EUA
    bool operator==(const Purification&) const = default;
};

// An anchor as the user named it: a label, or an item number from 1.
struct AnchorName {
    std::string label;   // empty when named by number
    int number = 0;
    bool operator==(const AnchorName&) const = default;
};

struct Settings {
    Method method = Method::Given;
    Criterion criterion;
    std::vector<AnchorName> anchors;  // empty: all items
    Purification purify;
    // The outputs' flags: an adjusted p-value (by `adjust`) below `alpha`.
    // Purification has its own level and adjustment (Purification).
    double alpha = 0.05;
    Adjustment adjust = Adjustment::None;
    bool operator==(const Settings&) const = default;
};

// The words a job file and the outputs use for the settings, in the order
// of each enum: a job key that takes one of them reads its list from here.
inline constexpr const char* METHOD_WORDS[] = {"given", "mean-mean", "mean-sigma", "haebara",
                                               "stocking-lord"};
inline constexpr const char* STATISTIC_WORDS[] = {"chi-square", "z-esa", "z-h", "cua", "eua",
                                                  "chi-square-linked", "z-esa-linked",
                                                  "z-h-linked", "replication-csa",
                                                  "replication-cua", "replication-ncdif"};
inline constexpr const char* ADJUSTMENT_WORDS[] = {"none", "bonferroni", "holm", "bh"};
inline constexpr const char* WEIGHT_WORDS[] = {"equal", "normal"};  // Criterion::normal_weights
inline constexpr const char* RULE_WORDS[] = {"grid", "gauss-hermite"};
static_assert(std::size(METHOD_WORDS) == static_cast<std::size_t>(Method::StockingLord) + 1);
static_assert(std::size(RULE_WORDS) == static_cast<std::size_t>(Rule::GaussHermite) + 1);
static_assert(std::size(STATISTIC_WORDS) ==
              static_cast<std::size_t>(FlagStatistic::ReplicationNcdif) + 1);
static_assert(std::size(ADJUSTMENT_WORDS) ==
              static_cast<std::size_t>(Adjustment::BenjaminiHochberg) + 1);

inline const char* method_word(Method method) { return METHOD_WORDS[static_cast<int>(method)]; }

inline const char* rule_word(Rule rule) { return RULE_WORDS[static_cast<int>(rule)]; }

inline const char* statistic_word(FlagStatistic statistic) {
    return STATISTIC_WORDS[static_cast<int>(statistic)];
}

inline const char* adjustment_word(Adjustment adjust) {
    return ADJUSTMENT_WORDS[static_cast<int>(adjust)];
}

}  // namespace torvex::linking

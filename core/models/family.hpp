// The table of polytomous model families.  A kernel asks the table for the
// family's curves (family_info(f).expected, .gradient, .probabilities) and
// its rules (whether the thresholds must increase), never switching on the
// family itself; a new family is a file of its curves and a row here.
//
// The model table of the whole run (common/model.hpp) points here through
// its per-item rows (ITEM_MODELS): each names an ItemFamily, and
// polytomous_family gives the row of this table for a polytomous one.  The
// dichotomous rows (ModelKind, MODELS) keep their nine-value layout, which
// the readers, the outputs and the dialogue share; a test's items carry
// their ItemModel, and the batch step sends dichotomous items to the
// kernels of indices/ and the others to indices/polytomous.
#pragma once

#include <array>
#include <span>

#include "common/model.hpp"
#include "models/graded.hpp"
#include "models/item.hpp"
#include "models/partial_credit.hpp"
#include "models/score.hpp"

namespace torvex {

enum class PolytomousFamily { Graded, GeneralizedPartialCredit };

struct FamilyInfo {
    PolytomousFamily family;
    const char* name;          // "GRM", "GPCM"
    const char* words;         // as messages write it
    bool increasing_thresholds;  // b_1 < ... < b_m is required
    // In slope-intercept form (models/slope_intercept.hpp) the intercept d_k
    // of category k is -a1 b_k (false: graded) or -a1 (b_1 + ... + b_k) (true).
    bool cumulative_intercepts;
    void (*probabilities)(double D, const PolytomousItem&, double theta, std::span<double> p);
    ExpectedScore (*expected)(double D, const PolytomousItem&, double theta);
    // `expected` at many points at once (the quadrature's and the crossing
    // search's hot path).
    void (*expected_points)(double D, const PolytomousItem&, std::span<const double> theta,
                            std::span<ExpectedScore> scores);
    void (*gradient)(double D, const PolytomousItem&, double theta, std::span<double> gradient);
};

inline constexpr std::array<FamilyInfo, 2> MODEL_FAMILIES{{
    {PolytomousFamily::Graded, "GRM", "graded response", true, false, graded_probabilities,
     graded_expected, graded_expected_points, graded_gradient},
    {PolytomousFamily::GeneralizedPartialCredit, "GPCM", "generalized partial credit", false,
     true, partial_credit_probabilities, partial_credit_expected,
     partial_credit_expected_points, partial_credit_gradient},
}};

inline const FamilyInfo& family_info(PolytomousFamily f) { return MODEL_FAMILIES[static_cast<int>(f)]; }

// The family of a polytomous row of the model table (not Dichotomous).
inline PolytomousFamily polytomous_family(ItemFamily f) {
    return f == ItemFamily::Graded ? PolytomousFamily::Graded
                                   : PolytomousFamily::GeneralizedPartialCredit;
}

// E(theta) with the categories scored lowest, lowest + 1, ..., lowest + m.
inline double expected_score(const FamilyInfo& family, double D, const PolytomousItem& item,
                             double theta, double lowest = 0.0) {
    return lowest + family.expected(D, item, theta).above_lowest;
}

// What is wrong with an item, or a pair of items, for a family.
enum class ItemFault {
    None,
    StepsOutOfRange,          // m + 1 categories outside 2..20
    NotFinite,                // a parameter that is not a finite number
    SlopeNotPositive,         // a <= 0
    ThresholdsNotIncreasing,  // graded model: b_k >= b_{k+1}
    CategoriesDiffer,         // the two groups' items have different numbers of categories
};

const char* item_fault_name(ItemFault fault);  // "slope_not_positive", ...

// A fault, the group it is in (0 the reference, 1 the focal item; -1 for
// CategoriesDiffer) and the entry of the parameter vector (a, b_1..b_m) that
// shows it (-1 when none does).
struct ItemCheck {
    ItemFault fault = ItemFault::None;
    int group = -1;
    int parameter = -1;

    bool good() const { return fault == ItemFault::None; }
};

ItemCheck check_item(const FamilyInfo& family, const PolytomousItem& item);
ItemCheck check_pair(const FamilyInfo& family, const PolytomousItem& reference,
                     const PolytomousItem& focal);

}  // namespace torvex

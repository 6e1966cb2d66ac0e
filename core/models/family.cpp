/*
 * Validates polytomous items before use and names the faults found. check_pair runs check_item on
 * each group and then compares the two, reporting the first fault met.
 */
#include "models/family.hpp"

#include <cmath>

namespace torvex {

const char* item_fault_name(ItemFault fault) {
    switch (fault) {
        case ItemFault::None: return "none";
        case ItemFault::StepsOutOfRange: return "categories_out_of_range";
        case ItemFault::NotFinite: return "not_finite";
        case ItemFault::SlopeNotPositive: return "slope_not_positive";
        case ItemFault::ThresholdsNotIncreasing: return "thresholds_not_increasing";
        case ItemFault::CategoriesDiffer: return "categories_differ";
    }
    return "unknown";
}

ItemCheck check_item(const FamilyInfo& family, const PolytomousItem& item) {
    // Comes first because the loops below index the thresholds by steps.
    if (item.steps < 1 || item.steps > MAX_STEPS) return {ItemFault::StepsOutOfRange, 0, -1};
    for (int j = 0; j < item.parameters(); ++j)
        if (!std::isfinite(item.parameter(j))) return {ItemFault::NotFinite, 0, j};
    if (!(item.a > 0.0)) return {ItemFault::SlopeNotPositive, 0, 0};
    // Equality fails too: b = (-1, 0.5, 0.5) stops at k = 2 and reports parameter 3, which is b_3.
    if (family.increasing_thresholds)
        for (int k = 1; k < item.steps; ++k)
            if (!(item.b[static_cast<std::size_t>(k - 1)] < item.b[static_cast<std::size_t>(k)]))
                return {ItemFault::ThresholdsNotIncreasing, 0, k + 1};
    return {};
}

ItemCheck check_pair(const FamilyInfo& family, const PolytomousItem& reference,
                     const PolytomousItem& focal) {
    ItemCheck r = check_item(family, reference);
    if (!r.good()) return r;
    ItemCheck f = check_item(family, focal);
    if (!f.good()) {
        // check_item marks its faults as group 0, so the focal item's are relabelled.
        f.group = 1;
        return f;
    }
    if (reference.steps != focal.steps) return {ItemFault::CategoriesDiffer, -1, -1};
    return {};
}

}  // namespace torvex

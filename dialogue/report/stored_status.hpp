// Whether a test stored in the result table was computed for an item, and
// whether its p-value is a number, read from the stored values alone.
#pragma once

#include <cmath>

namespace torvex {

enum class TestStatus {
    Computed,      // a statistic with a p-value that is a number
    NotComputed,   // never computed for the item: both entries keep their 0
    NotANumber,    // computed, but the p-value is not a number
};

// The status of one item's test from its stored statistic (a chi-square or
// a Z) and p-value.  The result table starts at zero, and a test that is
// left out for an item (Lord's chi-square of a bad determinant, the H test
// of equal discriminations) keeps 0 and 0.  A computed test never stores
// that pair: its p-value is 0 only when the statistic (chi-square or Z
// squared) is 100 or more, so the statistic is not 0; below 100 it is
// Q(a, T/2), which is 1 for a statistic of 0 (of either sign) and, after
// the pauses, for a negative one, at least about 1E-23 for one below 100,
// and not a number for a statistic that is not a number.
inline TestStatus test_status(float statistic, float p_value) {
    if (statistic == 0.0f && p_value == 0.0f) return TestStatus::NotComputed;
    if (std::isnan(p_value)) return TestStatus::NotANumber;
    return TestStatus::Computed;
}

}  // namespace torvex

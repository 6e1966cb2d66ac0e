// Signed and unsigned areas between the two curves over the closed ability
// interval THETA1..THETA2, as the dialogue's step.
#pragma once

#include <cstdint>

#include "common/items.hpp"

namespace torvex {

void CLOSED(const std::int32_t& NPAR, const bool& FIXC, const float& D, const std::int32_t& NITEM,
            const float& A, const float& K, ConstItemSpan A1, ConstItemSpan B1,
            ConstItemSpan C1, ConstItemSpan A2, ConstItemSpan B2, ConstItemSpan C2,
            ItemSpan CSA, ItemSpan CUA, const float& THETA1, const float& THETA2);

}  // namespace torvex

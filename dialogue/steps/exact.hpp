// Exact signed and unsigned areas between the two groups' item
// characteristic curves, with (EXACT) or without (EXACT1) their sampling
// variances, Z tests and H statistics.
#pragma once

#include <cstdint>

#include "common/items.hpp"

namespace torvex {

void EXACT1(const std::int32_t& NPAR, const bool& FIXC, const float& D, const std::int32_t& NITEM,
            const float& A, const float& K, ConstItemSpan A1, ConstItemSpan B1,
            ConstItemSpan C1, ConstItemSpan A2, ConstItemSpan B2, ItemSpan ESA,
            ItemSpan EUA);

void EXACT(const std::int32_t& NPAR, const bool& FIXC, const float& D, const std::int32_t& NITEM,
           const float& A, const float& K, ConstItemSpan A1, ConstItemSpan B1,
           ConstItemSpan C1, ConstItemSpan VA1, ConstItemSpan VB1, ConstItemSpan CAB1,
           ConstItemSpan A2, ConstItemSpan B2, ConstItemSpan VA2, ConstItemSpan VB2,
           ConstItemSpan CAB2, ItemSpan ESA, ItemSpan VESA, ItemSpan ZESA,
           ItemSpan PESA, ItemSpan EUA, ItemSpan EEUA, ItemSpan VEUA, ItemSpan H,
           ItemSpan VH, ItemSpan ZH, ItemSpan PH);

}  // namespace torvex

// Lord's chi-square test of every item, as the dialogue's step.
#pragma once

#include <cstdint>

#include "common/items.hpp"

namespace torvex {

// CHI and PCHI must hold zeros on entry, since items with a bad determinant are not written.
// Tables of parameters the model lacks are not read and may be empty, such as the C ones.
void LORDCS(const std::int32_t& NPAR, const bool& FIXC, const std::int32_t& NITEM, const float& A,
            const float& K, ConstItemSpan A1, ConstItemSpan B1, ConstItemSpan C1,
            ConstItemSpan VA1, ConstItemSpan VB1, ConstItemSpan VC1,
            ConstItemSpan CAB1, ConstItemSpan CAC1, ConstItemSpan CBC1,
            ConstItemSpan A2, ConstItemSpan B2, ConstItemSpan C2, ConstItemSpan VA2,
            ConstItemSpan VB2, ConstItemSpan VC2, ConstItemSpan CAB2,
            ConstItemSpan CAC2, ConstItemSpan CBC2, ItemSpan CHI, ItemSpan PCHI);

}  // namespace torvex

// Lord's chi-square test of the difference between the two groups' item
// parameter estimates.
#pragma once

#include <cstdint>

#include "common/items.hpp"
#include "common/model.hpp"

namespace torvex {

// Half the degrees of freedom of Lord's chi-square, the first argument of
// its p-value's GAMMQ: b alone is compared under the one-parameter model, a,
// b and c under the three-parameter model with a free c, a and b otherwise.
inline float chi_square_half_df(ModelKind model) {
    if (model == ModelKind::OneParameter) return 0.5f;
    return model == ModelKind::ThreeParameterFreeC ? 1.5f : 1.0f;
}

void LORDCS(const std::int32_t& NPAR, const bool& FIXC, const std::int32_t& NITEM, const float& A,
            const float& K, ConstItemSpan A1, ConstItemSpan B1, ConstItemSpan C1,
            ConstItemSpan VA1, ConstItemSpan VB1, ConstItemSpan VC1,
            ConstItemSpan CAB1, ConstItemSpan CAC1, ConstItemSpan CBC1,
            ConstItemSpan A2, ConstItemSpan B2, ConstItemSpan C2, ConstItemSpan VA2,
            ConstItemSpan VB2, ConstItemSpan VC2, ConstItemSpan CAB2,
            ConstItemSpan CAC2, ConstItemSpan CBC2, ItemSpan CHI, ItemSpan PCHI);

}  // namespace torvex

// Lord's chi-square test of the difference between the two groups' item
// parameter estimates.
#pragma once

#include <cstdint>

#include "driver/tables.hpp"

namespace torvex {

void LORDCS(const std::int32_t& NPAR, const bool& FIXC, const std::int32_t& NITEM, const float& A,
            const float& K, const ItemArray& A1, const ItemArray& B1, const ItemArray& C1,
            const ItemArray& VA1, const ItemArray& VB1, const ItemArray& VC1,
            const ItemArray& CAB1, const ItemArray& CAC1, const ItemArray& CBC1,
            const ItemArray& A2, const ItemArray& B2, const ItemArray& C2, const ItemArray& VA2,
            const ItemArray& VB2, const ItemArray& VC2, const ItemArray& CAB2,
            const ItemArray& CAC2, const ItemArray& CBC2, ItemArray& CHI, ItemArray& PCHI);

}  // namespace torvex

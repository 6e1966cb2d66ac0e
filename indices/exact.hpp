// Exact signed and unsigned areas between the two groups' item
// characteristic curves, with (EXACT) or without (EXACT1) their sampling
// variances, Z tests and H statistics.
#pragma once

#include <cstdint>

#include "driver/tables.hpp"

namespace torvex {

void EXACT1(const std::int32_t& NPAR, const bool& FIXC, const float& D, const std::int32_t& NITEM,
            const float& A, const float& K, const ItemArray& A1, const ItemArray& B1,
            const ItemArray& C1, const ItemArray& A2, const ItemArray& B2, ItemArray& ESA,
            ItemArray& EUA);

void EXACT(const std::int32_t& NPAR, const bool& FIXC, const float& D, const std::int32_t& NITEM,
           const float& A, const float& K, const ItemArray& A1, const ItemArray& B1,
           const ItemArray& C1, const ItemArray& VA1, const ItemArray& VB1, const ItemArray& CAB1,
           const ItemArray& A2, const ItemArray& B2, const ItemArray& VA2, const ItemArray& VB2,
           const ItemArray& CAB2, ItemArray& ESA, ItemArray& VESA, ItemArray& ZESA,
           ItemArray& PESA, ItemArray& EUA, ItemArray& EEUA, ItemArray& VEUA, ItemArray& H,
           ItemArray& VH, ItemArray& ZH, ItemArray& PH);

}  // namespace torvex

// The report writers: the full report (ALLOUT) for a run with
// variance-covariance matrices, the short one (ALLOUT1) for a run without.
#pragma once

#include <cstdint>

#include "common/items.hpp"
#include "common/text.hpp"

namespace torvex {

// The chi-square and closed-area tables are written for every model. With three parameters and a
// free c the ESA, EUA and H tables are left out, and with one parameter the H table alone, so
// those arrays are not read then. An OUTFIL that is the same file as FILE1 or FILE2 is refused
// before the report is opened.
void ALLOUT(const Text64& TITLE, const std::int32_t& NPAR, const bool& FIXC, const float& D,
            const std::int32_t& NITEM, const Text64& FILE1, const std::int32_t& NSKIP1,
            const Text64& FMT1, const Text64& FILE2, const std::int32_t& NSKIP2,
            const Text64& FMT2, const float& A, const float& K, const float& THETA1,
            const float& THETA2, const Text64& OUTFIL, const ItemArray& CHI,
            const ItemArray& PCHI, const ItemArray& ESA, const ItemArray& VESA,
            const ItemArray& ZESA, const ItemArray& PESA, const ItemArray& EUA,
            const ItemArray& EEUA, const ItemArray& VEUA, const ItemArray& H, const ItemArray& VH,
            const ItemArray& ZH, const ItemArray& PH, const ItemArray& CSA, const ItemArray& CUA);

// No p-values come in, so no row carries a significance flag; ESA and EUA are not read under a
// free c.
void ALLOUT1(const Text64& TITLE, const std::int32_t& NPAR, const bool& FIXC, const float& D,
             const std::int32_t& NITEM, const Text64& FILE1, const std::int32_t& NSKIP1,
             const Text64& FMT1, const Text64& FILE2, const std::int32_t& NSKIP2,
             const Text64& FMT2, const float& A, const float& K, const float& THETA1,
             const float& THETA2, const Text64& OUTFIL, const ItemArray& ESA,
             const ItemArray& EUA, const ItemArray& CSA, const ItemArray& CUA);

}  // namespace torvex

// The parameter dialogue: asks on the console for everything that specifies
// a run, echoes it and returns once the user has confirmed it.
#pragma once

#include <cstdint>

#include "common/text.hpp"

namespace torvex {

void PARAM(Text64& TITLE, std::int32_t& NPAR, bool& FIXC, float& D, std::int32_t& NITEM,
           bool& VARCOV, Text64& FILE1, std::int32_t& NSKIP1, Text64& FMT1, Text64& FILE2,
           std::int32_t& NSKIP2, Text64& FMT2, float& A, float& K, float& THETA1, float& THETA2,
           Text64& OUTFIL);

}  // namespace torvex

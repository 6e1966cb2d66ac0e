// The item-parameter readers: open, skip and read the two parameter files
// into the group tables, raising ABORT when the run cannot go on.
#pragma once

#include <cstdint>

#include "common/items.hpp"
#include "common/text.hpp"

namespace torvex {

// Parameters with their sampling variances and covariances.
void SETUP(const std::int32_t& NPAR, const bool& FIXC, const std::int32_t& NITEM,
           const Text64& FILE1, const std::int32_t& NSKIP1, const Text64& FMT1,
           const Text64& FILE2, const std::int32_t& NSKIP2, const Text64& FMT2, bool& ABORT,
           ItemArray& A1, ItemArray& B1, ItemArray& C1, ItemArray& VA1, ItemArray& VB1,
           ItemArray& VC1, ItemArray& CAB1, ItemArray& CAC1, ItemArray& CBC1, ItemArray& A2,
           ItemArray& B2, ItemArray& C2, ItemArray& VA2, ItemArray& VB2, ItemArray& VC2,
           ItemArray& CAB2, ItemArray& CAC2, ItemArray& CBC2);

// Parameters a, b and c only.
void SETUP1(const std::int32_t& NPAR, const bool& FIXC, const std::int32_t& NITEM,
            const Text64& FILE1, const std::int32_t& NSKIP1, const Text64& FMT1,
            const Text64& FILE2, const std::int32_t& NSKIP2, const Text64& FMT2, bool& ABORT,
            ItemArray& A1, ItemArray& B1, ItemArray& C1, ItemArray& A2, ItemArray& B2,
            ItemArray& C2);

}  // namespace torvex

/*
 * LORDCS has an empty body, so a call changes neither CHI nor PCHI: both keep what they held
 * before.
 */
#include "indices/lordcs.hpp"

namespace torvex {

// Parameters are unnamed because the body uses none; their order is given in the header.
void LORDCS(const std::int32_t&, const bool&, const std::int32_t&, const float&, const float&,
            const ItemArray&, const ItemArray&, const ItemArray&, const ItemArray&,
            const ItemArray&, const ItemArray&, const ItemArray&, const ItemArray&,
            const ItemArray&, const ItemArray&, const ItemArray&, const ItemArray&,
            const ItemArray&, const ItemArray&, const ItemArray&, const ItemArray&,
            const ItemArray&, const ItemArray&, ItemArray&, ItemArray&) {}

}  // namespace torvex

/*
 * Both functions return at once, reading no argument and leaving every output array with the
 * values the caller had in it.
 */
#include "indices/exact.hpp"

namespace torvex {

// The parameter types must match the header exactly; a changed list would define a separate
// overload and leave the declared one unresolved at link time.
void EXACT1(const std::int32_t&, const bool&, const float&, const std::int32_t&, const float&,
            const float&, const ItemArray&, const ItemArray&, const ItemArray&, const ItemArray&,
            const ItemArray&, ItemArray&, ItemArray&) {}

void EXACT(const std::int32_t&, const bool&, const float&, const std::int32_t&, const float&,
           const float&, const ItemArray&, const ItemArray&, const ItemArray&, const ItemArray&,
           const ItemArray&, const ItemArray&, const ItemArray&, const ItemArray&,
           const ItemArray&, const ItemArray&, const ItemArray&, ItemArray&, ItemArray&,
           ItemArray&, ItemArray&, ItemArray&, ItemArray&, ItemArray&, ItemArray&, ItemArray&,
           ItemArray&, ItemArray&) {}

}  // namespace torvex

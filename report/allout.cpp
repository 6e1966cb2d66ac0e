/*
 * Defines ALLOUT and ALLOUT1 with empty bodies and const reference parameters, so a call produces
 * no output and changes none of its arguments.
 */
#include "report/allout.hpp"

namespace torvex {

void ALLOUT(const Text64&, const std::int32_t&, const bool&, const float&, const std::int32_t&,
            const Text64&, const std::int32_t&, const Text64&, const Text64&,
            const std::int32_t&, const Text64&, const float&, const float&, const float&,
            const float&, const Text64&, const ItemArray&, const ItemArray&, const ItemArray&,
            const ItemArray&, const ItemArray&, const ItemArray&, const ItemArray&,
            const ItemArray&, const ItemArray&, const ItemArray&, const ItemArray&,
            const ItemArray&, const ItemArray&, const ItemArray&, const ItemArray&) {}

// The sixteen arguments before the item arrays match ALLOUT's in type and order; four arrays
// follow here instead of fifteen, told apart by position alone.
void ALLOUT1(const Text64&, const std::int32_t&, const bool&, const float&, const std::int32_t&,
             const Text64&, const std::int32_t&, const Text64&, const Text64&,
             const std::int32_t&, const Text64&, const float&, const float&, const float&,
             const float&, const Text64&, const ItemArray&, const ItemArray&, const ItemArray&,
             const ItemArray&) {}

}  // namespace torvex

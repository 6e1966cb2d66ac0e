/*
 * Defines SETUP and SETUP1 with empty bodies: a call returns at once, and the bool and item arrays
 * keep whatever values the caller gave them.
 */
#include "input/setup.hpp"

namespace torvex {

void SETUP(const std::int32_t&, const bool&, const std::int32_t&, const Text64&,
           const std::int32_t&, const Text64&, const Text64&, const std::int32_t&, const Text64&,
           bool&, ItemArray&, ItemArray&, ItemArray&, ItemArray&, ItemArray&, ItemArray&,
           ItemArray&, ItemArray&, ItemArray&, ItemArray&, ItemArray&, ItemArray&, ItemArray&,
           ItemArray&, ItemArray&, ItemArray&, ItemArray&, ItemArray&) {}

// Takes the same leading arguments as SETUP, but six item arrays instead of eighteen.
void SETUP1(const std::int32_t&, const bool&, const std::int32_t&, const Text64&,
            const std::int32_t&, const Text64&, const Text64&, const std::int32_t&,
            const Text64&, bool&, ItemArray&, ItemArray&, ItemArray&, ItemArray&, ItemArray&,
            ItemArray&) {}

}  // namespace torvex

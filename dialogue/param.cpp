/*
 * Defines PARAM with an empty body, so every argument keeps its value.
 */
#include "dialogue/param.hpp"

namespace torvex {

void PARAM(Text64&, std::int32_t&, bool&, float&, std::int32_t&, bool&, Text64&, std::int32_t&,
           Text64&, Text64&, std::int32_t&, Text64&, float&, float&, float&, float&, Text64&) {}

}  // namespace torvex

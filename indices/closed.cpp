#include "indices/closed.hpp"

namespace torvex {

void CLOSED(const std::int32_t&, const bool&, const float&, const std::int32_t&, const float&,
            const float&, const ItemArray&, const ItemArray&, const ItemArray&, const ItemArray&,
            const ItemArray&, const ItemArray&, ItemArray&, ItemArray&, const float&,
            const float&) {}

float SFUNC(const float&, const float&, const float&, const float&, const float&, const float&) {
    return 0.0f;
}

float PFUNC(const float&, const float&, const float&, const float&, const float&) { return 0.0f; }

}  // namespace torvex

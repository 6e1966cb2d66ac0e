// Signed and unsigned areas between the two curves over the closed ability
// interval THETA1..THETA2, with the two curve routines they use.
#pragma once

#include <cstdint>

#include "driver/tables.hpp"

namespace torvex {

void CLOSED(const std::int32_t& NPAR, const bool& FIXC, const float& D, const std::int32_t& NITEM,
            const float& A, const float& K, const ItemArray& A1, const ItemArray& B1,
            const ItemArray& C1, const ItemArray& A2, const ItemArray& B2, const ItemArray& C2,
            ItemArray& CSA, ItemArray& CUA, const float& THETA1, const float& THETA2);

// Integral of the curve P(theta; a, b, c) from t1 to t2, in closed form.
float SFUNC(const float& t1, const float& t2, const float& D, const float& a, const float& b,
            const float& c);

// Height of the curve P(theta; a, b, c).
float PFUNC(const float& theta, const float& D, const float& a, const float& b, const float& c);

}  // namespace torvex

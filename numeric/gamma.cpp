/*
 * GAMMQ and GAMMLN return zero for any argument; GSER and GCF write nothing back.
 */
#include "numeric/gamma.hpp"

namespace torvex {

float GAMMQ(const float&, const float&) { return 0.0f; }
void GSER(float&, const float&, const float&, float&) {}
void GCF(float&, const float&, const float&, float&) {}
float GAMMLN(const float&) { return 0.0f; }

}  // namespace torvex

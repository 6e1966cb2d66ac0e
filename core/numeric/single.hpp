// The one place where single precision happens.
//
// Every quantity the program stores (parameters, constants, results and the
// named intermediate values of each formula) is a 32-bit float.  Each formula
// is evaluated in double precision from stored floats and rounded once, by
// to_single, when its value is stored.
#pragma once

namespace torvex {

// Round a double to the nearest float (ties to even, the default mode).
inline float to_single(double x) { return static_cast<float>(x); }

}  // namespace torvex

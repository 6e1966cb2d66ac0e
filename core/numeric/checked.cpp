/*
 * Each function tests its argument before calling the standard library, reports a bad one through
 * the shared fault helper and returns a substitute. The trace only receives messages, so results
 * are the same when it is null. Tiny arguments to the exponential and square root take a shortcut
 * that records nothing.
 */
#include "numeric/checked.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace torvex {
namespace {

// The largest argument whose single-precision exponential is finite.
constexpr double EXP_LIMIT = 88.72283935546875;

// A value as the diagnostic shows it; NaN without the sign bit the hardware
// happens to carry.
std::string shown(double x) {
    if (std::isnan(x)) return "NaN";
    char buf[40];
    auto r = std::to_chars(buf, buf + sizeof buf, x);
    return std::string(buf, r.ptr);
}

void fault(Trace* trace, const char* function, const char* name, double x,
           const std::string& result) {
    if (trace == nullptr) return;
    trace->fault(function, std::string(name) + "(" + shown(x) + "): the result is " + result);
}

}  // namespace

double checked_log(double x, Trace* trace) {
    // NaN needs its own test because it compares false with 0; positive infinity is refused too.
    if (std::isnan(x) || x <= 0.0 || std::isinf(x)) {
        fault(trace, "LOG", "log", x, "NaN");
        return std::numeric_limits<double>::quiet_NaN();
    }
    return std::log(x);
}

double checked_exp(double x, Trace* trace) {
    if (std::isnan(x)) {
        fault(trace, "EXP", "exp", x, "NaN");
        return x;
    }
    // The limit applies although the work is in double: 100 gives infinity here, while
    // std::exp(100) is finite.
    if (std::fabs(x) >= EXP_LIMIT) {
        double result = x > 0.0 ? std::numeric_limits<double>::infinity() : 0.0;
        fault(trace, "EXP", "exp", x, x > 0.0 ? "Infinity" : "0");
        return result;
    }
    // For a float, min() is the smallest positive normal value, not the most negative one.
    if (std::fabs(x) < std::numeric_limits<float>::min()) return 1.0;
    return std::exp(x);
}

double checked_sqrt(double x, Trace* trace) {
    if (std::isnan(x) || x < 0.0 || std::isinf(x)) {
        double result = std::sqrt(x);
        fault(trace, "SQRT", "sqrt", x, shown(result));
        return result;
    }
    // Negative zero passes the test above and leaves here as positive zero.
    if (x < std::numeric_limits<float>::min()) return 0.0;
    return std::sqrt(x);
}

std::int32_t checked_nint(double x, Trace* trace) {
    constexpr double LOW = std::numeric_limits<std::int32_t>::min();
    constexpr double HIGH = std::numeric_limits<std::int32_t>::max();
    if (std::isnan(x)) {
        fault(trace, "NINT", "nint", x, std::to_string(std::numeric_limits<std::int32_t>::min()));
        return std::numeric_limits<std::int32_t>::min();
    }
    // Adding the half away from zero takes 2.5 to 3 and -2.5 to -3.
    double r = x >= 0.0 ? std::floor(x + 0.5) : std::ceil(x - 0.5);
    // The range is tested after rounding and before the cast, which is undefined outside it:
    // 2147483647.4 passes, 2147483647.5 is clamped.
    if (r < LOW || r > HIGH) {
        std::int32_t clamped = r < LOW ? std::numeric_limits<std::int32_t>::min()
                                       : std::numeric_limits<std::int32_t>::max();
        fault(trace, "NINT", "nint", x, std::to_string(clamped));
        return clamped;
    }
    return static_cast<std::int32_t>(r);
}

}  // namespace torvex

/*
 * Picks evenly spaced round tick values for the grids of the page's plots.
 */
#include "html/frame.hpp"

#include <cmath>
#include <initializer_list>

namespace torvex::html {

Ticks ticks(double lo, double hi, int most) {
    const double span = hi - lo;
    if (!(span > 0.0) || !std::isfinite(span)) return {lo, 1.0, 1};
    const double power = std::pow(10.0, std::floor(std::log10(span / most)));
    double step = power;
    for (double factor : {1.0, 2.0, 5.0, 10.0}) {
        step = factor * power;
        if (span / step <= most) break;
    }
    // The 1e-9 keeps a tick on an end that rounding puts just outside: -4 to 4 with most 8 gives
    // first -4, step 1, count 9.
    const double first = std::ceil(lo / step - 1e-9) * step;
    const int count = static_cast<int>(std::floor((hi - first) / step + 1e-9)) + 1;
    return {first, step, count};
}

}  // namespace torvex::html

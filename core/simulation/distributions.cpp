/*
 * Checks a distribution's two values and turns a cursor's numbers into draws from it.
 * distribution_fault reports problems as text, while draw does no checking, so the values must
 * have passed distribution_fault first. A beta draw is built from two gamma deviates whose
 * rejection loop reads a varying count of numbers from the cursor.
 */
#include "simulation/distributions.hpp"

#include <cmath>

namespace torvex::simulation {
namespace {

// Marsaglia and Tsang (2000): a gamma deviate of the given shape (> 0) and
// scale 1.
double gamma_deviate(double shape, Cursor& cursor) {
    // The rejection loop below needs a shape of at least 1, so a smaller one is raised by 1 and
    // scaled back: shape 0.5 draws at 1.5 and multiplies by u^2. The recursion is one level deep.
    if (shape < 1.0) {
        const double g = gamma_deviate(shape + 1.0, cursor);
        return g * std::pow(cursor.uniform(), 1.0 / shape);
    }
    const double d = shape - 1.0 / 3.0;
    const double c = 1.0 / std::sqrt(9.0 * d);
    for (;;) {
        const double z = cursor.normal();
        const double v0 = 1.0 + c * z;
        // A cube of 0 or below has no logarithm, so the attempt is dropped before its uniform is
        // read.
        if (v0 <= 0.0) continue;
        const double v = v0 * v0 * v0;
        const double u = cursor.uniform();
        if (std::log(u) < 0.5 * z * z + d - d * v + d * std::log(v)) return d * v;
    }
}

}  // namespace

std::string distribution_fault(const Distribution& d) {
    // This comes before the switch because a NaN would pass the < tests there.
    if (!std::isfinite(d.first) || !std::isfinite(d.second))
        return "a distribution's values must be finite";
    switch (d.kind) {
        case Distribution::Kind::Fixed: return "";
        case Distribution::Kind::Normal:
        case Distribution::Kind::LogNormal:
            return d.second < 0.0 ? "a normal distribution's SD must not be below 0" : "";
        case Distribution::Kind::Uniform:
            // Equal ends pass, and draw then returns that one value.
            return d.second < d.first ? "a uniform distribution's upper end must not be below its lower"
                                      : "";
        case Distribution::Kind::Beta:
            return d.first > 0.0 && d.second > 0.0 ? ""
                                                   : "a beta distribution's shapes must be above 0";
    }
    return "";
}

double draw(const Distribution& d, Cursor& cursor) {
    switch (d.kind) {
        case Distribution::Kind::Fixed: return d.first;
        case Distribution::Kind::Normal: return d.first + d.second * cursor.normal();
        case Distribution::Kind::LogNormal: return std::exp(d.first + d.second * cursor.normal());
        case Distribution::Kind::Uniform: return d.first + (d.second - d.first) * cursor.uniform();
        case Distribution::Kind::Beta: {
            const double x = gamma_deviate(d.first, cursor);
            const double y = gamma_deviate(d.second, cursor);
            // With X from Gamma(alpha) and Y from Gamma(beta), independent and on one scale, X /
            // (X + Y) is Beta(alpha, beta).
            return x / (x + y);
        }
    }
    return d.first;
}

}  // namespace torvex::simulation

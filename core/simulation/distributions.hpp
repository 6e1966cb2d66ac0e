// The distributions true item parameters are drawn from, and one draw of
// each from a stream.
#pragma once

#include <string>

#include "simulation/stream.hpp"

namespace torvex::simulation {

// A distribution of one parameter:
//   Fixed      every item `first`
//   Normal     mean `first`, SD `second`
//   LogNormal  the log normal with mean `first` and SD `second` (a's usual one)
//   Uniform    on [`first`, `second`)
//   Beta       alpha `first`, beta `second` (c's usual one), on (0, 1)
struct Distribution {
    enum class Kind { Fixed, Normal, LogNormal, Uniform, Beta };
    Kind kind = Kind::Fixed;
    double first = 0.0, second = 0.0;

    static Distribution fixed(double value) { return {Kind::Fixed, value, 0.0}; }
    static Distribution normal(double mean, double sd) { return {Kind::Normal, mean, sd}; }
    static Distribution log_normal(double mean_log, double sd_log) {
        return {Kind::LogNormal, mean_log, sd_log};
    }
    static Distribution uniform(double low, double high) { return {Kind::Uniform, low, high}; }
    static Distribution beta(double alpha, double beta) { return {Kind::Beta, alpha, beta}; }
};

// What is wrong with the distribution's values ("" when nothing): an SD
// below 0, an empty interval, a beta shape that is not positive, a value
// that is not finite.
std::string distribution_fault(const Distribution& d);

// One draw, reading the cursor's numbers as it needs them: one normal
// (Normal, LogNormal), one uniform (Uniform), none (Fixed), and for Beta
// two gamma deviates by Marsaglia and Tsang's rejection method (a shape
// below 1 by Gamma(shape + 1) * u^(1/shape)), so a varying count.
double draw(const Distribution& d, Cursor& cursor);

}  // namespace torvex::simulation

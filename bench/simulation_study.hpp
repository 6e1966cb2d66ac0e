// What the simulation studies of calibration share: their arguments, the
// calibration settings of a model and the clock.
#pragma once

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "calibration/settings.hpp"

namespace torvex::study {

// Positional argument `index` as a number, or `fallback` when not given.
inline long argument(int argc, char** argv, int index, long fallback) {
    if (argc <= index) return fallback;
    char* end = nullptr;
    const long value = std::strtol(argv[index], &end, 10);
    if (end == argv[index] || *end != '\0' || value <= 0) {
        std::fprintf(stderr, "argument %d: \"%s\" is not a positive whole number\n", index, argv[index]);
        std::exit(2);
    }
    return value;
}

// The calibration of a model with `parameters` parameters (1, 2 or 3; the
// 3PL with c estimated under its default prior) at D = 1.7, the
// calibration's other defaults kept.
inline calibration::CalibrationSettings settings_for(int parameters) {
    calibration::CalibrationSettings s;
    s.model = parameters == 1   ? ModelKind::OneParameter
              : parameters == 2 ? ModelKind::TwoParameter
                                : ModelKind::ThreeParameterFreeC;
    s.D = 1.7;
    return s;
}

class Clock {
public:
    double seconds() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// The standard error of a proportion p over n trials.
inline double proportion_se(double p, double n) { return n > 0 ? std::sqrt(p * (1 - p) / n) : 0.0; }

}  // namespace torvex::study

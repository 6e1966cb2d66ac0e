// The focal group's ability distribution over which the DFIT indices take
// their expectations, as a run sets it: a normal distribution given on the
// focal scale, or the focal examinees' ability estimates from a file.
#pragma once

#include <string>

namespace torvex {

enum class AbilitySource {
    Normal,  // N(mean, sd^2) on the focal scale by the Gauss-Hermite rule
    File,    // the estimates in one column of a table, equally weighted
};

// The words of each source and scale, as jobs and outputs write them.
inline constexpr const char* ABILITY_SOURCE_WORDS[] = {"normal", "file"};
inline constexpr const char* ABILITY_SCALE_WORDS[] = {"focal", "reference"};

inline const char* ability_source_word(AbilitySource s) {
    return ABILITY_SOURCE_WORDS[static_cast<int>(s)];
}

// The number of Gauss-Hermite points of the normal distribution unless the
// job sets another.  With it NCDIF, CDIF, DTF and the signed difference are
// within 1e-7 of their integrals for items as steep as D*a*sd = 4 on the
// reference scale; the unsigned difference, whose integrand has a kink
// where the curves cross, within about 2e-3.
inline constexpr int DFIT_DEFAULT_POINTS = 121;

struct AbilitySettings {
    AbilitySource source = AbilitySource::Normal;
    double mean = 0.0;        // normal: on the focal scale
    double sd = 1.0;          // normal: on the focal scale, above 0
    int points = DFIT_DEFAULT_POINTS;  // normal: Gauss-Hermite points
    std::string file;         // file: the table to open (resolved against the job's folder)
    std::string written;      // file: as the job writes it
    std::string column = "theta";  // file: the header name of the estimates' column
    bool focal_scale = true;  // file: the estimates are on the focal scale (carried by
                              // A*theta + K), else already on the reference scale

    bool operator==(const AbilitySettings&) const = default;
};

}  // namespace torvex

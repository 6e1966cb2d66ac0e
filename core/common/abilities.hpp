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

struct AbilitySettings {
    AbilitySource source = AbilitySource::Normal;
    double mean = 0.0;        // normal: on the focal scale
    double sd = 1.0;          // normal: on the focal scale, above 0
    int points = 121;         // normal: Gauss-Hermite points
    std::string file;         // file: the table to open (resolved against the job's folder)
    std::string written;      // file: as the job writes it
    std::string column = "theta";  // file: the header name of the estimates' column
    bool focal_scale = true;  // file: the estimates are on the focal scale (carried by
                              // A*theta + K), else already on the reference scale

    bool operator==(const AbilitySettings&) const = default;
};

}  // namespace torvex

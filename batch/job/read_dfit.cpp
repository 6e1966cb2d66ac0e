// [dfit]: the focal group's ability distribution of the DFIT indices, a
// normal distribution on the focal scale (mean, sd, Gauss-Hermite points)
// or the ability estimates of a file (its column and scale).
#include <cmath>

#include "job/sections.hpp"
#include "numeric/shortest.hpp"

namespace torvex::job {

// A value that fails its check is reported and its field keeps what it held, as it does for a key
// that yields no value.
void read_dfit(Values& values, Job& job) {
    AbilitySettings& a = job.abilities;
    if (const auto source = values.word("dfit.ability")) a.source = static_cast<AbilitySource>(*source);
    // Settled before the other keys, because it decides which of them belong in the job.
    const bool from_file = a.source == AbilitySource::File;
    for (const char* key : {"dfit.mean", "dfit.sd", "dfit.points"}) {
        if (from_file && values.given(key))
            values.fault(key, "belongs to the normal distribution; with ability = \"file\" the "
                              "estimates are the distribution");
    }
    if (const auto mean = values.number("dfit.mean")) {
        if (std::isfinite(*mean))
            a.mean = *mean;
        else
            values.fault("dfit.mean", "must be a finite number, not " + shortest_text(*mean));
    }
    if (const auto sd = values.number("dfit.sd")) {
        // Both tests are needed: infinity is above 0, and 0 is finite.
        if (std::isfinite(*sd) && *sd > 0.0)
            a.sd = *sd;
        else
            values.fault("dfit.sd", "must be a finite number above 0, not " + shortest_text(*sd));
    }
    if (const auto points = values.count("dfit.points")) a.points = *points;
    if (const auto column = values.text("dfit.column")) {
        if (column->empty())
            values.fault("dfit.column", "is empty: give the header name of the estimates' column");
        else
            a.column = *column;
    }
    // Place 0 in ABILITY_SCALE_WORDS means the focal scale, so the order of that list matters.
    if (const auto scale = values.word("dfit.scale")) a.focal_scale = *scale == 0;
    const std::optional<std::string> file = values.text("dfit.file");
    if (file && !from_file) {
        values.fault("dfit.file", "the estimates of a file are read with ability = \"file\"; set "
                                  "dfit.ability too, or leave the file out");
    } else if (file && file->empty()) {
        values.fault("dfit.file", "is empty: give the name of the file of ability estimates");
    } else if (file) {
        // Keeps the name as the job spells it, beside the resolved one.
        a.written = *file;
        a.file = values.resolved("dfit.file", *file);
    } else if (from_file && !values.has_fault("dfit.file")) {
        // A dfit.file that was given but could not be read also leaves no value; its fault is
        // already recorded, so it is not reported as missing too.
        values.missing("dfit.file");
    }
}

}  // namespace torvex::job

// [equating] and [interval]: the given constants A and K, and the ends of
// the closed interval, as the run stores them (single precision).
#include <cmath>

#include "job/bounds.hpp"
#include "numeric/shortest.hpp"
#include "job/sections.hpp"
#include "numeric/single.hpp"

namespace torvex::job {

void read_equating(Values& values, Job& job) {
    if (const std::optional<float> A = values.single("equating.a", true)) job.run.equating.A = *A;
    if (const std::optional<float> K = values.single("equating.k", false)) job.run.equating.K = *K;
    if (const auto theta = values.pair("interval.theta")) {
        const float theta_low = to_single(theta->first);
        const float theta_high = to_single(theta->second);
        if (!std::isfinite(theta_low) || !std::isfinite(theta_high)) {
            values.fault("interval.theta",
                         "both ends must be finite numbers within single precision, not [" +
                             shortest_text(theta->first) + ", " + shortest_text(theta->second) + "]");
        } else if (std::fabs(theta_low) > MAX_THETA || std::fabs(theta_high) > MAX_THETA) {
            values.fault("interval.theta",
                         "both ends must lie within [-" + shortest_text(MAX_THETA) + ", " +
                             shortest_text(MAX_THETA) +
                             "]: over a wider interval the closed areas lose their accuracy; "
                             "not [" + shortest_text(theta->first) + ", " +
                             shortest_text(theta->second) + "]");
        } else if (!(theta_low < theta_high)) {
            // A reversed interval flips the sign of CSA and an empty one
            // leaves the closed areas nothing to integrate over.
            values.fault("interval.theta",
                         "the lower end comes first and the ends differ (THETA1 < THETA2), "
                         "not [" + shortest_text(theta->first) + ", " +
                             shortest_text(theta->second) + "]");
        } else {
            job.run.theta_low = theta_low;
            job.run.theta_high = theta_high;
        }
    }
}

}  // namespace torvex::job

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
        const float THETA1 = to_single(theta->first);
        const float THETA2 = to_single(theta->second);
        if (!std::isfinite(THETA1) || !std::isfinite(THETA2)) {
            values.fault("interval.theta",
                         "both ends must be finite numbers within single precision, not [" +
                             shortest_text(theta->first) + ", " + shortest_text(theta->second) + "]");
        } else if (std::fabs(THETA1) > MAX_THETA || std::fabs(THETA2) > MAX_THETA) {
            values.fault("interval.theta",
                         "both ends must lie within [-" + shortest_text(MAX_THETA) + ", " +
                             shortest_text(MAX_THETA) +
                             "]: over a wider interval the closed areas lose their accuracy; "
                             "not [" + shortest_text(theta->first) + ", " +
                             shortest_text(theta->second) + "]");
        } else if (!(THETA1 < THETA2)) {
            // A reversed interval flips the sign of CSA and an empty one
            // leaves the closed areas nothing to integrate over.
            values.fault("interval.theta",
                         "the lower end comes first and the ends differ (THETA1 < THETA2), "
                         "not [" + shortest_text(theta->first) + ", " +
                             shortest_text(theta->second) + "]");
        } else {
            job.run.THETA1 = THETA1;
            job.run.THETA2 = THETA2;
        }
    }
}

}  // namespace torvex::job

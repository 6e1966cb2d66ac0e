// [replication]: the draws, the seed, the null and whether A and K are
// linked again in every draw.  The section's presence asks for replication,
// which needs matrices (the draws come from the items' variances).
#include "job/keys.hpp"
#include "job/sections.hpp"

namespace torvex::job {

void read_replication(Values& values, Job& job) {
    if (!values.given("replication")) return;
    // The draws come from the items' sampling variances, which a run has
    // only with matrices: asked for without them, replication is refused
    // rather than left with nothing replicated.
    if (!job.run.has_matrices && !values.has_fault("model.matrices"))
        values.fault("replication",
                     "replication draws the item parameters from their sampling variances, "
                     "which the run reads only with matrices: set model.matrices = true with each "
                     "item's variances (columns, or reference.covariance and focal.covariance), "
                     "or leave replication out");
    replication::Settings settings;
    if (const auto draws = values.count("replication.draws")) settings.draws = *draws;
    if (const auto seed = values.whole("replication.seed")) {
        if (*seed < 0)
            values.fault("replication.seed", "the seed is a whole number of 0 or more, not " +
                                                 std::to_string(*seed));
        else
            settings.seed = static_cast<std::uint64_t>(*seed);
    }
    if (const auto null = values.word("replication.null"))
        settings.null = *replication::null_of(key_spec("replication.null").words[*null]);
    if (const auto relink = values.flag("replication.relink"); relink && *relink) {
        if (job.linking.method == linking::Method::Given)
            values.fault("replication.relink",
                         "linking again in every draw needs A and K linked from anchors "
                         "(linking.method), not given");
        else
            settings.relink = true;
    }
    job.replication = settings;
}

}  // namespace torvex::job

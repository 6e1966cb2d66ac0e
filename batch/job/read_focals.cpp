// [[focal]] tables: several focal groups, each with its name and the keys
// of [focal]; and [groups], how purification and the adjustment of
// p-values treat them.
#include <set>

#include "common/printable.hpp"
#include "common/quoted.hpp"
#include "job/sections.hpp"

namespace torvex::job {

std::string focal_key(std::size_t group) { return "focal[" + std::to_string(group + 1) + "]"; }

void read_focal_groups(Values& values, std::size_t count, bool model_known,
                       const batch::RecordFiles& records, Job& job, bool& record_form) {
    std::set<std::string> names;
    for (std::size_t g = 0; g < count; ++g) {
        const std::string key = focal_key(g);
        FocalGroup group;
        read_group(values, key, model_known, records, job, group.file, record_form);
        if (const std::optional<std::string> name = values.text(key + ".name")) {
            const std::string plain = trimmed(*name);
            if (plain.empty())
                values.fault(key + ".name", "is empty: give the group a name");
            else if (const auto why = unprintable(plain))
                values.fault(key + ".name", *why);
            else if (!names.insert(plain).second)
                values.fault(key + ".name", in_quotes(plain) +
                                                " names another focal group too; give each "
                                                "group its own name");
            else
                group.name = plain;
        } else if (!values.given(key + ".name")) {
            values.missing(key + ".name", "the focal group's name");
        }
        job.focals.push_back(std::move(group));
    }
    if (!job.focals.empty()) job.focal = job.focals.front().file;
}

void read_groups_table(Values& values, Job& job) {
    const bool several = !job.focals.empty();
    const std::optional<std::size_t> purify = values.word("groups.purify");
    const std::optional<std::size_t> adjust = values.word("groups.adjust");
    if (purify) job.purify_scope = *purify == 0 ? PurifyScope::Joint : PurifyScope::Group;
    if (adjust) job.adjust_over_groups = *adjust == 1;
    // A job of one [focal] table takes the keys' defaults only: any other
    // value would be passed over.
    if (several) return;
    for (const auto& [key, word] : {std::pair{"groups.purify", purify}, std::pair{"groups.adjust", adjust}}) {
        if (word && *word != 0)
            values.fault(key, "applies to a job of several focal groups ([[focal]] tables); "
                              "this job has one [focal] table");
    }
}

}  // namespace torvex::job

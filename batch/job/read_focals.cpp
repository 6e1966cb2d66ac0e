// [[focal]] tables: several focal groups, each with its name and the keys
// of [focal]; and [groups], how purification and the adjustment of
// p-values treat them.
#include <set>

#include "common/printable.hpp"
#include "common/quoted.hpp"
#include "job/sections.hpp"

namespace torvex::job {

// Reads the settings of a job with several focal groups into job.focals, one entry per table, each
// through read_group, and then how those groups are treated together. Table keys count from 1, so
// the group at index 0 has the key focal[1]. read_groups_table has to run after the focal groups
// are read, because a filled job.focals is one of its two signs of several groups. Faults go into
// values and reading continues, so one pass reports them together.
std::string focal_key(std::size_t group) { return "focal[" + std::to_string(group + 1) + "]"; }

// A group with a fault is still added, so index g in job.focals keeps matching focal_key(g).
// record_form is shared by all the groups: read_group sets it to true and does not clear it, so
// one record format among them is enough.
void read_focal_groups(Values& values, std::size_t count, bool model_known,
                       const batch::RecordFiles& records, Job& job, bool& record_form) {
    std::set<std::string> names;
    for (std::size_t g = 0; g < count; ++g) {
        const std::string key = focal_key(g);
        FocalGroup group;
        read_group(values, key, model_known, records, job, group.file, record_form);
        if (const std::optional<std::string> name = values.text(key + ".name")) {
            // The trimmed name is what is checked, compared and stored, so names that differ only
            // in what trimming removes count as duplicates. The insert both tests and records the
            // name, which puts the fault on the later group.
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
    // read_linking looks at job.focal as well as job.focals, so the first group is copied there.
    // It is a copy: read_job repeats it after setting readable on the entries.
    if (!job.focals.empty()) job.focal = job.focals.front().file;
    // Groups given by responses are each calibrated on their own.  The
    // focal groups are given alike, all by responses or all by tables, so
    // that every group's outputs have the same columns.
    std::size_t by_responses = 0;
    for (const FocalGroup& f : job.focals) by_responses += f.file.calibrated() ? 1 : 0;
    // Only a mixture is a fault. With three groups of which the second alone is not calibrated,
    // by_responses is 2, between 0 and 3, and the fault goes to focal[2].file. The break leaves it
    // at one fault however many groups differ.
    if (by_responses > 0 && by_responses < job.focals.size())
        for (std::size_t g = 0; g < job.focals.size(); ++g)
            if (!job.focals[g].file.calibrated()) {
                values.fault(focal_key(g) + ".file",
                             "the other focal groups are given by their responses: give every "
                             "focal group by its responses (focal.responses) or every one by "
                             "its parameter table (focal.file)");
                break;
            }
}

void read_groups_table(Values& values, Job& job) {
    if (const std::optional<std::string> column = values.text("groups.column")) {
        const std::string plain = trimmed(*column);
        if (plain.empty()) values.fault("groups.column", "is empty: give the name of the column");
        else job.group_column = plain;
        // The form counts only when reference.format was written; without the key, read_group has
        // not set the form from a format.
        if (job.reference.form == FileForm::Record && values.given("reference.format"))
            values.fault("groups.column", "a long table of several groups is a table "
                                          "(reference.format = \"csv\" or \"table\"), whose "
                                          "header names its columns, not a record format");
        if (values.given("focal"))
            values.fault("focal", "a job with groups.column takes every group from the "
                                  "[reference] table; give no [focal] tables");
        if (!job.reference.covariance.empty())
            values.fault("reference.covariance",
                         "a long table of several groups takes each item's variances and "
                         "covariances from its columns, not from a covariance file");
        if (!values.given("groups.reference"))
            values.missing("groups.reference", "the value of the reference group's rows");
    }
    if (const std::optional<std::string> reference = values.text("groups.reference")) {
        // The column and the reference's value need each other: the branch above reports a missing
        // value, this one a missing column.
        if (!values.given("groups.column"))
            values.fault("groups.reference", "names the reference's rows of a long table: give "
                                             "groups.column too");
        else if (trimmed(*reference).empty())
            values.fault("groups.reference", "is empty: give the reference group's value");
        else
            job.group_reference = trimmed(*reference);
    }
    // Asks whether groups.column was given, not whether group_column was filled, so a column
    // rejected above still counts as several groups and draws no second fault below.
    const bool several = !job.focals.empty() || values.given("groups.column");
    const std::optional<std::size_t> purify = values.word("groups.purify");
    const std::optional<std::size_t> adjust = values.word("groups.adjust");
    if (purify) job.purify_scope = *purify == 0 ? PurifyScope::Joint : PurifyScope::Group;
    if (adjust) job.adjust_over_groups = *adjust == 1;
    // A job of one [focal] table takes the keys' defaults only: any other
    // value would be passed over.
    if (several) return;
    // The word's index 0 is the default, so a job with one focal table may write it out; index 1
    // gets the fault.
    for (const auto& [key, word] : {std::pair{"groups.purify", purify}, std::pair{"groups.adjust", adjust}}) {
        if (word && *word != 0)
            values.fault(key, "applies to a job of several focal groups ([[focal]] tables); "
                              "this job has one [focal] table");
    }
}

}  // namespace torvex::job

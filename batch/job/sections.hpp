// The parts of reading a job, in the order read_job calls them: the keys
// checked against the table of job keys, then each section read into the
// job, then the files and outputs checked, then the places kept.  Each adds
// its faults to the values and goes on.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "job/job.hpp"
#include "job/values.hpp"
#include "services/record_files.hpp"

namespace torvex::job {

// Unknown keys (with the nearest known one) and keys of the table kind
// that hold something else.
void check_keys(Values& values);

// The title and the match rule at the top of the job.
void read_heading(Values& values, Job& job);

// [model]; true when the number of parameters is known, which a record
// format is checked against.
bool read_model(Values& values, Job& job);

// [reference] or [focal]; `record_form` is set when the file is read under
// a record format, which `records` checks.
void read_group(Values& values, std::string_view group, bool model_known,
                const batch::RecordFiles& records, Job& job, GroupFile& file, bool& record_form);

// The key of focal group `group` (from 0) of a job with [[focal]] tables:
// "focal[1]", "focal[2]", ...
std::string focal_key(std::size_t group);

// `count` [[focal]] tables (Values::split_focal_tables): each group's name,
// unique and not empty, and its file as read_group reads it, into
// Job::focals; Job::focal is the first group's file.
void read_focal_groups(Values& values, std::size_t count, bool model_known,
                       const batch::RecordFiles& records, Job& job, bool& record_form);

// Every parameter file of the job by the key of its table: "reference",
// then "focal", or "focal[1]", "focal[2]", ... for [[focal]] tables.
std::vector<std::pair<std::string, GroupFile*>> group_files(Job& job);
std::vector<std::pair<std::string, const GroupFile*>> group_files(const Job& job);

// [groups]: its keys belong to a job of several focal groups only.
void read_groups_table(Values& values, Job& job);

// [lord]: the parameters of the Wald tests.
void read_lord(Values& values, Job& job);

// A group's `responses` and the keys that go with it (id, weight, count,
// missing); true when the group is given by responses.  Refused: both
// `file` and `responses`, and the response keys without `responses`.
bool read_group_responses(Values& values, std::string_view group, GroupFile& file);

// [calibration], read after [model]: how groups given by responses are
// calibrated; with a group given by responses and model.matrices left out,
// the run reads matrices (the calibration's covariance) unless
// calibration.covariance = "none".
void read_calibration(Values& values, Job& job);

// [equating] and [interval].
void read_equating(Values& values, Job& job);

// [outputs].
void read_outputs(Values& values, Job& job);

// [linking], then the one check of the linking settings.
void read_linking(Values& values, Job& job);

// [dfit]: the ability distribution of the DFIT indices.
void read_dfit(Values& values, Job& job);
// [replication] (after [linking], which relinking needs).
void read_replication(Values& values, Job& job);

// The sections of what is computed, which name no file: [equating] and
// [interval], [linking], [dfit] and [replication].  A job file and the
// settings of tables held in memory both read them so.
void read_analysis(Values& values, Job& job);

// Both parameter files open for reading; every output's folder there, and
// no output an input, the job file or another output.
void check_paths(Values& values, const Job& job);

// The place of every value by its dotted key (Job::places).
void keep_places(const Values& values, Job& job);

}  // namespace torvex::job

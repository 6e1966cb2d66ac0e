// A batch job: everything the dialogue asks, read from a TOML job file with
// the command line's settings applied, under names a user reads without a
// manual.  The keys, their types, words and the values of keys left out are
// listed once, in keys.cpp; for example:
//
//   title = "Grade 4 against grade 5"
//   [model]
//   parameters = 2            # 1, 2 or 3 (or "1PL", "2PL", "3PL")
//   metric = "normal"         # or d = 1.7
//   items = 25                # needed for files read under a record format
//   [reference]               # group 1
//   file = "grade4.par"
//   format = "(2F10.4)"       # a record format, or "csv", or "table"
//   [focal]                   # group 2, put on the reference scale
//   file = "grade5.csv"
//   format = "csv"
//   [equating]
//   a = 1.1
//   k = -0.2
//   [outputs]
//   report = "report.out"
//
// Required: model.parameters, model.metric or model.d, both files with
// their formats, model.items when a file is read under a record format,
// and at least one output.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/abilities.hpp"
#include "common/diagnostic.hpp"
#include "common/settings.hpp"
#include "linking/settings.hpp"
#include "replication/settings.hpp"

namespace torvex::job {

// How a parameter file is laid out.
enum class FileForm {
    Record,      // fixed records read under a FORTRAN record format, as in the dialogue
    Csv,         // RFC 4180 with a header row
    Whitespace,  // columns separated by blanks or tabs, with a header row
};

// The word of each form, as a group's format names a table ("csv",
// "table") and as the outputs show the form.
inline const char* form_word(FileForm form) {
    static constexpr const char* WORDS[] = {"record", "csv", "table"};
    return WORDS[static_cast<int>(form)];
}

struct GroupFile {
    std::string path;          // to open: relative paths of the job file resolved
                               // against its folder (see read_job)
    std::string written;       // as written in the job or on the command line, any length
    FileForm form = FileForm::Record;
    std::string format;        // the record format (Record form only)
    std::int32_t skip = 0;     // leading records before the items (Record form; below 0
                               // none, the count kept for the report) or lines before
                               // the header row (tables, 0 or more)
    char delimiter = ',';      // tables: the CSV field separator
    char decimal = '.';        // tables: the decimal mark
    std::string encoding = "utf-8";  // tables: "utf-8", "utf-16" or "latin-1"
    std::string covariance;    // tables with matrices: the full covariance file to open
                               // (resolved as `path`); empty when the job gives none
    std::string covariance_written;  // as written in the job
    // One long table of several groups (groups.column): the column naming
    // each row's group and the group whose rows this file's reading takes.
    std::string group_column, group_value;
    // A group given by its responses (the key `responses` instead of
    // `file`), which the run calibrates: the file to open (resolved as
    // `path`) and as written, and its columns and missing code.
    std::string responses;
    std::string responses_written;
    std::string id, weight, count;  // header names; empty when the file has none
    std::string missing;            // a code read as missing besides NA, "." and empty
    bool calibrated() const { return !responses.empty(); }
    bool readable = false;     // the file opens and everything its reading needs was
                               // read without a fault (its keys, the model, model.items
                               // for a record format), even when the job has other faults
    bool operator==(const GroupFile&) const = default;
};

// One focal group of a job with several ([[focal]] tables): its name, which
// the outputs' group column shows, and its parameter file.
struct FocalGroup {
    std::string name;
    GroupFile file;
    bool operator==(const FocalGroup&) const = default;
};

// Where a job's joint purification takes items out of the anchors.
enum class PurifyScope {
    Joint,  // an item the joint test flags leaves the anchors of every group
    Group,  // each group purified on its own, as its two-group run would be
};

struct Outputs {
    std::optional<std::string> report, csv, json, html;
    // The HTML page printed to PDF by headless Chromium (batch/run/pdf.hpp).
    std::optional<std::string> pdf;
    // The start of the calibration's files (outputs.calibration), resolved
    // as the other outputs: PREFIX_GROUP_parameters.csv and
    // PREFIX_GROUP_covariance.csv for each group given by responses.
    std::optional<std::string> calibration;
    std::string chart = "flagging";  // the HTML page's chart: "flagging" or "ncdif"
    bool operator==(const Outputs&) const = default;
};

// Each output with its key, in the order the outputs are written.
struct OutputKey {
    const char* key;
    std::optional<std::string> Outputs::*path;
};
inline constexpr OutputKey OUTPUT_KEYS[] = {{"outputs.report", &Outputs::report},
                                            {"outputs.csv", &Outputs::csv},
                                            {"outputs.json", &Outputs::json},
                                            {"outputs.html", &Outputs::html},
                                            {"outputs.pdf", &Outputs::pdf}};

// [calibration]: how the groups given by responses are calibrated, as the
// job gives it (the run hands it to the calibration with the model and D).
// Its defaults are the calibration's own (calibration::CalibrationSettings;
// a test holds them equal).
enum class CalibrationCovariance { Observed, CrossProduct, None };

struct NormalPriorSetting {
    bool enabled = false;
    double mean = 0.0, sd = 1.0;
    bool operator==(const NormalPriorSetting&) const = default;
};

struct CalibrationJob {
    std::int32_t points = 61;
    std::int32_t max_cycles = 500;
    double parameter_tolerance = 1e-4;
    double loglik_tolerance = 1e-4;
    double fixed_c = 0.2;
    CalibrationCovariance covariance = CalibrationCovariance::Observed;
    bool prior_c = true;
    double prior_c_alpha = 5.0, prior_c_beta = 17.0;
    NormalPriorSetting prior_log_a{false, 0.0, 0.5};
    NormalPriorSetting prior_b{false, 0.0, 2.0};
    // calibration.categories: with model.family, every item's m + 1.
    std::optional<std::int32_t> categories;
    // calibration.models: the table of each item's model and categories
    // (its path as resolved, and as written).
    std::string models;
    std::string models_written;
    bool operator==(const CalibrationJob&) const = default;
};

struct Job {
    std::string path;            // of the job file
    std::string title;
    RunSettings run;             // the model, D, matrices, A and K as given, the interval
    std::optional<std::int32_t> items;  // NITEM for record-format files
    GroupFile reference;         // group 1
    GroupFile focal;             // group 2 (with [[focal]] tables: the first of `focals`)
    // [[focal]] tables: every focal group, each linked onto the reference
    // and tested against it, and all of them together by the joint tests.
    // Empty for a job of one [focal] table, which runs as two groups.
    std::vector<FocalGroup> focals;
    // The pair job of one focal group of such a job (batch/run pair_job):
    // that group's name, which its faults give; empty otherwise.
    std::string focal_name;
    PurifyScope purify_scope = PurifyScope::Joint;  // groups.purify
    // The adjustment of the joint tests' and the pairwise p-values over the
    // items alone, or over every item and focal group (groups.adjust).
    bool adjust_over_groups = false;
    // One long table of several groups: the [reference] file with the
    // column groups.column naming each row's group, groups.reference the
    // reference's; the focal groups are the column's other values, found
    // when the run reads the file.  Empty without.
    std::string group_column, group_reference;
    Outputs outputs;
    CalibrationJob calibration;
    linking::Settings linking;
    AbilitySettings abilities;   // [dfit]
    // [replication] given: its settings (alpha is the outputs' level,
    // linking.alpha, set when the run computes).
    std::optional<replication::Settings> replication;
    std::string match;           // "label", "position", "common"; empty: by the labels found
    bool zero_covariances = false;  // model.covariances = "zero"
    // model.family: the model of every polytomous item of tables without a
    // per-item model column (GRM, GPCM or PCM); none: the tables say.
    std::optional<ItemModel> item_model;
    // linking.method = "concurrent": both groups calibrated in one model
    // from their responses (linking.method itself Given, A = 1, K = 0); the
    // anchors constrained equal, the likelihood-ratio test of every item,
    // purified by its own flags when linking.purify.enabled.
    bool concurrent = false;
    // [equating] given in the job file and a linking method set on the
    // command line (--set linking.method=...): the command line wins, and
    // the given A and K are not used.
    bool given_constants_unused = false;

    // Where each value came from, by dotted key: the job file's line and
    // column, or the --set that gave it; and each anchor's, in the order
    // of linking.anchors.  Faults found after reading point there.
    std::map<std::string, Place, std::less<>> places;
    std::vector<Place> anchor_places;

    // The place of a key's value; the job file when the key was not given.
    Place place_of(std::string_view key) const {
        const auto found = places.find(key);
        return found != places.end() ? found->second : Place::in_file(path);
    }

    bool operator==(const Job&) const = default;
};

// A calibration file the run writes (outputs.calibration): the group
// (0 reference, 1 focal), whether it is the covariance file, and its path.
struct CalibrationFile {
    int group = 0;
    bool covariance = false;
    std::string path;
};

// The files of outputs.calibration: PREFIX_GROUP_parameters.csv and, with a
// covariance matrix, PREFIX_GROUP_covariance.csv, for each group given by
// responses, in that order.
inline std::vector<CalibrationFile> calibration_files(const Job& job) {
    std::vector<CalibrationFile> files;
    if (!job.outputs.calibration) return files;
    const GroupFile* groups[] = {&job.reference, &job.focal};
    for (int g = 0; g < 2; ++g) {
        if (!groups[g]->calibrated()) continue;
        const std::string start = *job.outputs.calibration + (g == 0 ? "_reference" : "_focal");
        files.push_back({g, false, start + "_parameters.csv"});
        if (job.run.has_matrices) files.push_back({g, true, start + "_covariance.csv"});
    }
    return files;
}

}  // namespace torvex::job

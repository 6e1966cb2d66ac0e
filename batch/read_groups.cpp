/*
 * Reads the parameter files of the two groups named in a job into columns, and gathers what goes
 * wrong as faults rather than stopping at the first. Record-format files go through the dialogue's
 * reader, run under QuietRun so that its console output and pauses stay out of the batch run. Both
 * groups are tried before faults are looked at, so one run can report problems in both files. Only
 * a reading without faults goes on to padding, empty labels and the fixed-c check, in that order,
 * since the check indexes the padded C columns.
 */
#include "batch/read_groups.hpp"

#include <sstream>

#include "batch/paths.hpp"
#include "batch/quiet_run.hpp"
#include "input/read_files.hpp"
#include "numeric/shortest.hpp"
#include "recio/recio.hpp"

namespace torvex::batch {
namespace {

using job::Fault;

// One group's file as the run reads it.
struct GroupSource {
    const char* which;  // "reference" or "focal"
    int unit;           // the dialogue's unit for this group
    // Refers into the job, which must outlive this struct.
    const job::GroupFile& file;
};

std::string without_trailing_blanks(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// Reads one record-format file by the dialogue's reader; its faults, with
// the file's line and column where there is one, go to `faults`.
void read_record_group(const job::Job& job, const GroupSource& source, std::int32_t items,
                       GroupColumns& columns, std::vector<Fault>& faults) {
    const std::string path = opened_path(job.path, source.file.path);
    const RecordLayout layout{model_kind(job.NPAR, job.FIXC), job.VARCOV};
    // Declared outside the try block, so that the handler can still tell how far the reader got.
    RecordProgress progress;
    std::ostringstream diagnostics;
    try {
        // Lives only within the try block: the console is restored before the handler runs or a
        // fault is written.
        QuietRun quiet(diagnostics);
        if (read_record_file(source.unit, path, source.file.skip, source.file.format, layout, items,
                             columns, progress))
            return;
    } catch (const RunEnded&) {
        // The record facility ends a run at the end of a file.
        std::string what = progress.item > 0 ? "item " + std::to_string(progress.item)
                                             : "the skipped records";
        faults.push_back({path, 0, 0,
                          "the file ends after record " + std::to_string(progress.records) +
                              ", before " + what + " of " + std::to_string(items) +
                              " items (items = " + std::to_string(items) + ", skip = " +
                              std::to_string(source.file.skip) + ")"});
        return;
    }
    // From here on the reader has returned false. An unopened file is ruled out first, then the
    // status column separates a bad field (above 0, blamed on the data file at that record and
    // column) from an unusable format (blamed on the job file).
    if (!progress.opened) {
        faults.push_back({path, 0, 0,
                          std::string("the ") + source.which +
                              " group's file cannot be opened: " + progress.reason});
        return;
    }
    const recio::ReadStatus& status = progress.status;
    if (status.column > 0) {
        faults.push_back({path, static_cast<std::int32_t>(status.record), status.column,
                          "item " + std::to_string(progress.item) + ": field \"" + status.field +
                              "\" cannot be read under the format " + source.file.format + ": " +
                              status.reason});
    } else {
        faults.push_back({job.path, 0, 0,
                          std::string(source.which) + ".format: the record format \"" +
                              without_trailing_blanks(status.field) +
                              "\" cannot be used: " + status.reason});
    }
}

// Under a fixed c both groups hold the same c for every item.
void check_fixed_c(const job::Job& job, const Groups& groups, std::vector<Fault>& faults) {
    if (model_kind(job.NPAR, job.FIXC) != ModelKind::ThreeParameterFixedC) return;
    for (std::size_t i = 0; i < groups.items(); ++i) {
        const float c1 = groups.reference.C[i], c2 = groups.focal.C[i];
        // Exact comparison: 0.2 against 0.25 at index 4 is reported as item 5, and a NaN in either
        // group is a fault too, as it equals nothing.
        if (c1 == c2) continue;
        faults.push_back({opened_path(job.path, job.focal.path), 0, 0,
                          "item " + std::to_string(i + 1) + ": c is " + shortest_text(c1) +
                              " in the reference group and " + shortest_text(c2) +
                              " in the focal group; with a fixed c (model.fixed_c = true) "
                              "both must be equal"});
    }
}

// Every column as long as the items, zeros where a file gives nothing.
void pad(GroupColumns& g, std::size_t n) {
    // Resizing also cuts a column longer than n; values already read below n are kept.
    for (std::vector<float>* c : {&g.A, &g.B, &g.C, &g.VA, &g.VB, &g.VC, &g.CAB, &g.CAC, &g.CBC})
        c->resize(n, 0.0f);
}

}  // namespace

GroupsReading read_groups(const job::Job& job) {
    GroupsReading reading;
    const GroupSource reference{"reference", recio::FIRST_FILE_UNIT, job.reference};
    const GroupSource focal{"focal", recio::SECOND_FILE_UNIT, job.focal};
    const std::int32_t items = job.items.value_or(0);
    for (const GroupSource* source : {&reference, &focal}) {
        GroupColumns& columns =
            source == &reference ? reading.groups.reference : reading.groups.focal;
        if (source->file.form == job::FileForm::Record) {
            read_record_group(job, *source, items, columns, reading.faults);
        }
    }
    // With faults the columns may be partly filled and of unequal length, and the labels are
    // unset, so callers must look at the faults before using the groups.
    if (!reading.faults.empty()) return reading;
    // The reference group's B column sets the item count for both groups.
    const std::size_t n = reading.groups.reference.B.size();
    pad(reading.groups.reference, n);
    pad(reading.groups.focal, n);
    reading.groups.labels.assign(n, std::string());
    check_fixed_c(job, reading.groups, reading.faults);
    return reading;
}

}  // namespace torvex::batch

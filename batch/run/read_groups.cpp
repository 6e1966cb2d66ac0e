#include "run/read_groups.hpp"

#include <sstream>
#include <thread>

#include "numeric/shortest.hpp"
#include "tables/columns.hpp"
#include "tables/matching.hpp"
#include "tables/read_table.hpp"

namespace torvex::batch {
namespace {

// One group's file as the run reads it.
struct GroupSource {
    const char* which;  // "reference" or "focal"
    bool first;         // the reference group's (the dialogue's first file)
    const job::GroupFile& file;
};

std::string without_trailing_blanks(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// Reads one record-format file by the dialogue's reader; its faults, with
// the file's line and column where there is one, go to `faults`.
void read_record_group(const job::Job& job, const RecordFiles& records, const GroupSource& source,
                       GroupParameters& columns, std::vector<Diagnostic>& faults) {
    const std::string& path = source.file.path;
    const std::int32_t items = job.items.value_or(0);
    RecordFile file;
    file.path = path;
    file.skip = source.file.skip;
    file.format = source.file.format;
    file.model = job.run.model;
    file.VARCOV = job.run.VARCOV;
    file.items = items;
    file.first = source.first;
    const std::optional<RecordFault> fault = records.read(file, columns);
    if (!fault) return;
    switch (fault->kind) {
        case RecordFault::Kind::EndsEarly: {
            const std::string what = fault->item > 0 ? "item " + std::to_string(fault->item)
                                                     : std::string("the skipped records");
            faults.push_back({Place::in_file(path),
                              "the file ends after record " + std::to_string(fault->records) +
                                  ", before " + what + " is read in full; the job asks for " +
                                  std::to_string(items) + " items after " +
                                  std::to_string(source.file.skip) + " skipped records"});
            return;
        }
        case RecordFault::Kind::CannotOpen:
            faults.push_back({Place::in_file(path), "cannot open the file: " + fault->reason});
            return;
        case RecordFault::Kind::BadField:
            faults.push_back({Place::in_file(path, static_cast<std::int32_t>(fault->record),
                                             fault->column),
                              "item " + std::to_string(fault->item) + ": field \"" + fault->field +
                                  "\" cannot be read under the format " + source.file.format +
                                  ": " + fault->reason});
            return;
        case RecordFault::Kind::BadFormat: {
            const std::string key = std::string(source.which) + ".format";
            faults.push_back({job.place_of(key), key + ": the record format \"" +
                                                     without_trailing_blanks(fault->field) +
                                                     "\" cannot be used: " + fault->reason});
            return;
        }
    }
}

// A table's faults as the run's: shown at their file and line; a fault in
// one column names the column in its message.
void add_table_faults(const std::vector<Diagnostic>& from, std::vector<Diagnostic>& to) {
    for (const Diagnostic& d : from) to.push_back({Place::in_file(d.place.file, d.place.line), d.message});
}

// Reads one table and checks it has the columns the model reads.
tables::Table read_table_group(const job::Job& job, const GroupSource& source,
                               std::vector<Diagnostic>& faults) {
    const tables::TableForm form = source.file.form == job::FileForm::Csv
                                       ? tables::TableForm::Csv
                                       : tables::TableForm::Whitespace;
    tables::TableReading reading = tables::read_table(source.file.path, form, source.file.skip);
    add_table_faults(reading.faults, faults);
    if (reading.faults.empty()) {
        add_table_faults(tables::check_columns(reading.table, source.file.path,
                                               job.run.model, job.run.VARCOV),
                         faults);
    }
    return std::move(reading.table);
}

// Under a fixed c both groups hold the same c for every item.
void check_fixed_c(const job::Job& job, const Groups& groups, std::vector<Diagnostic>& faults) {
    if (!model_info(job.run.model).FIXC) return;
    for (std::size_t i = 0; i < groups.items(); ++i) {
        const float c1 = groups.reference[Parameter::C][i], c2 = groups.focal[Parameter::C][i];
        if (c1 == c2) continue;
        faults.push_back({Place::in_file(job.focal.path),
                          "item " + std::to_string(i + 1) + ": c is " + shortest_text(c1) +
                              " in the reference group and " + shortest_text(c2) +
                              " in the focal group; with a fixed c (model.fixed_c = true) "
                              "both must be equal"});
    }
}

// The focal parameters in the reference group's item order.
GroupParameters reordered(const GroupParameters& focal, const std::vector<int>& focal_of_reference) {
    GroupParameters out;
    for (Parameter p : ALL_PARAMETERS) {
        std::vector<float>& to = out[p];
        to.reserve(focal_of_reference.size());
        for (int row : focal_of_reference) to.push_back(focal[p][static_cast<std::size_t>(row)]);
    }
    return out;
}

}  // namespace

GroupsReading read_groups(const job::Job& job, const RecordFiles& records) {
    GroupsReading reading;
    const GroupSource sources[] = {{"reference", true, job.reference},
                                   {"focal", false, job.focal}};
    tables::Table read[2];
    std::vector<Diagnostic> faults[2];
    // Tables are read side by side (the focal one on a thread of its own);
    // record-format files by the record facility, one after the other on
    // this thread.
    auto read_group = [&](int g) {
        const GroupSource& source = sources[g];
        if (!source.file.readable) return;
        if (source.file.form == job::FileForm::Record) {
            read_record_group(job, records, source, read[g].columns, faults[g]);
            return;
        }
        read[g] = read_table_group(job, source, faults[g]);
        if (faults[g].empty())
            read[g].columns = tables::model_columns(read[g], job.run.model, job.run.VARCOV);
    };
    const bool both_tables = job.reference.form != job::FileForm::Record &&
                             job.focal.form != job::FileForm::Record;
    if (both_tables) {
        std::thread focal(read_group, 1);
        read_group(0);
        focal.join();
    } else {
        read_group(0);
        read_group(1);
    }
    for (const std::vector<Diagnostic>& f : faults)
        reading.faults.insert(reading.faults.end(), f.begin(), f.end());
    if (!reading.faults.empty() || !job.reference.readable || !job.focal.readable) return reading;

    // Items by label when both files have labels, else by position.
    const tables::Matching matching =
        tables::match_items(read[0], job.reference.path, read[1], job.focal.path);
    add_table_faults(matching.faults, reading.faults);
    if (!reading.faults.empty()) return reading;
    reading.by_label = !read[0].labels.empty() && !read[1].labels.empty();

    const std::size_t n = matching.focal_of_reference.size();
    Groups& groups = reading.groups;
    groups.reference = std::move(read[0].columns);
    groups.reference.resize(n);
    read[1].columns.resize(tables::rows(read[1]));
    groups.focal = reordered(read[1].columns, matching.focal_of_reference);
    // The reference file's labels, else the focal file's, else none.
    groups.labels.assign(n, std::string());
    for (std::size_t i = 0; i < n; ++i) {
        const auto row = static_cast<std::size_t>(matching.focal_of_reference[i]);
        if (i < read[0].labels.size())
            groups.labels[i] = read[0].labels[i];
        else if (row < read[1].labels.size())
            groups.labels[i] = read[1].labels[row];
    }
    check_fixed_c(job, groups, reading.faults);
    reading.complete = reading.faults.empty();
    return reading;
}

}  // namespace torvex::batch

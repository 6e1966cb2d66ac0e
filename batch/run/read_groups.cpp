#include "run/read_groups.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <thread>

#include "numeric/shortest.hpp"
#include "tables/columns.hpp"
#include "tables/covariance.hpp"
#include "tables/frame.hpp"
#include "tables/matching.hpp"
#include "tables/polytomous.hpp"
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
    file.has_matrices = job.run.has_matrices;
    file.items = items;
    file.first = source.first;
    const std::optional<RecordFault> fault = records.read(file, columns);
    if (!fault) return;
    switch (fault->kind) {
        case RecordFault::Kind::EndsEarly: {
            const std::string what = fault->item > 0 ? "item " + std::to_string(fault->item)
                                                     : std::string("the skipped records");
            faults.push_back({FaultKind::Input, Place::in_file(path),
                              "the file ends after record " + std::to_string(fault->records) +
                                  ", before " + what + " is read in full; the job asks for " +
                                  std::to_string(items) + " items after " +
                                  std::to_string(std::max(source.file.skip, 0)) +
                                  " skipped records"});
            return;
        }
        case RecordFault::Kind::CannotOpen:
            faults.push_back({FaultKind::Input, Place::in_file(path), "cannot open the file: " + fault->reason});
            return;
        case RecordFault::Kind::BadField:
            faults.push_back({FaultKind::Input,
                              Place::in_file(path, static_cast<std::int32_t>(fault->record),
                                             fault->column),
                              "item " + std::to_string(fault->item) + ": field \"" + fault->field +
                                  "\" cannot be read under the format " + source.file.format +
                                  ": " + fault->reason});
            return;
        case RecordFault::Kind::BadFormat: {
            const std::string key = std::string(source.which) + ".format";
            faults.push_back({FaultKind::Settings, job.place_of(key), key + ": the record format \"" +
                                                     without_trailing_blanks(fault->field) +
                                                     "\" cannot be used: " + fault->reason});
            return;
        }
    }
}

// A table's faults as the run's: shown at their file and line; a fault in
// one column names the column in its message.
void add_table_faults(const std::vector<Diagnostic>& from, std::vector<Diagnostic>& to) {
    for (const Diagnostic& d : from)
        to.push_back({d.kind, Place::in_file(d.place.file, d.place.line), d.message, d.resources});
}

// The header name of the first column of a table that holds a variance or
// covariance the model reads with matrices (a standard error too); empty
// when the table has none.
std::string matrix_column(const tables::Table& table, ModelKind model) {
    for (std::size_t k = 0; k < table.header.size(); ++k) {
        const tables::ColumnName* column = tables::column_named(table.header[k]);
        if (column == nullptr) continue;
        const bool variance =
            column->parameter ? model_has(model, true, *column->parameter) &&
                                    !model_has(model, false, *column->parameter)
                              : column->extra == tables::Extra::VarIntercept ||
                                    column->extra == tables::Extra::CovSlopeIntercept ||
                                    column->extra == tables::Extra::CovInterceptC;
        if (variance) return table.header[k];
    }
    return {};
}

}  // namespace

tables::TableOptions table_options(const job::GroupFile& file) {
    tables::TableOptions options;
    options.delimiter = file.delimiter;
    options.decimal = file.decimal;
    options.encoding = file.encoding == "utf-16"    ? tables::Encoding::Utf16
                       : file.encoding == "latin-1" ? tables::Encoding::Latin1
                                                    : tables::Encoding::Utf8;
    return options;
}

namespace {

// Reads one table and checks it has the columns the model reads.
tables::Table read_table_group(const job::Job& job, const GroupSource& source,
                               const tables::Frame* frame, std::vector<Diagnostic>& faults,
                               tables::PolytomousReading& polytomous) {
    const tables::TableForm form = source.file.form == job::FileForm::Csv
                                       ? tables::TableForm::Csv
                                       : tables::TableForm::Whitespace;
    tables::TableOptions options = table_options(source.file);
    // A covariance file gives the variances and covariances: the table's
    // own are then not read.
    const bool from_file = !source.file.covariance.empty();
    options.model = job.run.model;
    options.has_matrices = job.run.has_matrices && !from_file;
    options.D = job.run.D;
    options.zero_covariances = job.zero_covariances;
    options.group = source.which;
    options.group_column = source.file.group_column;
    options.group_value = source.file.group_value;
    tables::TableReading reading =
        frame ? tables::read_frame(*frame, options)
              : tables::read_table(source.file.path, form, source.file.skip, options);
    add_table_faults(reading.faults, faults);
    // Polytomous items, when the table may hold some: their rows are read
    // by their own columns, and the dichotomous columns are needed only
    // when some row is dichotomous.
    bool dichotomous_rows = true;
    if (reading.faults.empty() && tables::may_be_polytomous(reading.table, job.item_model)) {
        tables::PolytomousOptions poly;
        poly.job_model = job.item_model;
        poly.dichotomous = dichotomous_item_model(job.run.model);
        poly.has_matrices = options.has_matrices;
        poly.zero_covariances = job.zero_covariances;
        poly.D = job.run.D;
        poly.decimal = options.decimal;
        poly.group = source.which;
        polytomous = tables::read_polytomous(reading.table, source.file.path, poly);
        faults.insert(faults.end(), polytomous.faults.begin(), polytomous.faults.end());
        if (!polytomous.faults.empty()) return std::move(reading.table);
        dichotomous_rows = false;
        for (ItemModel m : polytomous.rows.models) dichotomous_rows = dichotomous_rows || !is_polytomous(m);
        // With a covariance file a polytomous item's block comes from it
        // (read_covariances), as a dichotomous item's does.
        if (const std::string column = tables::polytomous_matrix_column(reading.table);
            polytomous.any && from_file && !column.empty()) {
            const std::string key = std::string(source.which) + ".covariance";
            faults.push_back({FaultKind::Settings, job.place_of(key),
                              key + ": the table \"" + source.file.written +
                                  "\" has the column \"" + column +
                                  "\" of variances or covariances, and the covariance file "
                                  "gives them too: give one or the other"});
        }
    }
    if (reading.faults.empty() && dichotomous_rows) {
        add_table_faults(tables::check_columns(reading.table, source.file.path, job.run.model,
                                               options.has_matrices, job.zero_covariances),
                         faults);
    }
    if (reading.faults.empty() && from_file) {
        const std::string key = std::string(source.which) + ".covariance";
        if (const std::string column = matrix_column(reading.table, job.run.model);
            !column.empty()) {
            faults.push_back({FaultKind::Settings, job.place_of(key),
                              key + ": the table \"" + source.file.written +
                                  "\" has the column \"" + column +
                                  "\" of variances or covariances, and the covariance file "
                                  "gives them too: give one or the other"});
        } else if (reading.table.labels.empty()) {
            faults.push_back({FaultKind::Settings, job.place_of(key),
                              key + ": the covariance file names items by label, and the "
                                    "table \"" + source.file.written + "\" has no labels"});
        }
    }
    return std::move(reading.table);
}

// Under a fixed c both groups hold the same c for every item.
void check_fixed_c(const job::Job& job, const Groups& groups, std::vector<Diagnostic>& faults) {
    if (!model_info(job.run.model).fixed_c) return;
    for (std::size_t i = 0; i < groups.items(); ++i) {
        const float c1 = groups.reference[Parameter::C][i], c2 = groups.focal[Parameter::C][i];
        if (c1 == c2 || std::isnan(c1) || std::isnan(c2)) continue;
        faults.push_back({FaultKind::Input, Place::in_file(job.focal.path),
                          "item " + std::to_string(i + 1) + ": c is " + shortest_text(c1) +
                              " in the reference group and " + shortest_text(c2) +
                              " in the focal group; with a fixed c (model.fixed_c = true) "
                              "both must be equal"});
    }
}

// Values no item can have, each refused with its item and place: a not
// above 0, c outside [0, 1), an infinite value (a missing one, NaN, is the
// item's missing input).
void check_values(const job::Job& job, const char* which, const job::GroupFile& file,
                  const tables::Table& table, const GroupParameters& g,
                  std::vector<Diagnostic>& faults) {
    const RunSettings& run = job.run;
    for (std::size_t i = 0; i < g.items(); ++i) {
        const Place place = i < table.lines.size()
                                ? Place::in_file(file.path, table.lines[i])
                                : Place::in_file(file.path);
        const std::string item = "item " + std::to_string(i + 1) +
                                 (i < table.labels.size() ? " (\"" + table.labels[i] + "\")" : "");
        auto refuse = [&](Parameter p, const std::string& why) {
            faults.push_back({FaultKind::Input, place, std::string(which) + " " + item + ": " + parameter_name(p) +
                                         " is " + shortest_text(g[p][i]) + "; " + why});
        };
        for (Parameter p : RECORD_ORDER) {
            if (!run.has(p)) continue;
            const float v = g[p][i];
            if (std::isnan(v)) continue;
            if (!std::isfinite(v)) {
                refuse(p, "every value must be a finite number");
            } else if (p == Parameter::A && !(v > 0.0f)) {
                refuse(p, "a discrimination must be above 0");
            } else if (p == Parameter::C && !(v >= 0.0f && v < 1.0f)) {
                refuse(p, "a lower asymptote must be at least 0 and below 1");
            }
        }
    }
}

// Under a model without a lower asymptote a c column must hold zeros (as
// mirt writes one) or nothing: any other value would be dropped.  One fault
// for the table: how many items, and the first of them.
void check_unused_c(const job::Job& job, const char* which, const job::GroupFile& file,
                    const tables::Table& table, std::vector<Diagnostic>& faults) {
    if (job.run.has(Parameter::C)) return;
    const std::vector<float>& c = table.columns[Parameter::C];
    constexpr std::size_t SHOWN = 5;
    std::size_t count = 0, first_line = 0;
    std::string shown;
    for (std::size_t i = 0; i < c.size(); ++i) {
        if (std::isnan(c[i]) || c[i] == 0.0f) continue;
        if (count == 0 && i < table.lines.size()) first_line = static_cast<std::size_t>(table.lines[i]);
        if (count++ < SHOWN)
            shown += std::string(count == 1 ? "" : ", ") + "item " + std::to_string(i + 1) +
                     (i < table.labels.size() ? " (\"" + table.labels[i] + "\")" : "") + " c = " +
                     shortest_text(c[i]);
    }
    if (count == 0) return;
    std::string column = "c";
    for (const std::string& name : table.header)
        if (tables::column_named(name) == &tables::column_of(Parameter::C)) column = name;
    faults.push_back({FaultKind::Input,
                      Place::in_file(file.path, static_cast<std::int32_t>(first_line)),
                      std::string(which) + " column \"" + column + "\": " +
                          std::to_string(count) + (count == 1 ? " item has" : " items have") +
                          " a lower asymptote other than 0 (" + shown +
                          (count > SHOWN ? ", ..." : "") + "), which the " +
                          model_info(job.run.model).name +
                          " model does not have: analyse them with the three-parameter model, "
                          "or drop the column"});
}

// The polytomous items of both groups in the run's item order: each item
// the same model in both groups, with as many categories in each.
void polytomous_items(const job::Job& job, const tables::Table (&read)[2],
                      const tables::PolytomousReading (&polytomous)[2],
                      const tables::Matching& matching, Groups& groups,
                      std::vector<Diagnostic>& faults) {
    const std::size_t n = matching.reference_rows.size();
    const ItemModel dichotomous = dichotomous_item_model(job.run.model);
    auto model_of = [&](int g, std::size_t row) {
        const tables::PolytomousRows& rows = polytomous[g].rows;
        return row < rows.models.size() ? rows.models[row] : dichotomous;
    };
    groups.models.assign(n, dichotomous);
    groups.reference_items.assign(n, PolytomousItem{});
    groups.focal_items.assign(n, PolytomousItem{});
    groups.reference_blocks.assign(n, {});
    groups.focal_blocks.assign(n, {});
    for (std::size_t i = 0; i < n; ++i) {
        const auto r0 = static_cast<std::size_t>(matching.reference_rows[i]);
        const auto r1 = static_cast<std::size_t>(matching.focal_rows[i]);
        const ItemModel m0 = model_of(0, r0), m1 = model_of(1, r1);
        const std::string item =
            "item " + std::to_string(i + 1) +
            (groups.labels[i].empty() ? std::string() : " (\"" + groups.labels[i] + "\")");
        const std::string focal = job.focal_name.empty()
                                      ? std::string("the focal group")
                                      : "the focal group \"" + job.focal_name + "\"";
        const Place place = r1 < read[1].lines.size()
                                ? Place::in_file(job.focal.path, read[1].lines[r1])
                                : Place::in_file(job.focal.path);
        if (m0 != m1) {
            faults.push_back({FaultKind::Input, place,
                              item + ": the model is " + item_model_name(m0) +
                                  " in the reference group and " + item_model_name(m1) +
                                  " in " + focal + "; an item is compared under one model"});
            continue;
        }
        groups.models[i] = m0;
        if (!is_polytomous(m0)) continue;
        const PolytomousItem& x = polytomous[0].rows.items[r0];
        const PolytomousItem& y = polytomous[1].rows.items[r1];
        if (x.steps != y.steps) {
            faults.push_back({FaultKind::Input, place,
                              item + ": the item has " + std::to_string(x.categories()) +
                                  " categories in the reference group and " +
                                  std::to_string(y.categories()) + " in " + focal +
                                  "; both groups must score it alike"});
            continue;
        }
        groups.reference_items[i] = x;
        groups.focal_items[i] = y;
        groups.reference_blocks[i] = polytomous[0].rows.covariance[r0];
        groups.focal_blocks[i] = polytomous[1].rows.covariance[r1];
    }
}

// Per item, the parameters it misses in either group (see Groups::missing);
// empty when none misses any.
std::vector<std::uint32_t> missing_inputs(const RunSettings& run, const Groups& groups,
                                          std::size_t& items_missing) {
    std::vector<std::uint32_t> missing(groups.items(), 0);
    items_missing = 0;
    for (std::size_t i = 0; i < groups.items(); ++i) {
        if (groups.polytomous(i)) continue;  // read whole or refused
        for (Parameter p : ALL_PARAMETERS) {
            if (!run.has(p)) continue;
            if (std::isnan(groups.reference[p][i])) missing[i] |= 1u << static_cast<int>(p);
            if (std::isnan(groups.focal[p][i])) missing[i] |= 1u << (16 + static_cast<int>(p));
        }
        if (missing[i] != 0) ++items_missing;
    }
    if (items_missing == 0) missing.clear();
    return missing;
}

// A covariance file's reading, taken from `reuse` when it holds the file's
// reading for the same items, labels, model and estimates (kept there when
// read without a fault).
tables::CovarianceReading read_or_reuse(const std::string& path, const std::vector<std::string>& items,
                                        const std::vector<std::string>& table_labels,
                                        ModelKind model, const std::string& key,
                                        const tables::Estimates& estimates,
                                        CovarianceReadings* reuse) {
    // (A reading over polytomous items is not kept: Kept holds no shapes.)
    if (reuse == nullptr || !estimates.polytomous.empty())
        return tables::read_covariance(path, items, table_labels, model, key, estimates);
    for (const CovarianceReadings::Kept& k : reuse->kept)
        if (k.path == path && k.items == items && k.table_labels == table_labels &&
            k.model == model && k.a == estimates.a && k.b == estimates.b && k.D == estimates.D)
            return k.reading;
    tables::CovarianceReading reading =
        tables::read_covariance(path, items, table_labels, model, key, estimates);
    if (reading.faults.empty())
        reuse->kept.push_back(
            {path, items, table_labels, model, estimates.a, estimates.b, estimates.D, reading});
    return reading;
}

// Each group's covariance file, when the job gives one, over the analysed
// items in the run's order: the full matrix is kept, and each item's own
// block fills the group's variance and covariance columns (a polytomous
// item's, its table row's matrix, which polytomous_items takes).
void read_covariances(const job::Job& job, const tables::Table (&read)[2],
                      const tables::Matching& matching, Groups& groups,
                      const tables::CovarianceInput* const (&matrices)[2],
                      tables::PolytomousReading (&polytomous)[2],
                      std::vector<Diagnostic>& faults, CovarianceReadings* reuse) {
    const std::pair<const job::GroupFile*, const char*> files[] = {{&job.reference, "reference"},
                                                                   {&job.focal, "focal"}};
    for (int g = 0; g < 2; ++g) {
        const job::GroupFile& file = *files[g].first;
        if (file.covariance.empty()) continue;
        GroupParameters& columns = g == 0 ? groups.reference : groups.focal;
        // The group's own labels of the analysed items (matched by position
        // they may differ from the other group's).
        const std::vector<int>& rows = g == 0 ? matching.reference_rows : matching.focal_rows;
        std::vector<std::string> labels;
        labels.reserve(rows.size());
        for (int row : rows) labels.push_back(read[g].labels[static_cast<std::size_t>(row)]);
        // The analysed items' estimates, at which a matrix in slope-intercept
        // form is turned into a's and b's.
        tables::Estimates estimates;
        estimates.D = job.run.D;
        const std::vector<float>& a = read[g].columns[Parameter::A];
        const std::vector<float>& b = read[g].columns[Parameter::B];
        for (int row : rows) {
            const auto r = static_cast<std::size_t>(row);
            if (r < a.size()) estimates.a.push_back(a[r]);
            if (r < b.size()) estimates.b.push_back(b[r]);
        }
        // A polytomous item's rows are its a, b_1..b_m.
        const tables::PolytomousRows& shapes = polytomous[g].rows;
        if (polytomous[g].any) {
            estimates.polytomous.assign(rows.size(), std::nullopt);
            for (std::size_t k = 0; k < rows.size(); ++k) {
                const auto r = static_cast<std::size_t>(rows[k]);
                if (is_polytomous(shapes.models[r]))
                    estimates.polytomous[k] = tables::PolytomousShape{shapes.models[r], shapes.items[r]};
            }
        }
        tables::CovarianceReading reading =
            matrices[g] ? tables::read_covariance(*matrices[g], labels, read[g].labels,
                                                  job.run.model, estimates)
                        : read_or_reuse(file.covariance, labels, read[g].labels, job.run.model,
                                        std::string(files[g].second) + ".covariance",
                                        estimates, reuse);
        faults.insert(faults.end(), reading.faults.begin(), reading.faults.end());
        if (!reading.faults.empty()) continue;
        for (Parameter p : ALL_PARAMETERS)
            if (!reading.blocks[p].empty()) columns[p] = std::move(reading.blocks[p]);
        for (std::size_t k = 0; k < reading.polytomous_blocks.size(); ++k)
            if (!reading.polytomous_blocks[k].empty())
                polytomous[g].rows.covariance[static_cast<std::size_t>(rows[k])] =
                    std::move(reading.polytomous_blocks[k]);
        (g == 0 ? groups.reference_covariance : groups.focal_covariance) =
            std::move(reading.matrix);
    }
}

// Both groups from their files, or from the frames when given.
GroupsReading read_both(const job::Job& job, const RecordFiles* records,
                        const tables::Frame* const (&frames)[2],
                        const tables::CovarianceInput* const (&matrices)[2],
                        CovarianceReadings* reuse = nullptr) {
    GroupsReading reading;
    const GroupSource sources[] = {{"reference", true, job.reference},
                                   {"focal", false, job.focal}};
    tables::Table read[2];
    tables::PolytomousReading polytomous[2];
    std::vector<Diagnostic> faults[2];
    // Tables are read side by side (the focal one on a thread of its own);
    // record-format files by the record facility, one after the other on
    // this thread.
    auto read_group = [&](int g) {
        const GroupSource& source = sources[g];
        if (!source.file.readable) return;
        if (source.file.form == job::FileForm::Record && frames[g] == nullptr) {
            if (job.item_model)
                faults[g].push_back({FaultKind::Settings, job.place_of("model.family"),
                                     "model.family: polytomous items are read from tables (csv "
                                     "or table), not under a record format"});
            read_record_group(job, *records, source, read[g].columns, faults[g]);
            return;
        }
        read[g] = read_table_group(job, source, frames[g], faults[g], polytomous[g]);
        if (faults[g].empty()) check_unused_c(job, source.which, source.file, read[g], faults[g]);
        if (faults[g].empty())
            read[g].columns = tables::model_columns(read[g], job.run.model,
                                                    job.run.has_matrices && source.file.covariance.empty());
        // A polytomous row holds its a alone in the nine columns.
        if (faults[g].empty() && polytomous[g].any) {
            GroupParameters& columns = read[g].columns;
            columns.resize(std::max(columns.items(), tables::rows(read[g])));
            const tables::PolytomousRows& rows = polytomous[g].rows;
            for (std::size_t r = 0; r < rows.models.size(); ++r) {
                if (!is_polytomous(rows.models[r])) continue;
                for (Parameter p : ALL_PARAMETERS) columns[p][r] = NAN;
                columns[Parameter::A][r] = static_cast<float>(rows.items[r].a);
            }
        }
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
    for (int g = 0; g < 2; ++g) {
        // A table counts its own items; model.items, which a record format
        // needs, must agree with it when the job gives it.
        const job::GroupFile& file = sources[g].file;
        if (faults[g].empty() && file.readable && file.form != job::FileForm::Record &&
            job.items && static_cast<std::size_t>(*job.items) != tables::rows(read[g])) {
            faults[g].push_back({FaultKind::Settings, job.place_of("model.items"),
                                 "model.items: the job says " + std::to_string(*job.items) +
                                     " items, but the " + sources[g].which + " table \"" +
                                     file.written + "\" has " +
                                     std::to_string(tables::rows(read[g]))});
        }
        if (faults[g].empty()) {
            read[g].columns.resize(std::max(read[g].columns.items(), tables::rows(read[g])));
            check_values(job, sources[g].which, sources[g].file, read[g], read[g].columns,
                         faults[g]);
        }
    }
    for (const std::vector<Diagnostic>& f : faults)
        reading.faults.insert(reading.faults.end(), f.begin(), f.end());
    if (!reading.faults.empty() || !job.reference.readable || !job.focal.readable) return reading;

    // Items by the job's match, or by label when both files have labels and
    // by position when neither has.
    const tables::MatchMode mode = job.match == "label"      ? tables::MatchMode::Label
                                   : job.match == "position" ? tables::MatchMode::Position
                                   : job.match == "common"   ? tables::MatchMode::Common
                                                             : tables::MatchMode::Auto;
    const tables::Matching matching =
        tables::match_items(read[0], job.reference.path, read[1], job.focal.path, mode);
    add_table_faults(matching.faults, reading.faults);
    if (!reading.faults.empty()) return reading;
    reading.by_label = matching.by_label;
    reading.reference_only = matching.reference_only;
    reading.focal_only = matching.focal_only;

    const std::size_t n = matching.reference_rows.size();
    Groups& groups = reading.groups;
    groups.reference = read[0].columns.rows(matching.reference_rows);
    groups.focal = read[1].columns.rows(matching.focal_rows);
    // The reference file's labels, else the focal file's, else none.
    groups.labels.assign(n, std::string());
    for (std::size_t i = 0; i < n; ++i) {
        const auto row0 = static_cast<std::size_t>(matching.reference_rows[i]);
        const auto row1 = static_cast<std::size_t>(matching.focal_rows[i]);
        if (row0 < read[0].labels.size())
            groups.labels[i] = read[0].labels[row0];
        else if (row1 < read[1].labels.size())
            groups.labels[i] = read[1].labels[row1];
    }
    read_covariances(job, read, matching, groups, matrices, polytomous, reading.faults, reuse);
    if (!reading.faults.empty()) return reading;
    if (polytomous[0].any || polytomous[1].any)
        polytomous_items(job, read, polytomous, matching, groups, reading.faults);
    if (!reading.faults.empty()) return reading;
    groups.missing = missing_inputs(job.run, groups, reading.items_missing);
    check_fixed_c(job, groups, reading.faults);
    reading.complete = reading.faults.empty();
    return reading;
}

}  // namespace

GroupsReading read_groups(const job::Job& job, const RecordFiles& records) {
    const tables::Frame* const none[2] = {nullptr, nullptr};
    const tables::CovarianceInput* const no_matrices[2] = {nullptr, nullptr};
    return read_both(job, &records, none, no_matrices);
}

GroupsReading read_groups(const job::Job& job, const RecordFiles& records,
                          CovarianceReadings& reuse) {
    const tables::Frame* const none[2] = {nullptr, nullptr};
    const tables::CovarianceInput* const no_matrices[2] = {nullptr, nullptr};
    return read_both(job, &records, none, no_matrices, &reuse);
}

GroupsReading read_calibrated_groups(const job::Job& job, const RecordFiles& records,
                                     const Calibrations& calibrations) {
    // Each calibrated group is read as a frame with its covariance matrix
    // in memory, which stands where its covariance file would.
    job::Job tables_job = job;
    job::GroupFile* files[] = {&tables_job.reference, &tables_job.focal};
    const tables::Frame* frames[2] = {nullptr, nullptr};
    const tables::CovarianceInput* matrices[2] = {nullptr, nullptr};
    for (int g = 0; g < 2; ++g) {
        const CalibratedGroup& group = calibrations.groups[g];
        if (!group.given) continue;
        if (group.frame.rows == 0) {
            files[g]->readable = false;  // refused, or not read: its faults are told
            continue;
        }
        frames[g] = &group.frame;
        // A long response file's group is its rows already: the frame
        // holds that group alone.
        files[g]->group_column.clear();
        files[g]->group_value.clear();
        if (group.covariance) {
            matrices[g] = &*group.covariance;
            files[g]->covariance = group.covariance->name;
        }
    }
    return read_both(tables_job, &records, frames, matrices);
}

GroupsReading read_frame_groups(const job::Job& job, const tables::Frame& reference,
                                const tables::Frame& focal,
                                const tables::CovarianceInput* reference_covariance,
                                const tables::CovarianceInput* focal_covariance) {
    const tables::Frame* const frames[2] = {&reference, &focal};
    const tables::CovarianceInput* const matrices[2] = {reference_covariance, focal_covariance};
    return read_both(job, nullptr, frames, matrices);
}

}  // namespace torvex::batch

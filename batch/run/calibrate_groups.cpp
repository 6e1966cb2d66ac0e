#include "run/calibrate_groups.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "calibration/error.hpp"
#include "calibration/mixed_item_fit.hpp"
#include "common/quoted.hpp"
#include "csv/write_csv.hpp"
#include "files/read_input.hpp"
#include "models/item.hpp"
#include "tables/cells.hpp"
#include "tables/records.hpp"
#include "numeric/shortest.hpp"
#include "numeric/single.hpp"

namespace torvex::batch {
namespace {

// Indexed by the same g as Calibrations::groups and the local files arrays, so the order here must
// stay reference, then focal.
const char* const GROUP_NAMES[] = {"reference", "focal"};

}  // namespace

// Translates the job's description of a group file into the reader's options. An encoding word
// other than "utf-16" or "latin-1" is read as UTF-8. highest_score is left at its default of 1;
// read_calibrations raises it for scored items.
responses::ResponseOptions response_options(const job::GroupFile& file, const char* group) {
    responses::ResponseOptions o;
    o.form = file.form == job::FileForm::Whitespace ? tables::TableForm::Whitespace
                                                    : tables::TableForm::Csv;
    o.delimiter = file.delimiter;
    o.encoding = file.encoding == "utf-16"    ? tables::Encoding::Utf16
                 : file.encoding == "latin-1" ? tables::Encoding::Latin1
                                              : tables::Encoding::Utf8;
    // A negative skip counts as no lines skipped: -1 becomes 0.
    o.skip = std::max(file.skip, 0);
    o.id = file.id;
    o.weight = file.weight;
    o.count = file.count;
    o.missing = file.missing;
    // A long file's keys are the reference's, whichever group it reads.
    o.group = file.group_column.empty() ? group : "reference";
    o.group_column = file.group_column;
    o.group_value = file.group_value;
    return o;
}

namespace {

// The parameters a calibration estimates per item under the model.
int estimated_per_item(ModelKind model) {
    const ModelInfo& m = model_info(model);
    // b is counted for each model. A model with a slope and a free c gives 1 + 1 + 1 = 3; with a
    // fixed c it gives 2, since a fixed c is not estimated.
    return 1 + (m.has_a ? 1 : 0) + (m.free_c ? 1 : 0);
}

// The prefix of a parameter's name in a covariance matrix.
const char* prefix_of(calibration::Quantity q) {
    switch (q) {
        case calibration::Quantity::A: return "a";
        case calibration::Quantity::B: return "b";
        case calibration::Quantity::C: return "c";
        default: return "";
    }
}

// A value as the tables keep it: rounded once to single precision.
double stored(double value) { return static_cast<double>(to_single(value)); }

// The frame and covariance input of a calibrated group.
void fill_tables(CalibratedGroup& group, ModelKind model, const std::string& name) {
    // group.result must be set before the call: the estimates are read from it, while the labels
    // come from group.data.items, so the two must list the items in the same order.
    const calibration::Calibration& c = *group.result;
    const ModelInfo& m = model_info(model);
    tables::Frame& frame = group.frame;
    frame.name = name;
    frame.rows = group.data.items.size();
    frame.columns.push_back({"label", true, {}, group.data.items});
    // The member pointer picks which estimate fills the column, so a, b and c share the one loop
    // and the one rounding.
    auto column = [&](const char* header, double calibration::ItemEstimate::*value) {
        tables::FrameColumn col{header, false, {}, {}};
        for (const calibration::ItemEstimate& item : c.items) col.numbers.push_back(stored(item.*value));
        frame.columns.push_back(std::move(col));
    };
    // A column exists where the model has the parameter, estimated or not: c is written under a
    // fixed c too (has_c), though the covariance matrix has no row for it then.
    if (m.has_a) column("a", &calibration::ItemEstimate::a);
    column("b", &calibration::ItemEstimate::b);
    if (m.has_c) column("c", &calibration::ItemEstimate::c);

    // Without a matrix group.covariance is left as it was, so a caller refilling the tables resets
    // it first, as calibrate_groups does.
    if (c.covariance.empty()) return;
    tables::CovarianceInput input;
    input.name = name + " (its calibration's covariance matrix)";
    const std::size_t n = c.parameters.size();
    for (const calibration::ParameterRef& p : c.parameters) {
        // A parameter whose index lies outside the items belongs to no single item and is named
        // "common": index -1 with quantity A gives the row name "a.common".
        const std::string label = p.index >= 0 && static_cast<std::size_t>(p.index) < group.data.items.size()
                                      ? group.data.items[static_cast<std::size_t>(p.index)]
                                      : std::string("common");
        input.row_names.push_back(std::string(prefix_of(p.quantity)) + "." + label);
    }
    input.column_names = input.row_names;
    input.values.resize(n * n);
    // The calibration stores its matrix by rows and CovarianceInput holds it by columns. With n =
    // 3, row 0 and column 2 move from position 2 to position 6. write_covariance_table reads it
    // back with the same k * n + r.
    for (std::size_t r = 0; r < n; ++r)
        for (std::size_t k = 0; k < n; ++k) input.values[k * n + r] = c.covariance[r * n + k];
    group.covariance = std::move(input);
}

// Why a calibration's result cannot go on to the tables: no covariance
// where the run reads matrices.
std::optional<std::string> unusable(const calibration::RunSummary& c, bool has_matrices) {
    // A missing matrix is a fault only when the run reads matrices; calibration_settings asks for
    // none otherwise, so its absence is then expected. The calibration's own messages are joined
    // on to say why the matrix is missing.
    if (has_matrices && c.covariance.empty()) {
        std::string why = "the calibration gave no covariance matrix (status " +
                          std::string(calibration::status_name(c.status)) + ")";
        for (const std::string& m : c.messages) why += "; " + m;
        return why + ": the standard errors are not known, so the tests that need them cannot "
                     "be computed; set model.matrices = false to compare the estimates alone";
    }
    return std::nullopt;
}

// Before a calibration (`check`), the group's tables with its labels and
// stand-in values: a = 1, b the logit of each item's proportion wrong
// (over D), c the fixed c or 0.2, and a unit covariance matrix.  They let
// the run match the items, find the anchors and check the job as it will
// with the estimates, and are never computed with.
void fill_stand_ins(CalibratedGroup& group, const job::Job& job, const std::string& name) {
    calibration::Calibration c;
    const ModelInfo& m = model_info(job.run.model);
    // The job's value where c is fixed, 0.2 where the model has a c to estimate, and 0 where it
    // has none.
    const double guess = m.fixed_c ? job.calibration.fixed_c : m.has_c ? 0.2 : 0.0;
    const std::size_t n = group.data.items.size();
    // Both sums are weighted, so a pattern row with a count of 12 adds 12 to answered for each
    // item it answers. Missing cells add to neither sum, which makes the proportion one of those
    // who answered.
    std::vector<double> right(n, 0.0), answered(n, 0.0);
    for (std::size_t row = 0; row < group.data.rows(); ++row)
        for (std::size_t i = 0; i < n; ++i) {
            const std::int8_t v = group.data.at(row, i);
            if (v == responses::MISSING_RESPONSE) continue;
            answered[i] += group.data.weights[row];
            right[i] += v * group.data.weights[row];
        }
    for (std::size_t i = 0; i < n; ++i) {
        calibration::ItemEstimate item;
        item.c = guess;
        // With 40 answered, 10 right and D = 1.7 this is log(30 / 10) / 1.7, about 0.65: a harder
        // item gets a larger b. It relies on check_group having refused an item everyone got right
        // or wrong, for which the logarithm has no finite value.
        item.b = std::log((answered[i] - right[i]) / right[i]) / job.run.D;
        c.items.push_back(item);
        // The parameters are listed item by item as a, b, c, leaving out what the model does not
        // estimate. This list sets the size and the row names of the matrix below, so it must be
        // complete before the matrix is built.
        const auto index = static_cast<std::int32_t>(i);
        if (m.has_a) c.parameters.push_back({calibration::Quantity::A, index});
        c.parameters.push_back({calibration::Quantity::B, index});
        if (m.free_c) c.parameters.push_back({calibration::Quantity::C, index});
    }
    if (job.run.has_matrices) {
        const std::size_t n = c.parameters.size();
        c.covariance.assign(n * n, 0.0);
        for (std::size_t r = 0; r < n; ++r) c.covariance[r * n + r] = 1.0;
    }
    group.result = std::move(c);
    fill_tables(group, job.run.model, name);
    group.result.reset();
}

// The frame and covariance columns of a calibration of items scored 0..m,
// as a parameter table writes them: label, model, a, b (dichotomous
// items), c (with a 3PL item), b1..bM (M the test's largest m); with
// matrices each item's variances and covariances in the columns the
// tables' reader takes (var_a, cov_ab, var_b for a dichotomous item;
// var_bK, cov_abK, cov_bJbK for a polytomous one); NA where a column is not
// the row's.  Its covariance matrix is kept for the covariance file, named
// a.LABEL, b.LABEL (or b1.LABEL ...), c.LABEL.
void fill_mixed_tables(CalibratedGroup& group, const calibration::MixedCalibration& c, const job::Job& job,
                       const std::string& name) {
    // The label column comes from group.data.items and the other columns from c.items, so the two
    // must agree in order and length.
    const bool has_matrices = job.run.has_matrices;
    bool guessing_free = model_info(job.run.model).free_c;
    tables::Frame& frame = group.frame;
    frame = {};
    frame.name = name;
    const std::size_t n = c.items.size();
    frame.rows = n;
    frame.columns.push_back({"label", true, {}, group.data.items});
    std::vector<std::string> models;
    bool dichotomous = false, guessing = false;
    int most = 0;
    for (const calibration::MixedItemEstimate& e : c.items) {
        models.emplace_back(item_model_name(e.model));
        if (!is_polytomous(e.model)) dichotomous = true;
        if (e.model == ItemModel::ThreePL) guessing = true;
        // The largest number of steps of a polytomous item sets how many bK columns there are. It
        // stays 0 in a test without such items, and the loops over k below then add nothing.
        if (is_polytomous(e.model)) most = std::max(most, e.steps);
    }
    // The columns of c's variance and covariances need both a model with a free c and at least one
    // three-parameter item in the test.
    guessing_free = guessing_free && guessing;
    frame.columns.push_back({"model", true, {}, models});
    // A value of nullopt becomes NaN in the frame, which write_parameter_table prints as NA. Each
    // column therefore has one number per item, whether or not it applies to that item.
    auto column = [&](std::string header, auto value) {
        tables::FrameColumn col{std::move(header), false, {}, {}};
        for (std::size_t i = 0; i < n; ++i) {
            const std::optional<double> v = value(c.items[i]);
            col.numbers.push_back(v ? stored(*v) : NAN);
        }
        frame.columns.push_back(std::move(col));
    };
    using Item = calibration::MixedItemEstimate;
    auto poly = [](const Item& e) { return is_polytomous(e.model); };
    // Entry (u, v) of the item's (a, b_1..b_m) matrix.
    auto cov = [](const Item& e, int u, int v) {
        // Index 0 is a and index k is b_k, by rows, in a square of side steps + 1. For an item
        // with 3 steps, cov(e, 1, 2) is entry 1 * 4 + 2 = 6, the covariance of b_1 and b_2. A
        // dichotomous item has one step, so its b is index 1.
        return e.covariance[static_cast<std::size_t>(u * (e.steps + 1) + v)];
    };
    column("a", [](const Item& e) { return std::optional<double>(e.a); });
    if (dichotomous)
        column("b", [&](const Item& e) { return poly(e) ? std::nullopt : std::optional<double>(e.b[0]); });
    if (guessing)
        column("c", [&](const Item& e) { return poly(e) ? std::nullopt : std::optional<double>(e.c); });
    // Items of 3 and 5 categories give most = 4, so the columns are b1 to b4 and the 3-category
    // item has NA in b3 and b4. The check on k also keeps the index within the item's own b.
    for (int k = 1; k <= most; ++k)
        column("b" + std::to_string(k), [&, k](const Item& e) {
            return poly(e) && k <= e.steps ? std::optional<double>(e.b[static_cast<std::size_t>(k - 1)]) : std::nullopt;
        });
    // The first item stands for them all: the covariance columns are written on the strength of
    // its matrix, so a calibration must fill the matrix for every item or for none.
    const bool matrices = !c.items.empty() && !c.items[0].covariance.empty();
    if (has_matrices && matrices) {
        // A model with unit slope does not estimate a, so its variance is NA rather than a number.
        column("var_a", [&](const Item& e) {
            return item_model_info(e.model).unit_slope ? std::nullopt : std::optional<double>(cov(e, 0, 0));
        });
        if (dichotomous) {
            column("cov_ab", [&](const Item& e) { return poly(e) ? std::nullopt : std::optional<double>(cov(e, 0, 1)); });
            column("var_b", [&](const Item& e) { return poly(e) ? std::nullopt : std::optional<double>(cov(e, 1, 1)); });
        }
        if (guessing_free) {
            auto free_c = [](const Item& e) { return e.model == ItemModel::ThreePL; };
            column("var_c", [&](const Item& e) { return free_c(e) ? std::optional<double>(e.var_c) : std::nullopt; });
            column("cov_ac", [&](const Item& e) { return free_c(e) ? std::optional<double>(e.cov_ac) : std::nullopt; });
            column("cov_bc", [&](const Item& e) { return free_c(e) ? std::optional<double>(e.cov_bc) : std::nullopt; });
        }
        if (most > 0) {
            for (int k = 1; k <= most; ++k)
                column("var_b" + std::to_string(k), [&, k](const Item& e) {
                    return poly(e) && k <= e.steps ? std::optional<double>(cov(e, k, k)) : std::nullopt;
                });
            for (int k = 1; k <= most; ++k)
                column("cov_ab" + std::to_string(k), [&, k](const Item& e) {
                    return poly(e) && k <= e.steps ? std::optional<double>(cov(e, 0, k)) : std::nullopt;
                });
            // The matrix is symmetric, so a pair is written once, with j below k: for most = 3 the
            // columns are cov_b1b2, cov_b1b3 and cov_b2b3. Checking k against the item's steps
            // covers j as well.
            for (int j = 1; j <= most; ++j)
                for (int k = j + 1; k <= most; ++k)
                    column("cov_b" + std::to_string(j) + "b" + std::to_string(k), [&, j, k](const Item& e) {
                        return poly(e) && k <= e.steps ? std::optional<double>(cov(e, j, k)) : std::nullopt;
                    });
        }
    }
    // Cleared before the early return, so a calibration without a full matrix does not leave an
    // earlier one to be written to the covariance file.
    group.written_covariance.reset();
    if (c.covariance.empty()) return;
    tables::CovarianceInput input;
    input.name = name + " (its calibration's covariance matrix)";
    const std::size_t P = c.parameters.size();
    // Names follow the order of c.parameters, which is also the order of the matrix rows. A step
    // above 0 is added to the prefix, so the second threshold of item X is "b2.X" and a step of 0
    // gives plain "b.X". p.index must be a position in the items here, as there is no "common"
    // name on this path.
    for (const calibration::ParameterRef& p : c.parameters) {
        std::string prefix = prefix_of(p.quantity);
        if (p.step > 0) prefix += std::to_string(p.step);
        input.row_names.push_back(prefix + "." + group.data.items[static_cast<std::size_t>(p.index)]);
    }
    input.column_names = input.row_names;
    input.values.resize(P * P);
    // Turned from rows to columns as in fill_tables, which lets one writer serve both kinds of
    // calibration.
    for (std::size_t r = 0; r < P; ++r)
        for (std::size_t k = 0; k < P; ++k) input.values[k * P + r] = c.covariance[r * P + k];
    group.written_covariance = std::move(input);
}

// The stand-in tables of a test scored 0..m, as fill_stand_ins: a = 1,
// the b's evenly spaced and increasing, unit variances.
void fill_mixed_stand_ins(CalibratedGroup& group, const job::Job& job, const std::string& name) {
    calibration::MixedCalibration c;
    for (std::size_t i = 0; i < group.specs.size(); ++i) {
        const calibration::ItemSpec& spec = group.specs[i];
        calibration::MixedItemEstimate e;
        e.model = spec.model;
        e.steps = spec.categories - 1;
        // Centred on 0 and one unit apart: 3 steps give -1, 0 and 1, and a dichotomous item's
        // single step gives 0. Unlike fill_stand_ins, the responses are not looked at.
        for (int k = 1; k <= e.steps; ++k) e.b.push_back(k - 0.5 * (e.steps + 1));
        const auto P = static_cast<std::size_t>(e.steps + 1);
        // Only the items' own matrices are filled. The calibration's full matrix stays empty, so
        // fill_mixed_tables makes the var and cov columns but no written_covariance.
        e.covariance.assign(P * P, 0.0);
        for (std::size_t k = 0; k < P; ++k) e.covariance[k * P + k] = 1.0;
        e.var_c = 1.0;
        e.c = job.calibration.fixed_c;
        c.items.push_back(std::move(e));
    }
    fill_mixed_tables(group, c, job, name);
}

}  // namespace

// Decides between the two paths for the whole job: a polytomous default needs both an item model
// and a number of categories, while a table of models is enough alone. When false, item_specs
// returns an empty list, which the other functions take as the sign of a dichotomous test.
bool scored_items(const job::Job& job) {
    return (job.item_model && job.calibration.categories) || !job.calibration.models.empty();
}

// Returns one spec per item in the order of data.items, or none for a dichotomous job. Problems go
// to `faults` and the specs returned beside them are not complete, so a caller must look at the
// faults first, as check_group does.
std::vector<calibration::ItemSpec> item_specs(const job::Job& job, const responses::ResponseData& data,
                                              const std::string& responses, std::vector<Diagnostic>& faults) {
    if (!scored_items(job)) return {};
    const ItemModel dichotomous = dichotomous_item_model(job.run.model);
    // What an item gets when the table of models does not list it: the job's declared model and
    // categories if both are given, else the run's dichotomous model with 2 categories.
    const calibration::ItemSpec fallback =
        job.item_model && job.calibration.categories
            ? calibration::ItemSpec{*job.item_model, *job.calibration.categories}
            : calibration::ItemSpec{dichotomous, 2};
    std::vector<calibration::ItemSpec> specs(data.items.size(), fallback);
    if (job.calibration.models.empty()) return specs;
    const std::string& path = job.calibration.models;
    std::string bytes;
    if (const auto failed = files::read_input(path, files::TABLE_BOUNDS, "the table of the items' models", bytes)) {
        faults.push_back({FaultKind::Input, Place::in_file(path), failed->message, failed->resources});
        return specs;
    }
    tables::Splitter split(tables::without_byte_order_mark(bytes), tables::TableForm::Csv);
    tables::Record header;
    if (!split.next(header) || !header.fault.empty()) {
        faults.push_back({FaultKind::Input, Place::in_file(path, header.line),
                          "the table of the items' models needs a header row: item,model,categories"});
        return specs;
    }
    auto lower = [](std::string_view text) {
        std::string out(tables::trimmed(text));
        for (char& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return out;
    };
    int at[3] = {-1, -1, -1};
    const char* const NAMES[3] = {"item", "model", "categories"};
    // Columns are found by name, in any order and without regard to case or surrounding blanks;
    // other columns are passed over. If a name occurs twice the later column is taken.
    for (std::size_t f = 0; f < header.fields.size(); ++f)
        for (int k = 0; k < 3; ++k)
            if (lower(header.fields[f]) == NAMES[k]) at[k] = static_cast<int>(f);
    for (int k = 0; k < 3; ++k)
        if (at[k] < 0) {
            faults.push_back({FaultKind::Input, Place::in_file(path, header.line),
                              std::string("the table of the items' models has no column ") + in_quotes(NAMES[k]) +
                                  ": its header is item,model,categories"});
            return specs;
        }
    std::vector<int> listed(data.items.size(), 0);
    tables::Record row;
    while (split.next(row)) {
        // at[k] counts fields from 0 and messages count columns from 1, hence the + 1.
        auto place = [&](int k) { return Place::in_file(path, row.line, at[k] + 1); };
        // A bad row is reported and skipped, here and in the checks below, so one reading collects
        // the faults of the whole table.
        if (!row.fault.empty()) {
            faults.push_back({FaultKind::Input, Place::in_file(path, row.line, row.fault_field), row.fault});
            continue;
        }
        // This check must come before the fields are indexed: at[] holds positions in the header,
        // and a shorter row might not reach them.
        if (row.fields.size() != header.fields.size()) {
            faults.push_back({FaultKind::Input, Place::in_file(path, row.line),
                              "the row has " + std::to_string(row.fields.size()) + " fields, but the header names " +
                                  std::to_string(header.fields.size())});
            continue;
        }
        const std::string label(tables::trimmed(row.fields[static_cast<std::size_t>(at[0])]));
        const auto found = std::find(data.items.begin(), data.items.end(), label);
        if (found == data.items.end()) {
            faults.push_back({FaultKind::Input, place(0), "the item " + in_quotes(label) + " is not in the response file " + responses});
            continue;
        }
        const auto i = static_cast<std::size_t>(found - data.items.begin());
        // The mark is set before the model and count are checked, so a second row for an item is
        // called a repeat even if its first row was refused.
        if (listed[i]++ > 0) {
            faults.push_back({FaultKind::Input, place(0), "the item " + in_quotes(label) + " is listed twice"});
            continue;
        }
        const std::string word(tables::trimmed(row.fields[static_cast<std::size_t>(at[1])]));
        const std::optional<ItemModel> model = item_model_named(word);
        // Polytomous models may be mixed freely, but the dichotomous items must share the one
        // model the run was given.
        if (!model || (!is_polytomous(*model) && *model != dichotomous)) {
            faults.push_back({FaultKind::Input, place(1),
                              "item " + in_quotes(label) + ": " + in_quotes(word) +
                                  " is not a model of the run: GRM, GPCM, PCM, or " + item_model_name(dichotomous) +
                                  " (the dichotomous items' model.parameters)"});
            continue;
        }
        const std::optional<double> count = tables::number_value(row.fields[static_cast<std::size_t>(at[2])]);
        const int least = 2, most = is_polytomous(*model) ? MAX_CATEGORIES : 2;
        // Refuses text that is no number, fractions such as 3.5, and counts out of range. For a
        // dichotomous item least and most are both 2, so 2 is the one count taken.
        if (!count || *count != std::floor(*count) || *count < least || *count > most) {
            faults.push_back({FaultKind::Input, place(2),
                              "item " + in_quotes(label) + ": " +
                                  in_quotes(std::string(tables::trimmed(row.fields[static_cast<std::size_t>(at[2])]))) +
                                  (is_polytomous(*model) ? " is not a number of categories 2 to 20 (m + 1 for scores 0..m)"
                                                         : " categories: a dichotomous item has 2")});
            continue;
        }
        specs[i] = {*model, static_cast<std::int32_t>(*count)};
    }
    return specs;
}

// The cells keep their layout, by rows with items.size() cells each and -1 for missing, and the
// weights stay one per row, so the calibration sees the same rows as the checks did.
calibration::Responses responses_of(const responses::ResponseData& data) {
    calibration::Responses responses;
    responses.items = static_cast<std::int32_t>(data.items.size());
    responses.cells = data.cells;
    responses.weight = data.weights;
    return responses;
}

// Needs group.result to be set. The quadrature has as many points as the calibration's settings
// name, over a normal distribution with the mean and sd given.
void fit_items(CalibratedGroup& group, const calibration::CalibrationSettings& settings,
               double mean, double sd) {
    group.fit = calibration::item_fit(responses_of(group.data), group.result->items, settings,
                                      calibration::normal_quadrature(settings.points, mean, sd));
}

calibration::CalibrationSettings calibration_settings(const job::Job& job) {
    const job::CalibrationJob& j = job.calibration;
    calibration::CalibrationSettings s;
    s.model = job.run.model;
    s.D = job.run.D;
    s.fixed_c = j.fixed_c;
    s.points = j.points;
    s.max_cycles = j.max_cycles;
    s.parameter_tolerance = j.parameter_tolerance;
    s.loglik_tolerance = j.loglik_tolerance;
    s.priors.c = {j.prior_c, j.prior_c_alpha, j.prior_c_beta};
    s.priors.log_a = {j.prior_log_a.enabled, j.prior_log_a.mean, j.prior_log_a.sd};
    s.priors.b = {j.prior_b.enabled, j.prior_b.mean, j.prior_b.sd};
    s.covariance = j.covariance == job::CalibrationCovariance::Observed
                       ? calibration::CovarianceMethod::ObservedInformation
                   : j.covariance == job::CalibrationCovariance::CrossProduct
                       ? calibration::CovarianceMethod::CrossProduct
                       : calibration::CovarianceMethod::None;
    // Comes after the job's own choice and overrides it: a run that reads no matrices does not ask
    // the calibration for one.
    if (!job.run.has_matrices) s.covariance = calibration::CovarianceMethod::None;
    return s;
}

Calibrations read_calibrations(const job::Job& job) {
    Calibrations out;
    const job::GroupFile* files[] = {&job.reference, &job.focal};
    bool checked[2] = {false, false};  // read without a fault, and fit for a calibration
    for (int g = 0; g < 2; ++g) {
        const job::GroupFile& file = *files[g];
        CalibratedGroup& group = out.groups[g];
        if (!file.calibrated()) continue;
        // Set before the file is looked at, so a group whose file cannot be read still counts as
        // given; its frame stays empty and calibrate_groups passes it over.
        group.given = true;
        if (!file.readable) continue;
        responses::ResponseOptions options = response_options(file, GROUP_NAMES[g]);
        // The reader takes any score up to 19 at this stage, because the items' own highest scores
        // are known only after check_group has built the specs. score_faults then places a score
        // that is too high for its item.
        if (scored_items(job)) options.highest_score = responses::MAX_SCORE;
        responses::ResponseReading reading = responses::read_responses(file.path, options);
        out.faults.insert(out.faults.end(), reading.faults.begin(), reading.faults.end());
        if (!reading.faults.empty()) continue;
        group.data = std::move(reading.data);
        const std::vector<Diagnostic> unfit = check_group(job, group, file.path);
        // A fault of the table of models once, though both groups read it.
        for (const Diagnostic& d : unfit)
            if (std::none_of(out.faults.begin(), out.faults.end(),
                             [&](const Diagnostic& e) { return e.text() == d.text(); }))
                out.faults.push_back(d);
        checked[g] = unfit.empty();
    }
    for (int g = 0; g < 2; ++g) {
        if (!checked[g]) continue;
        if (out.groups[g].specs.empty())
            fill_stand_ins(out.groups[g], job, files[g]->path);
        else
            fill_mixed_stand_ins(out.groups[g], job, files[g]->path);
    }
    return out;
}

// Sets group.specs as well as returning the faults, and the choice of path in calibrate_groups and
// read_calibrations rests on those specs. group.data must be filled before the call.
std::vector<Diagnostic> check_group(const job::Job& job, CalibratedGroup& group, const std::string& path) {
    std::vector<Diagnostic> unfit;
    group.specs = item_specs(job, group.data, path, unfit);
    // With a faulty table of models the category counts cannot be relied on, so the responses are
    // not checked against them.
    if (!unfit.empty()) return unfit;
    if (group.specs.empty())
        return responses::calibration_faults(group.data, path, estimated_per_item(job.run.model));
    std::vector<int> categories;
    int parameters = 0;
    for (const calibration::ItemSpec& spec : group.specs) {
        categories.push_back(spec.categories);
        // An item of 4 categories adds 3 thresholds and a slope, 4 in all; under a unit-slope
        // model it adds 3. score_faults compares the total with the number of persons.
        parameters += spec.categories - 1 + (item_model_info(spec.model).unit_slope ? 0 : 1);
    }
    return responses::score_faults(group.data, path, categories, parameters,
                                   job.calibration.models.empty()
                                       ? "as calibration.categories declares"
                                       : "as calibration.models or calibration.categories declares");
}

void calibrate_groups(const job::Job& job, Calibrations& out, const CalibrationProgress& progress) {
    const job::GroupFile* files[] = {&job.reference, &job.focal};
    for (int g = 0; g < 2; ++g) {
        const job::GroupFile& file = *files[g];
        CalibratedGroup& group = out.groups[g];
        // A frame with rows is the sign that the group was read and checked without faults, so
        // read_calibrations must have run before.
        if (!group.given || group.frame.rows == 0) continue;
        group.frame = {};
        group.covariance.reset();
        group.written_covariance.reset();
        group.fit.reset();
        group.mixed.reset();

        calibration::CalibrationSettings settings = calibration_settings(job);
        // The callback keeps a reference to `progress`, which outlives the settings made for this
        // group. Cycle 0 is reported at once, before the first cycle has ended.
        if (progress) {
            const char* name = GROUP_NAMES[g];
            settings.on_cycle = [&progress, name](const calibration::Progress& p) {
                progress(name, p.cycle, false);
            };
            progress(name, 0, false);
        }
        // The time covers the calibration and the item fit together, and is kept after a failure
        // too.
        const auto start = std::chrono::steady_clock::now();
        try {
            if (group.specs.empty()) {
                group.result = calibration::calibrate(responses_of(group.data), settings);
                fit_items(group, settings);
            } else {
                group.mixed = calibration::calibrate_mixed(responses_of(group.data), group.specs, settings);
                group.fit = calibration::mixed_item_fit(responses_of(group.data), group.mixed->items,
                                                        settings,
                                                        calibration::normal_quadrature(settings.points));
            }
        } catch (const calibration::Error& error) {
            out.faults.push_back({FaultKind::Input, Place::in_file(file.path),
                                  std::string("the ") + GROUP_NAMES[g] +
                                      " group's responses cannot be calibrated: " + error.what()});
        } catch (const std::bad_alloc&) {
            // The last field marks a fault of resources rather than of the input's content, as
            // item_specs does with failed->resources.
            out.faults.push_back({FaultKind::Input, Place::in_file(file.path),
                                  std::string("the ") + GROUP_NAMES[g] +
                                      " group's calibration ran out of memory",
                                  true});
        }
        group.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Sent after a failure as well, so a progress display is told that each group it saw start
        // has ended.
        if (progress) progress(GROUP_NAMES[g], 0, true);
        if (group.mixed) {
            if (const auto why = unusable(*group.mixed, job.run.has_matrices)) {
                out.faults.push_back({FaultKind::Input, Place::in_file(file.path),
                                      std::string("the ") + GROUP_NAMES[g] + " group: " + *why});
                continue;
            }
            fill_mixed_tables(group, *group.mixed, job, file.path);
            continue;
        }
        // Empty here when calibrate threw; the fault is already recorded and there is nothing to
        // tabulate.
        if (!group.result) continue;
        if (const auto why = unusable(*group.result, job.run.has_matrices)) {
            out.faults.push_back({FaultKind::Input, Place::in_file(file.path), std::string("the ") +
                                                                 GROUP_NAMES[g] + " group: " + *why});
            continue;
        }
        fill_tables(group, job.run.model, file.path);
    }
}

// Copies each finished calibration into the outcome, with one entry per label in o.labels, which
// must be filled before the call. A group without a result or a mixed calibration leaves its slot
// in o.calibrations untouched.
void record_calibrations(const job::Job& job, const Calibrations& calibrations,
                         outcome::Outcome& o) {
    const job::GroupFile* files[] = {&job.reference, &job.focal};
    // Indexed by the numeric value of job::CalibrationCovariance, so the words must keep the order
    // of that enumeration.
    constexpr const char* COVARIANCE_WORDS[] = {"observed", "cross-product", "none"};
    const ModelInfo& m = model_info(job.run.model);
    for (int g = 0; g < 2; ++g) {
        const CalibratedGroup& group = calibrations.groups[g];
        if (!group.given || (!group.result && !group.mixed)) continue;
        // The two calibration types share RunSummary as a base. The cast gives both branches that
        // type, so the reference binds to the group's own object.
        const calibration::RunSummary& c =
            group.mixed ? static_cast<const calibration::RunSummary&>(*group.mixed) : *group.result;
        outcome::CalibrationRecord r;
        r.responses = files[g]->path;
        r.items = static_cast<std::int32_t>(group.data.items.size());
        r.persons = group.data.persons();  // the group's own (a concurrent model's c has both)
        r.rows = static_cast<std::int64_t>(group.data.rows());
        r.empty_rows = static_cast<std::int64_t>(group.data.empty_rows);
        r.points = job.calibration.points;
        r.cycles = c.cycles;
        r.log_likelihood = c.log_likelihood;
        r.aic = c.aic;
        r.bic = c.bic;
        r.condition_number = c.condition_number;
        r.seconds = group.seconds;
        r.status = calibration::status_name(c.status);
        r.covariance = job.run.has_matrices
                           ? COVARIANCE_WORDS[static_cast<int>(job.calibration.covariance)]
                           : "none";
        r.messages = c.messages;
        // The outcome's order of items may differ from the file's: a label at position 2 of the
        // outcome and position 5 of the file gives i = 2 and k = 5. A label the file does not have
        // keeps its own position i, and k is checked against the number of items before each use.
        for (std::size_t i = 0; i < o.labels.size(); ++i) {
            std::size_t k = i;
            const auto found = std::find(group.data.items.begin(), group.data.items.end(), o.labels[i]);
            if (found != group.data.items.end())
                k = static_cast<std::size_t>(found - group.data.items.begin());
            if (group.mixed) {
                // Items scored 0..m: the SEs of a and of a dichotomous item's b
                // (a polytomous item's b_k have theirs in the parameter table's
                // var_bK columns); S-X^2 below as for dichotomous items.
                const bool known = k < group.mixed->items.size();
                const calibration::MixedItemEstimate* e = known ? &group.mixed->items[k] : nullptr;
                const bool slope = e && !item_model_info(e->model).unit_slope;
                const bool one_b = e && !is_polytomous(e->model);
                // NaN marks a standard error that does not apply: a slope that is fixed at one,
                // several thresholds where one b is expected, or a c that is not estimated.
                r.se_a.push_back(slope ? to_single(e->se_a) : NAN);
                r.se_b.push_back(one_b ? to_single(e->se_b[0]) : NAN);
                r.se_c.push_back(e && e->model == ItemModel::ThreePL && m.free_c ? to_single(e->se_c) : NAN);
                r.item_status.push_back(e ? calibration::status_name(e->status) : "");
            } else {
                const bool known = k < group.result->items.size();
                const calibration::ItemEstimate* e = known ? &group.result->items[k] : nullptr;
                auto se = [&](double calibration::ItemEstimate::*v, bool estimated) {
                    return e && estimated ? to_single(e->*v) : NAN;
                };
                r.se_a.push_back(se(&calibration::ItemEstimate::se_a, m.has_a));
                r.se_b.push_back(se(&calibration::ItemEstimate::se_b, true));
                r.se_c.push_back(se(&calibration::ItemEstimate::se_c, m.free_c));
                r.item_status.push_back(e ? calibration::status_name(e->status) : "");
            }
            // Fit results are indexed by the file's position k, like the estimates. Without them
            // the row gets NaN, 0 degrees of freedom and an empty status, which keeps the lists
            // equal in length.
            const calibration::ItemFit* fit =
                group.fit && k < group.fit->items.size() ? &group.fit->items[k] : nullptr;
            r.sx2.push_back(fit ? to_single(fit->statistic) : NAN);
            r.sx2_df.push_back(fit ? fit->df : 0);
            r.p_sx2.push_back(fit ? to_single(fit->p) : NAN);
            r.sx2_status.push_back(fit ? calibration::status_name(fit->status) : "");
        }
        if (group.fit) {
            r.fit_persons = group.fit->persons;
            r.fit_rows_incomplete = group.fit->rows_incomplete;
        }
        o.calibrations[static_cast<std::size_t>(g)] = std::move(r);
    }
}

void write_parameter_table(const CalibratedGroup& group, ModelKind model, std::ostream& out) {
    const tables::Frame& f = group.frame;
    for (std::size_t k = 0; k < f.columns.size(); ++k)
        out << (k ? "," : "") << csv::quoted(f.columns[k].name);
    out << "\n";
    (void)model;
    for (std::size_t r = 0; r < f.rows; ++r) {
        for (std::size_t k = 0; k < f.columns.size(); ++k) {
            const tables::FrameColumn& col = f.columns[k];
            out << (k ? "," : "");
            // Numbers were rounded to single precision when the frame was filled, so the cast to
            // float loses nothing and the text stands for the same value the run computes with.
            // NaN, the frame's mark for a column that is not the row's, is written as NA.
            if (col.text)
                out << csv::quoted(col.texts[r]);
            else if (std::isnan(col.numbers[r]))
                out << "NA";
            else
                out << shortest_text(static_cast<float>(col.numbers[r]));
        }
        out << "\n";
    }
}

void write_covariance_table(const CalibratedGroup& group, std::ostream& out) {
    // The mixed path keeps its matrix in written_covariance and the dichotomous path in
    // covariance. With neither, nothing is written, not even a header.
    const std::optional<tables::CovarianceInput>& written =
        group.written_covariance ? group.written_covariance : group.covariance;
    if (!written) return;
    const tables::CovarianceInput& m = *written;
    const std::size_t n = m.row_names.size();
    // An empty first header cell, as R's write.csv leaves it, stands above the row names.
    out << "\"\"";
    for (const std::string& name : m.column_names) out << "," << csv::quoted(name);
    out << "\n";
    for (std::size_t r = 0; r < n; ++r) {
        out << csv::quoted(m.row_names[r]);
        // Row r and column k are at k * n + r because the values are held by columns. They are not
        // rounded to single precision here, unlike the numbers of the parameter table.
        for (std::size_t k = 0; k < n; ++k) out << "," << shortest_text(m.values[k * n + r]);
        out << "\n";
    }
}

}  // namespace torvex::batch

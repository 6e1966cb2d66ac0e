/*
 * Lays out a run's item table and turns it into CSV lines. item_columns builds the list of columns
 * from what the outcome holds, and item_cells walks the same conditions in the same order, handing
 * one cell to the sink for each column. CsvRow is the sink that joins those cells into one line,
 * and the write functions print the header from the columns and then one line per item. A column
 * added, dropped or moved in one walk must be changed alike in the other, or the values after it
 * land under the wrong names.
 */
#include "csv/write_csv.hpp"

#include <cmath>
#include <string>
#include <vector>

#include "numeric/shortest.hpp"
#include "csv/item_cells.hpp"
#include "outcome/fields.hpp"

namespace torvex::csv {
namespace {

using outcome::Outcome;

// A group's parameter has a column where the run's model has it.
bool has(const Outcome& o, Parameter p) { return model_has(o.run.model, o.run.has_matrices, p); }

// The replication's cells of item i: p-value, adjusted p-value, cutoff and
// flag where the index was replicated, else empty; always the status.
void replication_cells(const Outcome& o, std::size_t i, CellSink& row) {
    // The body dereferences o.replication, so the loop relies on replicated_indices giving no
    // index in a run without replication.
    for (const replication::IndexInfo& info : outcome::replicated_indices(o)) {
        const replication::IndexReplication& r = o.replication->items[i][info.index];
        const outcome::PFamily& family = o.replication->families[static_cast<int>(info.index)];
        const bool computed = r.status == outcome::Status::Computed;
        for (const outcome::ReplicationFieldName& f : outcome::REPLICATION_FIELDS) {
            using F = outcome::ReplicationField;
            // Status and Draws are left out of this test, so an index that was not computed still
            // shows how many draws it had.
            if (!computed && (f.field == F::P || f.field == F::PAdjusted || f.field == F::Cutoff ||
                              f.field == F::Flag)) {
                row.empty();
                continue;
            }
            switch (f.field) {
                case F::P: row.number(r.p); break;
                case F::PAdjusted: row.number(static_cast<float>(family.adjusted[i])); break;
                case F::Cutoff: row.number(r.cutoff); break;
                case F::Flag: row.flag(family.flagged[i]); break;
                case F::Status: row.status(r.status); break;
                case F::Draws: row.count(static_cast<std::uint64_t>(r.draws)); break;
            }
        }
    }
    // The seed and covariance columns exist only in a replicated run. Their values belong to the
    // run, so each row repeats them.
    if (!o.replication) return;
    const replication::Drawing& drawing = o.replication->drawing;
    for (const outcome::ReplicationRunColumn& c : outcome::REPLICATION_RUN_COLUMNS) {
        using F = outcome::ReplicationRunField;
        switch (c.field) {
            case F::Seed: row.count(o.replication->settings.seed); break;
            case F::ReferenceCovariance:
                row.covariance(drawing[0].covariance);
                break;
            case F::FocalCovariance:
                row.covariance(drawing[1].covariance);
                break;
        }
    }
}

// A row of the CSV under construction: cells joined by commas.
class CsvRow : public CellSink {
public:
    void index(std::size_t value) override { cell(std::to_string(value)); }
    void count(std::uint64_t value) override { cell(std::to_string(value)); }
    // NaN is caught here to get its fixed spelling; infinities go on to shortest_text.
    void number(float value) override { cell(std::isnan(value) ? "NaN" : shortest_text(value)); }
    // Of the typed cells only free text is quoted; the others go in as they are, so status names
    // and words must hold no comma or quote.
    void text(std::string_view value) override { cell(quoted(value)); }
    void flag(bool value) override { cell(value ? "1" : "0"); }
    void status(outcome::Status value) override { cell(outcome::status_name(value)); }
    void word(EtsClass value) override { cell(ets_class_name(value)); }
    void covariance(replication::DrawCovariance value) override {
        cell(replication::covariance_word(value));
    }
    // An empty cell still goes through cell() and so adds its comma, which keeps the later columns
    // in place.
    void empty() override { cell(""); }

    // Appends the text unchanged; a caller whose text may need quoting must quote it first.
    void cell(std::string_view text) {
        if (!first_) line_ += ',';
        first_ = false;
        line_ += text;
    }
    // Writes the finished line in one piece and resets the state, so the same object can build the
    // next row.
    void end(std::ostream& out) {
        line_ += '\n';
        out << line_;
        line_.clear();
        first_ = true;
    }

private:
    std::string line_;
    // Kept apart from line_, because a row whose first cell is empty has an empty line_ and still
    // needs a comma before its second cell.
    bool first_ = true;
};

}  // namespace

// Quotes inside the field are doubled and the whole is wrapped in quotes: 5" rod becomes "5""
// rod". An empty field comes back empty, and the test for it also keeps front() and back() from
// being called on nothing. At the ends of a field only the space character counts as a blank.
std::string quoted(std::string_view field) {
    const bool needs = field.find_first_of(",\"\r\n") != std::string_view::npos ||
                       (!field.empty() && (field.front() == ' ' || field.back() == ' '));
    if (!needs) return std::string(field);
    std::string text = "\"";
    for (char c : field) {
        if (c == '"') text += '"';
        text += c;
    }
    return text + '"';
}

namespace {

// A polytomous item's matrix cells beyond those of the nine columns, up to
// the test's largest m: var_b1..var_bm, cov_ab1..cov_abm, then cov_bkbl
// for every k < l; and var_a when the model's columns have none.  Entry j
// of (a, b1..bm) is 0 for a and k for b_k.
struct MatrixCell {
    std::string name;
    // Position in the item's covariance matrix, which item_cells uses to look the value up.
    int row = 0, column = 0;
};
// Needs o.polytomous to be set. With most_steps 2 the list is var_b1 (1,1), var_b2 (2,2), cov_ab1
// (0,1), cov_ab2 (0,2), cov_b1b2 (1,2). Both the header and the rows take their order from this
// list, so they cannot drift apart here.
std::vector<MatrixCell> polytomous_matrix_cells(const Outcome& o) {
    std::vector<MatrixCell> cells;
    if (!has(o, Parameter::VA)) cells.push_back({"var_a", 0, 0});
    const int m = o.polytomous->most_steps;
    for (int k = 1; k <= m; ++k) cells.push_back({"var_b" + std::to_string(k), k, k});
    for (int k = 1; k <= m; ++k) cells.push_back({"cov_ab" + std::to_string(k), 0, k});
    for (int k = 1; k <= m; ++k)
        for (int l = k + 1; l <= m; ++l)
            cells.push_back({"cov_b" + std::to_string(k) + "b" + std::to_string(l), k, l});
    return cells;
}

}  // namespace

// The columns depend on the run as a whole and not on single items, so each row has the same
// number of cells and an item without a value leaves its cell empty.
std::vector<ItemColumn> item_columns(const Outcome& o) {
    using K = CellKind;
    std::vector<ItemColumn> columns{{"number", K::Index}, {"label", K::Text}};
    // A test with polytomous items: each item's model and categories, and
    // the steps b1..bm up to the test's largest m.
    if (o.polytomous) {
        columns.push_back({"model", K::Text});
        columns.push_back({"categories", K::Count});
    }
    for (const char* group : {"reference", "focal"}) {
        for (Parameter p : RECORD_ORDER) {
            if (has(o, p)) columns.push_back({std::string(group) + "_" + parameter_name(p), K::Number});
        }
        // A model without a discrimination column still needs one here, since polytomous items
        // carry their own a.
        if (o.polytomous && !has(o, Parameter::A))
            columns.push_back({std::string(group) + "_a", K::Number});
        if (o.polytomous)
            for (int k = 1; k <= o.polytomous->most_steps; ++k)
                columns.push_back({std::string(group) + "_b" + std::to_string(k), K::Number});
        if (o.polytomous && o.run.has_matrices)
            for (const MatrixCell& c : polytomous_matrix_cells(o))
                columns.push_back({std::string(group) + "_" + c.name, K::Number});
    }
    // The place of focal_a_equated depends on the model: before focal_b_equated when the model has
    // A, after it when only the polytomous items bring an a. item_cells makes the same two tests.
    if (has(o, Parameter::A)) columns.push_back({"focal_a_equated", K::Number});
    columns.push_back({"focal_b_equated", K::Number});
    if (o.polytomous) {
        if (!has(o, Parameter::A)) columns.push_back({"focal_a_equated", K::Number});
        for (int k = 1; k <= o.polytomous->most_steps; ++k)
            columns.push_back({"focal_b" + std::to_string(k) + "_equated", K::Number});
    }
    for (const outcome::StatisticFields& s : outcome::statistic_fields()) {
        // Per statistic the order is values, class, the p-value's three columns, status; the class
        // and the p-value columns appear only where the field table names them.
        for (const outcome::ValueField& v : s.values) columns.push_back({v.csv, K::Number});
        if (s.category != nullptr) columns.push_back({s.class_csv, K::Word});
        if (s.p != nullptr) {
            const std::string name = s.p_csv;
            columns.push_back({"p_" + name, K::Number});
            columns.push_back({"p_" + name + "_adjusted", K::Number});
            columns.push_back({"flag_" + name, K::Flag});
        }
        columns.push_back({std::string("status_") + outcome::statistic_name(s.statistic), K::Status});
    }
    if (o.linking) {
        columns.push_back({"anchor", K::Flag});
        columns.push_back({"purified", K::Flag});
    }
    for (const replication::IndexInfo& info : outcome::replicated_indices(o)) {
        for (const outcome::ReplicationFieldName& f : outcome::REPLICATION_FIELDS) {
            using F = outcome::ReplicationField;
            const K kind = f.field == F::Flag     ? K::Flag
                           : f.field == F::Status ? K::Status
                           : f.field == F::Draws  ? K::Count
                                                  : K::Number;
            columns.push_back({f.csv(info.name), kind});
        }
    }
    if (o.replication)
        for (const outcome::ReplicationRunColumn& c : outcome::REPLICATION_RUN_COLUMNS)
            columns.push_back(
                {c.csv, c.field == outcome::ReplicationRunField::Seed ? K::Count : K::Covariance});
    // A group given by responses: its estimates' standard errors, each
    // item's calibration status and its S-X^2 item fit.
    for (std::size_t g = 0; g < o.calibrations.size(); ++g) {
        // Position 0 is the reference group and 1 the focal one; a group without a calibration
        // record gets no columns at all.
        if (!o.calibrations[g]) continue;
        const std::string group = g == 0 ? "reference" : "focal";
        if (has(o, Parameter::A)) columns.push_back({group + "_se_a", K::Number});
        columns.push_back({group + "_se_b", K::Number});
        if (model_info(o.run.model).free_c) columns.push_back({group + "_se_c", K::Number});
        columns.push_back({group + "_calibration_status", K::Text});
        columns.push_back({group + "_sx2", K::Number});
        columns.push_back({group + "_sx2_df", K::Count});
        columns.push_back({group + "_p_sx2", K::Number});
        columns.push_back({group + "_status_sx2", K::Text});
    }
    // Concurrent calibration's likelihood-ratio test.
    if (o.likelihood_ratio)
        for (const char* name : {"lr_g2", "lr_df", "p_lr", "p_lr_adjusted", "flag_lr", "status_lr"})
            columns.push_back({name, std::string_view(name) == "lr_df"       ? K::Count
                                     : std::string_view(name) == "flag_lr"   ? K::Flag
                                     : std::string_view(name) == "status_lr" ? K::Status
                                                                             : K::Number});
    return columns;
}

// Each branch must make exactly one sink call per column, whether a value or empty(), because the
// sink knows a column only by its position.
void item_cells(const Outcome& o, std::size_t i, CellSink& row) {
    row.index(i + 1);
    // Items beyond the end of the label list get an empty text instead of an out-of-range read.
    row.text(i < o.labels.size() ? o.labels[i] : std::string_view());
    const bool polytomous = o.is_polytomous_item(i);
    // Zero in a run without polytomous items, so steps() then writes nothing.
    const int most = o.polytomous ? o.polytomous->most_steps : 0;
    // b1..bm of an item (empty beyond its m, and for a dichotomous item).
    auto steps = [&](const PolytomousItem& item) {
        // With most_steps 3, an item of two steps fills b1 and b2 and leaves b3 empty.
        for (int k = 1; k <= most; ++k) {
            if (polytomous && k <= item.steps) row.number(static_cast<float>(item.parameter(k)));
            else row.empty();
        }
    };
    if (o.polytomous) {
        row.text(item_model_name(o.polytomous->models[i]));
        // A dichotomous item in a mixed test counts as two categories.
        row.count(polytomous ? static_cast<std::uint64_t>(o.polytomous->reference[i].categories()) : 2u);
    }
    for (const GroupParameters* group : {&o.reference, &o.focal}) {
        const bool reference = group == &o.reference;
        // A polytomous item's matrix, when the run has matrices.
        const std::vector<double>* matrix =
            polytomous && o.run.has_matrices
                ? &(reference ? o.polytomous->reference_covariance[i] : o.polytomous->focal_covariance[i])
                : nullptr;
        // The reference item's parameter count serves both groups' matrices, so the two are
        // expected to have the same size.
        const int size = polytomous ? o.polytomous->reference[i].parameters() : 0;
        // The matrix is stored row by row: with size 3, entry (1,2) is element 5. Cells beyond
        // this item's own size, and a matrix whose length is not size * size, give an empty cell,
        // so an item with fewer steps than the test's largest stays within bounds.
        auto matrix_cell = [&](int r, int c) {
            if (matrix != nullptr && r < size && c < size &&
                matrix->size() == static_cast<std::size_t>(size * size))
                row.number(static_cast<float>((*matrix)[static_cast<std::size_t>(r * size + c)]));
            else
                row.empty();
        };
        for (Parameter p : RECORD_ORDER) {
            if (!has(o, p)) continue;
            // A polytomous item has its a and var(a) here; the rest is in
            // b1..bm and the columns of its matrix.
            if (polytomous && p == Parameter::VA) matrix_cell(0, 0);
            else if (polytomous && p != Parameter::A) row.empty();
            else row.number((*group)[p][i]);
        }
        if (o.polytomous) {
            // Indexed for dichotomous items too, so the polytomous vectors need an entry for each
            // item of the test.
            const PolytomousItem& item = reference ? o.polytomous->reference[i] : o.polytomous->focal[i];
            // A dichotomous item under a model without A is shown with a discrimination of 1.
            if (!has(o, Parameter::A)) row.number(polytomous ? static_cast<float>(item.a) : 1.0f);
            steps(item);
            if (o.run.has_matrices)
                for (const MatrixCell& c : polytomous_matrix_cells(o)) matrix_cell(c.row, c.column);
        }
    }
    const float a_equated = polytomous ? static_cast<float>(o.polytomous->focal_equated[i].a)
                                       : o.focal_a_equated[i];
    if (has(o, Parameter::A)) row.number(a_equated);
    // A polytomous item has no single b; its equated steps follow in the focal_b1_equated columns
    // onwards.
    if (polytomous) row.empty();
    else row.number(o.focal_b_equated[i]);
    if (o.polytomous) {
        if (!has(o, Parameter::A)) row.number(a_equated);
        steps(o.polytomous->focal_equated[i]);
    }
    for (const outcome::StatisticFields& s : outcome::statistic_fields()) {
        const outcome::Status status = outcome::status_of(o, i, s.statistic);
        const bool shown = outcome::values_shown(status);
        for (const outcome::ValueField& v : s.values) {
            // A value needs a status that shows values, matrices if it depends on them, and, for a
            // polytomous item, a field that is defined for such items.
            if (shown && (o.run.has_matrices || !v.needs_matrices) && (v.polytomous || !polytomous))
                row.number((o.results.*v.column)[i]);
            else
                row.empty();
        }
        if (s.category != nullptr) {
            // Stricter than the values above: the class is written for Computed alone, not for
            // other statuses that values_shown may accept.
            if (status == outcome::Status::Computed)
                row.word((o.results.*s.category)[i]);
            else
                row.empty();
        }
        if (s.p != nullptr) {
            // The p-value, its adjusted value and the flag stand or fall together, hence three
            // empty cells in the other branch.
            if (o.run.has_matrices && outcome::p_shown(status)) {
                const outcome::PFamily& family = o.*s.family;
                row.number((o.results.*s.p)[i]);
                row.number(static_cast<float>(family.adjusted[i]));
                row.flag(family.flagged[i]);
            } else {
                row.empty();
                row.empty();
                row.empty();
            }
        }
        // Written in each case, so a row with empty cells still tells why.
        row.status(status);
    }
    if (o.linking) {
        row.flag(outcome::is_anchor(o, i));
        row.flag(outcome::is_purified(o, i));
    }
    replication_cells(o, i, row);
    for (const std::optional<outcome::CalibrationRecord>& c : o.calibrations) {
        if (!c) continue;
        // Here NaN means not available and gives an empty cell, unlike the statistics above, where
        // a shown NaN is passed on as a number. A vector too short for the item counts as not
        // available as well.
        auto se = [&](const std::vector<float>& v) {
            if (i < v.size() && !std::isnan(v[i])) row.number(v[i]);
            else row.empty();
        };
        if (has(o, Parameter::A)) se(c->se_a);
        se(c->se_b);
        if (model_info(o.run.model).free_c) se(c->se_c);
        row.text(i < c->item_status.size() ? c->item_status[i] : std::string_view());
        // S-X^2 and its p-value, empty where not computed; its df where
        // at least 1 (an item with too few score groups has none).
        se(c->sx2);
        // Testing for at least 1 before the cast also keeps a negative df from turning into a huge
        // unsigned count.
        if (i < c->sx2_df.size() && c->sx2_df[i] >= 1)
            row.count(static_cast<std::uint64_t>(c->sx2_df[i]));
        else
            row.empty();
        se(c->p_sx2);
        row.text(i < c->sx2_status.size() ? c->sx2_status[i] : std::string_view());
    }
    if (const auto& lr = o.likelihood_ratio) {
        const bool shown = outcome::p_shown(lr->status[i]);
        if (shown) {
            row.number(lr->g2[i]);
            row.count(static_cast<std::uint64_t>(lr->df[i]));
            row.number(lr->p[i]);
            row.number(static_cast<float>(lr->family.adjusted[i]));
            row.flag(lr->family.flagged[i]);
        } else {
            // Five cells for g2, df, p, adjusted p and flag; the status follows in both cases.
            for (int k = 0; k < 5; ++k) row.empty();
        }
        row.status(lr->status[i]);
    }
}

void write_csv_header(const Outcome& o, std::ostream& out) {
    CsvRow row;
    for (const ItemColumn& column : item_columns(o)) row.cell(column.name);
    row.end(out);
}

// One CsvRow serves all the rows, since end() clears it. An empty range writes nothing.
void write_csv_rows(const Outcome& o, std::size_t first, std::size_t last, std::ostream& out) {
    CsvRow row;
    for (std::size_t i = first; i < last; ++i) {
        item_cells(o, i, row);
        row.end(out);
    }
}

void write_csv(const Outcome& o, std::ostream& out) {
    write_csv_header(o, out);
    // The length of o.status is taken as the number of items.
    write_csv_rows(o, 0, o.status.size(), out);
}

}  // namespace torvex::csv

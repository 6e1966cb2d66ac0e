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
    for (const replication::IndexInfo& info : outcome::replicated_indices(o)) {
        const replication::IndexReplication& r = o.replication->items[i][info.index];
        const outcome::PFamily& family = o.replication->families[static_cast<int>(info.index)];
        const bool computed = r.status == outcome::Status::Computed;
        for (const outcome::ReplicationFieldName& f : outcome::REPLICATION_FIELDS) {
            using F = outcome::ReplicationField;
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
    void number(float value) override { cell(std::isnan(value) ? "NaN" : shortest_text(value)); }
    void text(std::string_view value) override { cell(quoted(value)); }
    void flag(bool value) override { cell(value ? "1" : "0"); }
    void status(outcome::Status value) override { cell(outcome::status_name(value)); }
    void word(EtsClass value) override { cell(ets_class_name(value)); }
    void covariance(replication::DrawCovariance value) override {
        cell(replication::covariance_word(value));
    }
    void empty() override { cell(""); }

    void cell(std::string_view text) {
        if (!first_) line_ += ',';
        first_ = false;
        line_ += text;
    }
    void end(std::ostream& out) {
        line_ += '\n';
        out << line_;
        line_.clear();
        first_ = true;
    }

private:
    std::string line_;
    bool first_ = true;
};

}  // namespace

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

std::vector<ItemColumn> item_columns(const Outcome& o) {
    using K = CellKind;
    std::vector<ItemColumn> columns{{"number", K::Index}, {"label", K::Text}};
    for (const char* group : {"reference", "focal"}) {
        for (Parameter p : RECORD_ORDER) {
            if (has(o, p)) columns.push_back({std::string(group) + "_" + parameter_name(p), K::Number});
        }
    }
    if (has(o, Parameter::A)) columns.push_back({"focal_a_equated", K::Number});
    columns.push_back({"focal_b_equated", K::Number});
    for (const outcome::StatisticFields& s : outcome::statistic_fields()) {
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
    // A group given by responses: its estimates' standard errors and each
    // item's calibration status (item fit columns go after these).
    for (std::size_t g = 0; g < o.calibrations.size(); ++g) {
        if (!o.calibrations[g]) continue;
        const std::string group = g == 0 ? "reference" : "focal";
        if (has(o, Parameter::A)) columns.push_back({group + "_se_a", K::Number});
        columns.push_back({group + "_se_b", K::Number});
        if (model_info(o.run.model).free_c) columns.push_back({group + "_se_c", K::Number});
        columns.push_back({group + "_calibration_status", K::Text});
    }
    // Concurrent calibration's likelihood-ratio test (item fit columns of
    // the calibrations go before these).
    if (o.likelihood_ratio)
        for (const char* name : {"lr_g2", "lr_df", "p_lr", "p_lr_adjusted", "flag_lr", "status_lr"})
            columns.push_back({name, std::string_view(name) == "lr_df"       ? K::Count
                                     : std::string_view(name) == "flag_lr"   ? K::Flag
                                     : std::string_view(name) == "status_lr" ? K::Status
                                                                             : K::Number});
    return columns;
}

void item_cells(const Outcome& o, std::size_t i, CellSink& row) {
    row.index(i + 1);
    row.text(i < o.labels.size() ? o.labels[i] : std::string_view());
    for (const GroupParameters* group : {&o.reference, &o.focal}) {
        for (Parameter p : RECORD_ORDER) {
            if (has(o, p)) row.number((*group)[p][i]);
        }
    }
    if (has(o, Parameter::A)) row.number(o.focal_a_equated[i]);
    row.number(o.focal_b_equated[i]);
    for (const outcome::StatisticFields& s : outcome::statistic_fields()) {
        const outcome::Status status = outcome::status_of(o, i, s.statistic);
        const bool shown = outcome::values_shown(status);
        for (const outcome::ValueField& v : s.values) {
            if (shown && (o.run.has_matrices || !v.needs_matrices))
                row.number((o.results.*v.column)[i]);
            else
                row.empty();
        }
        if (s.category != nullptr) {
            if (status == outcome::Status::Computed)
                row.word((o.results.*s.category)[i]);
            else
                row.empty();
        }
        if (s.p != nullptr) {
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
        row.status(status);
    }
    if (o.linking) {
        row.flag(outcome::is_anchor(o, i));
        row.flag(outcome::is_purified(o, i));
    }
    replication_cells(o, i, row);
    for (const std::optional<outcome::CalibrationRecord>& c : o.calibrations) {
        if (!c) continue;
        auto se = [&](const std::vector<float>& v) {
            if (i < v.size() && !std::isnan(v[i])) row.number(v[i]);
            else row.empty();
        };
        if (has(o, Parameter::A)) se(c->se_a);
        se(c->se_b);
        if (model_info(o.run.model).free_c) se(c->se_c);
        row.text(i < c->item_status.size() ? c->item_status[i] : std::string_view());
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

void write_csv_rows(const Outcome& o, std::size_t first, std::size_t last, std::ostream& out) {
    CsvRow row;
    for (std::size_t i = first; i < last; ++i) {
        item_cells(o, i, row);
        row.end(out);
    }
}

void write_csv(const Outcome& o, std::ostream& out) {
    write_csv_header(o, out);
    write_csv_rows(o, 0, o.status.size(), out);
}

}  // namespace torvex::csv

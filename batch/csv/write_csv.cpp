#include "csv/write_csv.hpp"

#include <cmath>
#include <string>
#include <vector>

#include "numeric/shortest.hpp"
#include "outcome/fields.hpp"

namespace torvex::csv {
namespace {

using outcome::Outcome;

std::string number(float value) {
    if (std::isnan(value)) return "NaN";
    return shortest_text(value);
}

// A row under construction: cells joined by commas.
class Row {
public:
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

// A group's parameter has a column where the run's model has it.
bool has(const Outcome& o, Parameter p) { return model_has(o.run.model, o.run.VARCOV, p); }

// The replication's cells of item i: p-value, adjusted p-value, cutoff and
// flag where the index was replicated, else empty; always the status.
void replication_cells(const Outcome& o, std::size_t i, Row& row) {
    for (const replication::IndexInfo& info : outcome::replicated_indices(o)) {
        const replication::IndexReplication& r = o.replication->items[i][info.index];
        const outcome::PFamily& family = o.replication->families[static_cast<int>(info.index)];
        const bool computed = r.status == outcome::Status::Computed;
        for (const outcome::ReplicationFieldName& f : outcome::REPLICATION_FIELDS) {
            using F = outcome::ReplicationField;
            switch (f.field) {
                case F::P: row.cell(computed ? number(r.p) : ""); break;
                case F::PAdjusted:
                    row.cell(computed ? number(static_cast<float>(family.adjusted[i])) : "");
                    break;
                case F::Cutoff: row.cell(computed ? number(r.cutoff) : ""); break;
                case F::Flag: row.cell(computed ? (family.flagged[i] ? "1" : "0") : ""); break;
                case F::Status: row.cell(outcome::status_name(r.status)); break;
                case F::Draws: row.cell(std::to_string(r.draws)); break;
            }
        }
    }
    if (!o.replication) return;
    for (const outcome::ReplicationRunColumn& c : outcome::REPLICATION_RUN_COLUMNS) {
        using F = outcome::ReplicationRunField;
        const replication::Drawing& drawing = o.replication->drawing;
        switch (c.field) {
            case F::Seed: row.cell(std::to_string(o.replication->settings.seed)); break;
            case F::ReferenceCovariance:
                row.cell(replication::covariance_word(drawing[0].covariance));
                break;
            case F::FocalCovariance:
                row.cell(replication::covariance_word(drawing[1].covariance));
                break;
        }
    }
}

void header(const Outcome& o, std::ostream& out) {
    Row row;
    row.cell("number");
    row.cell("label");
    for (const char* group : {"reference", "focal"}) {
        for (Parameter p : RECORD_ORDER) {
            if (has(o, p)) row.cell(std::string(group) + "_" + parameter_name(p));
        }
    }
    if (has(o, Parameter::A)) row.cell("focal_a_equated");
    row.cell("focal_b_equated");
    for (const outcome::StatisticFields& s : outcome::statistic_fields()) {
        for (const outcome::ValueField& v : s.values) row.cell(v.csv);
        if (s.category != nullptr) row.cell(s.class_csv);
        if (s.p != nullptr) {
            const std::string name = s.p_csv;
            row.cell("p_" + name);
            row.cell("p_" + name + "_adjusted");
            row.cell("flag_" + name);
        }
        row.cell(std::string("status_") + outcome::statistic_name(s.statistic));
    }
    if (o.linking) {
        row.cell("anchor");
        row.cell("purified");
    }
    for (const replication::IndexInfo& info : outcome::replicated_indices(o))
        for (const outcome::ReplicationFieldName& f : outcome::REPLICATION_FIELDS)
            row.cell(std::string(info.name) + f.csv);
    if (o.replication)
        for (const outcome::ReplicationRunColumn& c : outcome::REPLICATION_RUN_COLUMNS)
            row.cell(c.csv);
    row.end(out);
}

void item_row(const Outcome& o, std::size_t i, Row& row, std::ostream& out) {
    row.cell(std::to_string(i + 1));
    row.cell(quoted(i < o.labels.size() ? o.labels[i] : std::string()));
    for (const GroupParameters* group : {&o.reference, &o.focal}) {
        for (Parameter p : RECORD_ORDER) {
            if (has(o, p)) row.cell(number((*group)[p][i]));
        }
    }
    if (has(o, Parameter::A)) row.cell(number(o.focal_a_equated[i]));
    row.cell(number(o.focal_b_equated[i]));
    for (const outcome::StatisticFields& s : outcome::statistic_fields()) {
        const outcome::Status status = outcome::status_of(o, i, s.statistic);
        const bool shown = outcome::values_shown(status);
        for (const outcome::ValueField& v : s.values) {
            const bool computed = shown && (o.run.VARCOV || !v.needs_matrices);
            row.cell(computed ? number((o.results.*v.column)[i]) : std::string());
        }
        if (s.category != nullptr)
            row.cell(status == outcome::Status::Computed
                         ? ets_class_name((o.results.*s.category)[i])
                         : "");
        if (s.p != nullptr) {
            if (o.run.VARCOV && outcome::p_shown(status)) {
                const outcome::PFamily& family = o.*s.family;
                row.cell(number((o.results.*s.p)[i]));
                row.cell(number(static_cast<float>(family.adjusted[i])));
                row.cell(family.flagged[i] ? "1" : "0");
            } else {
                row.cell("");
                row.cell("");
                row.cell("");
            }
        }
        row.cell(outcome::status_name(status));
    }
    if (o.linking) {
        row.cell(outcome::is_anchor(o, i) ? "1" : "0");
        row.cell(outcome::is_purified(o, i) ? "1" : "0");
    }
    replication_cells(o, i, row);
    row.end(out);
}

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

void write_csv_header(const Outcome& o, std::ostream& out) { header(o, out); }

void write_csv_rows(const Outcome& o, std::size_t first, std::size_t last, std::ostream& out) {
    Row row;
    for (std::size_t i = first; i < last; ++i) item_row(o, i, row, out);
}

void write_csv(const Outcome& o, std::ostream& out) {
    write_csv_header(o, out);
    write_csv_rows(o, 0, o.status.size(), out);
}

}  // namespace torvex::csv

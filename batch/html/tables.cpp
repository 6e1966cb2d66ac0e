#include "html/tables.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "html/item_facts.hpp"
#include "html/text.hpp"
#include "outcome/fields.hpp"

namespace torvex::html {
namespace {

using outcome::Outcome;
using outcome::Statistic;
using outcome::StatisticFields;
using outcome::Status;

const char* statistic_title(Statistic s) {
    switch (s) {
        case Statistic::CHI: return "Lord's chi-square";
        case Statistic::ESA: return "Exact signed area";
        case Statistic::EUA: return "Exact unsigned area";
        case Statistic::H: return "H statistic";
        case Statistic::CSA: return "Closed signed area";
        case Statistic::CUA: return "Closed unsigned area";
        case Statistic::CHI_LINKED: return "Lord's chi-square, linking error carried";
        case Statistic::ESA_LINKED: return "Z(ESA), linking error carried";
        case Statistic::H_LINKED: return "Z(H), linking error carried";
        case Statistic::NCDIF: return "NCDIF";
        case Statistic::CDIF: return "CDIF";
        case Statistic::SIGNED_DIFFERENCE: return "Signed difference";
        case Statistic::UNSIGNED_DIFFERENCE: return "Unsigned difference";
        case Statistic::ETS: return "ETS delta";
    }
    return "?";
}

// Column headings of the values, by their CSV names.
std::string heading(const std::string& csv) {
    static const std::pair<const char*, const char*> names[] = {
        {"chi", "\u03c7\u00b2"},   {"esa", "ESA"},      {"var_esa", "Var(ESA)"},
        {"z_esa", "Z(ESA)"},       {"eua", "EUA"},      {"mean_eua", "mean(EUA)"},
        {"var_eua", "Var(EUA)"},   {"h", "H"},          {"var_h", "Var(H)"},
        {"z_h", "Z(H)"},           {"csa", "CSA"},      {"cua", "CUA"},
        {"chi_linked", "\u03c7\u00b2"}, {"var_esa_linked", "Var(ESA)"},
        {"z_esa_linked", "Z(ESA)"}, {"var_h_linked", "Var(H)"}, {"z_h_linked", "Z(H)"},
        {"ncdif", "NCDIF"},        {"cdif", "CDIF"},    {"signed_difference", "signed"},
        {"unsigned_difference", "unsigned"}, {"ets_delta", "\u0394"}, {"ets_class", "class"}};
    for (const auto& [key, name] : names) {
        if (csv == key) return name;
    }
    return csv;
}

bool gives(const Outcome& o, Parameter p) { return model_has(o.run.model, o.run.has_matrices, p); }

// The statistics the table and the captions show: those computed, or
// refused with a reason, for at least one item (the linking-aware tests
// not when A and K were given), each linking-aware test beside the test it
// repeats.
std::vector<const StatisticFields*> shown_statistics(const Outcome& o) {
    std::vector<const StatisticFields*> shown;
    for (const StatisticFields& s : outcome::statistic_fields()) {
        for (std::size_t i = 0; i < o.status.size(); ++i) {
            const Status status = outcome::status_of(o, i, s.statistic);
            if (status != Status::NotForModel && status != Status::NoLinking) {
                shown.push_back(&s);
                break;
            }
        }
    }
    std::stable_sort(shown.begin(), shown.end(),
                     [](const StatisticFields* a, const StatisticFields* b) {
                         return outcome::plain_statistic(a->statistic) <
                                outcome::plain_statistic(b->statistic);
                     });
    return shown;
}

std::vector<outcome::ValueField> shown_values(const Outcome& o, const StatisticFields& s) {
    std::vector<outcome::ValueField> values;
    for (const outcome::ValueField& v : s.values) {
        if (v.on_page && (o.run.has_matrices || !v.needs_matrices)) values.push_back(v);
    }
    return values;
}

// The start of a row of item i in the table `table`: its number, marked
// when the item is flagged, and its label.
void row_start(const Outcome& o, std::size_t i, const char* table, std::ostream& out) {
    const bool flagged = !flags_of(o, i).empty();
    out << "<tr id=\"" << table << "-" << i + 1 << "\"" << (flagged ? " class=\"flagged\"" : "")
        << "><td class=\"mark\">" << i + 1 << "</td><td class=\"text\">"
        << escaped(label_of(o, i)) << "</td>";
}

void flags_cell(const Outcome& o, std::size_t i, std::ostream& out) {
    const std::vector<Statistic> flags = flags_of(o, i);
    out << "<td class=\"text\">";
    for (std::size_t f = 0; f < flags.size(); ++f) out << (f ? ", " : "") << test_name(flags[f]);
    out << "</td>";
}

// Both groups' parameters as read and the focal ones on the reference scale.
void write_parameter_table(const Outcome& o, const std::vector<std::size_t>& items,
                           std::ostream& out) {
    const bool has_a = gives(o, Parameter::A), has_c = gives(o, Parameter::C);
    const int group_columns = 1 + (has_a ? 1 : 0) + (has_c ? 1 : 0);
    out << "<div class=\"table-wrap\"><table class=\"results\" id=\"parameters\">\n"
           "<caption>Item parameters</caption>\n<thead><tr class=\"groups\"><th colspan=\"2\"></th>"
           "<th colspan=\""
        << group_columns << "\">Reference</th><th colspan=\"" << group_columns
        << "\">Focal, as read</th><th colspan=\"" << group_columns - (has_c ? 1 : 0)
        << "\">Focal, equated</th><th></th></tr>\n<tr><th>item</th><th class=\"text\">label</th>";
    for (int g = 0; g < 2; ++g) {
        out << (has_a ? "<th>a</th>" : "") << "<th>b</th>" << (has_c ? "<th>c</th>" : "");
    }
    out << (has_a ? "<th>a*</th>" : "") << "<th>b*</th><th class=\"text\">flagged by</th></tr>"
        << "</thead>\n<tbody>\n";
    for (std::size_t i : items) {
        row_start(o, i, "parameters", out);
        // A polytomous item's b cell lists its steps b1..bm.
        const bool polytomous = o.is_polytomous_item(i);
        auto steps = [&](const PolytomousItem& item) {
            std::string text;
            for (int k = 1; k <= item.steps; ++k)
                text += (k > 1 ? ", " : "") + rounded(static_cast<float>(item.parameter(k)));
            return text;
        };
        for (const GroupParameters* g : {&o.reference, &o.focal}) {
            if (has_a) out << "<td>" << rounded((*g)[Parameter::A][i]) << "</td>";
            if (polytomous)
                out << "<td>" << steps(g == &o.reference ? o.polytomous->reference[i] : o.polytomous->focal[i]) << "</td>";
            else
                out << "<td>" << rounded((*g)[Parameter::B][i]) << "</td>";
            if (has_c) out << "<td>" << (polytomous ? std::string() : rounded((*g)[Parameter::C][i])) << "</td>";
        }
        if (has_a)
            out << "<td>"
                << rounded(polytomous ? static_cast<float>(o.polytomous->focal_equated[i].a)
                                      : o.focal_a_equated[i])
                << "</td>";
        if (polytomous) out << "<td>" << steps(o.polytomous->focal_equated[i]) << "</td>";
        else out << "<td>" << rounded(o.focal_b_equated[i]) << "</td>";
        flags_cell(o, i, out);
        out << "</tr>\n";
    }
    out << "</tbody>\n</table></div>\n";
}

// The statistics `stats` of every item, with their p-values where the run
// tests them; a statistic not computed for an item says why across its
// columns.
void write_statistic_table(const Outcome& o, const std::vector<std::size_t>& items,
                           const std::vector<const StatisticFields*>& stats, const char* id,
                           const char* caption, std::ostream& out) {
    if (stats.empty()) return;
    const bool adjusted = o.adjust != linking::Adjustment::None;
    const int p_columns = o.run.has_matrices ? (adjusted ? 2 : 1) : 0;
    bool any_p = false;
    out << "<div class=\"table-wrap\"><table class=\"results\" id=\"" << id << "\">\n<caption>"
        << caption << "</caption>\n<thead><tr class=\"groups\"><th colspan=\"2\"></th>";
    std::vector<int> widths;
    for (const StatisticFields* s : stats) {
        const int width = static_cast<int>(shown_values(o, *s).size()) + (s->p ? p_columns : 0) +
                          (s->category ? 1 : 0);
        any_p = any_p || (s->p && p_columns > 0);
        widths.push_back(width);
        out << "<th colspan=\"" << width << "\">" << statistic_title(s->statistic) << "</th>";
    }
    out << (any_p ? "<th></th>" : "") << "</tr>\n<tr><th>item</th><th class=\"text\">label</th>";
    for (const StatisticFields* s : stats) {
        for (const outcome::ValueField& v : shown_values(o, *s)) out << "<th>" << heading(v.csv) << "</th>";
        if (s->category) out << "<th>" << heading(s->class_csv) << "</th>";
        if (s->p && p_columns > 0) out << "<th>p</th>" << (adjusted ? "<th>adjusted p</th>" : "");
    }
    out << (any_p ? "<th class=\"text\">flagged by</th>" : "") << "</tr></thead>\n<tbody>\n";

    for (std::size_t i : items) {
        row_start(o, i, id, out);
        for (std::size_t k = 0; k < stats.size(); ++k) {
            const StatisticFields& s = *stats[k];
            const Status status = outcome::status_of(o, i, s.statistic);
            if (!outcome::values_shown(status)) {
                out << "<td class=\"na\" colspan=\"" << widths[k] << "\">" << reason(status) << "</td>";
                continue;
            }
            for (const outcome::ValueField& v : shown_values(o, s)) {
                out << "<td>" << rounded((o.results.*v.column)[i]) << "</td>";
            }
            if (s.category) {
                out << "<td class=\"text\">"
                    << (status == Status::Computed ? ets_class_name((o.results.*s.category)[i]) : "")
                    << "</td>";
            }
            if (!s.p || p_columns == 0) continue;
            if (outcome::p_shown(status)) {
                out << "<td>" << rounded((o.results.*s.p)[i]) << "</td>";
                if (adjusted) out << "<td>" << rounded((o.*s.family).adjusted[i]) << "</td>";
            } else {
                out << "<td class=\"na\" colspan=\"" << p_columns << "\">" << reason(status) << "</td>";
            }
        }
        if (any_p) flags_cell(o, i, out);
        out << "</tr>\n";
    }
    out << "</tbody>\n</table></div>\n";
}

}  // namespace

void write_tables(const Outcome& o, const std::vector<std::size_t>& items, std::ostream& out) {
    std::vector<const StatisticFields*> tests, areas, dfit;
    for (const StatisticFields* s : shown_statistics(o)) {
        // The indices over the ability distribution follow the areas.
        const bool over_abilities = static_cast<int>(s->statistic) >=
                                    static_cast<int>(Statistic::NCDIF);
        (over_abilities ? dfit : s->p && o.run.has_matrices ? tests : areas).push_back(s);
    }
    write_parameter_table(o, items, out);
    write_statistic_table(o, items, tests, "tests", "Tests", out);
    write_statistic_table(o, items, areas, "areas", "Areas", out);
    write_statistic_table(o, items, dfit, "dfit",
                          "Over the focal group's ability distribution (DFIT)", out);
}

}  // namespace torvex::html

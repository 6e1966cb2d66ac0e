/*
 * Builds the items table in two halves from one description. layout() goes through the run's
 * outcome and its flag tests and pairs each column with a closure that writes that column's cell.
 * items_table() keeps the description and drops the closures, while write_items_rows() runs the
 * closures for each item asked for. Both must therefore get the same outcome and tests, or cells
 * would not stand under their headings. The closures hold references into the outcome, which has
 * to outlive them.
 */
#include "html/tables.hpp"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "html/text.hpp"
#include "outcome/fields.hpp"

namespace torvex::html {
namespace {

using outcome::Outcome;
using outcome::Statistic;
using outcome::StatisticFields;
using outcome::Status;

// Column headings of the values, by their CSV names.
std::string heading(const std::string& csv) {
    // The linking-aware values share their headings with the plain ones; the second heading line
    // set in layout() tells the two apart.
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
    // A name without an entry serves as its own heading, so a value missing from the list still
    // gets a titled column.
    return csv;
}

bool gives(const Outcome& o, Parameter p) { return model_has(o.run.model, o.run.has_matrices, p); }

// The statistics the table and the cards show: those computed, or refused
// with a reason, for at least one item (the linking-aware tests not when A
// and K were given).
std::vector<const StatisticFields*> shown_statistics(const Outcome& o) {
    // The pointers refer to the elements statistic_fields() gives, so these must outlive the
    // layout whose closures copy the pointers.
    std::vector<const StatisticFields*> shown;
    for (const StatisticFields& s : outcome::statistic_fields()) {
        for (std::size_t i = 0; i < o.status.size(); ++i) {
            const Status status = outcome::status_of(o, i, s.statistic);
            // One such item is enough, and the break keeps the statistic from being listed twice.
            // With statuses NotForModel, Computed, Computed the loop stops at the second item. A
            // run without items shows no statistic.
            if (status != Status::NotForModel && status != Status::NoLinking) {
                shown.push_back(&s);
                break;
            }
        }
    }
    return shown;
}

std::vector<outcome::ValueField> shown_values(const Outcome& o, const StatisticFields& s) {
    std::vector<outcome::ValueField> values;
    for (const outcome::ValueField& v : s.values) {
        // A value that needs matrices is dropped as a whole column when the run has none, rather
        // than shown with empty cells.
        if (v.on_page && (o.run.has_matrices || !v.needs_matrices)) values.push_back(v);
    }
    return values;
}

// The column group of a statistic's value: variances and the EUA's mean in
// their own group, off by default.
std::string group_of(Statistic s, const std::string& csv) {
    // Tested before the statistic, so that var_esa goes to "var" and not to "areas", and
    // var_esa_linked to "var" and not to "linked". Searching back from position 0 matches only at
    // the start of the name.
    if (csv.rfind("var_", 0) == 0 || csv == "mean_eua") return "var";
    switch (s) {
        case Statistic::CHI: return "chi";
        case Statistic::CHI_LINKED:
        case Statistic::ESA_LINKED:
        case Statistic::H_LINKED: return "linked";
        case Statistic::NCDIF:
        case Statistic::CDIF:
        case Statistic::SIGNED_DIFFERENCE:
        case Statistic::UNSIGNED_DIFFERENCE:
        case Statistic::ETS: return "dfit";
        default: return "areas";
    }
}

// Second heading line of the p-value columns, which would otherwise all read just "p" or "adj. p".
std::string short_name(Statistic s) {
    switch (s) {
        case Statistic::CHI: return "\u03c7\u00b2";
        case Statistic::ESA: return "ESA";
        case Statistic::H: return "H";
        case Statistic::CHI_LINKED: return "\u03c7\u00b2 linked";
        case Statistic::ESA_LINKED: return "ESA linked";
        case Statistic::H_LINKED: return "H linked";
        default: return "";
    }
}

// Each column's cell of item i, given the item's row.
using Cell = std::function<void(std::size_t, std::ostream&)>;

// The first three columns have no entry in cells, so cells[k] writes the column at columns[k + 3].
struct Layout {
    ItemsTable table;
    std::vector<Cell> cells;
};

std::string steps_text(const PolytomousItem& item) {
    std::string text;
    for (int k = 1; k <= item.steps; ++k)
        text += (k > 1 ? ", " : "") + rounded(static_cast<float>(item.parameter(k)));
    return text;
}

// Column order here is the order of the cells in each row. Every closure writes exactly one td
// whatever the item's status, because a skipped cell would shift the rest of the row to the left.
Layout layout(const Outcome& o, const std::vector<FlagTest>& tests) {
    Layout l;
    std::vector<TableColumn>& columns = l.table.columns;
    // Adds to both vectors at once, which keeps them in step; a column pushed directly past the
    // first three would misalign every later cell.
    auto add = [&](TableColumn c, Cell cell) {
        columns.push_back(std::move(c));
        l.cells.push_back(std::move(cell));
    };
    // The first three columns are written by the row itself.
    columns.push_back({"item", "", "item", "", "the item's number; links to its card", false});
    columns.push_back({"label", "", "label", "", "", true});
    columns.push_back({"flags", "", "flagged by", "", "the tests that flagged the item", true});

    // The parameters as read and the focal ones on the reference scale.
    const bool has_a = gives(o, Parameter::A), has_c = gives(o, Parameter::C);
    // Reference first, then focal: a model with a and c gives the keys a1, b1, c1, a2, b2, c2.
    for (int g = 0; g < 2; ++g) {
        const GroupParameters& group = g == 0 ? o.reference : o.focal;
        const char* who = g == 0 ? "ref" : "focal";
        const std::string stem = g == 0 ? "1" : "2";
        if (has_a)
            add({"a" + stem, "param", "a", who, "", false}, [&group](std::size_t i, std::ostream& out) {
                out << "<td>" << rounded(group[Parameter::A][i]) << "</td>";
            });
        // A polytomous item has one b for each step, so its cell lists them all where other items
        // show a single figure.
        add({"b" + stem, "param", "b", who, "", false}, [&o, &group, g](std::size_t i, std::ostream& out) {
            if (o.is_polytomous_item(i))
                out << "<td>" << steps_text(g == 0 ? o.polytomous->reference[i] : o.polytomous->focal[i])
                    << "</td>";
            else
                out << "<td>" << rounded(group[Parameter::B][i]) << "</td>";
        });
        if (has_c)
            add({"c" + stem, "param", "c", who, "", false}, [&o, &group](std::size_t i, std::ostream& out) {
                // The c cell of a polytomous item stays empty but is still written, to hold its
                // place in the row.
                out << "<td>" << (o.is_polytomous_item(i) ? std::string() : rounded(group[Parameter::C][i]))
                    << "</td>";
            });
    }
    // Polytomous items keep their equated values in a structure of their own; a is narrowed to
    // float there, so both branches round a single-precision figure.
    if (has_a)
        add({"a_equated", "param", "a*", "focal", "the focal a on the reference scale", false},
            [&o](std::size_t i, std::ostream& out) {
                out << "<td>"
                    << rounded(o.is_polytomous_item(i) ? static_cast<float>(o.polytomous->focal_equated[i].a)
                                                       : o.focal_a_equated[i])
                    << "</td>";
            });
    add({"b_equated", "param", "b*", "focal", "the focal b on the reference scale", false},
        [&o](std::size_t i, std::ostream& out) {
            out << "<td>"
                << (o.is_polytomous_item(i) ? steps_text(o.polytomous->focal_equated[i])
                                            : rounded(o.focal_b_equated[i]))
                << "</td>";
        });

    // Every statistic: its values, its class, its p-value and the adjusted
    // one the flag follows.  A statistic not computed for an item says why
    // in its first shown column, the rest of its cells empty.
    const bool adjusted = o.adjust != linking::Adjustment::None;
    for (const StatisticFields* s : shown_statistics(o)) {
        const std::vector<outcome::ValueField> values = shown_values(o, *s);
        const std::string name = short_name(s->statistic);
        const bool linked = outcome::plain_statistic(s->statistic) != s->statistic;
        bool reason_given = false;
        // Makes the cell that stands in for a value not shown. The pointer s is copied, since the
        // loop variable changes with each statistic while the closure is called much later.
        auto reason_cell = [&o, s](bool first) {
            return [&o, s, first](std::size_t i, std::ostream& out) {
                out << "<td class=\"na\">" << (first ? reason(outcome::status_of(o, i, s->statistic)) : "")
                    << "</td>";
            };
        };
        for (const outcome::ValueField& v : values) {
            const std::string group = group_of(s->statistic, v.csv);
            // The reason must not land in the variance group, where a reader with that group
            // hidden would miss it. If the values were var_esa, esa, z_esa, the reason would go to
            // esa and the other two would stay empty.
            const bool first = !reason_given && group != "var";
            reason_given = reason_given || first;
            Cell na = reason_cell(first);
            const std::string head = heading(v.csv);
            // The member pointer and the fallback cell are copied into the closure, because values
            // and na end with this turn of the loop, before any row is written.
            add({v.csv, group, head, linked ? "linked" : "", statistic_title(s->statistic), false},
                [&o, s, column = v.column, na](std::size_t i, std::ostream& out) {
                    if (!outcome::values_shown(outcome::status_of(o, i, s->statistic))) return na(i, out);
                    out << "<td>" << rounded((o.results.*column)[i]) << "</td>";
                });
        }
        if (s->category) {
            Cell na = reason_cell(false);
            add({s->class_csv, "dfit", "ETS", "class", "the ETS delta class", true},
                [&o, s, na](std::size_t i, std::ostream& out) {
                    const Status status = outcome::status_of(o, i, s->statistic);
                    if (!outcome::values_shown(status)) return na(i, out);
                    // A status can allow values to be shown without being Computed; the class is
                    // then left blank.
                    out << "<td class=\"text\">"
                        << (status == Status::Computed ? ets_class_name((o.results.*s->category)[i]) : "")
                        << "</td>";
                });
        }
        // Without matrices no p-value column is made at all, whatever the statistic.
        if (!s->p || !o.run.has_matrices) continue;
        const std::string group = group_of(s->statistic, s->p_csv);
        const std::string p_key = std::string("p_") + s->p_csv;
        // Three cases: where the values are not shown, both p cells stay empty, as the value
        // column has the reason; where only the p-value is withheld, the plain p cell says why;
        // otherwise the figure is written, the adjusted one from the statistic's family.
        auto p_cell = [&o, s](bool adjusted_p) {
            return [&o, s, adjusted_p](std::size_t i, std::ostream& out) {
                const Status status = outcome::status_of(o, i, s->statistic);
                if (!outcome::values_shown(status)) {
                    out << "<td class=\"na\"></td>";
                } else if (!outcome::p_shown(status)) {
                    out << "<td class=\"na\">" << (adjusted_p ? "" : reason(status)) << "</td>";
                } else {
                    out << "<td>"
                        << rounded(adjusted_p ? (o.*s->family).adjusted[i] : (o.results.*s->p)[i])
                        << "</td>";
                }
            };
        };
        add({p_key, group, "p", name, std::string("p-value of ") + statistic_title(s->statistic), false},
            p_cell(false));
        if (adjusted)
            add({p_key + "_adjusted", group, "adj. p", name,
                 std::string("adjusted p-value of ") + statistic_title(s->statistic) + " (the flag follows it)",
                 false},
                p_cell(true));
    }

    // The replication of each index: its observed value's cutoff and p-values.
    for (const FlagTest& t : tests) {
        // The cuts below rely on how a replication test is named: "replication " in front of the
        // name and four characters in front of the key. The name "replication NCDIF" leaves
        // "NCDIF".
        if (t.kind != FlagTest::Kind::Replication) continue;
        const replication::Index index = t.index;
        const std::string name = t.name.substr(std::string("replication ").size());
        const std::string stem = t.key.substr(4);
        // The argument picks the figure: -1 observed, 0 cutoff, 1 p, 2 adjusted p. Only the
        // observed cell gives the reason when the replication was not computed, so it appears once
        // in the row.
        auto cell = [&o, index](int what) {
            return [&o, index, what](std::size_t i, std::ostream& out) {
                const replication::IndexReplication& r = o.replication->items[i][index];
                if (r.status != Status::Computed) {
                    out << "<td class=\"na\">" << (what < 0 ? reason(r.status) : "") << "</td>";
                    return;
                }
                const outcome::PFamily& family = o.replication->families[static_cast<int>(index)];
                out << "<td>"
                    << rounded(what < 0 ? r.observed
                                        : what == 0 ? r.cutoff : what == 1 ? r.p : family.adjusted[i])
                    << "</td>";
            };
        };
        add({"observed_" + stem + "_rep", "rep", "observed", name + " rep",
             "the item's " + name + " as estimated", false},
            cell(-1));
        add({"cutoff_" + stem + "_rep", "rep", "cutoff", name + " rep",
             "the (1 - alpha) point of the item's draws of " + name, false},
            cell(0));
        add({"p_" + stem + "_rep", "rep", "p", name + " rep", "replication p-value of " + name, false},
            cell(1));
        if (adjusted)
            add({"p_" + stem + "_rep_adjusted", "rep", "adj. p", name + " rep",
                 "adjusted replication p-value of " + name, false},
                cell(2));
    }

    // The keys must match the group names given to the columns above, including those from
    // group_of().
    l.table.groups = {{"chi", "chi-square"}, {"linked", "linking-aware"}, {"areas", "areas"},
                      {"dfit", "DFIT"},      {"rep", "replication"},       {"param", "parameters"},
                      {"var", "variances"}};
    // Runs after the last column is added, since it is handed the columns as they stand.
    choose_shown_groups(l.table.groups, columns, DEFAULT_FIGURE_COLUMNS);
    l.table.filters.push_back({"any", "flagged by any test"});
    // A filter's key is the test's key, the same one write_items_rows() puts on the rows the test
    // flags.
    for (const FlagTest& t : tests) l.table.filters.push_back({t.key, "flagged by " + t.name});
    return l;
}

}  // namespace

// With no default case, a compiler that warns about unhandled enumerators points out a statistic
// added without a title.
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

// The ETS class filters are offered only if at least one item has a computed class; the search
// stops at the first.
ItemsTable items_table(const Outcome& o, const std::vector<FlagTest>& tests) {
    ItemsTable t = layout(o, tests).table;
    bool any_ets = false;
    for (std::size_t i = 0; i < o.status.size() && !any_ets; ++i)
        any_ets = outcome::status_of(o, i, Statistic::ETS) == Status::Computed;
    if (any_ets)
        for (const char* c : {"A", "B", "C"})
            t.filters.push_back({std::string("ets-") + c, std::string("ETS class ") + c});
    return t;
}

// Each row is written in column order: number, label and flagging tests by hand, then the
// closures. The layout is built once for all rows.
void write_items_rows(const Outcome& o, const std::vector<FlagTest>& tests,
                      const std::vector<std::size_t>& items, const std::vector<bool>& has_card,
                      const std::vector<bool>& line_flagged, std::ostream& out) {
    const Layout l = layout(o, tests);
    for (std::size_t i : items) {
        std::vector<std::string> keys;
        std::string names;
        for (const FlagTest& test : tests) {
            if (!flags_item(o, test, i)) continue;
            keys.push_back(test.key);
            names += (names.empty() ? "" : ", ") + test.name;
        }
        // The chart's line counts only for an item no test flags. The size checks let either
        // vector be short or empty, which reads as false.
        if (keys.empty() && i < line_flagged.size() && line_flagged[i]) {
            keys.push_back("line");
            names = "the chart's line";
        }
        const std::string ets = outcome::status_of(o, i, Statistic::ETS) == Status::Computed
                                    ? ets_class_name(o.results.ETS[i])
                                    : "";
        // Items count from 0 in the data and from 1 on the page, so index 0 is written as item 1.
        write_row_start(i + 1, keys, ets, out);
        write_number_cell(i + 1, i < has_card.size() && has_card[i], out);
        const std::string label = label_of(o, i);
        // The length is in bytes, so eight two-byte letters count as 16 and get a title. The title
        // repeats the full text for a narrow column.
        out << "<td class=\"text\"" << (label.size() > 14 ? " title=\"" + escaped(label) + "\"" : "")
            << ">" << escaped(label) << "</td><td class=\"text\""
            << (names.size() > 16 ? " title=\"" + names + "\"" : "") << ">" << names << "</td>";
        for (const Cell& cell : l.cells) cell(i, out);
        out << "</tr>\n";
    }
}

}  // namespace torvex::html

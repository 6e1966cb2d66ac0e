/*
 * Turns the outcome of a run into one HTML page with a summary, a chart, linking details, item
 * plots and up to three result tables. write_page sends the parts in page order to a single
 * stream, and the writers share only the read-only outcome and the chart computed from it. An
 * item's status for a statistic decides whether a figure, a p-value or a reason is shown. flags_of
 * settles which items are marked in rows, captions and figures, and also which are plotted in a
 * long test. Items are counted from 0 in the code and from 1 in the page, including its element
 * ids.
 */
#include "html/page.hpp"

#include <cmath>
#include <sstream>
#include <string>

#include "html/chart.hpp"
#include "html/item_plot.hpp"
#include "html/item_svg.hpp"
#include "html/linking_section.hpp"
#include "html/style.hpp"
#include "html/text.hpp"
#include "outcome/fields.hpp"

namespace torvex::html {
namespace {

using outcome::Outcome;
using outcome::Parameter;
using outcome::Statistic;
using outcome::StatisticFields;
using outcome::Status;

// The switch has no default, so a compiler can warn when a new model is not named here; the
// question mark is reached only by a value outside the enumeration.
const char* model_name(ModelKind m) {
    switch (m) {
        case ModelKind::OneParameter: return "one-parameter logistic";
        case ModelKind::TwoParameter: return "two-parameter logistic";
        case ModelKind::ThreeParameterFixedC: return "three-parameter logistic with a fixed c";
        case ModelKind::ThreeParameterFreeC: return "three-parameter logistic, c estimated in each group";
    }
    return "?";
}

// The long titles head the column groups of the statistic tables; test_name gives the short forms
// for places with little room.
const char* statistic_title(Statistic s) {
    switch (s) {
        case Statistic::CHI: return "Lord's chi-square";
        case Statistic::ESA: return "Exact signed area";
        case Statistic::EUA: return "Exact unsigned area";
        case Statistic::H: return "H statistic";
        case Statistic::CSA: return "Closed signed area";
        case Statistic::CUA: return "Closed unsigned area";
    }
    return "?";
}

// The short name of a tested statistic, in flags and captions.
const char* test_name(Statistic s) {
    switch (s) {
        case Statistic::CHI: return "\u03c7\u00b2";
        case Statistic::ESA: return "Z(ESA)";
        case Statistic::H: return "Z(H)";
        // EUA, CSA and CUA have no short test name, so they end here.
        default: return "?";
    }
}

// Column headings of the values, by their CSV names.
std::string heading(const std::string& csv) {
    static const std::pair<const char*, const char*> names[] = {
        {"chi", "\u03c7\u00b2"},   {"esa", "ESA"},      {"var_esa", "Var(ESA)"},
        {"z_esa", "Z(ESA)"},       {"eua", "EUA"},      {"e_eua", "E(EUA)"},
        {"var_eua", "Var(EUA)"},   {"h", "H"},          {"var_h", "Var(H)"},
        {"z_h", "Z(H)"},           {"csa", "CSA"},      {"cua", "CUA"}};
    for (const auto& [key, name] : names) {
        if (csv == key) return name;
    }
    // A column missing from the list keeps its CSV name as heading, so a new field still shows up
    // under a usable name.
    return csv;
}

// These words stand where a figure would be. The tables put them across a statistic's whole column
// group or, when only the p-value is missing, across the p columns alone.
const char* reason(Status s) {
    switch (s) {
        case Status::Computed: return "computed";
        case Status::BadDeterminant: return "bad determinant";
        case Status::EqualDiscriminations: return "equal discriminations";
        case Status::NotForModel: return "not for this model";
        case Status::NotANumber: return "not a number";
        case Status::ImpossibleStatistic: return "impossible statistic: no p-value";
    }
    return "?";
}

const char* adjustment_name(linking::Adjustment a) {
    switch (a) {
        case linking::Adjustment::None: return "no adjustment for testing many items";
        case linking::Adjustment::Bonferroni: return "Bonferroni adjustment";
        case linking::Adjustment::Holm: return "Holm adjustment";
        case linking::Adjustment::BenjaminiHochberg: return "Benjamini-Hochberg adjustment";
    }
    return "?";
}

bool gives(const Outcome& o, Parameter p) { return outcome::model_gives(o.model, o.VARCOV, p); }

// Whether item i has a p-value of statistic s: only runs with matrices test.
bool tested(const Outcome& o, std::size_t i, Statistic s) {
    // The matrices are checked as well as the status because a statistic such as ESA can have a
    // value in a run that makes no test.
    return o.VARCOV && outcome::p_shown(outcome::status_of(o, i, s));
}

// The statistics the table and the captions show: those computed, or
// refused with a reason, for at least one item.
std::vector<const StatisticFields*> shown_statistics(const Outcome& o) {
    // The pointers are used after this function returns, so the list behind statistic_fields() has
    // to outlive the call. Its order becomes the column order of the tables.
    std::vector<const StatisticFields*> shown;
    for (const StatisticFields& s : outcome::statistic_fields()) {
        for (std::size_t i = 0; i < o.status.size(); ++i) {
            if (outcome::status_of(o, i, s.statistic) != Status::NotForModel) {
                shown.push_back(&s);
                // One applicable item is enough; stopping here also keeps the statistic from being
                // added twice.
                break;
            }
        }
    }
    return shown;
}

// Headings, column widths and cells are all taken from this selection, which keeps them in step.
// Without matrices it drops the fields that need them, such as variances.
std::vector<outcome::ValueField> shown_values(const Outcome& o, const StatisticFields& s) {
    std::vector<outcome::ValueField> values;
    for (const outcome::ValueField& v : s.values) {
        if (o.VARCOV || !v.needs_matrices) values.push_back(v);
    }
    return values;
}

// The tested statistics that flagged item i.
std::vector<Statistic> flags_of(const Outcome& o, std::size_t i) {
    std::vector<Statistic> flags;
    for (const StatisticFields& s : outcome::statistic_fields()) {
        // The family is a pointer to a member of Outcome, null for a statistic that has none, so
        // it must be checked before it is followed.
        if (s.family == nullptr) continue;
        const outcome::PFamily& family = o.*s.family;
        // The length is compared first because a family's flag list may be shorter than the item
        // list; an item beyond its end counts as not flagged. A flag also counts only where the
        // item has a p-value to back it.
        if (i < family.flagged.size() && family.flagged[i] &&
            tested(o, i, s.statistic)) {
            flags.push_back(s.statistic);
        }
    }
    return flags;
}

std::string label_of(const Outcome& o, std::size_t i) {
    // Labels are optional: an item beyond the end of the list gets an empty text.
    return i < o.labels.size() ? o.labels[i] : std::string();
}

std::string item_title(const Outcome& o, std::size_t i) {
    // Index 4 with label Q5 gives "Item 5: Q5", and without a label just "Item 5".
    const std::string label = label_of(o, i);
    return "Item " + std::to_string(i + 1) + (label.empty() ? "" : ": " + label);
}

void write_summary(const Outcome& o, const StatisticChart& chart, std::ostream& out) {
    const std::size_t n = o.status.size();
    out << "<dl class=\"summary\">\n";
    out << "<dt>Model</dt><dd>" << model_name(o.model) << ", "
        << (o.VARCOV ? "with" : "without") << " variance-covariance matrices</dd>\n";
    out << "<dt>Items</dt><dd>" << n << "</dd>\n";
    out << "<dt>Scaling constant D</dt><dd>" << number(o.D) << "</dd>\n";
    out << "<dt>Interval</dt><dd>\u03b8 from " << number(o.THETA1) << " to " << number(o.THETA2)
        << "</dd>\n";
    out << "<dt>Equating</dt><dd>A = " << number(o.A) << ", K = " << number(o.K) << ": ";
    // The link to the linking section is written only when linking was done; otherwise A and K
    // were given and there are no rounds to count.
    if (o.linking) {
        const std::size_t rounds = o.linking->rounds.size();
        out << "computed by linking from the anchor items, " << rounds
            << (rounds == 1 ? " round" : " rounds") << " (<a href=\"#linking\">linking</a>)";
    } else {
        out << "given";
    }
    out << "</dd>\n<dt>Flagged items</dt><dd>";
    bool any = false;
    for (const StatisticFields& s : outcome::statistic_fields()) {
        if (s.family == nullptr) continue;
        // Items without a p-value are left out of both counts. With 40 items, 3 of them without a
        // p-value and 2 flagged, the summary reads "2 of 37".
        std::size_t items_tested = 0, flagged = 0;
        const outcome::PFamily& family = o.*s.family;
        for (std::size_t i = 0; i < n; ++i) {
            if (!tested(o, i, s.statistic)) continue;
            ++items_tested;
            if (i < family.flagged.size() && family.flagged[i]) ++flagged;
        }
        // A statistic tested for no item is left out instead of being reported as 0 of 0. It also
        // leaves the marker any unset, which decides the wording after the loop.
        if (items_tested == 0) continue;
        out << (any ? "; " : "") << test_name(s.statistic) << ": " << flagged << " of "
            << items_tested;
        any = true;
    }
    // Three cases in order of preference: real tests, reported with their level and adjustment;
    // otherwise the chart's own threshold line, if it has one; otherwise a statement that nothing
    // was tested.
    if (any) {
        out << " (\u03b1 = " << number(o.alpha) << ", " << adjustment_name(o.adjust) << ")";
    } else if (!chart.lines.empty()) {
        std::size_t flagged = 0;
        // Adding a bool adds 0 or 1, so the sum is the number of flagged entries in the chart.
        for (bool f : chart.flagged) flagged += f;
        out << escaped(chart.name) << " above " << number(chart.lines.front()) << ": " << flagged;
    } else {
        out << "no test was made (no variance-covariance matrices)";
    }
    out << "</dd>\n<dt>Program</dt><dd>TORVEX " << escaped(o.version) << "</dd>\n</dl>\n";
}

// The start of a row of item i in the table `table`: its number, marked
// when the item is flagged, and its label.
void row_start(const Outcome& o, std::size_t i, const char* table, std::ostream& out) {
    // A flag from any one statistic marks the row, so an item is marked alike in all the tables.
    // The table name is part of the id, as in "tests-3", because the same item number occurs in
    // several tables of one page.
    const bool flagged = !flags_of(o, i).empty();
    out << "<tr id=\"" << table << "-" << i + 1 << "\"" << (flagged ? " class=\"flagged\"" : "")
        << "><td class=\"mark\">" << i + 1 << "</td><td class=\"text\">"
        << escaped(label_of(o, i)) << "</td>";
}

// The cell is written even when no test flagged the item, so that the row keeps its number of
// columns.
void flags_cell(const Outcome& o, std::size_t i, std::ostream& out) {
    const std::vector<Statistic> flags = flags_of(o, i);
    out << "<td class=\"text\">";
    for (std::size_t f = 0; f < flags.size(); ++f) out << (f ? ", " : "") << test_name(flags[f]);
    out << "</td>";
}

// Both groups' parameters as read and the focal ones on the reference scale.
void write_parameter_table(const Outcome& o, std::ostream& out) {
    const bool has_a = gives(o, Parameter::A), has_c = gives(o, Parameter::C);
    // Parameter b is always shown, a and c only if the model gives them. The equated group has no
    // c, since linking changes only a and b. With both a and c the widths are 2 + 3 + 3 + 2 + 1 =
    // 11 columns, which the second heading row and the body rows must match.
    const int group_columns = 1 + (has_a ? 1 : 0) + (has_c ? 1 : 0);
    out << "<div class=\"table-wrap\"><table class=\"results\" id=\"parameters\">\n"
           "<caption>Item parameters</caption>\n<thead><tr class=\"groups\"><th colspan=\"2\"></th>"
           "<th colspan=\""
        << group_columns << "\">Reference</th><th colspan=\"" << group_columns
        << "\">Focal, as read</th><th colspan=\"" << group_columns - (has_c ? 1 : 0)
        << "\">Focal, equated</th><th></th></tr>\n<tr><th>item</th><th class=\"text\">label</th>";
    // One pass for the reference group and one for the focal group, in the order the body loop
    // visits them.
    for (int g = 0; g < 2; ++g) {
        out << (has_a ? "<th>a</th>" : "") << "<th>b</th>" << (has_c ? "<th>c</th>" : "");
    }
    out << (has_a ? "<th>a*</th>" : "") << "<th>b*</th><th class=\"text\">flagged by</th></tr>"
        << "</thead>\n<tbody>\n";
    for (std::size_t i = 0; i < o.status.size(); ++i) {
        row_start(o, i, "parameters", out);
        // The columns are indexed by item without a check, so those the model gives must hold an
        // entry for every item in o.status.
        for (const GroupColumns* g : {&o.reference, &o.focal}) {
            if (has_a) out << "<td>" << number(g->A[i]) << "</td>";
            out << "<td>" << number(g->B[i]) << "</td>";
            if (has_c) out << "<td>" << number(g->C[i]) << "</td>";
        }
        if (has_a) out << "<td>" << number(o.focal_a_equated[i]) << "</td>";
        out << "<td>" << number(o.focal_b_equated[i]) << "</td>";
        flags_cell(o, i, out);
        out << "</tr>\n";
    }
    out << "</tbody>\n</table></div>\n";
}

// The statistics `stats` of every item, with their p-values where the run
// tests them; a statistic not computed for an item says why across its
// columns.
void write_statistic_table(const Outcome& o, const std::vector<const StatisticFields*>& stats,
                           const char* id, const char* caption, std::ostream& out) {
    // No table is written when there is nothing to show, which is how the tests table disappears
    // from a run without matrices.
    if (stats.empty()) return;
    const bool adjusted = o.adjust != linking::Adjustment::None;
    // A p-value takes no column without matrices, one with them, and two when an adjusted p-value
    // stands beside it.
    const int p_columns = o.VARCOV ? (adjusted ? 2 : 1) : 0;
    // Settled while the group headings are written, then used for the second heading row and for
    // the body, so the flag column is present in all of them or in none.
    bool any_p = false;
    out << "<div class=\"table-wrap\"><table class=\"results\" id=\"" << id << "\">\n<caption>"
        << caption << "</caption>\n<thead><tr class=\"groups\"><th colspan=\"2\"></th>";
    std::vector<int> widths;
    for (const StatisticFields* s : stats) {
        // A statistic with three value columns and an adjusted p-value spans 3 + 2 = 5 columns.
        // The width is kept, in the order of stats, for the body cells that span the whole group.
        const int width = static_cast<int>(shown_values(o, *s).size()) + (s->p ? p_columns : 0);
        any_p = any_p || (s->p && p_columns > 0);
        widths.push_back(width);
        out << "<th colspan=\"" << width << "\">" << statistic_title(s->statistic) << "</th>";
    }
    out << (any_p ? "<th></th>" : "") << "</tr>\n<tr><th>item</th><th class=\"text\">label</th>";
    for (const StatisticFields* s : stats) {
        for (const outcome::ValueField& v : shown_values(o, *s)) out << "<th>" << heading(v.csv) << "</th>";
        if (s->p && p_columns > 0) out << "<th>p</th>" << (adjusted ? "<th>adjusted p</th>" : "");
    }
    out << (any_p ? "<th class=\"text\">flagged by</th>" : "") << "</tr></thead>\n<tbody>\n";

    for (std::size_t i = 0; i < o.status.size(); ++i) {
        row_start(o, i, id, out);
        for (std::size_t k = 0; k < stats.size(); ++k) {
            const StatisticFields& s = *stats[k];
            const Status status = outcome::status_of(o, i, s.statistic);
            // Without values there is no p-value to show either, so one cell with the reason fills
            // the whole group and the p columns are skipped with it.
            if (!outcome::values_shown(status)) {
                out << "<td class=\"na\" colspan=\"" << widths[k] << "\">" << reason(status) << "</td>";
                continue;
            }
            for (const outcome::ValueField& v : shown_values(o, s)) {
                out << "<td>" << number((o.results.*v.column)[i]) << "</td>";
            }
            if (!s.p || p_columns == 0) continue;
            // The values can be shown while the p-value is refused, as with an impossible
            // statistic. The reason then covers only the p columns, one or two of them.
            if (outcome::p_shown(status)) {
                out << "<td>" << number((o.results.*s.p)[i]) << "</td>";
                // The family is followed without a null check, so a statistic with a p-value
                // column must have a family too, with an adjusted value for each item.
                if (adjusted) out << "<td>" << number((o.*s.family).adjusted[i]) << "</td>";
            } else {
                out << "<td class=\"na\" colspan=\"" << p_columns << "\">" << reason(status) << "</td>";
            }
        }
        if (any_p) flags_cell(o, i, out);
        out << "</tr>\n";
    }
    out << "</tbody>\n</table></div>\n";
}

// Three tables narrow enough to print: the parameters, the tests (the
// statistics with p-values, in runs with matrices) and the areas.
void write_tables(const Outcome& o, std::ostream& out) {
    std::vector<const StatisticFields*> tests, areas;
    // Each shown statistic goes into exactly one list. Without matrices even those that could be
    // tested, such as ESA, are listed with the areas, and the tests list stays empty.
    for (const StatisticFields* s : shown_statistics(o)) {
        (s->p && o.VARCOV ? tests : areas).push_back(s);
    }
    write_parameter_table(o, out);
    write_statistic_table(o, tests, "tests", "Tests", out);
    write_statistic_table(o, areas, "areas", "Areas", out);
}

// The key figures of an item under its plot.
void write_caption(const Outcome& o, std::size_t i, const ItemPlot& plot, const PlotRange& range,
                   std::ostream& out) {
    const std::vector<Statistic> flags = flags_of(o, i);
    out << "<figcaption>";
    if (!flags.empty()) {
        out << "<span class=\"badge\">flagged</span>";
        for (std::size_t f = 0; f < flags.size(); ++f) out << (f ? ", " : "") << test_name(flags[f]);
        out << "<br>";
    }
    // The areas on one line, the tests on the next.
    std::vector<std::string> areas, tests;
    // An area that was not computed is simply left out of the caption; the areas table gives the
    // reason.
    auto area = [&](Statistic s, const char* name, const std::vector<float>& values) {
        if (outcome::values_shown(outcome::status_of(o, i, s))) {
            areas.push_back(std::string(name) + " " + rounded(values[i]));
        }
    };
    area(Statistic::CSA, "CSA", o.results.CSA);
    area(Statistic::CUA, "CUA", o.results.CUA);
    area(Statistic::EUA, "EUA", o.results.EUA);
    auto test = [&](Statistic s, const char* name, const std::vector<float>& values,
                    const std::vector<float>& p) {
        const Status status = outcome::status_of(o, i, s);
        // A test foreign to the model is passed over, while one that was refused for this item is
        // named with its reason, so that its absence is explained under the plot.
        if (status == Status::NotForModel) return;
        if (!outcome::values_shown(status)) {
            tests.push_back(std::string(name) + ": " + reason(status));
            return;
        }
        std::string text = std::string(name) + " " + rounded(values[i]);
        // The value can stand alone here: the p-value is added only if the run tests and the
        // status allows it.
        if (tested(o, i, s)) text += ", p " + rounded(p[i]);
        tests.push_back(text);
    };
    test(Statistic::CHI, "\u03c7\u00b2", o.results.CHI, o.results.PCHI);
    test(Statistic::H, "Z(H)", o.results.ZH, o.results.PH);
    // An empty list writes no line break, so a caption without tests has no blank line.
    for (const std::vector<std::string>* line : {&areas, &tests}) {
        if (line->empty()) continue;
        for (std::size_t k = 0; k < line->size(); ++k) out << (k ? " \u00b7 " : "") << (*line)[k];
        out << "<br>";
    }
    if (plot.closed_form.kind == Crossing::Kind::At) {
        // Both comparisons are strict, so a crossing exactly at an end of the range is described
        // as outside it.
        const bool inside = range.lo < plot.closed_form.tested && plot.closed_form.tested < range.hi;
        out << "curves cross at \u03b8 = " << rounded(plot.closed_form.theta)
            << (inside ? "" : ", outside the interval");
    } else if (!plot.crossings.empty()) {
        out << "curves cross near \u03b8 = ";
        for (std::size_t k = 0; k < plot.crossings.size(); ++k) {
            out << (k ? " and " : "") << rounded(plot.crossings[k].theta);
        }
    } else {
        out << "curves do not cross in the interval";
    }
    out << "</figcaption>\n";
}

// The two hatched boxes refer to their patterns by id, so the page holding this legend must define
// hatch-reference and hatch-focal.
void write_legend(std::ostream& out) {
    out << R"svg(<svg class="legend" viewBox="0 0 760 46" role="img" aria-labelledby="legend-title"><title id="legend-title">Legend of the item plots</title>
<line x1="4" y1="11" x2="44" y2="11" stroke="#0072B2" stroke-width="2.6"/><text x="50" y="15" font-size="12">reference group</text>
<line x1="200" y1="11" x2="240" y2="11" stroke="#D55E00" stroke-width="2.6" stroke-dasharray="7 4"/><text x="246" y="15" font-size="12">focal group, on the reference scale</text>
<circle cx="520" cy="11" r="4.5" fill="#fff" stroke="#000" stroke-width="1.8"/><text x="530" y="15" font-size="12">crossing point</text>
<rect x="4" y="27" width="40" height="14" fill="url(#hatch-reference)" stroke="#0072B2" stroke-width="0.8"/><text x="50" y="38" font-size="12">reference curve above: favours the reference group</text>
<rect x="400" y="27" width="40" height="14" fill="url(#hatch-focal)" stroke="#D55E00" stroke-width="0.8"/><text x="446" y="38" font-size="12">focal curve above: favours the focal group</text>
</svg>
)svg";
}

void write_items(const Outcome& o, std::ostream& out) {
    const std::size_t n = o.status.size();
    const std::vector<std::size_t> items = plotted_items(o);
    // One range serves all the plots, so the curves of different items can be compared by eye.
    const PlotRange range = plot_range(o.THETA1, o.THETA2);
    out << "<section id=\"items\">\n<h2>Item characteristic curves</h2>\n";
    // Only a shortened selection needs this note. The total can exceed the number of first items,
    // because flagged items further on are plotted as well.
    if (items.size() < n) {
        out << "<p class=\"note\">This test has " << n << " items, more than " << ALL_PLOTTED
            << ": plots are shown for the flagged items and the first " << FIRST_PLOTTED << ", "
            << items.size() << " plots in all. Every item is in the chart and the table.</p>\n";
    }
    if (!range.shaded) {
        out << "<p class=\"note\">The interval is empty, so nothing is shaded; the curves are drawn "
               "from \u03b8 = "
            << number(range.lo) << " to " << number(range.hi) << ".</p>\n";
    }
    write_legend(out);
    out << "<div class=\"items\">\n";
    for (std::size_t i : items) {
        // The drawing and the caption use the same computed plot, so the crossing points in the
        // two agree.
        const ItemPlot plot = item_plot(o, i, range, PLOT_SAMPLES);
        // The class begins with a space because it is appended to "item", giving "item flagged".
        // The id counts from 1, so index 4 becomes "item-5".
        out << "<figure class=\"item" << (flags_of(o, i).empty() ? "" : " flagged") << "\" id=\"item-"
            << i + 1 << "\">\n";
        write_item_svg(plot, range, static_cast<int>(i + 1), item_title(o, i), out);
        write_caption(o, i, plot, range, out);
        out << "</figure>\n";
    }
    out << "</div>\n</section>\n";
}

}  // namespace

std::vector<std::size_t> plotted_items(const Outcome& o) {
    const std::size_t n = o.status.size();
    std::vector<std::size_t> items;
    for (std::size_t i = 0; i < n; ++i) {
        // A test of up to ALL_PLOTTED items is plotted whole. In a longer one an item needs to be
        // among the first FIRST_PLOTTED or be flagged. Each index is considered once, so the
        // result is in item order without duplicates, and the flags are looked up only when the
        // cheaper checks fail.
        if (n <= ALL_PLOTTED || i < FIRST_PLOTTED || !flags_of(o, i).empty()) items.push_back(i);
    }
    return items;
}

void write_page(const Outcome& o, std::ostream& out) {
    // An untitled run still needs text for the title element and the main heading.
    const std::string title = o.title.empty() ? std::string("TORVEX run") : o.title;
    // Computed once, before any output, because the summary may need its threshold and flags while
    // the chart itself is drawn later.
    const StatisticChart chart = statistic_chart(o);
    // The character set is declared ahead of the title, which contains a dash outside ASCII and
    // may hold other such characters. The style is written into the page itself, and the shared
    // patterns come at the start of the body, before the drawings.
    out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
           "<meta name=\"generator\" content=\"TORVEX "
        << escaped(o.version) << "\">\n<title>" << escaped(title)
        << " \u2013 differential item functioning</title>\n<style>" << STYLE
        << "</style>\n</head>\n<body>\n" << PATTERNS;
    out << "<header>\n<h1>" << escaped(title) << "</h1>\n";
    write_summary(o, chart, out);
    // The linking entry appears under the same condition as the link in the summary, so neither is
    // offered for a run whose A and K were given.
    out << "</header>\n<nav><a href=\"#chart\">Chart</a>"
        << (o.linking ? "<a href=\"#linking\">Linking</a>" : "")
        << "<a href=\"#items\">Item curves</a><a href=\"#table\">Table</a></nav>\n<main>\n";
    out << "<section id=\"chart\">\n<h2>" << escaped(chart.name) << " of every item</h2>\n";
    write_chart_svg(chart, out);
    out << "<p>" << escaped(chart.note) << "</p>\n</section>\n";
    // Called whether or not linking was done; the function receives the whole outcome and has to
    // deal with both cases.
    write_linking_section(o, out);
    write_items(o, out);
    out << "<section id=\"table\">\n<h2>Results</h2>\n<p>The figures of the CSV output; a "
           "statistic not computed for an item says why. Rows of flagged items are marked; a* and "
           "b* are the focal parameters on the reference scale. The variances and covariances of "
           "the parameters are in the CSV and JSON outputs.</p>\n";
    // The tables come last and list every item, including those left without a plot in a long
    // test.
    write_tables(o, out);
    out << "</section>\n</main>\n<footer>Written by TORVEX " << escaped(o.version)
        << ".</footer>\n</body>\n</html>\n";
}

}  // namespace torvex::html

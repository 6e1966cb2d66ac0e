/*
 * Writes the whole result page of a run as one HTML document, from the head and summary through
 * the items table, chart and further sections to the item cards. write_page first derives the
 * chart, the selection of items, the list of tests and the table layout from the outcome, then
 * hands these same objects to the section writers, so that counts, rows and plots agree with each
 * other. The writers append to one stream and keep no state between calls, which makes their order
 * the order of the page. Items are indexed from 0 inside and numbered from 1 in text and ids.
 */
#include "html/page.hpp"

#include <string>

#include "html/chart.hpp"
#include "html/item_facts.hpp"
#include "html/item_plot.hpp"
#include "html/item_svg.hpp"
#include "html/calibration_section.hpp"
#include "html/linking_section.hpp"
#include "html/replication_chart.hpp"
#include "html/selection.hpp"
#include "html/style.hpp"
#include "html/tables.hpp"
#include "html/items_table.hpp"
#include "html/text.hpp"
#include "outcome/fields.hpp"

namespace torvex::html {
namespace {

using outcome::Outcome;
using outcome::Statistic;
using outcome::StatisticFields;
using outcome::Status;

// "; replication p = 0.04 against 1000 draws (cutoff 0.0123 at
// α = 0.05)", or why the DTF has no replication p-value; nothing without
// replication.
std::string dtf_replication(const Outcome& o) {
    // Each non-empty result begins with "; " because it is appended to the DTF value on the same
    // line of the summary.
    if (!o.replication) return "";
    const replication::IndexReplication& r = o.replication->dtf;
    // The p-value and the cutoff are reported only under this status; otherwise the reason stands
    // in their place.
    if (r.status != Status::Computed)
        return std::string("; no replication p-value (") + reason(r.status) + ")";
    return "; replication p = " + rounded(r.p) + " against " + std::to_string(r.draws) +
           " draws (cutoff " + rounded(r.cutoff) + " at \u03b1 = " +
           number(o.replication->settings.alpha) + ")";
}

// "two-parameter logistic", "three-parameter logistic with a fixed c".
std::string model_name(ModelKind kind) {
    const ModelInfo& m = model_info(kind);
    // A fixed c is looked at first, so it decides the wording even if free_c is set too; a model
    // with neither gets no suffix.
    const char* c = m.fixed_c ? " with a fixed c" : m.free_c ? ", c estimated in each group" : "";
    return std::string(parameters_words(kind)) + " logistic" + c;
}

// No adjustment has a phrase as well, since the summary's level line always prints one after α.
const char* adjustment_name(linking::Adjustment a) {
    switch (a) {
        case linking::Adjustment::None: return "no adjustment for testing many items";
        case linking::Adjustment::Bonferroni: return "Bonferroni adjustment";
        case linking::Adjustment::Holm: return "Holm adjustment";
        case linking::Adjustment::BenjaminiHochberg: return "Benjamini-Hochberg adjustment";
    }
    return "?";
}

// Index 2 with the label "Algebra" gives "Item 3: Algebra"; without a label the colon is dropped
// too.
std::string item_title(const Outcome& o, std::size_t i) {
    const std::string label = label_of(o, i);
    return "Item " + std::to_string(i + 1) + (label.empty() ? "" : ": " + label);
}

// One line of the summary's facts.
void fact(const char* name, const std::string& value, std::ostream& out) {
    // The value is written as it stands, because some callers pass links in it; plain text with
    // markup characters has to be escaped before the call.
    out << "<dt>" << name << "</dt><dd>" << value << "</dd>\n";
}

// The summary at the top: what was compared and how, and how many items
// each test flagged, each count linked to the table filtered by it.
void write_summary(const Outcome& o, const StatisticChart& chart, const std::vector<FlagTest>& tests,
                   std::ostream& out) {
    const std::size_t n = o.status.size();
    out << "<section id=\"summary\" aria-label=\"Summary\">\n<dl class=\"summary\">\n";
    std::string model = model_name(o.run.model);
    if (o.polytomous) {
        std::size_t polytomous = 0;
        // Adds a bool, so each polytomous item counts as one.
        for (std::size_t i = 0; i < n; ++i) polytomous += o.is_polytomous_item(i);
        model += " for the dichotomous items; " + std::to_string(polytomous) + " polytomous " +
                 (polytomous == 1 ? "item" : "items");
    }
    model += std::string(", ") + (o.run.has_matrices ? "with" : "without") +
             " variance-covariance matrices";
    fact("Model", model, out);
    fact("Items", std::to_string(n), out);
    fact("Groups", "reference and focal; the focal group's parameters put on the reference scale", out);
    // A and K are built as two strings so that each can take its own standard error before they
    // are joined: "A = 1.02 (SE 0.03), K = 0.1 (SE 0.04)".
    std::string equating = "A = " + rounded(o.run.equating.A);
    std::string k = "K = " + rounded(o.run.equating.K);
    if (o.linking) {
        // Binds the optional and tests it at once: constants can come from a linking run that has
        // no standard errors.
        if (const auto& e = o.linking->error) {
            equating += " (SE " + rounded(e->se_A) + ")";
            k += " (SE " + rounded(e->se_K) + ")";
        }
        const std::size_t rounds = o.linking->rounds.size();
        equating += ", " + k + ": " + method_name(o.linking->settings.method) + " from the anchor items, " +
                    std::to_string(rounds) + (rounds == 1 ? " round" : " rounds") +
                    " (<a href=\"#linking\">linking</a>)";
        if (o.linking->error) equating += "; the standard errors are carried into the linking-aware tests";
    } else {
        equating += ", " + k + ": given (no standard errors)";
    }
    fact("Equating", equating, out);
    // A model for which DTF does not apply gets no line at all; any other status without values
    // gets a line with the reason.
    if (o.dfit.dtf != Status::NotForModel) {
        fact("DTF", outcome::values_shown(o.dfit.dtf)
                        ? rounded(o.dfit.DTF) + " over " + std::to_string(o.dfit.items) +
                              " items (the sum of their CDIF over the focal group's abilities)" +
                              dtf_replication(o)
                        : std::string(reason(o.dfit.dtf)),
             out);
    }
    // Kept in a variable because the note above the table of counts repeats it.
    std::string level = "\u03b1 = " + number(o.alpha) + ", " + adjustment_name(o.adjust);
    fact("Level", level, out);
    if (o.replication) {
        const replication::Settings& r = o.replication->settings;
        // Entry 0 of drawing is the reference group and entry 1 the focal group.
        fact("Replication",
             std::to_string(r.draws) + " draws per item, seed " + std::to_string(r.seed) + ", null " +
                 replication::null_word(r.null) + ", covariance: reference " +
                 replication::covariance_word(o.replication->drawing[0].covariance) + ", focal " +
                 replication::covariance_word(o.replication->drawing[1].covariance) +
                 " (<a href=\"#replication\">replication</a>)",
             out);
    }
    out << "</dl>\n";

    // Counts flagged per test, after the adjustment.
    std::size_t any = 0;
    // An item flagged by three tests adds one here and not three, so the "any test" total can be
    // smaller than the sum of the rows.
    for (std::size_t i = 0; i < n; ++i) {
        bool flagged = false;
        for (const FlagTest& t : tests) flagged = flagged || flags_item(o, t, i);
        any += flagged;
    }
    // Three cases: with tests, a table of counts; without tests but with a cutoff line in the
    // chart, the count of items beyond it; with neither, only the statement that nothing was
    // tested.
    if (!tests.empty()) {
        out << "<p class=\"counts-note\">Items flagged per test (" << level
            << "); a count shows those items in the table</p>\n<table id=\"summary-counts\" "
               "class=\"counts\">\n<thead><tr><th class=\"text\" "
               "scope=\"col\">test</th><th class=\"text\" scope=\"col\">kind</th><th scope=\"col\">tested</th>"
               "<th scope=\"col\">flagged</th></tr></thead>\n<tbody>\n";
        for (const FlagTest& t : tests) {
            std::size_t tested_items = 0, flagged = 0;
            for (std::size_t i = 0; i < n; ++i) {
                // Both functions answer yes or no for one item, and adding the answers counts the
                // items.
                tested_items += tests_item(o, t, i);
                flagged += flags_item(o, t, i);
            }
            // The test's key appears as the row's data-test, the link's data-filter and the end of
            // its fragment; these must stay the same string for a count to lead to its own filter.
            out << "<tr data-test=\"" << t.key << "\"><td class=\"text\">" << t.name
                << "</td><td class=\"text\">" << kind_name(t.kind) << "</td><td>" << tested_items
                << "</td><td><a class=\"count\" data-filter=\"" << t.key << "\" href=\"#flag-" << t.key
                << "\">" << flagged << "</a></td></tr>\n";
        }
        // The tested column shows the number of items of the run here, not how many had at least
        // one test.
        out << "<tr data-test=\"any\" class=\"total\"><td class=\"text\">any test</td><td class=\"text\">"
               "</td><td>"
            << n << "</td><td><a class=\"count\" data-filter=\"any\" href=\"#flag-any\">" << any
            << "</a></td></tr>\n</tbody>\n</table>\n";
    } else if (!chart.lines.empty()) {
        // The chart's own marks are counted, so the figure agrees with the rows that write_page
        // marks when there are no tests.
        std::size_t flagged = 0;
        for (bool f : chart.flagged) flagged += f;
        out << "<p id=\"summary-counts\">No test was made (no variance-covariance matrices); "
            << escaped(chart.name) << " above " << number(chart.lines.front()) << ": <a class=\"count\" "
            << "data-filter=\"any\" href=\"#flag-any\">" << flagged << "</a> items.</p>\n";
    } else {
        out << "<p id=\"summary-counts\">No test was made (no variance-covariance matrices).</p>\n";
    }
    // The ETS delta classes of the one-parameter model.
    std::size_t classes[3] = {0, 0, 0};
    // Stays false unless some item has a computed class, and the paragraph is then left out
    // instead of showing three zeros.
    bool ets = false;
    for (std::size_t i = 0; i < n; ++i) {
        if (outcome::status_of(o, i, Statistic::ETS) != Status::Computed) continue;
        ets = true;
        // The class serves as an index, so its enumerators must have the values 0 to 2; the loop
        // below casts the same numbers back to get the names.
        ++classes[static_cast<int>(o.results.ETS[i])];
    }
    if (ets) {
        out << "<p id=\"summary-ets\">ETS delta classes:";
        for (int c = 0; c < 3; ++c) {
            const char* name = ets_class_name(static_cast<EtsClass>(c));
            // The comma goes before each class but the first. The filter key is built from the
            // class name, as in "ets-A".
            out << (c ? "," : "") << " " << name << " <a class=\"count\" data-filter=\"ets-" << name
                << "\" href=\"#flag-ets-" << name << "\">" << classes[c] << "</a>";
        }
        out << " (A negligible, B moderate, C large).</p>\n";
    }
    out << "</section>\n";
}

// A statistic's name on a card (its Z, where it has one, in a column of
// its own).
std::string card_name(Statistic s) {
    switch (s) {
        case Statistic::CHI: return "\u03c7\u00b2";
        case Statistic::ESA: return "ESA";
        case Statistic::EUA: return "EUA";
        case Statistic::H: return "H";
        case Statistic::CSA: return "CSA";
        case Statistic::CUA: return "CUA";
        case Statistic::CHI_LINKED: return "\u03c7\u00b2 linked";
        case Statistic::ESA_LINKED: return "ESA linked";
        case Statistic::H_LINKED: return "H linked";
        case Statistic::NCDIF: return "NCDIF";
        case Statistic::CDIF: return "CDIF";
        case Statistic::SIGNED_DIFFERENCE: return "signed difference";
        case Statistic::UNSIGNED_DIFFERENCE: return "unsigned difference";
        case Statistic::ETS: return "ETS \u0394";
    }
    // Reached only by a value that is none of the enumerators above.
    return "?";
}

// A card's figures: each statistic of the item with every value the CSV
// holds for it (the value, its variance and Z, the p-values and whether it
// flagged the item; the dialogue's E(EUA) as the page's tables leave it
// out), and each replicated index against its cutoff.  A value that is
// none of those (the unsigned area's half-normal mean) has a row of its
// own.
std::string value_name(const outcome::ValueField& v) {
    // Compared as a string_view, so the characters decide and not the address of the string.
    return std::string_view(v.csv) == "mean_eua" ? "mean of EUA" : v.csv;
}

// Writes one table of statistics and, if there are replication tests, a second one of cutoffs. The
// cells of a row, counting their colspans, must add up to the name plus `columns`: value,
// variance, Z, p, the adjusted p when there is an adjustment, and the flag. A change to the header
// therefore has to be carried into each colspan below.
void write_card_table(const Outcome& o, std::size_t i, const std::vector<FlagTest>& tests,
                      std::ostream& out) {
    const bool adjusted = o.adjust != linking::Adjustment::None;
    const bool matrices = o.run.has_matrices;
    const bool polytomous = o.is_polytomous_item(i);
    // value, variance, Z, p, [adjusted p], flag
    const int columns = adjusted ? 6 : 5;
    out << "<table class=\"card-stats\"><thead><tr><th class=\"text\" scope=\"col\">statistic</th>"
           "<th scope=\"col\">value</th><th scope=\"col\"><abbr title=\"variance\">var.</abbr></th><th scope=\"col\">Z</th>"
           "<th scope=\"col\">p</th>"
        << (adjusted ? "<th scope=\"col\">adj. p</th>" : "") << "<th scope=\"col\">flag</th></tr></thead><tbody>";
    // A value the statistic does not have gives an empty cell, which keeps the later cells under
    // their headings. `column` is a pointer to a member of the results: it picks the vector, and i
    // picks the item.
    auto cell = [&](const outcome::ValueField* v) {
        return v == nullptr ? std::string("<td></td>")
                            : "<td>" + rounded((o.results.*v->column)[i]) + "</td>";
    };
    for (const StatisticFields& s : outcome::statistic_fields()) {
        const Status status = outcome::status_of(o, i, s.statistic);
        // These two statuses leave the statistic off the card; others without values keep their
        // row and give the reason in it.
        if (status == Status::NotForModel || status == Status::NoLinking) continue;
        const outcome::ValueField *value = nullptr, *variance = nullptr, *z = nullptr;
        std::vector<const outcome::ValueField*> others;
        for (const outcome::ValueField& v : s.values) {
            // Leaves out fields not meant for the page, those that need matrices the run lacks,
            // and, for a polytomous item, those that do not apply to it.
            if (!v.on_page || (v.needs_matrices && !matrices)) continue;
            if (polytomous && !v.polytomous) continue;
            // The field's JSON key decides its column. "delta" counts as the main value too, and a
            // key that fits no column is kept for a row of its own.
            const std::string_view key = v.json;
            if (key == "value" || key == "delta") value = &v;
            else if (key == "variance") variance = &v;
            else if (key == "z") z = &v;
            else others.push_back(&v);
        }
        // With none of the three main columns to fill the statistic is dropped, and any fields in
        // `others` go with it.
        if (value == nullptr && variance == nullptr && z == nullptr) continue;
        // The family is a pointer to a member of the outcome, null for a statistic that has no
        // family of p-values; it must not be followed before this test.
        const bool is_test = s.family != nullptr && matrices;
        const std::string name = card_name(s.statistic);
        // The operands are in this order on purpose: is_test rules out a null family, then
        // tested() is asked, and only then is the flag read.
        out << "<tr" << (is_test && tested(o, i, s.statistic) && (o.*s.family).flagged[i] ? " class=\"flagged\"" : "")
            << "><td class=\"text\">" << name << "</td>";
        // The reason takes the place of the whole rest of the row, 6 or 5 columns wide.
        if (!outcome::values_shown(status)) {
            out << "<td class=\"na\" colspan=\"" << columns << "\">" << reason(status) << "</td></tr>";
            continue;
        }
        // The class letter follows the value in the same cell, as in "1.7 (C)", and only under
        // Computed; a value shown under another status stands without it.
        out << (value == nullptr ? std::string("<td></td>")
                                 : "<td>" + rounded((o.results.*value->column)[i]) +
                                       (s.category && status == Status::Computed
                                            ? std::string(" (") + ets_class_name((o.results.*s.category)[i]) + ")"
                                            : std::string()) +
                                       "</td>")
            << cell(variance) << cell(z);
        // The columns after Z: p, adjusted p and flag, or just p and flag. With value, variance
        // and Z that makes 3 + 3 = 6 or 3 + 2 = 5, equal to `columns`.
        const int rest = adjusted ? 3 : 2;
        if (!is_test) {
            out << "<td colspan=\"" << rest << "\"></td></tr>";
        } else if (!outcome::p_shown(status)) {
            // The value can be shown while its p-value cannot, so the reason covers only the
            // columns of the test.
            out << "<td class=\"na\" colspan=\"" << rest << "\">" << reason(status) << "</td></tr>";
        } else {
            out << "<td>" << rounded((o.results.*s.p)[i]) << "</td>";
            if (adjusted) out << "<td>" << rounded((o.*s.family).adjusted[i]) << "</td>";
            out << "<td>" << ((o.*s.family).flagged[i] ? "flagged" : "") << "</td></tr>";
        }
        // The value sits in the first column after the name, and the empty cell spans the other
        // columns - 1.
        for (const outcome::ValueField* v : others)
            out << "<tr><td class=\"text\">" << value_name(*v) << "</td>" << cell(v)
                << "<td colspan=\"" << columns - 1 << "\"></td></tr>";
    }
    out << "</tbody></table>\n";
    bool any = false;
    // The second table depends on the list of tests and not on o.replication itself; the loop
    // below then follows that optional without a check, so a replication test may be listed only
    // when the record exists.
    for (const FlagTest& t : tests) any = any || t.kind == FlagTest::Kind::Replication;
    if (!any) return;
    out << "<table class=\"card-stats\"><thead><tr><th class=\"text\" scope=\"col\">replication</th>"
           "<th scope=\"col\">observed</th><th scope=\"col\">cutoff</th><th scope=\"col\">p</th>"
        << (adjusted ? "<th scope=\"col\">adj. p</th>" : "") << "<th scope=\"col\">flag</th></tr></thead><tbody>";
    for (const FlagTest& t : tests) {
        if (t.kind != FlagTest::Kind::Replication) continue;
        // The same index picks the item's replicated result here and the family of p-values on the
        // next line, so both must list the indices in one order.
        const replication::IndexReplication& r = o.replication->items[i][t.index];
        const outcome::PFamily& family = o.replication->families[static_cast<int>(t.index)];
        // The name is cut after "replication ", since the table's heading already says it. Names
        // of this kind have to begin with that prefix: substr throws if the name is shorter.
        out << "<tr" << (flags_item(o, t, i) ? " class=\"flagged\"" : "") << "><td class=\"text\">"
            << t.name.substr(std::string("replication ").size()) << "</td>";
        // The reason spans observed, cutoff, p, the adjusted p if present, and the flag: 5 columns
        // or 4.
        if (r.status != Status::Computed) {
            out << "<td class=\"na\" colspan=\"" << (adjusted ? 5 : 4) << "\">" << reason(r.status) << "</td></tr>";
            continue;
        }
        out << "<td>" << rounded(r.observed) << "</td><td>" << rounded(r.cutoff) << "</td><td>" << rounded(r.p)
            << "</td>" << (adjusted ? "<td>" + rounded(family.adjusted[i]) + "</td>" : std::string())
            << "<td>" << (family.flagged[i] ? "flagged" : "") << "</td></tr>";
    }
    out << "</tbody></table>\n";
}

// The key figures of an item under its plot.
void write_caption(const Outcome& o, std::size_t i, const ItemPlot& plot, const PlotRange& range,
                   const std::vector<FlagTest>& tests, std::ostream& out) {
    // Puts the tests that flagged the item first, then the tables, and last where the curves
    // cross.
    out << "<figcaption>";
    std::string flags;
    for (const FlagTest& t : tests)
        if (flags_item(o, t, i)) flags += (flags.empty() ? "" : ", ") + t.name;
    if (!flags.empty()) out << "<span class=\"badge\">flagged</span>" << flags << "<br>";
    write_card_table(o, i, tests, out);
    // A crossing known in closed form is preferred, and is given even if it lies outside the
    // plotted range; the list of crossings is used only without one.
    if (plot.closed_form.kind == Crossing::Kind::At) {
        // The comparison uses the `tested` value and not the printed theta, and an end of the
        // range itself counts as outside.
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

// The note of a large bank's plots or tables: which of the flagged items
// they show, `items` of them, each called a `unit`.
void write_cut_note(const StatisticChart& chart, const Selection& shown,
                    const std::vector<std::size_t>& items, const char* what, const char* unit,
                    const char* rest, std::ostream& out) {
    // The chart holds one value per item of the run, so its length gives the size of the bank.
    out << "<p class=\"note\">This test has " << chart.values.size() << " items, more than "
        << ALL_SHOWN << ": " << what << ", ";
    // Fewer items than were flagged means the list was cut, and the note then says how the choice
    // was made: "the 20 of the 35 flagged items". Otherwise a plain count is enough, "3 plots" or
    // "1 plot".
    if (items.size() < shown.ranked.size()) {
        out << "the " << items.size() << " of the " << shown.ranked.size()
            << " flagged items farthest from 0 on " << escaped(chart.name);
    } else {
        out << items.size() << ' ' << unit << (items.size() == 1 ? "" : "s");
    }
    out << ", in item order. " << rest << "</p>\n";
}

void write_legend(std::ostream& out) {
    // Everything between the svg delimiters is output as it stands, so a comment placed inside
    // would land on the page. The hatch fills refer to patterns by id, which must be defined
    // elsewhere in the same document.
    out << R"svg(<svg class="legend" viewBox="0 0 760 46" role="img" aria-labelledby="legend-title"><title id="legend-title">Legend of the item plots</title>
<line x1="4" y1="11" x2="44" y2="11" stroke="#0072B2" stroke-width="2.6"/><text x="50" y="15" font-size="12">reference group</text>
<line x1="200" y1="11" x2="240" y2="11" stroke="#D55E00" stroke-width="2.6" stroke-dasharray="7 4"/><text x="246" y="15" font-size="12">focal group, on the reference scale</text>
<circle cx="520" cy="11" r="4.5" fill="#fff" stroke="#000" stroke-width="1.8"/><text x="530" y="15" font-size="12">crossing point</text>
<rect x="4" y="27" width="40" height="14" fill="url(#hatch-reference)" stroke="#0072B2" stroke-width="0.8"/><text x="50" y="38" font-size="12">reference curve above: favours the reference group</text>
<rect x="400" y="27" width="40" height="14" fill="url(#hatch-focal)" stroke="#D55E00" stroke-width="0.8"/><text x="446" y="38" font-size="12">focal curve above: favours the focal group</text>
</svg>
)svg";
}

// Draws one card for each selected item. The range is worked out once and shared, so the cards
// have the same ability axis and can be compared.
void write_items(const Outcome& o, const StatisticChart& chart, const Selection& shown,
                 const std::vector<FlagTest>& tests, std::ostream& out) {
    const PlotRange range = plot_range(o.run.theta_low, o.run.theta_high);
    out << "<section id=\"items\">\n<h2>Item characteristic curves</h2>\n";
    if (!shown.every_item) {
        write_cut_note(chart, shown, shown.plotted, "plots are shown for flagged items only",
                       "plot", "Every item is in the chart and in the CSV output.", out);
    }
    if (!range.shaded) {
        out << "<p class=\"note\">The interval is empty, so nothing is shaded; the curves are drawn "
               "from \u03b8 = "
            << number(range.lo) << " to " << number(range.hi) << ".</p>\n";
    }
    // The early return has to close the section itself; the legend is left out too, as there is
    // nothing for it to explain.
    if (shown.plotted.empty()) {
        out << "</section>\n";
        return;
    }
    write_legend(out);
    out << "<div class=\"items\">\n";
    for (std::size_t i : shown.plotted) {
        const ItemPlot plot = item_plot(o, i, range, PLOT_SAMPLES);
        // The id "item-N", counted from 1, is what a link to the card has to name; it must keep
        // the numbering used in the items table.
        out << "<figure class=\"item" << (flagged_on_page(o, chart, i) ? " flagged" : "")
            << "\" id=\"item-" << i + 1 << "\" data-item=\"" << i + 1 << "\">\n";
        write_item_svg(plot, range, static_cast<int>(i + 1), item_title(o, i), out);
        // A polytomous item gets a second picture with the curves of its categories, over the same
        // range and number of samples as the first.
        if (o.is_polytomous_item(i))
            write_category_svg(category_curves(o, i, range, PLOT_SAMPLES), range,
                               static_cast<int>(i + 1), item_title(o, i), out);
        write_caption(o, i, plot, range, tests, out);
        out << "</figure>\n";
    }
    out << "</div>\n</section>\n";
}

}  // namespace

// The chart comes before the selection and the tests before the table, since each is an input of
// the next. They are made before the first tag is written and stay unchanged from then on.
void write_page(const Outcome& o, std::ostream& out) {
    const std::string title = o.title.empty() ? std::string("TORVEX run") : o.title;
    const StatisticChart chart = statistic_chart(o);
    const Selection shown = select_items(o, chart);
    const std::vector<FlagTest> tests = flag_tests(o);
    const ItemsTable table = items_table(o, tests);
    out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
           "<meta name=\"generator\" content=\"TORVEX "
        << escaped(o.version) << "\">\n<title>" << escaped(title)
        << " \u2013 differential item functioning</title>\n<style>" << STYLE;
    // The rules depend on this run's columns, so they are written after the fixed STYLE and while
    // the style element is still open.
    write_group_rules(table.columns, table.groups, out);
    out << "</style>\n</head>\n<body>\n" << PATTERNS;
    out << "<header>\n<h1>" << escaped(title) << "</h1>\n";
    write_summary(o, chart, tests, out);
    // Optional sections are linked only if the run has something for them, and the links keep the
    // order in which the sections are written below.
    out << "</header>\n<nav><a href=\"#table\">Table</a><a href=\"#chart\">Chart</a>"
        << (o.replication && !outcome::replicated_indices(o).empty()
                ? "<a href=\"#replication\">Replication</a>"
                : "")
        << (o.calibrations[0] || o.calibrations[1] ? "<a href=\"#calibration\">Calibration</a>" : "")
        << (o.linking ? "<a href=\"#linking\">Linking</a>" : "")
        << "<a href=\"#items\">Item curves</a></nav>\n<main>\n";

    // The items table first: what a reader sorts, filters and prints.
    out << "<section id=\"table\">\n<h2>Items</h2>\n";
    // Only a cut selection needs the note; otherwise the table simply holds each item.
    if (!shown.every_item) {
        // A bank of more than ALL_SHOWN items: the table holds its flagged
        // items (at most MOST_ROWS), said above the table itself.
        const std::size_t rows = shown.tabled.size(), flagged = shown.ranked.size();
        out << "<p class=\"note\" id=\"table-note\">";
        // Being shorter than the ranked list means that the limit on rows was reached, so the note
        // says by what measure the rows were chosen.
        if (rows < flagged)
            out << "The table holds " << rows << " of the " << flagged << " flagged items of "
                << chart.values.size() << " (those farthest from 0 on " << escaped(chart.name)
                << "), in item order";
        else
            out << "The table holds the " << rows << " flagged item" << (rows == 1 ? "" : "s")
                << " of " << chart.values.size();
        out << "; the CSV output holds every item. (A test of more than " << ALL_SHOWN
            << " items shows its flagged items only.)</p>\n";
    }
    out << "<p>The figures of the CSV output rounded to four significant digits (the CSV and "
           "JSON outputs keep full precision); a statistic not computed for an item says why. "
           "Rows of flagged items are marked; a* and b* are the focal parameters on the "
           "reference scale; an item's number leads to its card. The variances and covariances of "
           "the parameters are in the CSV and JSON outputs.</p>\n";
    // Both vectors are indexed by item and not by table row, so they have the length of the whole
    // run even if the table is cut.
    std::vector<bool> has_card(o.status.size(), false), line_flagged(o.status.size(), false);
    // Only plotted items have a card on the page; a link from any other row would lead nowhere.
    for (std::size_t i : shown.plotted) has_card[i] = true;
    // Without tests, the chart's cutoff line decides which rows are marked; with tests this vector
    // stays false.
    if (tests.empty())
        for (std::size_t i = 0; i < o.status.size(); ++i) line_flagged[i] = chart.flagged[i];
    // This call, the rows and the end together make up one table, so they have to run in this
    // order with nothing written between them.
    write_table_start(table.columns, table.groups, table.filters, shown.tabled.size(), out);
    write_items_rows(o, tests, shown.tabled, has_card, line_flagged, out);
    write_table_end(out);
    out << "</section>\n";

    out << "<section id=\"chart\">\n<h2>" << escaped(chart.name) << " of every item</h2>\n";
    // The extra words depend on the chart's name containing "linking error"; if that name is
    // reworded, this search has to change with it.
    out << "<p>The chart shows " << escaped(chart.name)
        << (chart.name.find("linking error") != std::string::npos
                ? ", the linking-aware test (the error of A and K carried into it)"
                : "")
        << ".</p>\n";
    write_chart_svg(chart, o.labels, shown.ranked, "chart", out);
    out << "<p>" << escaped(chart.note) << "</p>\n</section>\n";
    // Called whether or not the run has such data: the linking writer, for one, returns without
    // output when there is no record. The item cards come last.
    write_replication_section(o, tests, out);
    write_calibration_section(o, out);
    write_linking_section(o, out);
    write_items(o, chart, shown, tests, out);
    out << "</main>\n<footer>Written by TORVEX " << escaped(o.version)
        << ".</footer>\n</body>\n</html>\n";
}

}  // namespace torvex::html

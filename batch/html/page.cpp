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
#include "html/text.hpp"
#include "outcome/fields.hpp"

namespace torvex::html {
namespace {

using outcome::Outcome;
using outcome::Statistic;
using outcome::StatisticFields;
using outcome::Status;

// "two-parameter logistic", "three-parameter logistic with a fixed c".
std::string model_name(ModelKind kind) {
    const ModelInfo& m = model_info(kind);
    const char* c = m.fixed_c ? " with a fixed c" : m.free_c ? ", c estimated in each group" : "";
    return std::string(parameters_words(kind)) + " logistic" + c;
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

std::string item_title(const Outcome& o, std::size_t i) {
    const std::string label = label_of(o, i);
    return "Item " + std::to_string(i + 1) + (label.empty() ? "" : ": " + label);
}

void write_summary(const Outcome& o, const StatisticChart& chart, std::ostream& out) {
    const std::size_t n = o.status.size();
    out << "<dl class=\"summary\">\n";
    out << "<dt>Model</dt><dd>" << model_name(o.run.model) << ", "
        << (o.run.has_matrices ? "with" : "without") << " variance-covariance matrices</dd>\n";
    out << "<dt>Items</dt><dd>" << n << "</dd>\n";
    out << "<dt>Scaling constant D</dt><dd>" << number(o.run.D) << "</dd>\n";
    out << "<dt>Interval</dt><dd>\u03b8 from " << number(o.run.theta_low) << " to " << number(o.run.theta_high)
        << "</dd>\n";
    out << "<dt>Equating</dt><dd>A = " << rounded(o.run.equating.A)
        << ", K = " << rounded(o.run.equating.K) << ": ";
    if (o.linking) {
        const std::size_t rounds = o.linking->rounds.size();
        out << "computed by linking from the anchor items, " << rounds
            << (rounds == 1 ? " round" : " rounds") << " (<a href=\"#linking\">linking</a>)";
        if (const auto& e = o.linking->error)
            out << "; standard errors A " << rounded(e->se_A) << ", K " << rounded(e->se_K)
                << ", carried into the linked tests";
    } else {
        out << "given";
    }
    out << "</dd>\n<dt>Flagged items</dt><dd>";
    bool any = false;
    for (const StatisticFields& s : outcome::statistic_fields()) {
        if (s.family == nullptr) continue;
        std::size_t items_tested = 0, flagged = 0;
        const outcome::PFamily& family = o.*s.family;
        for (std::size_t i = 0; i < n; ++i) {
            if (!tested(o, i, s.statistic)) continue;
            ++items_tested;
            if (i < family.flagged.size() && family.flagged[i]) ++flagged;
        }
        if (items_tested == 0) continue;
        out << (any ? "; " : "") << test_name(s.statistic) << ": " << flagged << " of "
            << items_tested;
        any = true;
    }
    if (any) {
        out << " (\u03b1 = " << number(o.alpha) << ", " << adjustment_name(o.adjust) << ")";
    } else if (!chart.lines.empty()) {
        std::size_t flagged = 0;
        for (bool f : chart.flagged) flagged += f;
        out << escaped(chart.name) << " above " << number(chart.lines.front()) << ": " << flagged;
    } else {
        out << "no test was made (no variance-covariance matrices)";
    }
    if (o.replication) {
        const replication::Settings& r = o.replication->settings;
        out << "</dd>\n<dt>Replication</dt><dd>" << r.draws << " draws per item, seed " << r.seed
            << ", null " << replication::null_word(r.null) << ", covariance: reference "
            << replication::covariance_word(o.replication->drawing[0].covariance) << ", focal "
            << replication::covariance_word(o.replication->drawing[1].covariance)
            << "; flagged:";
        const char* separator = " ";
        for (const replication::IndexInfo& info : outcome::replicated_indices(o)) {
            std::size_t replicated = 0, flagged = 0;
            const outcome::PFamily& family = o.replication->families[static_cast<int>(info.index)];
            for (std::size_t i = 0; i < n; ++i) {
                replicated += o.replication->items[i][info.index].status == Status::Computed;
                flagged += family.flagged[i];
            }
            out << separator << info.name << " " << flagged << " of " << replicated;
            separator = ", ";
        }
    }
    out << "</dd>\n<dt>Program</dt><dd>TORVEX " << escaped(o.version) << "</dd>\n</dl>\n";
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
    auto area = [&](Statistic s, const char* name, const std::vector<float>& values) {
        if (outcome::values_shown(outcome::status_of(o, i, s))) {
            areas.push_back(std::string(name) + " " + rounded(values[i]));
        }
    };
    area(Statistic::CSA, "CSA", o.results.closed_signed_area);
    area(Statistic::CUA, "CUA", o.results.closed_unsigned_area);
    area(Statistic::EUA, "EUA", o.results.unsigned_area);
    area(Statistic::ESA, "ESA", o.results.signed_area);
    // Every tested statistic with its p-value, and the adjusted p-value the
    // flag follows, so that the card shows each p-value that flagged it.
    const bool adjusted = o.adjust != linking::Adjustment::None;
    for (const StatisticFields& s : outcome::statistic_fields()) {
        if (s.family == nullptr) continue;
        const Status status = outcome::status_of(o, i, s.statistic);
        if (status == Status::NotForModel || status == Status::NoLinking || !o.run.has_matrices)
            continue;
        const char* name = test_name(s.statistic);
        if (!outcome::values_shown(status)) {
            tests.push_back(std::string(name) + ": " + reason(status));
            continue;
        }
        const std::vector<float>& values = o.results.*(s.values.back().column);
        std::string text = std::string(name) + " " + rounded(values[i]);
        if (tested(o, i, s.statistic)) {
            text += ", p " + rounded((o.results.*s.p)[i]);
            if (adjusted) text += " (adjusted " + rounded((o.*s.family).adjusted[i]) + ")";
        }
        tests.push_back(text);
    }
    // Each replicated index's replication p-value and its cutoff (the
    // index's own (1 - alpha) point of the draws), flagged ones marked.
    std::vector<std::string> replicated;
    for (const replication::IndexInfo& info : outcome::replicated_indices(o)) {
        const replication::IndexReplication& r = o.replication->items[i][info.index];
        const outcome::PFamily& family = o.replication->families[static_cast<int>(info.index)];
        std::string text = std::string("replication ") + info.name;
        if (r.status != Status::Computed) {
            replicated.push_back(text + ": " + reason(r.status));
            continue;
        }
        text += " p " + rounded(r.p);
        if (adjusted) text += " (adjusted " + rounded(family.adjusted[i]) + ")";
        text += ", cutoff " + rounded(r.cutoff);
        if (family.flagged[i]) text += ", flagged";
        replicated.push_back(text);
    }
    for (const std::vector<std::string>* line : {&areas, &tests, &replicated}) {
        if (line->empty()) continue;
        for (std::size_t k = 0; k < line->size(); ++k) out << (k ? " \u00b7 " : "") << (*line)[k];
        out << "<br>";
    }
    if (plot.closed_form.kind == Crossing::Kind::At) {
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
    out << "<p class=\"note\">This test has " << chart.values.size() << " items, more than "
        << ALL_SHOWN << ": " << what << ", ";
    if (items.size() < shown.ranked.size()) {
        out << "the " << items.size() << " of the " << shown.ranked.size()
            << " flagged items farthest from 0 on " << escaped(chart.name);
    } else {
        out << items.size() << ' ' << unit << (items.size() == 1 ? "" : "s");
    }
    out << ", in item order. " << rest << "</p>\n";
}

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

void write_items(const Outcome& o, const StatisticChart& chart, const Selection& shown,
                 std::ostream& out) {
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
    if (shown.plotted.empty()) {
        out << "</section>\n";
        return;
    }
    write_legend(out);
    out << "<div class=\"items\">\n";
    for (std::size_t i : shown.plotted) {
        const ItemPlot plot = item_plot(o, i, range, PLOT_SAMPLES);
        out << "<figure class=\"item" << (flagged_on_page(o, chart, i) ? " flagged" : "")
            << "\" id=\"item-" << i + 1 << "\">\n";
        write_item_svg(plot, range, static_cast<int>(i + 1), item_title(o, i), out);
        write_caption(o, i, plot, range, out);
        out << "</figure>\n";
    }
    out << "</div>\n</section>\n";
}

}  // namespace

void write_page(const Outcome& o, std::ostream& out) {
    const std::string title = o.title.empty() ? std::string("TORVEX run") : o.title;
    const StatisticChart chart = statistic_chart(o);
    const Selection shown = select_items(o, chart);
    out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
           "<meta name=\"generator\" content=\"TORVEX "
        << escaped(o.version) << "\">\n<title>" << escaped(title)
        << " \u2013 differential item functioning</title>\n<style>" << STYLE
        << "</style>\n</head>\n<body>\n" << PATTERNS;
    out << "<header>\n<h1>" << escaped(title) << "</h1>\n";
    write_summary(o, chart, out);
    out << "</header>\n<nav><a href=\"#chart\">Chart</a>"
        << (o.replication && !outcome::replicated_indices(o).empty()
                ? "<a href=\"#replication\">Replication</a>"
                : "")
        << (o.calibrations[0] || o.calibrations[1] ? "<a href=\"#calibration\">Calibration</a>" : "")
        << (o.linking ? "<a href=\"#linking\">Linking</a>" : "")
        << "<a href=\"#items\">Item curves</a><a href=\"#table\">Table</a></nav>\n<main>\n";
    out << "<section id=\"chart\">\n<h2>" << escaped(chart.name) << " of every item</h2>\n";
    write_chart_svg(chart, o.labels, shown.ranked, out);
    out << "<p>" << escaped(chart.note) << "</p>\n</section>\n";
    write_replication_section(o, out);
    write_calibration_section(o, out);
    write_linking_section(o, out);
    write_items(o, chart, shown, out);
    out << "<section id=\"table\">\n<h2>Results</h2>\n";
    if (!shown.every_item) {
        write_cut_note(chart, shown, shown.tabled, "the tables hold flagged items only", "item",
                       "The CSV output holds every item.", out);
    }
    out << "<p>The figures of the CSV output rounded to four significant digits (the CSV and "
           "JSON outputs keep full precision); a statistic not computed for an item says why. "
           "Rows of flagged items are marked; a* and b* are the focal parameters on the "
           "reference scale. The variances and covariances of the parameters are in the CSV and "
           "JSON outputs.</p>\n";
    write_tables(o, shown.tabled, out);
    out << "</section>\n</main>\n<footer>Written by TORVEX " << escaped(o.version)
        << ".</footer>\n</body>\n</html>\n";
}

}  // namespace torvex::html

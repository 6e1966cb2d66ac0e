/*
 * Turns an outcome's replication results into HTML: a chart of each item's index divided by its
 * cutoff, and the section around it. The section writer asks for the chart first, since an empty
 * result means there is nothing to write, and it takes the items to name beside the chart from the
 * chart's own flags. The tables in between are read straight from the outcome. Both functions
 * dereference the optional replication and rely on the list of replicated indices being empty when
 * there is none.
 */
#include "html/replication_chart.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "html/text.hpp"
#include "outcome/fields.hpp"

namespace torvex::html {

using outcome::Outcome;
using replication::Index;

// Walks the replicated items once and appends one entry per item to both values and flagged, so a
// position in either vector is the item's number from 0. Items that cannot be charted keep their
// place with an empty value rather than being skipped, which would shift every later item onto the
// wrong label.
std::optional<StatisticChart> replication_chart(const Outcome& o) {
    const auto indices = outcome::replicated_indices(o);
    // This return has to stay ahead of the first use of o.replication below, which is dereferenced
    // without a test of its own.
    if (indices.empty()) return std::nullopt;
    const auto has = [&](Index index) {
        return std::any_of(indices.begin(), indices.end(),
                           [&](const replication::IndexInfo& info) { return info.index == index; });
    };
    // NCDIF wins when several indices were replicated; a list without it is charted as CUA.
    const replication::IndexInfo& info =
        replication::index_info(has(Index::NCDIF) ? Index::NCDIF : Index::CUA);
    StatisticChart c;
    std::string name = info.name;
    // The lambda takes an unsigned char because toupper is undefined for negative values, which a
    // plain char can hold.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char ch) { return std::toupper(ch); });
    c.name = name + " over its own replication cutoff";
    // Families are looked up by the index's numeric value, so the enumerators' values must agree
    // with the order of the families.
    const outcome::PFamily& family = o.replication->families[static_cast<int>(info.index)];
    std::size_t missing = 0;
    for (std::size_t i = 0; i < o.replication->items.size(); ++i) {
        const replication::IndexReplication& r = o.replication->items[i][info.index];
        // A signed index can exceed its cutoff on either side of 0, so it is compared by
        // magnitude: an observed -0.3 with a cutoff of 0.2 gives 1.5, not -1.5.
        const double value = info.is_signed ? std::fabs(r.observed) : r.observed;
        // A cutoff of 0 has no meaningful ratio, so such an item is left without a mark even
        // though its status is Computed.
        const bool shown = r.status == outcome::Status::Computed && r.cutoff > 0.0f;
        const double ratio = value / r.cutoff;
        // The finite test also drops a NaN observed value, which passes the status and cutoff
        // tests above.
        c.values.push_back(shown && std::isfinite(ratio) ? std::optional<float>(static_cast<float>(ratio))
                                                         : std::nullopt);
        c.flagged.push_back(shown && family.flagged[i]);
        // Looks at the value just pushed, so every reason for an empty slot is counted: a status
        // other than Computed, a cutoff that is not positive, or a ratio that is not finite.
        missing += c.values.back() ? 0 : 1;
    }
    c.lines = {1.0};
    c.note = "Each item's ";
    c.note += name;
    c.note += " divided by its own cutoff, the ";
    // The cutoff is an upper quantile of the draws: with alpha at 0.05 it is their 0.95 point.
    c.note += number(1.0 - o.alpha);
    c.note += " point of its ";
    c.note += std::to_string(o.replication->settings.draws);
    c.note += " draws; the line at 1 is every item's cutoff. Black marks are the items whose "
              "replication p-value";
    if (o.adjust != linking::Adjustment::None) c.note += " (adjusted)";
    c.note += " is below \u03b1 = ";
    c.note += number(o.alpha);
    c.note += ".";
    if (missing > 0) {
        c.note += " ";
        c.note += std::to_string(missing);
        c.note += missing == 1 ? " item has" : " items have";
        c.note += " no replication value (see the item's status) and no mark.";
    }
    return c;
}

// Writes straight to the stream in page order. The tests list decides which indices get a row in
// the second table and in what order, while the chart picks its index on its own.
void write_replication_section(const Outcome& o, const std::vector<FlagTest>& tests,
                               std::ostream& out) {
    const std::optional<StatisticChart> chart = replication_chart(o);
    if (!chart) return;
    std::vector<std::size_t> named;
    for (std::size_t i = 0; i < chart->flagged.size(); ++i)
        if (chart->flagged[i]) named.push_back(i);
    // Largest ratio first, and stable so that equal ratios stay in item order: items 2, 5 and 7
    // with ratios 1.2, 3.0 and 1.2 come out as 5, 2, 7.
    std::stable_sort(named.begin(), named.end(), [&](std::size_t x, std::size_t y) {
        return *chart->values[x] > *chart->values[y];
    });
    const replication::Settings& r = o.replication->settings;
    out << "<section id=\"replication\">\n<h2>Item parameter replication</h2>\n"
           "<table class=\"facts\" id=\"replication-settings\"><caption>Settings</caption><tbody>"
        << "<tr><th scope=\"row\">draws per item</th><td>" << r.draws << "</td></tr>"
        << "<tr><th scope=\"row\">seed</th><td>" << r.seed << "</td></tr>"
        << "<tr><th scope=\"row\">null hypothesis</th><td>" << replication::null_word(r.null) << "</td></tr>"
        << "<tr><th scope=\"row\">covariance of the draws</th><td>reference "
        << replication::covariance_word(o.replication->drawing[0].covariance) << ", focal "
        << replication::covariance_word(o.replication->drawing[1].covariance) << "</td></tr>"
        << "<tr><th scope=\"row\">A and K in the draws</th><td>"
        << (r.relink ? "linked again in every draw" : "fixed") << "</td></tr>"
        << "<tr><th scope=\"row\">cutoff</th><td>the " << number(1.0 - o.alpha)
        << " point of each item's draws</td></tr></tbody></table>\n";
    // Per index: the items it was replicated for, their observed values
    // against their cutoffs, and the flags after the adjustment.
    const bool adjusted = o.adjust != linking::Adjustment::None;
    out << "<table class=\"results\" id=\"replication-indices\"><caption>Each index's observed "
           "value against its cutoff (a signed index by its magnitude)</caption>\n<thead><tr>"
           "<th class=\"text\" scope=\"col\">index</th><th scope=\"col\">items</th>"
           "<th scope=\"col\">usable draws, fewest</th><th scope=\"col\">cutoff, smallest</th>"
           "<th scope=\"col\">cutoff, largest</th><th scope=\"col\">above its cutoff</th>"
           "<th scope=\"col\">p below \u03b1</th><th scope=\"col\">flagged"
        << (adjusted ? " (adjusted p)" : "") << "</th></tr></thead>\n<tbody>\n";
    // Tests of the other kinds share this list and are passed over, so the rows keep the relative
    // order the replication tests have in it.
    for (const FlagTest& t : tests) {
        if (t.kind != FlagTest::Kind::Replication) continue;
        const replication::IndexInfo& info = replication::index_info(t.index);
        const outcome::PFamily& family = o.replication->families[static_cast<int>(t.index)];
        std::size_t items = 0, above = 0, below = 0, flagged = 0;
        std::int32_t fewest = 0;
        float lo = 0.0f, hi = 0.0f;
        // Only computed items enter the row, so the items column can be smaller than the bank.
        // When no item was computed the row is still written, with zeros throughout.
        for (std::size_t i = 0; i < o.replication->items.size(); ++i) {
            const replication::IndexReplication& x = o.replication->items[i][t.index];
            if (x.status != outcome::Status::Computed) continue;
            // The first computed item seeds the three extremes, because items is still 0 then.
            // Cutoffs 0.012, 0.008 and 0.020 give lo 0.008 and hi 0.020; a minimum started from
            // the initial 0 would never leave it.
            fewest = items == 0 ? x.draws : std::min(fewest, x.draws);
            lo = items == 0 ? x.cutoff : std::min(lo, x.cutoff);
            hi = items == 0 ? x.cutoff : std::max(hi, x.cutoff);
            // Must come after the three lines above, which read items == 0 as a sign that nothing
            // has been seeded yet.
            ++items;
            // The comparison yields 0 or 1 and is strict, so a value exactly at its cutoff is not
            // counted.
            above += (info.is_signed ? std::fabs(x.observed) : x.observed) > x.cutoff;
            // This counts the unadjusted p-value, while the next line counts the family's flags.
            // With an adjustment in force the two columns can differ: at alpha 0.05 a p of 0.03
            // counts here, yet its item may be unflagged once adjusted.
            below += x.p < o.alpha;
            flagged += family.flagged[i];
        }
        // Cuts the 12 characters of the leading word and its space, as the column is already
        // headed index. Every replication test's name must begin with them, since substr throws on
        // a name shorter than that. The link targets the anchor whose fragment filters the items
        // table by this test's key.
        out << "<tr><td class=\"text\">" << t.name.substr(std::string("replication ").size())
            << "</td><td>" << items << "</td><td>" << fewest << "</td><td>" << rounded(lo)
            << "</td><td>" << rounded(hi) << "</td><td>" << above << "</td><td>" << below
            << "</td><td><a href=\"#flag-" << t.key << "\">" << flagged << "</a></td></tr>\n";
    }
    out << "</tbody></table>\n";
    // The test's DTF against its draws, each draw's DTF over every item.
    const replication::IndexReplication& dtf = o.replication->dtf;
    // The table is left out only when DTF does not apply to the model. Any other status that is
    // not Computed keeps the table, with the three number cells blank and the draws and the status
    // filled in to tell the reader why.
    if (dtf.status != outcome::Status::NotForModel) {
        const bool computed = dtf.status == outcome::Status::Computed;
        out << "<table class=\"results\" id=\"replication-dtf\"><caption>The test's DTF against "
               "its draws (each draw's DTF over the items drawn together)</caption>\n<thead><tr>"
               "<th scope=\"col\">DTF</th><th scope=\"col\">cutoff</th><th scope=\"col\">p</th>"
               "<th scope=\"col\">usable draws</th><th class=\"text\" scope=\"col\">status</th>"
               "</tr></thead>\n<tbody><tr><td>"
            << (computed ? rounded(dtf.observed) : "") << "</td><td>"
            << (computed ? rounded(dtf.cutoff) : "") << "</td><td>"
            << (computed ? rounded(dtf.p) : "") << "</td><td>" << dtf.draws
            << "</td><td class=\"text\">" << outcome::status_name(dtf.status)
            << "</td></tr></tbody></table>\n";
    }
    out << "<p>Each item's observed value, cutoff and p-values are in the "
           "table's replication columns and on its card.</p>\n<h3>"
        << escaped(chart->name) << "</h3>\n";
    // The named items are passed in ranked order, farthest above the cutoff first, not in item
    // order.
    write_chart_svg(*chart, o.labels, named, "replication-chart", out);
    out << "<p>" << escaped(chart->note) << "</p>\n</section>\n";
}

}  // namespace torvex::html

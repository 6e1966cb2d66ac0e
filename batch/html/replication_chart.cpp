/*
 * Scales each item's replicated index by that item's own cutoff, so that items with different
 * cutoffs can share one chart and one line. The chart is built first as plain data, with one value
 * and one flag per item plus a note; the section writer then ranks the flagged items and passes
 * everything to the common chart drawing. Without replicated indices no chart is made and nothing
 * is written.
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

std::optional<StatisticChart> replication_chart(const Outcome& o) {
    const auto indices = outcome::replicated_indices(o);
    if (indices.empty()) return std::nullopt;
    const auto has = [&](Index index) {
        return std::any_of(indices.begin(), indices.end(),
                           [&](const replication::IndexInfo& info) { return info.index == index; });
    };
    // CUA is the fallback and is not looked up, so a run with replicated indices but no NCDIF is
    // expected to have it.
    const replication::IndexInfo& info =
        replication::index_info(has(Index::NCDIF) ? Index::NCDIF : Index::CUA);
    StatisticChart c;
    std::string name = info.name;
    // The argument is taken as unsigned char because toupper is undefined for negative values
    // other than EOF.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char ch) { return std::toupper(ch); });
    c.name = name + " over its own replication cutoff";
    const outcome::PFamily& family = o.replication->families[static_cast<int>(info.index)];
    std::size_t missing = 0;
    for (std::size_t i = 0; i < o.replication->items.size(); ++i) {
        const replication::IndexReplication& r = o.replication->items[i][info.index];
        // A signed index is compared by its size: -0.3 against a cutoff of 0.2 gives 1.5, above
        // the line at 1.
        const double value = info.is_signed ? std::fabs(r.observed) : r.observed;
        const bool shown = r.status == outcome::Status::Computed && r.cutoff > 0.0f;
        const double ratio = value / r.cutoff;
        // An item without a usable ratio still gets an empty entry, so that positions in the chart
        // remain item numbers. The status and cutoff are checked first, and the finite test then
        // rejects a ratio that is infinite or NaN.
        c.values.push_back(shown && std::isfinite(ratio) ? std::optional<float>(static_cast<float>(ratio))
                                                         : std::nullopt);
        c.flagged.push_back(shown && family.flagged[i]);
        missing += c.values.back() ? 0 : 1;
    }
    c.lines = {1.0};
    c.note = "Each item's ";
    c.note += name;
    c.note += " divided by its own cutoff, the ";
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

void write_replication_section(const Outcome& o, std::ostream& out) {
    const std::optional<StatisticChart> chart = replication_chart(o);
    if (!chart) return;
    std::vector<std::size_t> named;
    for (std::size_t i = 0; i < chart->flagged.size(); ++i)
        if (chart->flagged[i]) named.push_back(i);
    // The list was built in item order and the sort is stable, so equal ratios stay in item order.
    std::stable_sort(named.begin(), named.end(), [&](std::size_t x, std::size_t y) {
        return *chart->values[x] > *chart->values[y];
    });
    out << "<section id=\"replication\">\n<h2>" << escaped(chart->name) << "</h2>\n";
    write_chart_svg(*chart, o.labels, named, out);
    out << "<p>" << escaped(chart->note) << "</p>\n</section>\n";
}

}  // namespace torvex::html

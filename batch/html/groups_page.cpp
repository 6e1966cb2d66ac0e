#include "html/groups_page.hpp"

#include <algorithm>
#include <numeric>
#include <string>

#include "html/chart.hpp"
#include "html/frame.hpp"
#include "html/item_plot.hpp"
#include "html/style.hpp"
#include "html/text.hpp"
#include "indices/curve.hpp"
#include "indices/item_curves.hpp"

namespace torvex::html {
namespace {

// A colour and a dash for each focal group, told apart in greyscale and by
// colour-blind readers (Okabe-Ito, after the reference's blue).
constexpr const char* GROUP_COLOURS[] = {"#D55E00", "#009E73", "#CC79A7", "#E69F00",
                                         "#56B4E9", "#000000", "#F0E442"};
constexpr const char* GROUP_DASHES[] = {"7 4", "2 3", "9 3 2 3", "4 4", "12 4", "1 2", "6 2"};

const outcome::PFamily& shown_family(const outcome::GroupsOutcome& g) {
    return g.linked ? g.wald_linked : g.wald;
}
const outcome::JointResult& shown_test(const outcome::GroupsOutcome& g, const outcome::JointItem& item) {
    return g.linked ? item.wald_linked : item.wald;
}

void polyline(const Frame& f, const Curve& c, float D, const char* style, std::ostream& out) {
    out << "<polyline " << style << " points=\"";
    for (int s = 0; s <= 80; ++s) {
        const double theta = f.x_lo + (f.x_hi - f.x_lo) * s / 80.0;
        const float p = curve_height(static_cast<float>(theta), D, c.a, c.b, c.c);
        out << (s ? " " : "") << coordinate(f.x(theta)) << "," << coordinate(f.y(p));
    }
    out << "\"/>\n";
}

// Heights already sampled (a polytomous item's expected scores over m, as
// its two-group plot has them).
void polyline(const Frame& f, const std::vector<float>& theta, const std::vector<float>& heights,
              const char* style, std::ostream& out) {
    out << "<polyline " << style << " points=\"";
    for (std::size_t s = 0; s < theta.size(); ++s)
        out << (s ? " " : "") << coordinate(f.x(theta[s])) << "," << coordinate(f.y(heights[s]));
    out << "\"/>\n";
}

// The first group's outcome holding joint item j, and the item's number in it.
std::pair<const outcome::Outcome*, std::size_t> first_holding(const outcome::GroupsOutcome& g,
                                                              const outcome::JointItem& item) {
    for (std::size_t k = 0; k < g.pairs.size(); ++k)
        if (item.items[k] > 0) return {&g.pairs[k], static_cast<std::size_t>(item.items[k] - 1)};
    return {nullptr, 0};
}

// One item's card: the reference curve and each group's holding the item
// (a polytomous item's expected-score curves, on an axis from 0 to m).
void write_card(const outcome::GroupsOutcome& g, std::size_t j, std::ostream& out) {
    const outcome::JointItem& item = g.joint[j];
    const auto [first, first_item] = first_holding(g, item);
    const bool polytomous = first != nullptr && first->is_polytomous_item(first_item);
    const PolytomousItem* reference_item =
        polytomous ? &first->polytomous->reference[first_item] : nullptr;
    const Frame f = item_frame(-4.0, 4.0);
    const bool flagged = shown_family(g).flagged[j];
    out << "<figure class=\"item" << (flagged ? " flagged" : "") << "\" id=\"item-" << j + 1
        << "\">\n<svg viewBox=\"0 0 " << ITEM_PLOT_WIDTH << " " << ITEM_PLOT_HEIGHT
        << "\" role=\"img\"><title>Item " << escaped(item.label)
        << ": the reference curve and every focal group's on the reference scale</title>\n";
    out << "<text class=\"plot-title\" x=\"" << ITEM_PLOT_WIDTH / 2 << "\" y=\"18\">Item "
        << escaped(item.label) << "</text>\n";
    out << "<rect class=\"frame\" x=\"" << coordinate(f.left) << "\" y=\"" << coordinate(f.top)
        << "\" width=\"" << coordinate(f.right - f.left) << "\" height=\""
        << coordinate(f.bottom - f.top) << "\"/>\n";
    for (int t = -4; t <= 4; t += 2)
        out << "<text class=\"x-tick\" x=\"" << coordinate(f.x(t)) << "\" y=\""
            << coordinate(f.bottom + 14) << "\">" << t << "</text>\n";
    for (double p : {0.0, 0.5, 1.0})
        out << "<text class=\"y-tick\" x=\"" << coordinate(f.left - 4) << "\" y=\""
            << coordinate(f.y(p) + 3) << "\">"
            << number(polytomous ? p * reference_item->steps : p) << "</text>\n";
    if (polytomous)
        out << "<text class=\"axis-label\" x=\"12\" y=\"" << coordinate((f.top + f.bottom) / 2)
            << "\" transform=\"rotate(-90 12 " << coordinate((f.top + f.bottom) / 2)
            << ")\">expected score</text>\n";
    out << "<text class=\"axis-label\" x=\"" << coordinate((f.left + f.right) / 2) << "\" y=\""
        << coordinate(f.bottom + 30) << "\">\u03b8 (reference scale)</text>\n";
    bool drawn_reference = false;
    for (std::size_t k = 0; k < g.pairs.size(); ++k) {
        if (item.items[k] == 0) continue;
        const outcome::Outcome& o = g.pairs[k];
        const auto i = static_cast<std::size_t>(item.items[k] - 1);
        const std::string style = "fill=\"none\" stroke-width=\"2.2\" stroke=\"" +
                                  std::string(GROUP_COLOURS[k % std::size(GROUP_COLOURS)]) +
                                  "\" stroke-dasharray=\"" +
                                  GROUP_DASHES[k % std::size(GROUP_DASHES)] + "\"";
        if (polytomous) {
            const ItemPlot plot = item_plot(o, i, PlotRange{-4.0f, 4.0f, false}, 81);
            if (!drawn_reference) {
                polyline(f, plot.theta, plot.reference, "class=\"reference\"", out);
                drawn_reference = true;
            }
            out << "<g><title>" << escaped(g.names[k]) << "</title>\n";
            polyline(f, plot.theta, plot.focal, style.c_str(), out);
            out << "</g>\n";
            continue;
        }
        const ItemCurves curves = item_curves(o.run, o.reference.item(i), o.focal.item(i));
        if (!drawn_reference) {
            polyline(f, curves.reference, o.run.D, "class=\"reference\"", out);
            drawn_reference = true;
        }
        out << "<g><title>" << escaped(g.names[k]) << "</title>\n";
        polyline(f, curves.focal, o.run.D, style.c_str(), out);
        out << "</g>\n";
    }
    out << "</svg>\n<figcaption>";
    if (flagged) out << "<span class=\"badge\">flagged</span>";
    if (polytomous) {
        // The item's model and the reference's parameters.
        out << escaped(item_model_name(first->polytomous->models[first_item])) << ", "
            << reference_item->categories() << " categories: a " << rounded(static_cast<float>(reference_item->a))
            << ", b";
        for (int k = 0; k < reference_item->steps; ++k)
            out << (k ? ", " : " ") << rounded(static_cast<float>(reference_item->b[static_cast<std::size_t>(k)]));
        out << " (reference); ";
    }
    const outcome::JointResult& t = shown_test(g, item);
    if (t.status == outcome::Status::Computed)
        out << "joint \u03c7\u00b2 " << rounded(t.statistic) << " (df " << t.df << "), p "
            << rounded(t.p_value);
    else
        out << "joint test: " << outcome::status_name(t.status);
    out << "; " << item.groups << (item.groups == 1 ? " group" : " groups") << "</figcaption>\n</figure>\n";
}

}  // namespace

void write_groups_page(const outcome::GroupsOutcome& g, std::ostream& out) {
    const std::string title =
        g.pairs.empty() || g.pairs.front().title.empty() ? std::string("TORVEX run") : g.pairs.front().title;
    const std::string version = g.pairs.empty() ? std::string() : g.pairs.front().version;
    out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
           "<title>"
        << escaped(title) << " \u2013 several focal groups</title>\n<style>" << STYLE
        << "</style>\n</head>\n<body>\n<header>\n<h1>" << escaped(title) << "</h1>\n";
    out << "<dl class=\"summary\">\n<dt>Focal groups</dt><dd>" << g.names.size()
        << ", each against the reference</dd>\n<dt>Items</dt><dd>" << g.joint.size()
        << "</dd>\n<dt>Wald tests' parameters</dt><dd>" << escaped(g.parameterisation) << "</dd>\n";
    for (std::size_t k = 0; k < g.pairs.size(); ++k)
        out << "<dt><span style=\"color:" << GROUP_COLOURS[k % std::size(GROUP_COLOURS)] << "\">\u25a0</span> "
            << escaped(g.names[k]) << "</dt><dd>A = " << rounded(g.pairs[k].run.equating.A)
            << ", K = " << rounded(g.pairs[k].run.equating.K) << ", " << g.pairs[k].status.size()
            << " items</dd>\n";
    out << "</dl>\n</header>\n<main>\n";

    // The chart: the joint statistic of every item in increasing order.
    const outcome::PFamily& family = shown_family(g);
    StatisticChart chart;
    chart.name = g.linked ? "Joint Wald \u03c7\u00b2 with the linking error" : "Joint Wald \u03c7\u00b2";
    std::vector<std::string> labels;
    for (std::size_t j = 0; j < g.joint.size(); ++j) {
        const outcome::JointResult& t = shown_test(g, g.joint[j]);
        chart.values.push_back(t.status == outcome::Status::Computed ? std::optional<float>(t.statistic)
                                                                       : std::nullopt);
        chart.flagged.push_back(family.flagged[j]);
        labels.push_back(g.joint[j].label);
    }
    chart.note = "Flagged (black): the joint test's adjusted p-value below alpha; the degrees of "
                 "freedom grow with the groups that hold an item.";
    std::vector<std::size_t> ranked;
    for (std::size_t j = 0; j < g.joint.size(); ++j)
        if (family.flagged[j]) ranked.push_back(j);
    std::stable_sort(ranked.begin(), ranked.end(), [&](std::size_t x, std::size_t y) {
        return *chart.values[x] > *chart.values[y];
    });
    if (!g.pairs.empty() && g.pairs.front().run.has_matrices) {
        out << "<section id=\"chart\">\n<h2>" << escaped(chart.name) << " of every item</h2>\n";
        write_chart_svg(chart, labels, ranked, out);
        out << "<p>" << escaped(chart.note) << "</p>\n</section>\n";
    }

    // The cards: every item, or past MOST_GROUP_CARDS the flagged ones.
    std::vector<std::size_t> cards(g.joint.size());
    std::iota(cards.begin(), cards.end(), std::size_t{0});
    if (cards.size() > MOST_GROUP_CARDS) {
        cards.assign(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(
                                                         std::min(ranked.size(), MOST_GROUP_CARDS)));
        std::sort(cards.begin(), cards.end());
    }
    out << "<section id=\"items\">\n<h2>Item curves</h2>\n<p class=\"legend\">The reference "
           "curve (solid blue) and each focal group's on the reference scale:";
    for (std::size_t k = 0; k < g.names.size(); ++k)
        out << " <svg style=\"display:inline;width:36px;height:10px\" viewBox=\"0 0 36 10\" "
               "aria-hidden=\"true\"><line x1=\"0\" y1=\"5\" x2=\"36\" y2=\"5\" stroke-width=\"2.2\" stroke=\""
            << GROUP_COLOURS[k % std::size(GROUP_COLOURS)] << "\" stroke-dasharray=\""
            << GROUP_DASHES[k % std::size(GROUP_DASHES)] << "\"/></svg> " << escaped(g.names[k])
            << (k + 1 < g.names.size() ? "," : ".");
    if (cards.size() < g.joint.size())
        out << " The " << cards.size() << " flagged items with the largest statistics; the CSV "
               "outputs hold every item.";
    out << "</p>\n<div class=\"items\">\n";
    for (std::size_t j : cards) write_card(g, j, out);
    out << "</div>\n</section>\n</main>\n<footer>Written by TORVEX " << escaped(version)
        << ".</footer>\n</body>\n</html>\n";
}

}  // namespace torvex::html

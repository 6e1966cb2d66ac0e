/*
 * Turns the linking record of an outcome into one HTML section: a paragraph on how A and K were
 * found, scatter plots of the anchors, and a table of the rounds. write_linking_section takes the
 * anchors of the first round, marks each by whether the last round still holds it, and passes the
 * points to scatter, which draws one complete SVG per parameter. Text goes straight to the stream
 * in document order, so a tag opened early has to be closed later on the same path.
 */
#include "html/linking_section.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "html/chart.hpp"
#include "html/frame.hpp"
#include "html/text.hpp"

namespace torvex::html {
namespace {

using outcome::Outcome;

// An empty list gives "none", so the cell of a round that flagged nothing is not left blank; {3,
// 7} gives "3, 7".
std::string item_list(const std::vector<int>& items) {
    if (items.empty()) return "none";
    std::string text;
    for (std::size_t k = 0; k < items.size(); ++k) {
        if (k > 0) text += ", ";
        text += std::to_string(items[k]);
    }
    return text;
}

// One anchor's point: reference value against equated focal value.
struct Point {
    // Counted from 1, as shown to the reader; it is not an index into the parameter vectors.
    int item;
    float x, y;
    bool kept;  // still an anchor in the last round
};

// Both axes share one range, so the identity line runs from corner to corner of the frame and
// points can be judged by their distance from it. The id ties the title to aria-labelledby, so it
// must be unique on the page; it is written as it stands, while `what` is escaped.
void scatter(const std::string& id, const std::string& what, const std::vector<Point>& points,
             std::ostream& out) {
    constexpr double W = 360.0, H = 330.0;
    double lo = INFINITY, hi = -INFINITY;
    for (const Point& p : points) {
        for (float v : {p.x, p.y}) {
            // Each coordinate is tested alone: a point with one finite value still widens the
            // range, though it is not drawn below.
            if (!std::isfinite(v)) continue;
            lo = std::min(lo, static_cast<double>(v));
            hi = std::max(hi, static_cast<double>(v));
        }
    }
    // Written as a negation to catch both an empty range (no finite value) and one of zero width.
    // A single value 0.5 gives -0.5 to 1.5, no value at all gives -1 to 1; without this the scale
    // would have no width to divide by.
    if (!(hi > lo)) {
        lo = std::isfinite(lo) ? lo - 1 : -1;
        hi = lo + 2;
    }
    // Keeps the outermost markers off the frame: 0 to 2 becomes -0.16 to 2.16.
    const double pad = (hi - lo) * 0.08;
    lo -= pad;
    hi += pad;
    // The wider margins, 56 on the left and 46 below, hold the tick labels and the axis titles.
    const Frame f{56.0, W - 14.0, 30.0, H - 46.0, lo, hi, lo, hi};
    out << "<svg class=\"scatter\" viewBox=\"0 0 " << W << ' ' << H
        << "\" role=\"img\" aria-labelledby=\"" << id << "\">\n<title id=\"" << id << "\">"
        << escaped(what) << " of the anchor items: reference against equated focal</title>\n";
    out << "<text class=\"plot-title\" x=\"" << W / 2 << "\" y=\"18\">" << escaped(what)
        << " of the anchors</text>\n";
    // One set of ticks serves both axes because their ranges are the same. Each value is computed
    // as first + k * step rather than by repeated adding, so rounding errors do not pile up.
    const Ticks t = ticks(lo, hi, 6);
    out << "<g class=\"grid\">";
    for (int k = 0; k < t.count; ++k) {
        const double v = t.first + k * t.step;
        out << "<line x1=\"" << coordinate(f.x(v)) << "\" y1=\"" << f.top << "\" x2=\""
            << coordinate(f.x(v)) << "\" y2=\"" << f.bottom << "\"/><line x1=\"" << f.left
            << "\" y1=\"" << coordinate(f.y(v)) << "\" x2=\"" << f.right << "\" y2=\""
            << coordinate(f.y(v)) << "\"/>";
    }
    out << "</g>\n<g class=\"tick-labels\">";
    for (int k = 0; k < t.count; ++k) {
        const double v = t.first + k * t.step;
        const std::string label = tick_text(v, t.step);
        out << "<text class=\"x-tick\" x=\"" << coordinate(f.x(v)) << "\" y=\"" << f.bottom + 13
            << "\">" << label << "</text><text class=\"y-tick\" x=\"" << f.left - 5 << "\" y=\""
            << coordinate(f.y(v) + 3.5) << "\">" << label << "</text>";
    }
    // The same two values go through both scales, which makes this the line y = x.
    out << "</g>\n<line class=\"identity\" x1=\"" << coordinate(f.x(lo)) << "\" y1=\""
        << coordinate(f.y(lo)) << "\" x2=\"" << coordinate(f.x(hi)) << "\" y2=\""
        << coordinate(f.y(hi)) << "\"><title>identity line</title></line>\n";
    for (const Point& p : points) {
        // A NaN or infinity has no place in the plot and would end up as an invalid SVG
        // coordinate.
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
        const std::string x = coordinate(f.x(p.x)), y = coordinate(f.y(p.y));
        const std::string tip = "<title>item " + std::to_string(p.item) + ": " + rounded(p.x) +
                                " and " + rounded(p.y) + (p.kept ? "" : ", taken out") + "</title>";
        if (p.kept) {
            out << "<circle class=\"anchor\" cx=\"" << x << "\" cy=\"" << y << "\" r=\"4\">" << tip
                << "</circle>\n";
        } else {
            // The cross reaches 5 units each way from its centre, so the positions are needed
            // again as numbers; x and y above are already text.
            const double cx = f.x(p.x), cy = f.y(p.y);
            out << "<path class=\"purified\" d=\"M" << coordinate(cx - 5) << ' ' << coordinate(cy - 5)
                << "L" << coordinate(cx + 5) << ' ' << coordinate(cy + 5) << "M"
                << coordinate(cx - 5) << ' ' << coordinate(cy + 5) << "L" << coordinate(cx + 5)
                << ' ' << coordinate(cy - 5) << "\">" << tip << "</path>\n";
        }
    }
    // SVG paints in document order, so the frame comes out on top of the grid and the markers.
    out << "<rect class=\"frame\" x=\"" << f.left << "\" y=\"" << f.top << "\" width=\""
        << f.right - f.left << "\" height=\"" << f.bottom - f.top << "\"/>\n";
    out << "<text class=\"axis-label\" x=\"" << (f.left + f.right) / 2 << "\" y=\"" << H - 10
        << "\">reference " << escaped(what) << "</text>\n";
    // The move comes before the turn, so the text rotates about its own middle position and not
    // about the corner of the picture.
    out << "<text class=\"axis-label\" transform=\"translate(16 " << (f.top + f.bottom) / 2
        << ") rotate(-90)\">equated focal " << escaped(what) << "</text>\n</svg>\n";
}

}  // namespace

// Returns string literals, so the pointer stays valid and the caller frees nothing. The words go
// into the HTML unescaped, both here and in the page's summary, so they must not contain markup
// characters.
const char* method_name(linking::Method m) {
    switch (m) {
        case linking::Method::Given: return "given constants";
        case linking::Method::MeanMean: return "mean-mean";
        case linking::Method::MeanSigma: return "mean-sigma";
        case linking::Method::Haebara: return "Haebara's criterion";
        case linking::Method::StockingLord: return "the Stocking-Lord criterion";
    }
    return "?";
}


// Returns before the first tag when there is no record; write_page tests the same field before it
// links to #linking, and the two conditions have to stay alike.
void write_linking_section(const Outcome& o, std::ostream& out) {
    if (!o.linking) return;
    const outcome::LinkingRecord& l = *o.linking;
    out << "<section id=\"linking\">\n<h2>Linking</h2>\n<p>A and K were computed by "
        << method_name(l.settings.method) << " from the anchor items";
    // Only these two methods get the words on ability points and weights; for the others the
    // sentence ends after the anchor items.
    if (l.settings.method == linking::Method::Haebara ||
        l.settings.method == linking::Method::StockingLord) {
        const linking::Criterion& c = l.settings.criterion;
        if (c.rule == linking::Rule::GaussHermite)
            out << ", over " << c.points << " Gauss-Hermite points for a standard normal ability";
        else
            out << ", over " << c.points << " abilities from " << number(c.lo) << " to "
                << number(c.hi) << " with " << (c.normal_weights ? "normal" : "equal")
                << " weights";
        out << (c.symmetric ? ", on both scales" : "");
    }
    out << ".";
    if (l.settings.purify.enabled) {
        const linking::Purification& p = l.settings.purify;
        // With no statistic set the sentence names Lord's chi-square, so this fallback has to
        // agree with the one the purification uses.
        out << " Purification took out the anchors flagged by "
            << flag_statistic_name(p.statistic.value_or(linking::FlagStatistic::LordChiSquare));
        // A threshold takes the place of α, so the level and the adjustment of p-values are told
        // only without one.
        if (p.threshold) out << " above " << number(*p.threshold);
        else {
            out << " at \u03b1 = " << number(p.alpha);
            if (p.adjust != linking::Adjustment::None)
                out << " (p-values adjusted by " << linking::adjustment_word(p.adjust) << ")";
        }
        out << ", in at most " << p.max_rounds << " rounds; it "
            << (l.settled ? "settled" : "did not settle") << " after " << l.rounds.size()
            << (l.rounds.size() == 1 ? " round." : " rounds.");
    }
    if (l.error) {
        out << " Standard errors of the final constants (delta method, from the "
            << (l.error->full_matrices ? "covariance files" : "items' own blocks")
            << "): A " << rounded(l.error->se_A) << ", K " << rounded(l.error->se_K) << ".";
    }
    out << "</p>\n";

    if (!l.rounds.empty()) {
        // The first round has the anchors before any was taken out; starting from the last would
        // lose the very items to be drawn as crosses.
        const std::vector<int>& first = l.rounds.front().anchors;
        const std::vector<int>& last = l.rounds.back().anchors;
        std::vector<Point> b_points, a_points;
        for (int item : first) {
            // Item numbers start at 1, so item 1 is index 0; a number outside the equated b values
            // is skipped before it is used as an index.
            if (item < 1 || static_cast<std::size_t>(item) > o.focal_b_equated.size()) continue;
            const std::size_t i = static_cast<std::size_t>(item - 1);
            // With first {1, 2, 3} and last {1, 3}, item 2 is not kept and appears as a cross.
            const bool kept = std::find(last.begin(), last.end(), item) != last.end();
            b_points.push_back({item, o.reference[Parameter::B][i], o.focal_b_equated[i], kept});
            // A model without its own a parameter leaves a_points empty, and the second plot is
            // then left out below.
            if (model_has(o.run.model, o.run.has_matrices, Parameter::A) && i < o.focal_a_equated.size()) {
                a_points.push_back({item, o.reference[Parameter::A][i], o.focal_a_equated[i], kept});
            }
        }
        out << "<div class=\"scatters\">\n";
        scatter("linking-b-title", "difficulty b", b_points, out);
        if (!a_points.empty()) scatter("linking-a-title", "discrimination a", a_points, out);
        out << "</div>\n<p class=\"legend-text\"><span class=\"key-anchor\">\u25cf</span> anchor in the "
               "last round &#160; <span class=\"key-purified\">\u00d7</span> taken out by "
               "purification &#160; dashed: identity line.</p>\n";
    }

    // Stands outside the test for rounds, so a record without rounds still gets the table, with an
    // empty body.
    out << "<table class=\"rounds\">\n<caption>Rounds of linking</caption>\n<thead><tr><th>round</th>"
           "<th>A</th><th>K</th><th>criterion</th><th>iterations</th><th>anchors</th>"
           "<th>flagged items</th></tr></thead>\n<tbody>\n";
    for (std::size_t r = 0; r < l.rounds.size(); ++r) {
        const outcome::LinkingRound& round = l.rounds[r];
        // The anchors are given as a count but the flagged items by number, so a reader can follow
        // which item led to the next round.
        out << "<tr><td>" << r + 1 << "</td><td>" << rounded(round.A) << "</td><td>"
            << rounded(round.K) << "</td><td>" << rounded(round.criterion) << "</td><td>"
            << round.iterations << "</td><td>" << round.anchors.size() << "</td><td class=\"list\">"
            << item_list(round.flagged) << "</td></tr>\n";
    }
    out << "</tbody>\n</table>\n</section>\n";
}

}  // namespace torvex::html

/*
 * Turns one item's sampled curves into SVG text written straight to the caller's stream. Both
 * writers build a Frame from the plotted range, which maps abilities and heights to drawing units,
 * then write the title, grid, tick labels, curves, frame and axis labels in that order. SVG paints
 * in document order, so what is written later lies on top. Points that are not finite are left out
 * on the way, so a bad parameter costs part of the drawing and not the whole of it. No state is
 * kept between calls.
 */
#include "html/item_svg.hpp"

#include <cmath>

#include "html/frame.hpp"
#include "html/text.hpp"

namespace torvex::html {
namespace {

bool finite(double x, double y) { return std::isfinite(x) && std::isfinite(y); }

// "x,y x,y ...", leaving out points that are not finite (a parameter that
// is not a number): an SVG point list cannot hold them.
std::string points(const Frame& f, const std::vector<float>& theta, const std::vector<float>& p) {
    std::string text;
    // The separator depends on the text so far and not on j, because the first samples may be
    // skipped. The neighbours of a skipped sample end up joined by a straight line.
    for (std::size_t j = 0; j < theta.size(); ++j) {
        const double x = f.x(theta[j]), y = f.y(p[j]);
        if (!finite(x, y)) continue;
        if (!text.empty()) text += ' ';
        text += coordinate(x) + ',' + coordinate(y);
    }
    return text;
}

// The outline of a shaded part: along the reference curve, back along the
// focal one.  Empty when a vertex is not finite.
std::string outline(const Frame& f, const ShadedPart& part) {
    std::string text;
    // This pass leaves a trailing space, which separates it from the way back. Vertices a and b
    // give a's reference, b's reference, b's focal, a's focal. One bad vertex drops the whole
    // part, since a polygon without it would shade a different area.
    for (const Vertex& v : part.vertices) {
        if (!finite(f.x(v.theta), f.y(v.reference)) || !finite(f.x(v.theta), f.y(v.focal))) return "";
        text += coordinate(f.x(v.theta)) + ',' + coordinate(f.y(v.reference)) + ' ';
    }
    for (auto v = part.vertices.rbegin(); v != part.vertices.rend(); ++v) {
        text += coordinate(f.x(v->theta)) + ',' + coordinate(f.y(v->focal));
        if (v + 1 != part.vertices.rend()) text += ' ';
    }
    return text;
}

}  // namespace

// The underscore in number_ keeps the parameter from hiding the function number(), which the
// crossing circles call below.
void write_item_svg(const ItemPlot& plot, const PlotRange& range, int number_,
                    const std::string& title, std::ostream& out) {
    const Frame f = item_frame(range.lo, range.hi);
    // The item number keeps the ids of different items' plots apart. The aria attributes refer to
    // these ids, so both must change together.
    const std::string id = "item-" + std::to_string(number_) + "-title";
    const std::string desc = "item-" + std::to_string(number_) + "-desc";
    out << "<svg class=\"item-plot\" viewBox=\"0 0 " << ITEM_PLOT_WIDTH << ' ' << ITEM_PLOT_HEIGHT
        << "\" role=\"img\" aria-labelledby=\"" << id << "\" aria-describedby=\"" << desc << "\">\n";
    out << "<title id=\"" << id << "\">" << escaped(title)
        << (plot.steps > 0
                ? ": reference and focal expected-score curves, expected score against ability"
                : ": reference and focal curves, probability of a correct answer against ability")
        << "</title>\n";
    // In words for a screen reader: what is drawn and where the curves cross.
    out << "<desc id=\"" << desc << "\">The reference curve solid blue, the focal curve dashed "
           "vermillion; between them hatched where the reference curve is above, dotted where the "
           "focal curve is; ";
    if (plot.crossings.empty()) {
        out << "the curves do not cross in the interval";
    } else {
        out << "the curves cross at \u03b8 = ";
        for (std::size_t k = 0; k < plot.crossings.size(); ++k)
            out << (k ? ", " : "") << rounded(plot.crossings[k].theta);
    }
    out << ".</desc>\n";
    // Shortening comes before escaping, so that the cut cannot fall inside an escape sequence.
    out << "<text class=\"plot-title\" x=\"" << ITEM_PLOT_WIDTH / 2 << "\" y=\"17\">"
        << escaped(shortened(title, 42)) << "</text>\n";

    // Grid and tick labels.
    out << "<g class=\"grid\">";
    // The grid lines and the labels below share these ticks, so they line up. Each position is
    // multiplied out from the first tick, so rounding errors do not add up.
    const Ticks xt = ticks(range.lo, range.hi, 8);
    for (int k = 0; k < xt.count; ++k) {
        const double x = f.x(xt.first + k * xt.step);
        out << "<line x1=\"" << coordinate(x) << "\" y1=\"" << f.top << "\" x2=\"" << coordinate(x)
            << "\" y2=\"" << f.bottom << "\"/>";
    }
    for (double p : {0.25, 0.5, 0.75}) {
        out << "<line x1=\"" << f.left << "\" y1=\"" << coordinate(f.y(p)) << "\" x2=\"" << f.right
            << "\" y2=\"" << coordinate(f.y(p)) << "\"/>";
    }
    out << "</g>\n<g class=\"tick-labels\">";
    for (int k = 0; k < xt.count; ++k) {
        const double value = xt.first + k * xt.step;
        out << "<text class=\"x-tick\" x=\"" << coordinate(f.x(value)) << "\" y=\""
            << f.bottom + 13 << "\">" << tick_text(value, xt.step) << "</text>";
    }
    // p is a height in the frame, where expected scores are already divided by m, so only the
    // label is scaled back: with m = 3 the heights 0, 0.5 and 1 stand for 0, 1.5 and 3.
    for (double p : {0.0, 0.5, 1.0}) {
        // A polytomous item's expected score runs from 0 to m.
        const double shown = plot.steps > 0 ? p * plot.steps : p;
        out << "<text class=\"y-tick\" x=\"" << f.left - 5 << "\" y=\"" << coordinate(f.y(p) + 3.5)
            << "\">" << tick_text(shown, 0.5) << "</text>";
    }
    out << "</g>\n";

    // The shading is written before the curves so that it lies beneath them.
    for (const ShadedPart& part : plot.parts) {
        const std::string shape = outline(f, part);
        if (shape.empty()) continue;
        out << "<polygon class=\"" << (part.reference_above ? "favours-reference" : "favours-focal")
            << "\" points=\"" << shape << "\"/>\n";
    }
    out << "<polyline class=\"reference\" points=\"" << points(f, plot.theta, plot.reference)
        << "\"/>\n";
    out << "<polyline class=\"focal\" points=\"" << points(f, plot.theta, plot.focal) << "\"/>\n";
    // At a closed-form crossing the two heights are computed separately and may differ by
    // rounding; the circle sits at the reference one.
    for (const Vertex& v : plot.crossings) {
        if (!finite(f.x(v.theta), f.y(v.reference))) continue;
        out << "<circle class=\"crossing\" cx=\"" << coordinate(f.x(v.theta)) << "\" cy=\""
            << coordinate(f.y(v.reference)) << "\" r=\"4.5\"><title>curves cross at \u03b8 = "
            << number(v.theta) << "</title></circle>\n";
    }
    // SVG fills a rectangle black by default and this one is painted over the curves, so the style
    // of its class has to turn the fill off.
    out << "<rect class=\"frame\" x=\"" << f.left << "\" y=\"" << f.top << "\" width=\""
        << f.right - f.left << "\" height=\"" << f.bottom - f.top << "\"/>\n";
    out << "<text class=\"axis-label\" x=\"" << (f.left + f.right) / 2 << "\" y=\""
        << ITEM_PLOT_HEIGHT - 8 << "\">ability \u03b8 (reference scale)</text>\n";
    out << "<text class=\"axis-label\" transform=\"translate(13 " << (f.top + f.bottom) / 2
        << ") rotate(-90)\">" << (plot.steps > 0 ? "E(\u03b8)" : "P(\u03b8)") << "</text>\n";
    out << "</svg>\n";
}

void write_category_svg(const CategoryCurves& curves, const PlotRange& range, int number_,
                        const std::string& title, std::ostream& out) {
    // Given the same range as the item's plot, this frame places abilities at the same x, so the
    // two drawings line up one above the other.
    const Frame f = item_frame(range.lo, range.hi);
    const std::string id = "item-" + std::to_string(number_) + "-categories";
    out << "<svg class=\"item-plot categories\" viewBox=\"0 0 " << ITEM_PLOT_WIDTH << ' '
        << ITEM_PLOT_HEIGHT << "\" role=\"img\" aria-labelledby=\"" << id << "\">\n";
    out << "<title id=\"" << id << "\">" << escaped(title)
        << ": each category's probability in both groups against ability</title>\n";
    out << "<text class=\"plot-title\" x=\"" << ITEM_PLOT_WIDTH / 2 << "\" y=\"17\">"
        << "category curves</text>\n";
    out << "<g class=\"grid\">";
    const Ticks xt = ticks(range.lo, range.hi, 8);
    for (int k = 0; k < xt.count; ++k) {
        const double x = f.x(xt.first + k * xt.step);
        out << "<line x1=\"" << coordinate(x) << "\" y1=\"" << f.top << "\" x2=\"" << coordinate(x)
            << "\" y2=\"" << f.bottom << "\"/>";
    }
    out << "</g>\n<g class=\"tick-labels\">";
    for (int k = 0; k < xt.count; ++k) {
        const double value = xt.first + k * xt.step;
        out << "<text class=\"x-tick\" x=\"" << coordinate(f.x(value)) << "\" y=\""
            << f.bottom + 13 << "\">" << tick_text(value, xt.step) << "</text>";
    }
    // These heights are plain probabilities, so the labels run from 0 to 1 whatever m is.
    for (double p : {0.0, 0.5, 1.0}) {
        out << "<text class=\"y-tick\" x=\"" << f.left - 5 << "\" y=\"" << coordinate(f.y(p) + 3.5)
            << "\">" << tick_text(p, 0.5) << "</text>";
    }
    out << "</g>\n";
    // The focal curves are indexed by the reference's count, so both must hold the same number of
    // categories, as category_curves ensures.
    for (std::size_t k = 0; k < curves.reference.size(); ++k) {
        // Both pairs deduce to a character pointer and a vector pointer, the single type that a
        // braced list needs; the pointers also avoid copying the samples.
        for (const auto& [group, heights] : {std::pair{"reference", &curves.reference[k]},
                                             std::pair{"focal", &curves.focal[k]}}) {
            out << "<polyline class=\"" << group << " category\" points=\""
                << points(f, curves.theta, *heights) << "\"><title>" << group << ", score " << k
                << "</title></polyline>\n";
        }
    }
    out << "<rect class=\"frame\" x=\"" << f.left << "\" y=\"" << f.top << "\" width=\""
        << f.right - f.left << "\" height=\"" << f.bottom - f.top << "\"/>\n";
    out << "<text class=\"axis-label\" x=\"" << (f.left + f.right) / 2 << "\" y=\""
        << ITEM_PLOT_HEIGHT - 8 << "\">ability \u03b8 (reference scale)</text>\n";
    out << "<text class=\"axis-label\" transform=\"translate(13 " << (f.top + f.bottom) / 2
        << ") rotate(-90)\">P(score = k)</text>\n";
    out << "</svg>\n";
}

}  // namespace torvex::html

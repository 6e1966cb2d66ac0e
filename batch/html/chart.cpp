/*
 * Prepares and draws the chart of one statistic over the run's items. statistic_chart picks the
 * statistic, copies its column into optional values, and works out the flags, the flagging lines
 * and a note in words; write_chart_svg then draws from that StatisticChart alone, without going
 * back to the Outcome. The values and flags are parallel lists by item index, while the drawing
 * places marks by rank, so the two kinds of index must be kept apart. Both stages rest on
 * bisection: critical_value turns a p-value into a height, and normal_quantile a share of items
 * into a horizontal place.
 */
#include "html/chart.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "html/frame.hpp"
#include "html/svg.hpp"
#include "linking/check_settings.hpp"
#include "html/text.hpp"
#include "indices/lord.hpp"
#include "outcome/fields.hpp"
#include "numeric/single.hpp"
#include "numeric/tail.hpp"

namespace torvex::html {
namespace {

using linking::FlagStatistic;
using outcome::Outcome;
using outcome::Statistic;

// The order of the tests is the order of preference: purification's own statistic, CUA when there
// are no matrices to test with, then the chi-square with the linking error. One item with a
// showable linked p-value is enough for that last choice, and the plain chi-square is what
// remains.
linking::FlagStatistic chosen(const Outcome& o) {
    // Replication's p-values have a chart of their own (replication_chart).
    if (o.linking && o.linking->settings.purify.statistic &&
        !linking::by_replication(*o.linking->settings.purify.statistic))
        return *o.linking->settings.purify.statistic;
    if (!o.run.has_matrices) return FlagStatistic::Cua;
    for (std::size_t i = 0; i < o.status.size(); ++i)
        if (outcome::p_shown(outcome::status_of(o, i, Statistic::CHI_LINKED)))
            return FlagStatistic::LordChiSquareLinked;
    return FlagStatistic::LordChiSquare;
}

// Each flagging statistic's name, result column and p-value family.
struct ChartSource {
    // Key for source_of. The two members after the name are pointers to members, so one table row
    // can lead to the column and the p-value family of whichever Outcome is at hand.
    FlagStatistic flag;
    const char* name;
    Statistic statistic;
    std::vector<float> outcome::ResultColumns::*column;
    outcome::PFamily Outcome::*family;  // nullptr: an area, not tested
};

// The first row is also what source_of falls back on, so Lord's chi-square has to stay at the top.
// A new flagging statistic needs a row here, or it would be drawn and named as that one.
constexpr ChartSource SOURCES[] = {
    {FlagStatistic::LordChiSquare, "Lord's chi-square", Statistic::CHI,
     &outcome::ResultColumns::chi_square, &Outcome::chi},
    {FlagStatistic::ZEsa, "Z(ESA)", Statistic::ESA, &outcome::ResultColumns::signed_area_z,
     &Outcome::esa},
    {FlagStatistic::ZH, "Z(H)", Statistic::H, &outcome::ResultColumns::h_z, &Outcome::h},
    {FlagStatistic::Cua, "CUA", Statistic::CUA, &outcome::ResultColumns::closed_unsigned_area,
     nullptr},
    {FlagStatistic::Eua, "EUA", Statistic::EUA, &outcome::ResultColumns::unsigned_area, nullptr},
    {FlagStatistic::LordChiSquareLinked, "Lord's chi-square with the linking error",
     Statistic::CHI_LINKED, &outcome::ResultColumns::chi_square_linked, &Outcome::chi_linked},
    {FlagStatistic::ZEsaLinked, "Z(ESA) with the linking error", Statistic::ESA_LINKED,
     &outcome::ResultColumns::signed_area_linked_z, &Outcome::esa_linked},
    {FlagStatistic::ZHLinked, "Z(H) with the linking error", Statistic::H_LINKED,
     &outcome::ResultColumns::h_linked_z, &Outcome::h_linked},
};

// NCDIF, which the chart shows instead when the job asks (outputs.chart);
// it flags nothing, so its `flag` is not read.
constexpr ChartSource NCDIF_SOURCE{FlagStatistic::Cua, "NCDIF", Statistic::NCDIF,
                                   &outcome::ResultColumns::NCDIF, nullptr};

// Replication statistics have no row in the table, which is why chosen and flag_statistic_name
// sort them out before they call this.
const ChartSource& source_of(FlagStatistic s) {
    for (const ChartSource& source : SOURCES) {
        if (source.flag == s) return source;
    }
    return SOURCES[0];
}

// There is no default case, so a compiler that warns about unhandled enumerators can point at one
// added later. The "?" after the switch is reached only by a value that is none of the four.
const char* adjustment_name(linking::Adjustment a) {
    switch (a) {
        case linking::Adjustment::None: return "no adjustment";
        case linking::Adjustment::Bonferroni: return "Bonferroni";
        case linking::Adjustment::Holm: return "Holm";
        case linking::Adjustment::BenjaminiHochberg: return "Benjamini-Hochberg";
    }
    return "?";
}

}  // namespace

// Replication statistics take their name from linking, as source_of would give them the name of
// the first row.
const char* flag_statistic_name(linking::FlagStatistic s) {
    return linking::by_replication(s) ? linking::statistic_name(s) : source_of(s).name;
}

// The tail falls as T grows, so a tail still above p means that T must be larger and lo moves up.
// Sixty halvings of 0..100 leave a gap of about 1e-16, far finer than the single precision in
// which the tail is evaluated. With a = 0.5 and p = 0.05 the result is about 3.84, the square of
// 1.96. If p is never reached, hi never moves and 100 comes back.
double critical_value(float a, double p) {
    double lo = 0.0;
    double hi = 100.0;
    for (int k = 0; k < 60; ++k) {
        const double mid = (lo + hi) / 2;
        const float T = to_single(mid);
        if (tail_probability(a, T, T, nullptr).P > p) lo = mid; else hi = mid;
    }
    return hi;
}

StatisticChart statistic_chart(const Outcome& o) {
    StatisticChart c;
    const std::size_t n = o.status.size();
    const FlagStatistic s = chosen(o);
    // The job's wish for NCDIF overrides the source but not s, which still holds the flagging
    // statistic. That is why signed_values below has to test ncdif as well: NCDIF must not be
    // drawn as a Z when purification flags by one.
    const bool ncdif = o.job.chart == "ncdif";
    const ChartSource& source = ncdif ? NCDIF_SOURCE : source_of(s);
    c.name = source.name;
    const Statistic statistic = source.statistic;
    const std::vector<float>& column = o.results.*source.column;
    // A null family marks a statistic without p-values, and from here on it decides between flags
    // taken from the run and flags set by a threshold.
    const outcome::PFamily* family = source.family ? &(o.*source.family) : nullptr;

    // A Z test's p-value is that of Z^2 with half_df 0.5.
    c.signed_values = !ncdif && (s == FlagStatistic::ZEsa || s == FlagStatistic::ZH ||
                                 s == FlagStatistic::ZEsaLinked || s == FlagStatistic::ZHLinked);
    // This is the first argument of the tail function, half the degrees of freedom: 0.5 for the
    // one degree of a squared Z, and by the model for a chi-square.
    const float half_df = c.signed_values ? 0.5f : chi_square_half_df(o.run.model);

    std::size_t tested = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const outcome::Status status = outcome::status_of(o, i, statistic);
        // Only runs with matrices test.
        const bool shown =
            family ? o.run.has_matrices && outcome::p_shown(status) : outcome::values_shown(status);
        // Read before it is known whether the item has a value to show, so the column needs an
        // entry for every item, those not computed included. NaN becomes an empty value as well,
        // which keeps it out of the sorting and scaling in write_chart_svg.
        const float v = column[i];
        c.values.push_back(shown && !std::isnan(v) ? std::optional<float>(v) : std::nullopt);
        if (family && shown) ++tested;
        // Each pass adds one entry to values and one to flagged, so the two stay in step. An area
        // starts unflagged here and may be flagged further down by purification's threshold.
        c.flagged.push_back(family ? (shown && family->flagged[i]) : false);
    }

    if (family) {
        const double alpha = o.alpha;
        // critical_value answers on the scale of Z squared, so a Z chart needs the root: alpha
        // 0.05 gives 3.84 and a line at 1.96, which the drawing repeats at -1.96.
        auto line = [&](double p) {
            const double T = critical_value(half_df, p);
            return c.signed_values ? std::sqrt(T) : T;
        };
        // At least 1, so that a run in which no item was tested still divides by something. The
        // note goes on giving the true count, 0.
        const double m = static_cast<double>(std::max<std::size_t>(tested, 1));
        const std::string level = "\u03b1 = " + number(alpha);
        switch (o.adjust) {
            case linking::Adjustment::None:
                c.lines = {line(alpha)};
                c.note = "The line is where the p-value equals " + level + ".";
                break;
            case linking::Adjustment::Bonferroni:
                // With alpha 0.05 and 20 items tested the line stands where p is 0.0025, for a Z
                // at about 3.02 instead of 1.96.
                c.lines = {line(alpha / m)};
                c.note = "The line is where the p-value equals " + level + " divided by the " +
                         std::to_string(tested) + " items tested (Bonferroni).";
                break;
            default:
                // Both step-wise procedures compare the smallest p-value with alpha / m and the
                // largest with alpha, so their cut depends on the data but stays between these
                // two. The stricter line comes first, and it is the one quoted in the drawing's
                // description.
                c.lines = {line(alpha / m), line(alpha)};
                c.note = std::string("Flags follow the ") + adjustment_name(o.adjust) +
                         " adjustment, whose cut lies between the two lines: p = " + level +
                         " divided by the " + std::to_string(tested) +
                         " items tested (every item beyond it is flagged) and p = " + level +
                         " (no item short of it is).";
                break;
        }
        c.note += " Black marks are the flagged items, grey marks the others.";
    } else if (ncdif) {
        c.note = "NCDIF over the focal group's ability distribution; it flags no item here, so "
                 "there is no line.";
    } else {
        const std::optional<double> threshold =
            o.linking ? o.linking->settings.purify.threshold : std::nullopt;
        // Without p-values the flags follow from the threshold alone. An item without a value
        // stays unflagged, and so does one exactly at the threshold.
        if (threshold) {
            c.lines = {*threshold};
            for (std::size_t i = 0; i < n; ++i) c.flagged[i] = c.values[i] && *c.values[i] > *threshold;
            c.note = "The line is purification's threshold, " + number(*threshold) +
                     "; black marks lie above it.";
        } else {
            c.note = "No flagging threshold was set for the area, so there is no line.";
        }
    }
    // Say which items have no bar.
    std::vector<std::size_t> missing;
    // Numbers from 1, as the tooltips and links of the chart count items.
    for (std::size_t i = 0; i < n; ++i) {
        if (!c.values[i]) missing.push_back(i + 1);
    }
    if (!missing.empty()) {
        c.note += missing.size() == 1 ? " Item " : " Items ";
        // At most 20 numbers are spelled out, so that a long run does not swamp the note: 25
        // missing items give 20 numbers "and 5 more".
        for (std::size_t k = 0; k < missing.size() && k < 20; ++k) {
            c.note += (k ? ", " : "") + std::to_string(missing[k]);
        }
        if (missing.size() > 20) c.note += " and " + std::to_string(missing.size() - 20) + " more";
        c.note += missing.size() == 1 ? " has no value and no mark." : " have no value and no mark.";
    }
    return c;
}

namespace {

// What the chart calls an item: its label, else "item N".
std::string item_name(const std::vector<std::string>& labels, std::size_t i) {
    // Unlike a bare number, "item 7" can be read on its own in a tooltip or in the panel beside
    // the chart.
    return i < labels.size() && !labels[i].empty() ? labels[i] : "item " + std::to_string(i + 1);
}

// The standard normal distribution function and its inverse (by
// bisection: the chart needs a few thousand values at most).
double normal_cdf(double z) { return 0.5 * std::erfc(-z / std::sqrt(2.0)); }
// Beyond 40 standard deviations the distribution function is 0 or 1 in double precision, so the
// starting span covers each share asked for here. A hundred halvings bring it down to the last
// bits of a double. A p of 0 or 1 would only run to the edge of the span, but ranks enter as (k +
// 0.5) / m and so stay strictly between.
double normal_quantile(double p) {
    double lo = -40.0, hi = 40.0;
    for (int k = 0; k < 100; ++k) {
        const double mid = (lo + hi) / 2;
        (normal_cdf(mid) < p ? lo : hi) = mid;
    }
    return (lo + hi) / 2;
}

// "0.1%", "50%", "99.99%".
std::string percent(double share) {
    char buffer[32];
    // Ten significant digits hide the binary noise of the product, and %g drops trailing zeros:
    // 0.9999 gives "99.99%" and 0.5 gives "50%".
    std::snprintf(buffer, sizeof buffer, "%.10g%%", share * 100.0);
    return buffer;
}

// For the lines that need no tooltip: grid, ticks, halo and zero axis. A flagging line is opened
// by hand instead, as it carries a title inside.
void line(SvgWriter& svg, const std::string& cls, double x1, double y1, double x2, double y2) {
    svg.empty("line", {{"class", cls},
                       {"x1", coordinate(x1)},
                       {"y1", coordinate(y1)},
                       {"x2", coordinate(x2)},
                       {"y2", coordinate(y2)}});
}

}  // namespace

void write_chart_svg(const StatisticChart& c, const std::vector<std::string>& labels,
                     const std::vector<std::size_t>& named, const std::string& id,
                     std::ostream& out) {
    // The items with a value, in increasing order of it (ties in item order).
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < c.values.size(); ++i) {
        // Items without a value are dropped here, so code that goes through order may dereference
        // values without asking again.
        if (c.values[i]) order.push_back(i);
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t x, std::size_t y) { return *c.values[x] < *c.values[y]; });
    const std::size_t m = order.size();
    const bool labelled = m > 0 && m <= LABELLED_MOST;

    // Starting from 0 keeps the zero level within the chart whatever the values are. The flagging
    // lines count too, so a line is visible even when no item comes near it.
    double top = 0.0, bottom = 0.0;
    for (double l : c.lines) top = std::max(top, l);
    for (std::size_t i : order) {
        // An infinite value would leave no usable scale. It is passed over here and still drawn,
        // as height clamps it to the edge of the frame.
        if (!std::isfinite(*c.values[i])) continue;
        top = std::max(top, static_cast<double>(*c.values[i]));
        bottom = std::min(bottom, static_cast<double>(*c.values[i]));
    }
    // A Z chart reaches equally far to both sides, as each of its lines is drawn at plus and
    // minus: values from -2 to 5 give -5 to 5 before the margin.
    if (c.signed_values) {
        top = std::max(top, -bottom);
        bottom = -top;
    }
    // Reached when there are no values and no lines, or when all of them are 0. Without it the
    // vertical axis would have no length to scale by.
    if (!(top > bottom)) top = 1.0;
    top *= 1.05;
    bottom *= 1.05;

    constexpr double W = 1100.0, PANEL = 860.0;
    // The 60 units more in height go wholly to the slanted names below the frame: 390 - 106 and
    // 330 - 46 both put its bottom at 284, so the plot itself is equally tall either way.
    const double H = labelled ? 390.0 : 330.0;
    const double frame_bottom = H - (labelled ? 106.0 : 46.0);
    // Few items stand at their ranks, each named.  More stand on a
    // normal-probability scale: the item of rank k (from 0) at the normal
    // quantile of (k + 0.5) / m, which gives the tails, where flagged items
    // lie, as much room as the middle at any count.
    const double half = m > 0 ? normal_quantile(0.5 / static_cast<double>(m)) : -1.0;
    const double reach = std::max(-half, 1.0) * 1.04;
    // At least one item's room, so that an empty run still has an axis.
    const Frame f = labelled ? Frame{64.0, PANEL - 16.0, 30.0, frame_bottom, 0.5,
                                     static_cast<double>(m) + 0.5, bottom, top}
                             : Frame{64.0, PANEL - 16.0, 30.0, frame_bottom, -reach, reach, bottom, top};
    // Takes a rank in order, not an item index. Ranks count from 0, but the labelled axis runs
    // from 0.5 to m + 0.5, hence the 1 added there.
    auto at = [&](std::size_t rank) {
        return labelled ? f.x(static_cast<double>(rank) + 1.0)
                        : f.x(normal_quantile((static_cast<double>(rank) + 0.5) / static_cast<double>(m)));
    };
    // Takes an item index, not a rank, and the item must have a value.
    auto height = [&](std::size_t i) {
        return f.y(std::clamp(static_cast<double>(*c.values[i]), bottom, top));
    };

    SvgWriter svg(out);
    svg.open("svg", {{"class", "chart"},
                     {"viewBox", "0 0 " + plain(W) + ' ' + plain(H)},
                     {"role", "img"},
                     {"aria-labelledby", id + "-title"},
                     {"aria-describedby", id + "-desc"}})
        .newline()
        .element("title", {{"id", id + "-title"}},
                 c.name + " of every item in increasing order, against its flagging line")
        .newline();
    {
        std::size_t flagged = 0, valued = 0;
        for (std::size_t i = 0; i < c.values.size(); ++i) {
            // The flagged are counted over the whole list, not over the items with a value alone.
            // The bound check lets a chart with a shorter list of flags through this count, though
            // the marks further down need a flag for each item drawn.
            valued += c.values[i].has_value();
            flagged += i < c.flagged.size() && c.flagged[i];
        }
        std::string desc = std::to_string(valued) + " items with a value";
        if (!c.lines.empty()) desc += ", flagging line at " + rounded(c.lines.front());
        desc += "; " + std::to_string(flagged) + " flagged";
        if (!named.empty()) {
            desc += ", farthest from 0: ";
            for (std::size_t k = 0; k < named.size() && k < NAMED_MOST; ++k) {
                const std::size_t i = named[k];
                // An item in named may lack a value, and is then mentioned by name alone.
                desc += (k ? ", " : "") + item_name(labels, i) +
                        (i < c.values.size() && c.values[i] ? " " + rounded(*c.values[i]) : "");
            }
        }
        svg.element("desc", {{"id", id + "-desc"}}, desc + ".").newline();
    }
    svg.element("text", {{"class", "plot-title"}, {"x", plain((f.left + f.right) / 2)}, {"y", "18"}},
                c.name + " of every item, smallest to largest")
        .newline();

    const Ticks yt = ticks(bottom, top, 6);
    svg.open("g", {{"class", "grid"}});
    for (int k = 0; k < yt.count; ++k) {
        // Each tick is computed from the first one rather than by adding steps up, so rounding
        // does not build up along the axis.
        const double y = f.y(yt.first + k * yt.step);
        line(svg, "", f.left, y, f.right, y);
    }
    svg.close("g").newline().open("g", {{"class", "tick-labels"}});
    for (int k = 0; k < yt.count; ++k) {
        const double value = yt.first + k * yt.step;
        svg.element("text",
                    {{"class", "y-tick"}, {"x", plain(f.left - 5)}, {"y", coordinate(f.y(value) + 3.5)}},
                    tick_text(value, yt.step));
    }
    if (labelled) {
        // Few items: each one's name under its mark.
        for (std::size_t r = 0; r < m; ++r) {
            // The names are turned by 60 degrees and cut by shortened, since up to 40 of them
            // share a width of 780 units. The full name remains in the mark's tooltip.
            svg.element("text",
                        {{"class", "x-name"},
                         {"transform", "translate(" + coordinate(at(r) + 3.5) + ' ' +
                                           plain(f.bottom + 8) + ") rotate(-60)"}},
                        shortened(item_name(labels, order[r]), 14));
        }
    } else if (m > 0) {
        // The share of items below, at round figures inside the items'
        // span, none closer than 44 user units to the one before.
        double last = -INFINITY;
        // With 41 items the axis reaches about 2.34, so the share 0.01 would fall at 66, within 10
        // units of the frame's left edge at 64, and is skipped. The first label is then 5% at
        // about 180, followed by 10% at about 240, which is 60 units on. Starting last at minus
        // infinity lets the first fitting share through.
        for (double share : {0.0001, 0.001, 0.01, 0.05, 0.1, 0.25, 0.5, 0.75, 0.9, 0.95, 0.99, 0.999,
                             0.9999}) {
            const double x = f.x(normal_quantile(share));
            if (x < f.left + 10 || x > f.right - 10 || x - last < 44) continue;
            last = x;
            svg.element("text", {{"class", "x-tick"}, {"x", coordinate(x)}, {"y", plain(f.bottom + 14)}},
                        percent(share));
            line(svg, "tick", x, f.bottom, x, f.bottom + 4);
        }
    }
    svg.close("g").newline();

    // A labelled chart ends up here too, as LABELLED_MOST lies far below POINTS_MOST.
    if (m <= POINTS_MOST) {
        // One mark per item, named in its tooltip.
        const double r = m <= 200 ? 3.0 : 1.8;
        svg.open("g", {{"class", "marks"}});
        for (std::size_t k = 0; k < m; ++k) {
            const std::size_t i = order[k];
            // Here k is the rank, which gives the horizontal place, and i the item, which gives
            // height, flag and name. Swapping them would still compile and draw a wrong chart.
            svg.open("circle", {{"class", c.flagged[i] ? "mark flagged" : "mark"},
                                {"cx", coordinate(at(k))},
                                {"cy", coordinate(height(i))},
                                {"r", plain(c.flagged[i] ? r + 1.0 : r)}})
                .element("title", {},
                         item_name(labels, i) + " (item " + std::to_string(i + 1) +
                             "): " + rounded(*c.values[i]) + (c.flagged[i] ? ", flagged" : ""))
                .close("circle");
        }
        svg.close("g").newline();
    } else {
        // Too many items for a mark each: columns of STRIP user units, each
        // spanning the smallest to the largest value of the ranks it
        // holds, drawn apart for the flagged and the other items.
        constexpr double STRIP = 2.0;
        // The frame is 780 units wide, which makes 390 columns however many items there are, so
        // the drawing's size stops growing with the run.
        const std::size_t columns = static_cast<std::size_t>((f.right - f.left) / STRIP);
        // The first rank at or right of user unit x.
        auto first_rank = [&](double x) {
            // Undoes what at does: x goes back to a normal quantile, then to a share, and share *
            // m - 0.5 is the rank standing there. With 4000 items the middle of the axis gives
            // 1999.5, rounded up to 2000, the first rank to the right of it. The clamp keeps the
            // result within 0..m.
            const double share = normal_cdf(f.x_lo + (x - f.left) / (f.right - f.left) * (f.x_hi - f.x_lo));
            return static_cast<std::size_t>(
                std::clamp(std::ceil(share * static_cast<double>(m) - 0.5), 0.0, static_cast<double>(m)));
        };
        std::string plain_path, flagged;
        for (std::size_t col = 0; col < columns; ++col) {
            // Neighbouring columns share a boundary computed in the same way, and the outer two
            // are pinned to 0 and m, so each rank falls into exactly one column.
            const std::size_t from = col == 0 ? 0 : first_rank(f.left + col * STRIP);
            const std::size_t to = col + 1 == columns ? m : first_rank(f.left + (col + 1) * STRIP);
            // Index 0 is for the other items and 1 for the flagged. The infinities stand for an
            // empty side, recognised below by lo still lying above hi.
            double lo[2] = {INFINITY, INFINITY}, hi[2] = {-INFINITY, -INFINITY};
            for (std::size_t k = from; k < to; ++k) {
                const int side = c.flagged[order[k]] ? 1 : 0;
                const double y = height(order[k]);
                lo[side] = std::min(lo[side], y);
                hi[side] = std::max(hi[side], y);
            }
            const double x = f.left + (col + 0.5) * STRIP;
            for (int side = 0; side < 2; ++side) {
                if (lo[side] > hi[side]) continue;
                std::string& path = side ? flagged : plain_path;
                // All columns of one side go into a single path, each as a move and a vertical
                // stroke, so the page gets two elements at most instead of hundreds.
                path.append("M").append(coordinate(x)).append(" ").append(coordinate(lo[side]));
                path.append("V").append(coordinate(hi[side]));
            }
        }
        // The flagged path is written second, so its black lies over the grey where both fill the
        // same column.
        if (!plain_path.empty()) svg.empty("path", {{"class", "strip"}, {"d", plain_path}}).newline();
        if (!flagged.empty()) svg.empty("path", {{"class", "strip flagged"}, {"d", flagged}}).newline();
    }

    // The lines on top of the marks, on a white halo so that no mark hides them.
    for (double l : c.lines) {
        // The lines are stored as positive values, and a Z is flagged on both sides of 0, so each
        // one is drawn twice there.
        for (double value : c.signed_values ? std::vector<double>{l, -l} : std::vector<double>{l}) {
            const double y = f.y(value);
            // SVG paints in document order, so the halo has to be written before the line it
            // surrounds.
            line(svg, "flag-halo", f.left, y, f.right, y);
            svg.open("line", {{"class", "flag-line"},
                              {"x1", plain(f.left)},
                              {"y1", coordinate(y)},
                              {"x2", plain(f.right)},
                              {"y2", coordinate(y)}})
                .element("title", {}, "flagging line " + rounded(value))
                .close("line")
                .newline()
                .element("text", {{"class", "flag-text"}, {"x", plain(f.left + 6)}, {"y", coordinate(y - 4)}},
                         rounded(value))
                .newline();
        }
    }
    if (c.signed_values) {
        line(svg, "axis", f.left, f.y(0.0), f.right, f.y(0.0));
        svg.newline();
    }

    // The items farthest from 0, ringed in the chart and named beside it.
    std::vector<std::size_t> rank_of(c.values.size(), 0);
    // Turns order round, from rank to item into item to rank, as named holds item indices and at
    // wants a rank. An item without a value keeps the meaningless 0, so its rank may be used only
    // after valued has been tested.
    for (std::size_t k = 0; k < m; ++k) rank_of[order[k]] = k;
    const std::size_t shown = std::min(named.size(), NAMED_MOST);
    svg.element("text", {{"class", "panel-title"}, {"x", plain(PANEL)}, {"y", plain(f.top + 8)}},
                shown ? "Flagged, farthest from 0" : "No item is flagged")
        .newline();
    for (std::size_t k = 0; k < shown; ++k) {
        const std::size_t i = named[k];
        const bool valued = i < c.values.size() && c.values[i].has_value();
        if (valued) {
            svg.empty("circle", {{"class", "ring"},
                                 {"cx", coordinate(at(rank_of[i]))},
                                 {"cy", coordinate(height(i))},
                                 {"r", "5.5"}});
        }
        // The link counts items from 1 and needs an element with the id item-N on the page. An
        // item without a value is listed and linked all the same, only without a ring.
        svg.open("a", {{"href", "#item-" + std::to_string(i + 1)}})
            .open("text", {{"class", "panel-name"},
                           {"x", plain(PANEL)},
                           {"y", plain(f.top + 28 + 18.0 * static_cast<double>(k))}})
            .text(shortened(item_name(labels, i), 18))
            .element("tspan", {{"class", "panel-value"}, {"x", plain(W - 8)}},
                     valued ? rounded(*c.values[i]) : std::string("no value"))
            .close("text")
            .close("a")
            .newline();
    }
    // Takes the row just below the last name, as the names stand 18 units apart and shown of them
    // were written.
    if (named.size() > shown) {
        svg.element("text",
                    {{"class", "panel-more"},
                     {"x", plain(PANEL)},
                     {"y", plain(f.top + 28 + 18.0 * static_cast<double>(shown))}},
                    "and " + std::to_string(named.size() - shown) + " more flagged")
            .newline();
    }

    // Written after the marks, so the border stays whole where a clamped or outermost mark touches
    // it.
    svg.empty("rect", {{"class", "frame"},
                       {"x", plain(f.left)},
                       {"y", plain(f.top)},
                       {"width", plain(f.right - f.left)},
                       {"height", plain(f.bottom - f.top)}})
        .newline();
    // The count is that of the items drawn, not of all items in the run; the chart's note accounts
    // for the rest.
    svg.element("text", {{"class", "axis-label"}, {"x", plain((f.left + f.right) / 2)}, {"y", plain(H - 10)}},
                (labelled ? "items in increasing order of " + c.name
                          : std::string("share of items below, on a normal-probability scale")) +
                    " (" + std::to_string(m) + (m == 1 ? " item" : " items") + " with a value)")
        .newline();
    svg.element("text",
                {{"class", "axis-label"},
                 {"transform", "translate(16 " + plain((f.top + f.bottom) / 2) + ") rotate(-90)"}},
                c.name)
        .newline()
        .close("svg")
        .newline();
}

}  // namespace torvex::html

#include "html/chart.hpp"

#include <algorithm>
#include <cmath>

#include "html/frame.hpp"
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

linking::FlagStatistic chosen(const Outcome& o) {
    if (o.linking && o.linking->settings.purify.statistic) return *o.linking->settings.purify.statistic;
    return o.run.VARCOV ? FlagStatistic::LordChiSquare : FlagStatistic::Cua;
}

// Each flagging statistic's name, result column and p-value family.
struct ChartSource {
    FlagStatistic flag;
    const char* name;
    Statistic statistic;
    std::vector<float> outcome::ResultColumns::*column;
    outcome::PFamily Outcome::*family;  // nullptr: an area, not tested
};

constexpr ChartSource SOURCES[] = {
    {FlagStatistic::LordChiSquare, "Lord's chi-square", Statistic::CHI, &outcome::ResultColumns::CHI,
     &Outcome::chi},
    {FlagStatistic::ZEsa, "Z(ESA)", Statistic::ESA, &outcome::ResultColumns::ZESA, &Outcome::esa},
    {FlagStatistic::ZH, "Z(H)", Statistic::H, &outcome::ResultColumns::ZH, &Outcome::h},
    {FlagStatistic::Cua, "CUA", Statistic::CUA, &outcome::ResultColumns::CUA, nullptr},
    {FlagStatistic::Eua, "EUA", Statistic::EUA, &outcome::ResultColumns::EUA, nullptr},
};

const ChartSource& source_of(FlagStatistic s) {
    for (const ChartSource& source : SOURCES) {
        if (source.flag == s) return source;
    }
    return SOURCES[0];
}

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

const char* flag_statistic_name(linking::FlagStatistic s) { return source_of(s).name; }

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
    const ChartSource& source = source_of(s);
    c.name = source.name;
    const Statistic statistic = source.statistic;
    const std::vector<float>& column = o.results.*source.column;
    const outcome::PFamily* family = source.family ? &(o.*source.family) : nullptr;

    // A Z test's p-value is that of Z^2 with half_df 0.5.
    c.signed_values = s == FlagStatistic::ZEsa || s == FlagStatistic::ZH;
    const float half_df = c.signed_values ? 0.5f : chi_square_half_df(o.run.model);

    std::size_t tested = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const outcome::Status status = outcome::status_of(o, i, statistic);
        // Only runs with matrices test.
        const bool shown =
            family ? o.run.VARCOV && outcome::p_shown(status) : outcome::values_shown(status);
        const float v = column[i];
        c.values.push_back(shown && !std::isnan(v) ? std::optional<float>(v) : std::nullopt);
        if (family && shown) ++tested;
        c.flagged.push_back(family ? (shown && family->flagged[i]) : false);
    }

    if (family) {
        const double alpha = o.alpha;
        auto line = [&](double p) {
            const double T = critical_value(half_df, p);
            return c.signed_values ? std::sqrt(T) : T;
        };
        const double m = static_cast<double>(std::max<std::size_t>(tested, 1));
        const std::string level = "\u03b1 = " + number(alpha);
        switch (o.adjust) {
            case linking::Adjustment::None:
                c.lines = {line(alpha)};
                c.note = "The line is where the p-value equals " + level + ".";
                break;
            case linking::Adjustment::Bonferroni:
                c.lines = {line(alpha / m)};
                c.note = "The line is where the p-value equals " + level + " divided by the " +
                         std::to_string(tested) + " items tested (Bonferroni).";
                break;
            default:
                c.lines = {line(alpha / m), line(alpha)};
                c.note = std::string("Flags follow the ") + adjustment_name(o.adjust) +
                         " adjustment, whose cut lies between the two lines: p = " + level +
                         " divided by the " + std::to_string(tested) +
                         " items tested (every item beyond it is flagged) and p = " + level +
                         " (no item short of it is).";
                break;
        }
        c.note += " Filled bars are the flagged items.";
    } else {
        const std::optional<double> threshold =
            o.linking ? o.linking->settings.purify.threshold : std::nullopt;
        if (threshold) {
            c.lines = {*threshold};
            for (std::size_t i = 0; i < n; ++i) c.flagged[i] = c.values[i] && *c.values[i] > *threshold;
            c.note = "The line is purification's threshold, " + number(*threshold) +
                     "; filled bars lie above it.";
        } else {
            c.note = "No flagging threshold was set for the area, so there is no line.";
        }
    }
    // Say which items have no bar.
    std::vector<std::size_t> missing;
    for (std::size_t i = 0; i < n; ++i) {
        if (!c.values[i]) missing.push_back(i + 1);
    }
    if (!missing.empty()) {
        c.note += missing.size() == 1 ? " Item " : " Items ";
        for (std::size_t k = 0; k < missing.size() && k < 20; ++k) {
            c.note += (k ? ", " : "") + std::to_string(missing[k]);
        }
        if (missing.size() > 20) c.note += " and " + std::to_string(missing.size() - 20) + " more";
        c.note += missing.size() == 1 ? " has no value (see the tables)." : " have no value (see the tables).";
    }
    return c;
}

void write_chart_svg(const StatisticChart& c, std::ostream& out) {
    constexpr double W = 1100.0, H = 300.0;
    const std::size_t n = c.values.size();
    double top = 0.0, bottom = 0.0;
    for (double l : c.lines) top = std::max(top, l);
    for (const auto& v : c.values) {
        if (!v || !std::isfinite(*v)) continue;
        top = std::max(top, static_cast<double>(*v));
        bottom = std::min(bottom, static_cast<double>(*v));
    }
    if (c.signed_values) {
        top = std::max(top, -bottom);
        bottom = -top;
    }
    if (!(top > bottom)) top = 1.0;
    top *= 1.05;
    bottom *= 1.05;
    // At least one item's room, so that an empty run still has an axis.
    const Frame f{64.0, W - 14.0, 30.0, H - 46.0, 0.5, std::max<std::size_t>(n, 1) + 0.5, bottom, top};

    out << "<svg class=\"chart\" viewBox=\"0 0 " << W << ' ' << H
        << "\" role=\"img\" aria-labelledby=\"chart-title\">\n<title id=\"chart-title\">"
        << escaped(c.name) << " of every item against its flagging line</title>\n";
    out << "<text class=\"plot-title\" x=\"" << W / 2 << "\" y=\"18\">" << escaped(c.name)
        << " by item</text>\n";
    const Ticks yt = ticks(bottom, top, 6);
    out << "<g class=\"grid\">";
    for (int k = 0; k < yt.count; ++k) {
        const double y = f.y(yt.first + k * yt.step);
        out << "<line x1=\"" << f.left << "\" y1=\"" << coordinate(y) << "\" x2=\"" << f.right
            << "\" y2=\"" << coordinate(y) << "\"/>";
    }
    out << "</g>\n<g class=\"tick-labels\">";
    for (int k = 0; k < yt.count; ++k) {
        const double value = yt.first + k * yt.step;
        out << "<text class=\"y-tick\" x=\"" << f.left - 5 << "\" y=\"" << coordinate(f.y(value) + 3.5)
            << "\">" << tick_text(value, yt.step) << "</text>";
    }
    // Item numbers are whole: a step below 1 labels every item.
    Ticks xt = ticks(1.0, static_cast<double>(std::max<std::size_t>(n, 1)), 20);
    if (xt.step < 1.0) xt = {1.0, 1.0, static_cast<int>(std::max<std::size_t>(n, 1))};
    for (int k = 0; k < xt.count; ++k) {
        const double item = xt.first + k * xt.step;
        out << "<text class=\"x-tick\" x=\"" << coordinate(f.x(item)) << "\" y=\"" << f.bottom + 14
            << "\">" << tick_text(item, xt.step) << "</text>";
    }
    out << "</g>\n<g class=\"bars\">";
    const double width = std::max(0.6, (f.right - f.left) / std::max<std::size_t>(n, 1) * 0.7);
    const double zero = f.y(0.0);
    for (std::size_t i = 0; i < n; ++i) {
        if (!c.values[i]) continue;
        const double v = std::clamp(static_cast<double>(*c.values[i]), bottom, top);
        const double y = f.y(v);
        out << "<rect class=\"" << (c.flagged[i] ? "bar flagged" : "bar") << "\" x=\""
            << coordinate(f.x(i + 1.0) - width / 2) << "\" y=\"" << coordinate(std::min(y, zero))
            << "\" width=\"" << coordinate(width) << "\" height=\""
            << coordinate(std::fabs(zero - y)) << "\"><title>item " << i + 1 << ": "
            << number(*c.values[i]) << (c.flagged[i] ? ", flagged" : "") << "</title></rect>";
    }
    out << "</g>\n";
    for (double l : c.lines) {
        for (double value : c.signed_values ? std::vector<double>{l, -l} : std::vector<double>{l}) {
            out << "<line class=\"flag-line\" x1=\"" << f.left << "\" y1=\"" << coordinate(f.y(value))
                << "\" x2=\"" << f.right << "\" y2=\"" << coordinate(f.y(value)) << "\"><title>"
                << "flagging line " << number(value) << "</title></line>\n";
        }
    }
    out << "<line class=\"axis\" x1=\"" << f.left << "\" y1=\"" << coordinate(zero) << "\" x2=\""
        << f.right << "\" y2=\"" << coordinate(zero) << "\"/>\n";
    out << "<rect class=\"frame\" x=\"" << f.left << "\" y=\"" << f.top << "\" width=\""
        << f.right - f.left << "\" height=\"" << f.bottom - f.top << "\"/>\n";
    out << "<text class=\"axis-label\" x=\"" << (f.left + f.right) / 2 << "\" y=\"" << H - 10
        << "\">item number</text>\n";
    out << "<text class=\"axis-label\" transform=\"translate(16 " << (f.top + f.bottom) / 2
        << ") rotate(-90)\">" << escaped(c.name) << "</text>\n</svg>\n";
}

}  // namespace torvex::html

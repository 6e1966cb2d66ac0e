// The chart of every item's flagging statistic against its flagging line:
// Lord's chi-square or the Z of an area with matrices, an area without.
#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "outcome/outcome.hpp"

namespace torvex::html {

struct StatisticChart {
    std::string name;           // "Lord's chi-square", "Z(ESA)", "Z(H)", "CUA", "EUA" or "NCDIF"
    bool signed_values = false; // a Z: bars up and down from 0, lines at plus and minus
    std::vector<std::optional<float>> values;  // none where the statistic was not computed
    std::vector<bool> flagged;
    std::vector<double> lines;  // flagging lines, each positive
    std::string note;           // how the lines follow from alpha, the adjustment or a threshold
};

// The statistic purification flags by, else Lord's chi-square with the
// linking error when the run computed it, Lord's chi-square with matrices
// and CUA without; NCDIF, without a line, when the job's
// outputs.chart asks for it.  A p-value statistic has its line where its
// p-value equals alpha (alpha / m under Bonferroni, over the m items with a
// p-value); under Holm and Benjamini-Hochberg, whose cut lies between those
// two, both.  An area has its line at purification's threshold, or none.
StatisticChart statistic_chart(const outcome::Outcome& o);

// The value a statistic with upper tail Q(a, T/2) (the program's p-value
// routine) reaches at tail probability p: T for a chi-square, T = Z^2 for a
// Z test (a = 0.5).  Found by bisection; 100 when p is below the tail at 100.
double critical_value(float a, double p);

// "Lord's chi-square", "Z(ESA)", "Z(H)", "CUA" or "EUA".
const char* flag_statistic_name(linking::FlagStatistic s);

// The chart of every item's value in increasing order: up to LABELLED_MOST
// items at their ranks, each named under its mark; beyond, on a
// normal-probability scale of the share of items below, so that the tails
// keep their room at any count.  A mark per item up to POINTS_MOST items,
// beyond that columns spanning the values of the ranks they hold; flagged items in
// black, the flagging lines drawn over the marks.  Beside it the first
// NAMED_MOST items of `named` (the flagged items, farthest from 0 first)
// by label and value, ringed in the chart and linked to their plots.  `id`
// names the drawing's title and description (id-title, id-desc), unique on
// the page.
inline constexpr std::size_t POINTS_MOST = 2000;
inline constexpr std::size_t LABELLED_MOST = 40;
inline constexpr std::size_t NAMED_MOST = 12;
void write_chart_svg(const StatisticChart& chart, const std::vector<std::string>& labels,
                     const std::vector<std::size_t>& named, const std::string& id,
                     std::ostream& out);

}  // namespace torvex::html

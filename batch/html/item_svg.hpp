// The SVG drawing of one item's plot.
#pragma once

#include <ostream>
#include <string>

#include "html/item_plot.hpp"

namespace torvex::html {

// Writes the plot of item `number` (from 1) titled `title` (plain text,
// escaped here): both curves as polylines of class "reference" and
// "focal", each shaded part as a polygon of class "favours-reference" or
// "favours-focal", a circle of class "crossing" at each crossing inside the
// interval, a visible title, a <title> and labelled axes.
// A polytomous item's plot shows its expected scores, E(theta) on an axis
// from 0 to m.
void write_item_svg(const ItemPlot& plot, const PlotRange& range, int number,
                    const std::string& title, std::ostream& out);

// A polytomous item's category curves beneath its plot: P_k(theta) of
// every category in both groups, polylines of class "reference" and
// "focal" (and "category"), each with the category's score as its title.
void write_category_svg(const CategoryCurves& curves, const PlotRange& range, int number,
                        const std::string& title, std::ostream& out);

}  // namespace torvex::html

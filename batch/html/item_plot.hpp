// What the page draws for one item, in the units of the method: both curves
// sampled over the plotted abilities, the parts of the area between them
// with the group each part favours, and the points where the curves cross.
// The heights are the curve routine's own (curve_height), for the curves the
// closed-interval areas take.
#pragma once

#include <cstddef>
#include <vector>

#include "indices/item_curves.hpp"
#include "outcome/outcome.hpp"

namespace torvex::html {

// The abilities a plot spans: the run's interval, ends in either order.  An
// empty interval (or one with an end that is not finite) spans -4 to 4
// around its end, and nothing is shaded.
struct PlotRange {
    float lo = -4.0f;
    float hi = 4.0f;
    bool shaded = true;
};
PlotRange plot_range(float theta_low, float theta_high);

// One vertex of a shaded part: both curves' heights at one ability (equal
// at a crossing).
struct Vertex {
    float theta;
    float reference;
    float focal;
};

// A stretch of the interval where one curve stays above the other.  Its
// outline runs along the reference curve through `vertices` and back along
// the focal curve.
struct ShadedPart {
    bool reference_above;  // the reference group has the higher chance at the same ability
    std::vector<Vertex> vertices;
};

struct ItemPlot {
    ItemCurves curves;
    std::vector<float> theta;      // increasing, from lo to hi
    std::vector<float> reference;  // curve_height heights at theta
    std::vector<float> focal;
    std::vector<ShadedPart> parts;
    std::vector<Vertex> crossings;  // inside the interval, in increasing order
    Crossing closed_form;           // the closed-form crossing, wherever it lies
    // A polytomous item's m: its heights are the expected scores over m,
    // E(theta) / m, so that they fill the frame as probabilities do; 0 for
    // a dichotomous item.
    int steps = 0;
};

// A polytomous item's category curves P_k(theta), k = 0..m, in each group
// (the focal item on the reference scale), at `theta`.
struct CategoryCurves {
    std::vector<float> theta;
    std::vector<std::vector<float>> reference, focal;  // [k][sample]
};
CategoryCurves category_curves(const outcome::Outcome& o, std::size_t i, const PlotRange& range,
                               int samples);

// The plot of item i (from 0) with `samples` equally spaced abilities (at
// least 2), to which a closed-form crossing inside the interval is added.
ItemPlot item_plot(const outcome::Outcome& o, std::size_t i, const PlotRange& range,
                   int samples);

}  // namespace torvex::html

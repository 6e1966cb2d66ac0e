// The rectangle of a drawing that holds its data, and the linear maps from
// data to SVG user units (y grows downwards).
#pragma once

namespace torvex::html {

struct Frame {
    double left, right, top, bottom;  // in user units
    double x_lo, x_hi, y_lo, y_hi;    // the data shown at the edges

    double x(double value) const { return left + (value - x_lo) / (x_hi - x_lo) * (right - left); }
    double y(double value) const {
        return bottom - (value - y_lo) / (y_hi - y_lo) * (bottom - top);
    }
};

// An item plot is ITEM_PLOT_WIDTH by ITEM_PLOT_HEIGHT user units; its curves
// fill the frame from the plot range's lo to hi and from height 0 to 1.
inline constexpr double ITEM_PLOT_WIDTH = 300.0;
inline constexpr double ITEM_PLOT_HEIGHT = 215.0;

inline Frame item_frame(double lo, double hi) {
    return {46.0, ITEM_PLOT_WIDTH - 12.0, 30.0, ITEM_PLOT_HEIGHT - 40.0, lo, hi, 0.0, 1.0};
}

// Ticks for an axis from lo to hi: a step of 1, 2 or 5 times a power of
// ten giving at most `most` intervals; the first tick is the first multiple
// of the step at or above lo.
struct Ticks {
    double first, step;
    int count;
};
Ticks ticks(double lo, double hi, int most);

}  // namespace torvex::html

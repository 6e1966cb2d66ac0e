// The item plots: curve points from the curve routine for the curves the
// closed-interval areas take, and shaded parts that follow both curves and
// change sides where the curves cross.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

#include "html/frame.hpp"
#include "html/item_plot.hpp"
#include "html/page.hpp"
#include "indices/curve.hpp"
#include "small_outcome.hpp"
#include "svg_reading.hpp"

namespace torvex::html {
namespace {

using testing::ItemParameters;
using testing::small_outcome;

std::string page_of(const outcome::Outcome& o) {
    std::ostringstream out;
    write_page(o, out);
    return out.str();
}

struct CurveCase {
    const char* name;
    ModelKind model;
    float D, A, K;
    ItemParameters item;
    Curve focal;  // group 2's curve on group 1's scale, worked out by hand
};

// The written points of both curves lie on the curve routine's heights at
// the abilities they are drawn at, for the focal curve as equated by each
// model's rule (the one-parameter model shifts by K only).
TEST(ItemPlot, CurvePointsAreTheCurveRoutinesHeights) {
    const CurveCase cases[] = {
        {"one parameter: A*b2 + K, as the exact areas take it", ModelKind::OneParameter, 1.703f,
         2.0f, 0.5f, {0, 0.3f, 0, 0, -0.4f, 0}, {1.0f, -0.3f, 0.0f}},
        {"two parameters: a2/A and A*b2 + K", ModelKind::TwoParameter, 1.0f, 1.25f, -0.3f,
         {1.4f, 0.2f, 0, 2.0f, 0.5f, 0}, {1.6f, 0.325f, 0.0f}},
        {"three parameters, fixed c", ModelKind::ThreeParameterFixedC, 1.703f, 0.8f, 0.2f,
         {1.2f, -0.5f, 0.25f, 1.0f, 0.5f, 0.25f}, {1.25f, 0.6f, 0.25f}},
        {"three parameters, free c: c not transformed", ModelKind::ThreeParameterFreeC, 1.0f,
         1.0f, 0.0f, {1.0f, 0.0f, 0.2f, 2.0f, 0.0f, 0.1f}, {2.0f, 0.0f, 0.1f}},
    };
    for (const CurveCase& c : cases) {
        SCOPED_TRACE(c.name);
        const outcome::Outcome o = small_outcome(c.model, c.D, c.A, c.K, -3.0f, 3.0f, {c.item});
        const bool has_a = c.model != ModelKind::OneParameter;
        const bool has_c = model_info(o.run.model).parameters == 3;
        const Curve reference{has_a ? c.item.a1 : 1.0f, c.item.b1, has_c ? c.item.c1 : 0.0f};

        // The heights the page draws are curve_height's, exactly.
        const ItemPlot plot = item_plot(o, 0, plot_range(o.run.theta_low, o.run.theta_high), PLOT_SAMPLES);
        ASSERT_EQ(plot.theta.size(), plot.reference.size());
        for (std::size_t j = 0; j < plot.theta.size(); ++j) {
            const float t = plot.theta[j];
            EXPECT_EQ(plot.reference[j], curve_height(t, c.D, reference.a, reference.b, reference.c));
            EXPECT_NEAR(plot.focal[j], curve_height(t, c.D, c.focal.a, c.focal.b, c.focal.c), 1e-6)
                << "at theta " << t;
        }

        // And the points written for the item follow them: each point's
        // height is curve_height's at the ability its abscissa stands for, within
        // the two decimals of the coordinates.
        const std::string figure = testing::figure_of(page_of(o), 1);
        const Frame f = item_frame(-3.0, 3.0);
        for (const auto& [name, curve] : {std::pair{"reference", reference}, std::pair{"focal", c.focal}}) {
            const auto written = testing::attributes(figure, "<polyline class=\"" + std::string(name), "points");
            ASSERT_EQ(written.size(), 1u) << name;
            const testing::PixelPoints points = testing::parse_points(written[0]);
            ASSERT_GE(points.size(), static_cast<std::size_t>(PLOT_SAMPLES)) << name;
            EXPECT_NEAR(points.front().first, f.left, 0.006);
            EXPECT_NEAR(points.back().first, f.right, 0.006);
            for (const auto& [x, y] : points) {
                const float theta = static_cast<float>(-3.0 + (x - f.left) / (f.right - f.left) * 6.0);
                const double expected = f.y(curve_height(theta, c.D, curve.a, curve.b, curve.c));
                EXPECT_NEAR(y, expected, 0.05) << name << " at x " << x;
            }
        }
    }
}

struct ShadingCase {
    const char* name;
    ModelKind model;
    float theta_low, theta_high;
    ItemParameters item;
    std::vector<std::string> parts;  // classes of the shaded polygons, left to right
    int crossings;
};

// Every shaded polygon runs along a stretch of the reference curve's points
// and back along the same stretch of the focal curve's (its ends may be a
// marked crossing), and its class says which curve is above.
TEST(ItemPlot, ShadedPartsFollowBothCurvesAndChangeSidesAtCrossings) {
    const ShadingCase cases[] = {
        {"crossing at 0 inside the interval", ModelKind::TwoParameter, -3, 3,
         {1, 0, 0, 2, 0, 0}, {"favours-reference", "favours-focal"}, 1},
        {"crossing on THETA1: no split", ModelKind::TwoParameter, 0, 3,
         {1, 0, 0, 2, 0, 0}, {"favours-focal"}, 0},
        {"one parameter, focal harder: never crosses", ModelKind::OneParameter, -3, 3,
         {0, 0, 0, 0, 0.5f, 0}, {"favours-reference"}, 0},
        {"reversed interval: drawn from the lower end", ModelKind::TwoParameter, 3, -3,
         {2, 0.5f, 0, 1, 0.5f, 0}, {"favours-focal", "favours-reference"}, 1},
        {"free c, unequal a: crossing found between samples", ModelKind::ThreeParameterFreeC,
         -3, 3, {1, 0, 0.2f, 2, 0, 0.1f}, {"favours-reference", "favours-focal"}, 1},
        {"identical curves: nothing shaded", ModelKind::TwoParameter, -3, 3,
         {1.3f, 0.4f, 0, 1.3f, 0.4f, 0}, {}, 0},
    };
    for (const ShadingCase& c : cases) {
        SCOPED_TRACE(c.name);
        const outcome::Outcome o =
            small_outcome(c.model, 1.0f, 1.0f, 0.0f, c.theta_low, c.theta_high, {c.item});
        const std::string figure = testing::figure_of(page_of(o), 1);
        const auto reference = testing::point_texts(
            testing::attributes(figure, "<polyline class=\"reference", "points").at(0));
        const auto focal = testing::point_texts(
            testing::attributes(figure, "<polyline class=\"focal", "points").at(0));
        ASSERT_EQ(reference.size(), focal.size());

        const auto cx = testing::attributes(figure, "<circle class=\"crossing", "cx");
        const auto cy = testing::attributes(figure, "<circle class=\"crossing", "cy");
        EXPECT_EQ(static_cast<int>(cx.size()), c.crossings);
        std::vector<std::string> crossing_points;
        for (std::size_t k = 0; k < cx.size(); ++k) crossing_points.push_back(cx[k] + "," + cy[k]);
        auto is_crossing = [&](const std::string& p) {
            return std::find(crossing_points.begin(), crossing_points.end(), p) != crossing_points.end();
        };

        const auto classes = testing::attributes(figure, "<polygon", "class");
        const auto outlines = testing::attributes(figure, "<polygon", "points");
        EXPECT_EQ(classes, c.parts);
        std::size_t next = 0;  // parts run left to right without overlap
        for (std::size_t k = 0; k < outlines.size(); ++k) {
            const auto vertices = testing::point_texts(outlines[k]);
            ASSERT_EQ(vertices.size() % 2, 0u);
            const std::size_t m = vertices.size() / 2;
            ASSERT_GE(m, 2u);
            // Interior vertices are consecutive points of both curves.
            const auto start = std::find(reference.begin() + next, reference.end(), vertices[1]);
            ASSERT_NE(start, reference.end()) << "part " << k;
            const std::size_t j0 = static_cast<std::size_t>(start - reference.begin());
            for (std::size_t v = 1; v + 1 < m; ++v) {
                ASSERT_LT(j0 + v - 1, reference.size());
                EXPECT_EQ(vertices[v], reference[j0 + v - 1]) << "part " << k << " vertex " << v;
                EXPECT_EQ(vertices[2 * m - 1 - v], focal[j0 + v - 1]) << "part " << k;
            }
            // Its two ends are points of the curves or marked crossings.
            for (std::size_t v : {std::size_t{0}, m - 1}) {
                const std::size_t back = 2 * m - 1 - v;
                const bool on_curves =
                    std::find(reference.begin(), reference.end(), vertices[v]) != reference.end() &&
                    std::find(focal.begin(), focal.end(), vertices[back]) != focal.end();
                EXPECT_TRUE(on_curves || (is_crossing(vertices[v]) && vertices[v] == vertices[back]))
                    << "part " << k << " end " << vertices[v];
            }
            next = j0;
        }
    }
}

// The parts' sides agree with the heights: where the reference curve is the
// higher one the part favours the reference group.
TEST(ItemPlot, PartsLieWhereTheirCurveIsAbove) {
    const outcome::Outcome o = small_outcome(ModelKind::ThreeParameterFreeC, 1.703f, 1.0f, 0.0f,
                                             -4.0f, 4.0f, {{2.0f, 0.5f, 0.25f, 0.6f, -0.5f, 0.05f}});
    const ItemPlot plot = item_plot(o, 0, plot_range(o.run.theta_low, o.run.theta_high), PLOT_SAMPLES);
    ASSERT_EQ(plot.parts.size(), 3u);  // two crossings
    EXPECT_EQ(plot.crossings.size(), 2u);
    for (const ShadedPart& part : plot.parts) {
        for (const Vertex& v : part.vertices) {
            if (part.reference_above) EXPECT_GE(v.reference, v.focal) << "theta " << v.theta;
            else EXPECT_LE(v.reference, v.focal) << "theta " << v.theta;
        }
    }
    EXPECT_TRUE(plot.parts[0].reference_above);
    EXPECT_FALSE(plot.parts[1].reference_above);
    EXPECT_TRUE(plot.parts[2].reference_above);
}

// A parameter that is not a number leaves its points out rather than
// write coordinates no browser can read.
TEST(ItemPlot, PointsThatAreNotFiniteAreLeftOut) {
    const outcome::Outcome o = small_outcome(ModelKind::ThreeParameterFreeC, 1.0f, 1.0f, 0.0f,
                                             -3.0f, 3.0f, {{1, 0, NAN, 2, 0.5f, 0.1f}});
    const std::string figure = testing::figure_of(page_of(o), 1);
    EXPECT_FALSE(testing::has_non_finite_number(figure));
    const auto focal = testing::attributes(figure, "<polyline class=\"focal", "points");
    ASSERT_EQ(focal.size(), 1u);
    EXPECT_EQ(testing::point_texts(focal[0]).size(), static_cast<std::size_t>(PLOT_SAMPLES));
}

TEST(ItemPlot, AnEmptyIntervalIsDrawnAroundItsEndAndNotShaded) {
    const PlotRange range = plot_range(1.0f, 1.0f);
    EXPECT_EQ(range.lo, -3.0f);
    EXPECT_EQ(range.hi, 5.0f);
    EXPECT_FALSE(range.shaded);
    const outcome::Outcome o =
        small_outcome(ModelKind::TwoParameter, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f, {{1, 0, 0, 2, 0.5f, 0}});
    const std::string page = page_of(o);
    EXPECT_EQ(page.find("<polygon"), std::string::npos);
    EXPECT_NE(page.find("The interval is empty"), std::string::npos);
}

}  // namespace
}  // namespace torvex::html

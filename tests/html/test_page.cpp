// The page around the plots: text from the input escaped, the table's
// figures and statuses as the CSV gives them, the plots of large banks, the
// flagging lines of the chart and the linking section.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "html/chart.hpp"
#include "html/page.hpp"
#include "html/text.hpp"
#include "small_outcome.hpp"
#include "support/outcome_fixture.hpp"
#include "svg_reading.hpp"

namespace torvex::html {
namespace {

using testing::small_outcome;

std::string page_of(const outcome::Outcome& o) {
    std::ostringstream out;
    write_page(o, out);
    return out.str();
}

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The rows of item N in the parameter, test and area tables, one after the other.
std::string row_of(const std::string& page, int item) {
    std::string rows;
    for (const char* table : {"parameters", "tests", "areas"}) {
        const std::size_t at = page.find("<tr id=\"" + std::string(table) + "-" + std::to_string(item) + "\"");
        if (at != std::string::npos) rows += page.substr(at, page.find("</tr>", at) - at);
    }
    return rows;
}

TEST(Page, TitleAndLabelsFromTheInputAreEscaped) {
    outcome::Outcome o = testing::two_item_outcome();
    o.title = "Grade <4> & \"5\" <script>alert('x')</script>";
    o.labels = {"<b>Q1</b>", "a&b"};
    const std::string page = page_of(o);
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_EQ(page.find("<b>Q1"), std::string::npos);
    EXPECT_NE(page.find("<h1>Grade &lt;4&gt; &amp; &quot;5&quot; &lt;script&gt;alert(&#39;x&#39;)"
                        "&lt;/script&gt;</h1>"),
              std::string::npos);
    EXPECT_NE(page.find("<title>Grade &lt;4&gt;"), std::string::npos);
    EXPECT_NE(row_of(page, 1).find("&lt;b&gt;Q1&lt;/b&gt;"), std::string::npos);
    EXPECT_NE(row_of(page, 2).find("a&amp;b"), std::string::npos);
    // In the plots' titles as well.
    EXPECT_NE(testing::figure_of(page, 2).find("Item 2: a&amp;b"), std::string::npos);
}

// Item 1 of the fixture is computed throughout; item 2 has a bad
// determinant, equal discriminations, a CUA that is not a number and an
// infinite Z(ESA).
TEST(Page, TableShowsTheFiguresAndStatusesOfTheCsv) {
    const std::string page = page_of(testing::two_item_outcome());
    const std::string one = row_of(page, 1);
    const std::string two = row_of(page, 2);

    // Shortest single-precision forms, as in the CSV.
    for (const char* cell : {"<td>1.8181819</td>", "<td>3.535534</td>", "<td>0.000407</td>",
                             "<td>7.88e-07</td>", "<td>0.598</td>"}) {
        EXPECT_NE(one.find(cell), std::string::npos) << cell;
    }
    EXPECT_NE(two.find("<td>-inf</td>"), std::string::npos);
    EXPECT_NE(two.find("<td>NaN</td>"), std::string::npos);

    // Statistics not computed say why, over all of their columns.
    EXPECT_NE(two.find("<td class=\"na\" colspan=\"2\">bad determinant</td>"), std::string::npos);
    EXPECT_NE(two.find("<td class=\"na\" colspan=\"4\">equal discriminations</td>"),
              std::string::npos);
    EXPECT_EQ(one.find("class=\"na\""), std::string::npos);

    // Flagged rows are marked with the tests that flagged them.
    EXPECT_NE(one.find("class=\"flagged\""), std::string::npos);
    EXPECT_NE(one.find("Z(ESA), Z(H)</td>"), std::string::npos);
    EXPECT_NE(two.find("class=\"flagged\""), std::string::npos);
    EXPECT_NE(page.find("\u03c7\u00b2: 0 of 1; Z(ESA): 2 of 2; Z(H): 1 of 1"), std::string::npos);

    // The three-parameter model with a free c has no exact areas: their
    // columns are left out, not filled with refusals.
    const outcome::Outcome free_c = small_outcome(ModelKind::ThreeParameterFreeC, 1, 1, 0, -3, 3,
                                                  {{1, 0, 0.2f, 2, 0, 0.1f}});
    const std::string free_page = page_of(free_c);
    EXPECT_EQ(free_page.find("Exact signed area"), std::string::npos);
    EXPECT_EQ(free_page.find("not for this model"), std::string::npos);
    EXPECT_NE(free_page.find("Closed unsigned area"), std::string::npos);

    // Without matrices nothing is tested: no p-value column, no flag, even
    // where a p-value family says otherwise.
    outcome::Outcome plain = small_outcome(ModelKind::TwoParameter, 1, 1, 0, -3, 3,
                                           {{1, 0, 0, 2, 0.5f, 0}});
    plain.esa.flagged[0] = true;
    const std::string plain_page = page_of(plain);
    EXPECT_EQ(plain_page.find("<th>p</th>"), std::string::npos);
    EXPECT_EQ(plain_page.find("class=\"flagged\""), std::string::npos);
    EXPECT_NE(plain_page.find("no test was made"), std::string::npos);
    EXPECT_NE(row_of(plain_page, 1).find("<td>0</td>"), std::string::npos);  // ESA, in the areas
}

// Up to 500 items every item has its plot; beyond, the flagged items and
// the first 100, and the page says so.
TEST(Page, LargeBanksPlotTheFlaggedItemsAndTheFirstHundred) {
    for (const std::size_t n : {std::size_t{500}, std::size_t{501}}) {
        SCOPED_TRACE(n);
        outcome::Outcome o = small_outcome(ModelKind::TwoParameter, 1, 1, 0, -3, 3,
                                           std::vector<testing::ItemParameters>(n, {1, 0, 0, 1.2f, 0.1f, 0}));
        o.run.VARCOV = true;
        o.chi.flagged[300] = true;
        o.status[300][static_cast<int>(outcome::Statistic::CHI)] = outcome::Status::Computed;
        const std::string page = page_of(o);
        const std::size_t plots = count(page, "<svg class=\"item-plot\"");
        if (n == 500) {
            EXPECT_EQ(plots, 500u);
            EXPECT_EQ(page.find("plots are shown for"), std::string::npos);
        } else {
            EXPECT_EQ(plots, 101u);
            EXPECT_NE(testing::figure_of(page, 100), "");
            EXPECT_EQ(testing::figure_of(page, 101), "");
            EXPECT_NE(testing::figure_of(page, 301), "");
            EXPECT_NE(page.find("This test has 501 items, more than 500: plots are shown for the "
                                "flagged items and the first 100, 101 plots in all."),
                      std::string::npos);
        }
        EXPECT_EQ(count(page, "<tr id=\"parameters-"), n);  // the tables keep every item
        EXPECT_EQ(count(page, "<tr id=\"areas-"), n);
    }
}

TEST(Page, ARunWithoutItemsIsStillAPage) {
    const std::string page = page_of(small_outcome(ModelKind::TwoParameter, 1, 1, 0, -3, 3, {}));
    EXPECT_NE(page.find("</html>"), std::string::npos);
    EXPECT_FALSE(testing::has_non_finite_number(page));
}

TEST(Chart, CriticalValuesOfTheProgramsTailRoutine) {
    const struct {
        float half_df;
        double p, value;
    } cases[] = {
        {0.5f, 0.05, 3.841459},  // Z = 1.959964
        {1.0f, 0.05, 5.991465},  // -2 ln 0.05
        {1.5f, 0.05, 7.814728},
        {1.0f, 0.001, 13.815511},
        {0.5f, 1e-30, 100.0},    // the tail is 0 from 100 on
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(critical_value(c.half_df, c.p), c.value, 2e-5 * c.value)
            << c.half_df << " " << c.p;
    }
}

// The line of a p-value statistic lies where its p-value is alpha, alpha/m
// under Bonferroni, and both under the stepwise adjustments; the bars of
// flagged items are marked.
TEST(Chart, FlaggingLinesFollowAlphaAndTheAdjustment) {
    outcome::Outcome o = testing::two_item_outcome();
    StatisticChart c = statistic_chart(o);
    EXPECT_EQ(c.name, "Lord's chi-square");
    ASSERT_EQ(c.lines.size(), 1u);
    EXPECT_NEAR(c.lines[0], 5.991465, 1e-4);
    ASSERT_EQ(c.values.size(), 2u);
    EXPECT_TRUE(c.values[0].has_value());
    EXPECT_FALSE(c.values[1].has_value());  // bad determinant
    EXPECT_NE(c.note.find("Item 2 has no value"), std::string::npos) << c.note;

    o.linking = outcome::LinkingRecord{};
    o.linking->settings.purify.statistic = linking::FlagStatistic::ZEsa;
    o.adjust = linking::Adjustment::Bonferroni;
    c = statistic_chart(o);
    EXPECT_EQ(c.name, "Z(ESA)");
    EXPECT_TRUE(c.signed_values);
    ASSERT_EQ(c.lines.size(), 1u);
    EXPECT_NEAR(c.lines[0], 2.241403, 1e-4);  // p = 0.025 over two items tested
    EXPECT_EQ(c.flagged, (std::vector<bool>{true, true}));

    o.adjust = linking::Adjustment::Holm;
    c = statistic_chart(o);
    ASSERT_EQ(c.lines.size(), 2u);
    EXPECT_NEAR(c.lines[1], 1.959964, 1e-4);

    // An area has its line at purification's threshold.
    o.linking->settings.purify.statistic = linking::FlagStatistic::Cua;
    o.linking->settings.purify.threshold = 0.5;
    c = statistic_chart(o);
    EXPECT_EQ(c.lines, std::vector<double>{0.5});
    EXPECT_EQ(c.flagged, (std::vector<bool>{true, false}));  // 0.598, and NaN has no value
    const std::string page = page_of(o);
    EXPECT_EQ(count(page, "class=\"bar flagged\""), 1u);
    EXPECT_EQ(count(page, "<line class=\"flag-line\""), 1u);
}

TEST(Page, LinkingSectionShowsAnchorsAndRounds) {
    outcome::Outcome o = small_outcome(ModelKind::TwoParameter, 1, 1.1f, 0.2f, -3, 3,
                                       {{1, 0, 0, 1.1f, -0.2f, 0},
                                        {1.2f, 0.5f, 0, 1.3f, 0.3f, 0},
                                        {0.8f, -1, 0, 0.9f, -1.1f, 0}});
    EXPECT_EQ(page_of(o).find("id=\"linking\""), std::string::npos);

    o.linking = outcome::LinkingRecord{};
    o.linking->settings.method = linking::Method::StockingLord;
    o.linking->settings.purify.enabled = true;
    o.linking->rounds = {{1.05, 0.25, 0.0123, 7, {1, 2, 3}, {2}},
                         {1.1, 0.2, 0.0045, 6, {1, 3}, {2}}};
    const std::string page = page_of(o);
    const std::size_t at = page.find("<section id=\"linking\">");
    ASSERT_NE(at, std::string::npos);
    const std::string section = page.substr(at, page.find("</section>", at) - at);
    EXPECT_NE(section.find("the Stocking-Lord criterion"), std::string::npos);
    EXPECT_NE(section.find("settled after 2 rounds"), std::string::npos);
    // Both scatters: two anchors kept, item 2 taken out, with identity lines.
    EXPECT_EQ(count(section, "<svg class=\"scatter\""), 2u);
    EXPECT_EQ(count(section, "<circle class=\"anchor\""), 4u);
    EXPECT_EQ(count(section, "<path class=\"purified\""), 2u);
    EXPECT_NE(section.find("item 2: 1.2 and 1.1818181, taken out"), std::string::npos);
    EXPECT_EQ(count(section, "<line class=\"identity\""), 2u);
    EXPECT_NE(section.find("<tr><td>2</td><td>1.1</td><td>0.2</td><td>0.0045</td><td>6</td>"
                           "<td>2</td><td class=\"list\">2</td></tr>"),
              std::string::npos);
}

TEST(Text, Numbers) {
    EXPECT_EQ(number(0.1f), "0.1");
    EXPECT_EQ(number(-1.5e-7f), "-1.5e-07");
    EXPECT_EQ(number(std::nanf("")), "NaN");
    EXPECT_EQ(number(-INFINITY), "-inf");
    EXPECT_EQ(rounded(0.000867605), "0.000868");
    EXPECT_EQ(rounded(-86.420044), "-86.4");
    EXPECT_EQ(coordinate(-0.001), "0.00");
    EXPECT_EQ(tick_text(0.1 + 0.2, 0.1), "0.3");
    EXPECT_EQ(tick_text(-2.0 + 2.0000000000000004, 1), "0");
    EXPECT_EQ(tick_text(-1.5, 0.5), "-1.5");
    EXPECT_EQ(tick_text(3e-11, 1e-11), "0.00000000003");
    EXPECT_EQ(tick_text(250, 50), "250");
}

}  // namespace
}  // namespace torvex::html

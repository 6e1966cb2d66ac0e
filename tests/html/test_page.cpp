// The page around the plots: text from the input escaped, the table's
// figures and statuses as the CSV gives them, the plots of large banks, the
// flagging lines of the chart and the linking section.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "html/chart.hpp"
#include "html/page.hpp"
#include "html/selection.hpp"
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

// The row of item N in the items table.
std::string row_of(const std::string& page, int item) {
    const std::size_t at = page.find("<tr data-item=\"" + std::to_string(item) + "\"");
    return at == std::string::npos ? std::string() : page.substr(at, page.find("</tr>", at) - at);
}

// "tested/flagged" of a test's line in the summary's counts.
std::string summary_count(const std::string& page, const std::string& key) {
    const std::size_t at = page.find("<tr data-test=\"" + key + "\"");
    if (at == std::string::npos) return "";
    const std::string row = page.substr(at, page.find("</tr>", at) - at);
    const std::size_t tested = row.rfind("</td><td><a");
    const std::size_t open = row.rfind("<td>", tested) + 4;
    const std::size_t link = row.find("\">", row.find("<a class=\"count\"")) + 2;
    return row.substr(open, tested - open) + "/" + row.substr(link, row.find("</a>", link) - link);
}

TEST(Page, TitleAndLabelsFromTheInputAreEscaped) {
    outcome::Outcome o = testing::two_item_outcome();
    o.title = "Grade <4> & \"5\" <script>alert('x')</script>";
    o.labels = {"<b>Q1</b>", "a&b"};
    const std::string page = page_of(o);
    EXPECT_EQ(page.find("<script>alert"), std::string::npos);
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

// No control character and no byte outside well-formed UTF-8 reaches the
// page: controls are shown as their pictures, bad bytes as U+FFFD.
TEST(Text, ControlCharactersAndBadUtf8AreNeverWrittenRaw) {
    const struct {
        std::string in, out;
    } cases[] = {
        {std::string("a\0b", 3), "a\u2400b"},
        {"\x1b[31mred", "\u241b[31mred"},
        {"two\nlines\t", "two\u240alines\u2409"},
        {"\x7f", "\u2421"},
        {"\xc2\x9b", "\ufffd"},                  // a C1 control
        {"\xff\xfeQ", "\ufffd\ufffdQ"},          // not UTF-8
        {"\xc0\xaf", "\ufffd\ufffd"},            // an overlong '/'
        {"\xed\xa0\x80", "\ufffd\ufffd\ufffd"},  // a surrogate
        {"caf\xc3\xa9 \xe2\x80\x93 \xf0\x9f\x98\x80", "caf\u00e9 \u2013 \U0001F600"},
        {"cut \xe2\x80", "cut \ufffd\ufffd"},
        {"<&>", "&lt;&amp;&gt;"},
    };
    for (const auto& c : cases) EXPECT_EQ(escaped(c.in), c.out) << c.out;

    outcome::Outcome o = testing::two_item_outcome();
    o.title = std::string("T\0\x1b[2J", 6);
    o.labels = {"\xff\x01", "ok"};
    const std::string page = page_of(o);
    for (unsigned char ch : page) {
        ASSERT_TRUE(ch >= 0x20 || ch == '\n') << static_cast<int>(ch);
    }
    EXPECT_NE(page.find("<h1>T\u2400\u241b[2J</h1>"), std::string::npos);
    EXPECT_NE(row_of(page, 1).find("\ufffd\u2401"), std::string::npos);
}

// Item 1 of the fixture is computed throughout; item 2 has a bad
// determinant, equal discriminations, a CUA that is not a number and an
// infinite Z(ESA).
TEST(Page, TableShowsTheFiguresAndStatusesOfTheCsv) {
    const std::string page = page_of(testing::two_item_outcome());
    const std::string one = row_of(page, 1);
    const std::string two = row_of(page, 2);

    // Four significant digits, for reading; the CSV keeps full precision.
    for (const char* cell : {"<td>1.818</td>", "<td>3.536</td>", "<td>0.000407</td>",
                             "<td>7.88e-07</td>", "<td>0.598</td>", "<td>1.127</td>"}) {
        EXPECT_NE(one.find(cell), std::string::npos) << cell;
    }
    EXPECT_NE(two.find("<td>-inf</td>"), std::string::npos);
    EXPECT_NE(two.find("<td>NaN</td>"), std::string::npos);
    // The unsigned area's half-normal mean, not the dialogue's E(EUA).
    EXPECT_NE(one.find("<td>1.127</td><td>0.1825</td><td>0.0189</td>"), std::string::npos) << one;
    EXPECT_NE(page.find("data-key=\"mean_eua\""), std::string::npos);
    EXPECT_EQ(page.find("E(EUA)"), std::string::npos);

    // Statistics not computed say why in their first column, their other
    // cells empty, so that every row has a cell in every column.
    EXPECT_NE(two.find("<td class=\"na\">bad determinant</td><td class=\"na\"></td>"), std::string::npos);
    EXPECT_NE(two.find("<td class=\"na\">equal discriminations</td>"), std::string::npos);
    EXPECT_EQ(count(two, "<td"), count(one, "<td"));
    EXPECT_EQ(one.find("class=\"na\""), std::string::npos);

    // The DFIT indices in a column group of their own; a 2PL run has no ETS class.
    EXPECT_NE(page.find("id=\"show-dfit\""), std::string::npos);
    EXPECT_NE(row_of(page, 1).find("<td>0.0125</td><td>0.0131</td><td>0.0625</td><td>0.09</td>"),
              std::string::npos);
    EXPECT_EQ(page.find("ETS delta"), std::string::npos);

    // Flagged rows are marked with the tests that flagged them.
    EXPECT_NE(one.find("class=\"flagged\""), std::string::npos);
    EXPECT_NE(one.find("Z(ESA), Z(H)</td>"), std::string::npos);
    EXPECT_NE(two.find("class=\"flagged\""), std::string::npos);
    EXPECT_EQ(summary_count(page, "chi"), "1/0");
    EXPECT_EQ(summary_count(page, "esa"), "2/2");
    EXPECT_EQ(summary_count(page, "h"), "1/1");
    EXPECT_EQ(summary_count(page, "any"), "2/2");
    EXPECT_NE(one.find("data-flags=\"esa h\""), std::string::npos);

    // Each card's table shows the item's values as the CSV has them: a
    // statistic's value, variance and Z beside the p-values that flagged
    // it, adjusted ones too; the half-normal mean of EUA on a row of its
    // own, and not the dialogue's E(EUA).
    const std::string card = testing::figure_of(page, 1);
    EXPECT_NE(card.find("<tr class=\"flagged\"><td class=\"text\">ESA</td><td>1</td><td>0.08</td>"
                        "<td>3.536</td><td>0.000407</td><td>flagged</td></tr>"),
              std::string::npos)
        << card;
    EXPECT_NE(card.find("<td class=\"text\">H</td><td>1.127</td><td>0.0521</td><td>4.94</td>"
                        "<td>7.88e-07</td>"),
              std::string::npos);
    EXPECT_NE(card.find("<td class=\"text\">EUA</td><td>1.127</td><td>0.0189</td><td></td>"),
              std::string::npos);
    EXPECT_NE(card.find("<td class=\"text\">mean of EUA</td><td>0.1825</td>"), std::string::npos);
    EXPECT_EQ(card.find("<td>0.182</td>"), std::string::npos);
    outcome::Outcome holm = testing::two_item_outcome();
    holm.adjust = linking::Adjustment::Holm;
    holm.esa.adjusted = {0.000814, 0.0};
    EXPECT_NE(testing::figure_of(page_of(holm), 1).find("<td>0.08</td><td>3.536</td><td>0.000407</td><td>0.000814</td>"),
              std::string::npos);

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
    EXPECT_EQ(plain_page.find("data-key=\"p_"), std::string::npos);
    EXPECT_EQ(plain_page.find("class=\"flagged\""), std::string::npos);
    EXPECT_NE(plain_page.find("No test was made"), std::string::npos);
    EXPECT_NE(row_of(plain_page, 1).find("<td>0</td>"), std::string::npos);  // ESA, in the areas
}

// Up to 500 items every item has its plot and its rows.  Beyond, only
// flagged items, farthest from 0 on the chart's statistic first: at most
// 100 plots and 2000 rows, shown in item order, and the page says so.
TEST(Page, LargeBanksShowTheirMostFlaggedItemsOnly) {
    const struct {
        std::size_t items, flagged, plots, rows;
        const char* note;
        const char* table;  // the note above the table
    } cases[] = {
        {500, 1, 500, 500, nullptr, nullptr},
        {501, 1, 1, 1, "plots are shown for flagged items only, 1 plot, in item order",
         "The table holds the 1 flagged item of 501; the CSV output holds every item."},
        {501, 150, 100, 150, "the 100 of the 150 flagged items farthest from 0 on Lord&#39;s chi-square",
         "The table holds the 150 flagged items of 501; the CSV output holds every item."},
        {2101, 2100, 100, 2000, "the 100 of the 2100 flagged items",
         "The table holds 2000 of the 2100 flagged items of 2101 (those farthest from 0 on "
         "Lord&#39;s chi-square), in item order; the CSV output holds every item."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.items);
        outcome::Outcome o = small_outcome(ModelKind::TwoParameter, 1, 1, 0, -3, 3,
                                           std::vector<testing::ItemParameters>(c.items, {1, 0, 0, 1.2f, 0.1f, 0}));
        o.run.has_matrices = true;
        // The flagged items are the last ones, the chi-square growing with the item.
        for (std::size_t i = c.items - c.flagged; i < c.items; ++i) {
            o.status[i][static_cast<int>(outcome::Statistic::CHI)] = outcome::Status::Computed;
            o.results.chi_square[i] = static_cast<float>(i);
            o.chi.flagged[i] = true;
        }
        const std::string page = page_of(o);
        EXPECT_EQ(count(page, "<svg class=\"item-plot\""), c.plots);
        EXPECT_EQ(count(page, "<tr data-item=\""), c.rows);
        if (c.note) {
            EXPECT_NE(page.find(c.note), std::string::npos);
            EXPECT_NE(page.find(c.table), std::string::npos);
        } else {
            EXPECT_EQ(page.find("flagged items only"), std::string::npos);
            EXPECT_EQ(page.find("id=\"table-note\""), std::string::npos);
        }
        // The largest ones are kept: the last item always, the first flagged one only when all fit.
        EXPECT_NE(testing::figure_of(page, static_cast<int>(c.items)), "");
        EXPECT_EQ(testing::figure_of(page, static_cast<int>(c.items - c.flagged + 1)) != "",
                  c.flagged <= 100 || c.items == 500);
    }
}

// The page of 100,000 items, every test computed with the linking error
// and adjusted, a tenth of them flagged, stays within the 5 MB the browser
// test allows it (html_in_browser measures a generated bank's in Chromium):
// the table holds the 2,000 flagged items farthest from 0, each row with
// its flags for the script's filter.
TEST(Page, AHundredThousandItemsStayWithinTheSizeBound) {
    constexpr std::size_t n = 100000;
    outcome::Outcome o = small_outcome(ModelKind::TwoParameter, 1, 1, 0, -3, 3,
                                       std::vector<testing::ItemParameters>(n, {1.1f, 0.2f, 0, 1.2f, 0.1f, 0}));
    o.run.has_matrices = true;
    o.adjust = linking::Adjustment::Holm;
    for (std::vector<float>* column :
         {&o.results.chi_square_linked, &o.results.chi_square_linked_p, &o.results.signed_area_linked_variance,
          &o.results.signed_area_linked_z, &o.results.signed_area_linked_p, &o.results.h_linked_variance,
          &o.results.h_linked_z, &o.results.h_linked_p})
        column->assign(n, 0.0f);
    for (outcome::PFamily* f : {&o.chi_linked, &o.esa_linked, &o.h_linked}) {
        f->adjusted.assign(n, 0.0);
        f->flagged.assign(n, false);
    }
    for (std::size_t i = 0; i < n; ++i) {
        o.labels[i] = "ITEM" + std::to_string(100000 + i);
        for (outcome::Statistic s : {outcome::Statistic::CHI, outcome::Statistic::H, outcome::Statistic::CHI_LINKED,
                                     outcome::Statistic::ESA_LINKED, outcome::Statistic::H_LINKED})
            o.status[i][static_cast<int>(s)] = outcome::Status::Computed;
        const float x = static_cast<float>(i % 997) / 997.0f;
        o.results.chi_square[i] = o.results.chi_square_linked[i] = 20.0f * x;
        o.results.chi_square_p[i] = o.results.chi_square_linked_p[i] = 1.0f - x;
        o.results.signed_area_z[i] = o.results.h_z[i] = -1.234567f * x;
        o.chi.flagged[i] = o.chi_linked.flagged[i] = i % 10 == 0;
    }
    const std::string page = page_of(o);
    EXPECT_LE(page.size(), 5000000u);
    EXPECT_EQ(count(page, "<tr data-item=\""), MOST_ROWS);
    EXPECT_EQ(count(page, "<tr data-item=\"") , count(page, "data-flags=\"chi chi_linked\""));
    EXPECT_EQ(count(page, "<svg class=\"item-plot\""), MOST_PLOTS);
    EXPECT_NE(page.find("data-rows=\"2000\""), std::string::npos);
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
    EXPECT_EQ(count(page, "class=\"mark flagged\""), 1u);
    EXPECT_EQ(count(page, "<line class=\"flag-line\""), 1u);

    // outputs.chart = "ncdif": NCDIF of every item, without a line or a
    // flag, whatever purification flags by.
    o.job.chart = "ncdif";
    c = statistic_chart(o);
    EXPECT_EQ(c.name, "NCDIF");
    EXPECT_FALSE(c.signed_values);
    EXPECT_TRUE(c.lines.empty());
    EXPECT_EQ(c.values, (std::vector<std::optional<float>>{0.0125f, 0.003f}));
    EXPECT_EQ(c.flagged, (std::vector<bool>{false, false}));
    EXPECT_NE(page_of(o).find("<h2>NCDIF of every item</h2>"), std::string::npos);
}

// The chart stays readable at any count: every item sorted by value, a
// mark each (named under it when few) or, for many, columns of bounded
// size; flagged items in their own class, the lines drawn over them, and
// the flagged items farthest from 0 named beside the chart by label.
TEST(Chart, EveryItemSortedWithTheLineOverTheMarksAndTheFlaggedNamed) {
    for (const std::size_t n : {std::size_t{12}, std::size_t{300}, std::size_t{100000}}) {
        SCOPED_TRACE(n);
        outcome::Outcome o = small_outcome(ModelKind::TwoParameter, 1, 1, 0, -3, 3,
                                           std::vector<testing::ItemParameters>(n, {1, 0, 0, 1.2f, 0.1f, 0}));
        o.run.has_matrices = true;
        for (std::size_t i = 0; i < n; ++i) {
            o.status[i][static_cast<int>(outcome::Statistic::CHI)] = outcome::Status::Computed;
            // Item n/2 has the largest value; every tenth item is flagged.
            o.results.chi_square[i] = i == n / 2 ? 1000.0f : static_cast<float>(i % 97) / 10.0f;
            o.chi.flagged[i] = i % 10 == 0 || i == n / 2;
            o.labels[i] = std::string("L").append(std::to_string(i + 1));
        }
        const StatisticChart chart = statistic_chart(o);
        std::ostringstream svg;
        write_chart_svg(chart, o.labels, select_items(o, chart).ranked, "chart", svg);
        const std::string text = svg.str();
        const std::size_t flagged = (n + 9) / 10 + (n / 2 % 10 != 0);
        if (n <= POINTS_MOST) {
            EXPECT_EQ(count(text, "<circle class=\"mark flagged\""), flagged);
            EXPECT_EQ(count(text, "<circle class=\"mark"), n);
        } else {
            EXPECT_EQ(count(text, "<circle class=\"mark"), 0u);
            EXPECT_EQ(count(text, "<path class=\"strip flagged\""), 1u);
            EXPECT_LT(text.size(), 40000u);
        }
        EXPECT_EQ(count(text, "class=\"x-name\""), n <= LABELLED_MOST ? n : 0u);
        // The line comes after every mark, so that it is drawn over them.
        const std::size_t last_mark = text.rfind(n <= POINTS_MOST ? "class=\"mark" : "class=\"strip");
        ASSERT_NE(last_mark, std::string::npos);
        EXPECT_GT(text.find("<line class=\"flag-line\""), last_mark);
        // The largest is named first, by its label, and linked to its plot.
        const std::string largest = std::string(">L").append(std::to_string(n / 2 + 1)).append("<tspan");
        const std::size_t first =
            text.find(std::string("<a href=\"#item-").append(std::to_string(n / 2 + 1)).append("\">"));
        ASSERT_NE(first, std::string::npos);
        EXPECT_EQ(first, text.find("<a href="));
        EXPECT_NE(text.find(largest, first), std::string::npos);
        EXPECT_EQ(count(text, "<circle class=\"ring\""), std::min(flagged, NAMED_MOST));
        // No tick label beyond the plot's frame, where it would be cut.
        for (const std::string& x : testing::attributes(text, "<text class=\"x-tick\"", "x")) {
            EXPECT_LE(std::stod(x), 860.0 - 16.0) << x;
        }
    }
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
    o.linking->settings.purify.adjust = linking::Adjustment::Holm;
    o.linking->settings.criterion.rule = linking::Rule::GaussHermite;
    o.linking->settings.criterion.points = 30;
    o.linking->error = linking::ConstantsError{0.0213128, 0.0242244, -0.000134, true};
    o.linking->rounds = {{1.05, 0.25, 0.0123, 7, {1, 2, 3}, {2}, {}},
                         {1.1, 0.2, 0.0045, 6, {1, 3}, {2}, {}}};
    const std::string page = page_of(o);
    const std::size_t at = page.find("<section id=\"linking\">");
    ASSERT_NE(at, std::string::npos);
    const std::string section = page.substr(at, page.find("</section>", at) - at);
    EXPECT_NE(section.find("the Stocking-Lord criterion"), std::string::npos);
    EXPECT_NE(section.find("over 30 Gauss-Hermite points for a standard normal ability"),
              std::string::npos)
        << section;
    EXPECT_NE(section.find("(delta method, from the covariance files): A 0.02131, K 0.02422"),
              std::string::npos)
        << section;
    EXPECT_NE(section.find("settled after 2 rounds"), std::string::npos);
    EXPECT_NE(section.find("(p-values adjusted by holm)"), std::string::npos) << section;
    // Both scatters: two anchors kept, item 2 taken out, with identity lines.
    EXPECT_EQ(count(section, "<svg class=\"scatter\""), 2u);
    EXPECT_EQ(count(section, "<circle class=\"anchor\""), 4u);
    EXPECT_EQ(count(section, "<path class=\"purified\""), 2u);
    EXPECT_NE(section.find("item 2: 1.2 and 1.182, taken out"), std::string::npos);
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
    EXPECT_EQ(rounded(0.000867605), "0.0008676");
    EXPECT_EQ(rounded(-86.420044), "-86.42");
    EXPECT_EQ(rounded(123456.0), "1.235e+05");
    EXPECT_EQ(rounded(-0.0), "0");
    EXPECT_EQ(coordinate(-0.001), "0.00");
    EXPECT_EQ(tick_text(0.1 + 0.2, 0.1), "0.3");
    EXPECT_EQ(tick_text(-2.0 + 2.0000000000000004, 1), "0");
    EXPECT_EQ(tick_text(-1.5, 0.5), "-1.5");
    EXPECT_EQ(tick_text(3e-11, 1e-11), "0.00000000003");
    EXPECT_EQ(tick_text(250, 50), "250");
}

}  // namespace
}  // namespace torvex::html

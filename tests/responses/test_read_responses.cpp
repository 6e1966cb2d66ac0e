// Reading response files: the forms R and spreadsheets write, the id,
// weight and count columns, missing codes, and every bad cell refused with
// its place; then what keeps responses from a calibration.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "responses/read_responses.hpp"

namespace torvex::responses {
namespace {

// Feeds short response tables, held as strings, through the reader and compares the items, ids,
// cells and weights that come out, or the text of the faults. The read helper gives each table the
// file name r.csv, which is why the expected places start with it. Tests of the later checks,
// calibration_faults and score_faults, first require a reading without faults, so what they then
// find comes from the check and not from the reader. Expected faults are matched as substrings of
// all fault texts joined together, so a case may give further faults and still pass.
constexpr std::int8_t M = MISSING_RESPONSE;

// Options with one column's (or the missing code's) text set.
ResponseOptions options(std::string ResponseOptions::*field, std::string value) {
    // The pointer to member lets one helper set the id, weight, count or missing text, while the
    // other options keep their defaults.
    ResponseOptions o;
    o.*field = std::move(value);
    return o;
}

ResponseReading read(const std::string& text, ResponseOptions options = {}) {
    return read_response_text(text, "r.csv", options);
}

// Puts one fault on each line, in the order reported. A reading without faults gives an empty
// string, so the result also serves as the message of a failed assertion.
std::string faults_of(const ResponseReading& r) {
    std::string text;
    for (const Diagnostic& d : r.faults) {
        text += d.text();
        text += '\n';
    }
    return text;
}

TEST(ResponseFiles, FormsOfHeaderAndRowNames) {
    struct Case {
        const char* what;
        std::string text;
        ResponseOptions options;
        std::vector<std::string> items, ids;
        std::vector<std::int8_t> cells;
    };
    // These options are named up front because each differs from the defaults in one field; the
    // cases that pass {} rely on the defaults alone.
    const ResponseOptions with_id = options(&ResponseOptions::id, "person");
    ResponseOptions semicolons;
    semicolons.delimiter = ';';
    ResponseOptions blanks;
    blanks.form = tables::TableForm::Whitespace;
    const ResponseOptions code = options(&ResponseOptions::missing, "9");
    // Row names are recognised in two ways. In the write.table case the header has 2 names and
    // each row 3 fields, so the extra first field becomes the id; in the write.csv case the first
    // header name is empty. Cells are listed row by row: "p1,1,NA" and "p2,.,0" give 1, M, M, 0.
    // An empty cell is also missing, and 0.0 and 1.0 count as whole scores.
    const Case cases[] = {
        {"plain", "Q1,Q2\n1,0\n0,1\n", {}, {"Q1", "Q2"}, {}, {1, 0, 0, 1}},
        {"id column", "person,Q1,Q2\np1,1,NA\np2,.,0\n", with_id, {"Q1", "Q2"}, {"p1", "p2"},
         {1, M, M, 0}},
        {"write.table row names", "\"Q1\" \"Q2\"\n\"1\" 1 0\n\"2\" 0 1\n", blanks, {"Q1", "Q2"},
         {"1", "2"}, {1, 0, 0, 1}},
        {"write.csv row names", "\"\",\"Q 1\",\"Q,2\"\n\"a\",1,\n\"b\",0.0,1.0\n", {},
         {"Q 1", "Q,2"}, {"a", "b"}, {1, M, 0, 1}},
        {"semicolons", "Q1;Q2\n1;0\n", semicolons, {"Q1", "Q2"}, {}, {1, 0}},
        {"missing code", "Q1,Q2\n9,1\n", code, {"Q1", "Q2"}, {}, {M, 1}},
    };
    for (const Case& c : cases) {
        const ResponseReading r = read(c.text, c.options);
        ASSERT_TRUE(r.faults.empty()) << c.what << "\n" << faults_of(r);
        EXPECT_EQ(r.data.items, c.items) << c.what;
        EXPECT_EQ(r.data.ids, c.ids) << c.what;
        EXPECT_EQ(r.data.cells, c.cells) << c.what;
    }
}

TEST(ResponseFiles, CountsWeightsAndEmptyRows) {
    const ResponseOptions counted = options(&ResponseOptions::count, "n");
    const ResponseReading patterns = read("Q1,Q2,n\n0,0,3\n1,1,7\nNA,NA,4\n", counted);
    ASSERT_TRUE(patterns.faults.empty()) << faults_of(patterns);
    EXPECT_EQ(patterns.data.weights, (std::vector<double>{3, 7}));
    EXPECT_DOUBLE_EQ(patterns.data.persons(), 10.0);
    EXPECT_EQ(patterns.data.empty_rows, 1u);  // left out, and counted
    EXPECT_EQ(patterns.data.first_empty_line, 4);

    const ResponseOptions weighted = options(&ResponseOptions::weight, "w");
    // The weight column comes first here, so a column's role follows from its name and not from
    // its position.
    const ResponseReading w = read("w,Q1\n0.5,1\n2,0\n", weighted);
    ASSERT_TRUE(w.faults.empty()) << faults_of(w);
    EXPECT_EQ(w.data.weights, (std::vector<double>{0.5, 2}));
    EXPECT_DOUBLE_EQ(w.data.persons(), 2.0);  // rows, not the weights' sum
}

TEST(ResponseFiles, EveryBadCellHasItsPlace) {
    const ResponseOptions counted = options(&ResponseOptions::count, "n");
    const ResponseOptions weighted = options(&ResponseOptions::weight, "w");
    const ResponseOptions absent = options(&ResponseOptions::id, "pid");
    // No table below has a column "pid", so this option must itself give a fault, placed at the
    // header line.
    const struct {
        std::string text;
        ResponseOptions options;
        std::string fault;
    } cases[] = {
        {"Q1,Q2\n1,0\n0,2\n", {}, "r.csv:3:2: column \"Q2\": \"2\" is not a response"},
        {"Q1,Q2\n1,0\n0,yes\n", {}, "r.csv:3:2: column \"Q2\": \"yes\" is not a response"},
        {"Q1,Q2\n1,0\n0\n", {}, "r.csv:3: the row has 1 fields, but the header names 2"},
        {"w,Q1\n-1,1\n", weighted, "r.csv:2:1: column \"w\": the weight is -1; a weight cannot "
                                   "be below 0"},
        {"Q1,n\n1,2.5\n", counted, "r.csv:2:2: column \"n\": the count is 2.5; a count of "
                                   "persons is a whole number"},
        {"Q1,Q1\n1,0\n", {}, "r.csv:1:2: the item \"Q1\" is named twice (columns 1 and 2)"},
        {"Q1,Q2\n1,0\n", absent, "r.csv:1: reference.id names the column \"pid\", which the "
                                 "header row does not have"},
        {"Q1\n", {}, "r.csv:1: the response file has no rows after its header"},
    };
    for (const auto& c : cases) {
        const std::string faults = faults_of(read(c.text, c.options));
        EXPECT_NE(faults.find(c.fault), std::string::npos) << c.text << "\ngot:\n" << faults;
    }
}

TEST(ResponseFiles, WhatKeepsResponsesFromACalibration) {
    // The last case turns on the number of parameters: 2 items with 2 parameters each need 4
    // persons, and there are 3. The cases with 1 parameter need only 2. The item that no one
    // answered writes its missing cells as NA, a dot and nothing, so all three forms must be left
    // out of its count of persons.
    const struct {
        std::string text;
        int parameters;
        std::string fault;  // empty: none
    } cases[] = {
        {"Q1,Q2\n1,0\n1,1\n0,1\n1,0\n", 1, ""},
        {"Q1,Q2\n1,0\n1,1\n1,1\n1,0\n", 1,
         "r.csv:1:1: item \"Q1\": every person who answered it answered right (1) (4 persons)"},
        {"Q1,Q2\n1,0\n1,0\n0,0\n1,0\n", 1,
         "r.csv:1:2: item \"Q2\": every person who answered it answered wrong (0) (4 persons)"},
        {"Q1,Q2\n1,NA\n0,.\n1,\n", 1, "r.csv:1:2: item \"Q2\": no person answered it"},
        {"Q1,Q2\n1,0\n0,1\n1,1\n", 2,
         "r.csv: the group has 3 persons with a response, fewer than the 4 item parameters"},
    };
    for (const auto& c : cases) {
        const ResponseReading r = read(c.text);
        // Each of these tables is readable in itself; what is wrong with it shows only when an
        // item or the whole group is looked at.
        ASSERT_TRUE(r.faults.empty()) << faults_of(r);
        std::string faults;
        for (const Diagnostic& d : calibration_faults(r.data, "r.csv", c.parameters)) {
            faults += d.text();
            faults += '\n';
        }
        // An empty expected text has to be compared for equality, because find("") succeeds in any
        // string and would let unexpected faults pass.
        if (c.fault.empty())
            EXPECT_EQ(faults, "") << c.text;
        else
            EXPECT_NE(faults.find(c.fault), std::string::npos) << c.text << "\ngot:\n" << faults;
    }
}

// Items scored 0..m: the reader takes whole scores up to the highest the
// job allows, and score_faults places each score above its item's m at its
// cell, and a category no one gave (between the scores used, or above them:
// fewer categories than declared) at the item's header cell.
TEST(ResponseFiles, ScoredItemsFaultsHaveTheirPlaces) {
    ResponseOptions scored;
    // Without a raised limit the reader refuses a 2, as the table of bad cells above shows, so
    // scores above 1 need this option.
    scored.highest_score = MAX_SCORE;
    EXPECT_NE(faults_of(read("Q1,Q2\n1,0\n0,2.5\n", scored))
                  .find("r.csv:3:2: column \"Q2\": \"2.5\" is not a response: a cell holds a score 0..19"),
              std::string::npos);
    // The highest score accepted is 19, so 20 is the first whole score refused.
    EXPECT_NE(faults_of(read("Q1,Q2\n1,0\n0,20\n", scored)).find("r.csv:3:2"), std::string::npos);
    // The third case declares 4 categories for Q1, whose scores are 0, 1, 3 and 1: the 3 is
    // allowed, but nobody scored 2. In the fourth, Q2 reaches only 2 of a declared 0..3, which is
    // reported as too many categories declared and not as a gap.
    const struct {
        std::string text;
        std::vector<int> categories;
        std::string fault;  // empty: none
    } cases[] = {
        {"Q1,Q2\n0,0\n1,2\n2,1\n1,0\n", {3, 3}, ""},
        {"Q1,Q2\n0,0\n1,2\n3,1\n1,0\n", {3, 3},
         "r.csv:4:1: item \"Q1\": the score 3 is above the item's highest, 2 (its 3 categories 0..2, as declared)"},
        {"Q1,Q2\n0,0\n1,2\n3,1\n1,0\n", {4, 3},
         "r.csv:1:1: item \"Q1\": no person scored 2 of its categories 0..3"},
        {"Q1,Q2\n0,0\n1,2\n2,1\n1,0\n", {3, 4},
         "r.csv:1:2: item \"Q2\": its scores in the data are 0..2 (3 categories), but 4 are declared (as declared)"},
        {"Q1,Q2\n0,0\n1,1\n", {2, 2}, "r.csv: the group has 2 persons with a response, fewer than the 4"},
    };
    for (const auto& c : cases) {
        const ResponseReading r = read(c.text, scored);
        ASSERT_TRUE(r.faults.empty()) << faults_of(r);
        std::string faults;
        // The 4 is the number of persons required, which the last case misses with 2. The text "as
        // declared" is passed through and comes back in the messages that mention the categories.
        for (const Diagnostic& d : score_faults(r.data, "r.csv", c.categories, 4, "as declared")) {
            faults += d.text();
            faults += '\n';
        }
        if (c.fault.empty())
            EXPECT_EQ(faults, "") << c.text;
        else
            EXPECT_NE(faults.find(c.fault), std::string::npos) << c.text << "\ngot:\n" << faults;
    }
}

}  // namespace
}  // namespace torvex::responses

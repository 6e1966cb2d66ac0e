// Tables held in memory as frames: the same columns, values and faults as a
// table file with the same cells, numbers rounded once from their doubles,
// row names as labels, and faults placed at the frame's row.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/scratch.hpp"
#include "tables/frame.hpp"
#include "support/frame_columns.hpp"
#include "tables/read_table.hpp"

namespace torvex::tables {
namespace {

std::string listed(const std::vector<Diagnostic>& faults) {
    std::string text;
    for (const Diagnostic& f : faults) text += f.text() + "\n";
    return text;
}

using testing::numbers;
using testing::texts;

TEST(Frame, ReadsAsTheTableFileWithTheSameCells) {
    testing::ScratchDir scratch;
    const std::string path = scratch.put(
        "t.csv", ",Slope,difficulty,se_b,guess\nQ1,1.25,-0.5,0.2,NA\nQ2,0.8,0.3,0.1,0.2\n");
    TableOptions options;
    options.model = ModelKind::TwoParameter;
    const TableReading file = read_table(path, TableForm::Csv, 0, options);
    Frame frame;
    frame.name = "reference";
    frame.rows = 2;
    frame.row_names = {"Q1", "Q2"};
    frame.columns = {numbers("Slope", {1.25, 0.8}), texts("difficulty", {"-0.5", "0.3"}),
                     numbers("se_b", {0.2, 0.1}), numbers("guess", {NAN, 0.2})};
    const TableReading memory = read_frame(frame, options);
    ASSERT_TRUE(file.faults.empty()) << listed(file.faults);
    ASSERT_TRUE(memory.faults.empty()) << listed(memory.faults);
    EXPECT_EQ(memory.table.labels, file.table.labels);
    EXPECT_EQ(memory.table.present, file.table.present);
    for (Parameter p : {Parameter::A, Parameter::B, Parameter::VB}) {
        ASSERT_EQ(memory.table.columns[p].size(), 2u);
        for (std::size_t i = 0; i < 2; ++i)
            EXPECT_EQ(memory.table.columns[p][i], file.table.columns[p][i]) << parameter_name(p);
    }
    // The variance of b is the standard error squared in double, stored once.
    EXPECT_EQ(memory.table.columns[Parameter::VB][0], static_cast<float>(0.2 * 0.2));
    // A number is rounded once from its double: 1 + 2^-24 is a tie, which
    // goes to the even float 1, where its shortest decimal would round up.
    frame.columns[0].numbers[0] = 1.0 + std::ldexp(1.0, -24);
    EXPECT_EQ(read_frame(frame, options).table.columns[Parameter::A][0], 1.0f);
}

TEST(Frame, FaultsArePlacedAtTheFramesRowAndColumn) {
    Frame frame;
    frame.name = "focal";
    frame.rows = 2;
    frame.columns = {numbers("a", {1.0, 1.0}), texts("b", {"0.5", "high"}),
                     numbers("se_a", {0.1, -0.1}), numbers("u", {1.0, 0.98}),
                     numbers("d", {0.1, 0.2})};
    const TableReading r = read_frame(frame, {});
    EXPECT_EQ(listed(r.faults),
              "focal: the columns \"b\" and \"d\" both give the difficulty (b, or the "
              "intercept d of a slope-intercept table); keep one of them\n");
    frame.columns.pop_back();
    EXPECT_EQ(listed(read_frame(frame, {}).faults),
              "focal:2:2: column \"b\": not a number: \"high\"\n"
              "focal:2:3: column \"se_a\": a standard error cannot be negative: \"-0.1\"\n"
              "focal:2:4: column \"u\": the upper asymptote is \"0.98\"; the models compared "
              "here have an upper asymptote of 1, so an item with another one (a "
              "four-parameter item) cannot be compared\n");
}

// Where a frame's labels come from, as R gives frames: a text column under
// a name R gives an empty header cell, the one text column no name
// recognises, row names beside a label column (the same labels, or a fault).
TEST(Frame, LabelsAsRGivesThem) {
    struct Case {
        const char* what;
        std::vector<std::string> row_names;
        std::vector<FrameColumn> columns;
        std::vector<std::string> labels;
        std::string fault;  // a part of the one fault, or "" for none
    };
    const std::vector<double> b{-1.0, 0.5};
    const std::vector<Case> cases{
        {"read.csv's X", {}, {texts("X", {"Q1", "Q2"}), numbers("b", b)}, {"Q1", "Q2"}, ""},
        {"readr's ...1", {}, {texts("...1", {"Q1", "Q2"}), numbers("b", b)}, {"Q1", "Q2"}, ""},
        {"any one text column", {}, {numbers("b", b), texts("code", {"Q1", "Q2"})}, {"Q1", "Q2"}, ""},
        {"X of numbers is no label", {}, {numbers("X", {1, 2}), numbers("b", b)}, {}, ""},
        {"X first among texts", {},
         {texts("X", {"Q1", "Q2"}), texts("form", {"F", "F"}), numbers("b", b)}, {"Q1", "Q2"}, ""},
        {"two texts, neither named", {},
         {texts("form", {"F", "F"}), texts("code", {"Q1", "Q2"}), numbers("b", b)}, {},
         "the columns \"form\" and \"code\" hold texts"},
        {"row names and the same labels", {"Q1", "Q2"},
         {texts("item", {"Q1", "Q2"}), numbers("b", b)}, {"Q1", "Q2"}, ""},
        {"row names and other labels", {"Q1", "Q2"},
         {texts("item", {"X1", "X2"}), numbers("b", b)}, {},
         "reference:1: the row names and the column \"item\" give different labels (2 rows, "
         "the first \"Q1\" and \"X1\")"},
        {"a name check.names changed", {},
         {numbers("a1", {1.0, 1.2}), numbers("X.Intercept.", b)}, {},
         "looks like the column \"(intercept)\" with its name changed by R"},
    };
    TableOptions options;
    options.model = ModelKind::OneParameter;
    options.has_matrices = false;
    for (const Case& c : cases) {
        Frame frame;
        frame.name = "reference";
        frame.rows = 2;
        frame.row_names = c.row_names;
        frame.columns = c.columns;
        const TableReading r = read_frame(frame, options);
        if (c.fault.empty()) {
            EXPECT_TRUE(r.faults.empty()) << c.what << "\n" << listed(r.faults);
            EXPECT_EQ(r.table.labels, c.labels) << c.what;
        } else {
            EXPECT_NE(listed(r.faults).find(c.fault), std::string::npos)
                << c.what << "\n" << listed(r.faults);
        }
    }
}

// A long frame of several groups (a group column) is read as a long table
// file is: its groups in the order of their first rows, or one group's rows
// alone with faults at the frame's own rows; the group column is no label.
TEST(Frame, OneGroupOfALongFrame) {
    Frame frame;
    frame.name = "focal";
    frame.rows = 4;
    frame.row_names = {"Q1", "Q1", "Q2", "Q2"};
    frame.columns = {texts("item", {"Q1", "Q1", "Q2", "Q2"}),
                     texts("group", {"en", "de", "en", "de"}),
                     texts("b", {"0.5", "0.25", "x", "1"})};
    TableOptions options;
    options.model = ModelKind::OneParameter;
    options.has_matrices = false;
    options.group_column = "group";
    EXPECT_EQ(read_frame(frame, options).groups, (std::vector<std::string>{"en", "de"}));
    options.group_value = "de";
    const TableReading de = read_frame(frame, options);
    ASSERT_TRUE(de.faults.empty()) << listed(de.faults);
    EXPECT_EQ(de.table.labels, (std::vector<std::string>{"Q1", "Q2"}));
    EXPECT_EQ(de.table.lines, (std::vector<int>{2, 4}));
    EXPECT_EQ(de.table.columns[Parameter::B], (std::vector<float>{0.25f, 1.0f}));
    options.group_value = "en";
    EXPECT_EQ(listed(read_frame(frame, options).faults),
              "focal:3:4: column \"b\": not a number: \"x\"\n");
    frame.row_names[3] = "Q9";
    options.group_value = "de";
    EXPECT_NE(listed(read_frame(frame, options).faults)
                  .find("focal:4: the row names and the column \"item\" give different labels "
                        "(1 rows, the first \"Q9\" and \"Q2\")"),
              std::string::npos);
    options.group_value = "fr";
    EXPECT_NE(listed(read_frame(frame, options).faults)
                  .find("the table has no rows of the group \"fr\" in its column \"group\""),
              std::string::npos);
    frame.columns[1].name = "grp";
    EXPECT_NE(listed(read_frame(frame, options).faults).find("the header row has no column \"group\""),
              std::string::npos);
}

}  // namespace
}  // namespace torvex::tables

// Parameter tables: both forms with their quoting and line ends, the column
// names and aliases, numbers, the faults with their places, the columns each
// model needs, and matching items between the groups.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "driver/tables.hpp"
#include "input/read_files.hpp"
#include "support/capture.hpp"
#include "support/run_torvex.hpp"
#include "support/scratch.hpp"
#include "tables/columns.hpp"
#include "tables/matching.hpp"
#include "tables/read_table.hpp"

namespace torvex::tables {
namespace {

using testing::ScratchDir;

// One fault per line, each with its place. The tests stream this into their assertions, so a
// failure shows which faults were found and not just how many.
std::string listed(const std::vector<Diagnostic>& faults) {
    std::string text;
    for (const Diagnostic& f : faults) text += f.text() + "\n";
    return text;
}

// The column a fault's message names (`column "b": ...`), or "".
std::string column_named_in(const std::string& message) {
    // rfind from position 0 can match at the very start and nowhere else, so a message that
    // mentions a column further on gives "". The tests rely on that to tell a fault about one
    // column from a fault about the whole table.
    const std::string start = "column \"";
    if (message.rfind(start, 0) != 0) return "";
    // For `column "b": not a number` the prefix is 8 characters and the closing quote is at 9, so
    // one character is taken from position 8. The search starts after the prefix so that it does
    // not stop at the opening quote.
    return message.substr(start.size(), message.find('"', start.size()) - start.size());
}

// One file carries all the quirks at once, so the expected vectors below also show that no quirk
// shifts the cells of a later row or column.
TEST(Csv, QuotingLineEndsMarkAndAliases) {
    ScratchDir scratch;
    // A byte-order mark, CR LF and LF line ends, quoted labels holding a
    // comma and a doubled quote, a quoted line end in a column that is
    // passed over, an empty line, aliases in any case, standard errors for
    // variances, and no line end after the last row.
    const std::string path = scratch.put(
        "t.csv",
        "\xEF\xBB\xBF" "Item,Slope,DIFFICULTY,Guess,infit,SE_A,var(b),cov_ab\r\n"
        "\"Q1, part 1\",1.25,-0.5,0.2,0.98,0.1,0.04,0.002\r\n"
        "\n"
        "\"say \"\"hi\"\"\",.5,1e-3,0,x, 0.3 ,+0.01,-0.002\n"
        "two,2,3,0.25,\"two\nlines\",0,1,0");
    const TableReading r = read_table(path, TableForm::Csv, 0);
    // The cells `x` and `two\nlines` under infit are not numbers, so an empty fault list also
    // shows that cells of an unrecognised column are not parsed.
    ASSERT_TRUE(r.faults.empty()) << listed(r.faults);
    const Table& t = r.table;
    EXPECT_EQ(t.labels, (std::vector<std::string>{"Q1, part 1", "say \"hi\"", "two"}));
    // The names here are the canonical ones, whatever alias or case the header used: Slope is "a",
    // and SE_A is "va" because its values are stored as variances.
    EXPECT_EQ(t.present, (std::vector<std::string>{"label", "a", "b", "c", "va", "vb", "cab"}));
    // The header keeps all 8 names, infit among them, while present lists the 7 that were
    // recognised.
    EXPECT_EQ(t.header.size(), 8u);
    EXPECT_EQ(t.columns[Parameter::A], (std::vector<float>{1.25f, 0.5f, 2.0f}));
    EXPECT_EQ(t.columns[Parameter::B], (std::vector<float>{-0.5f, 1e-3f, 3.0f}));
    EXPECT_EQ(t.columns[Parameter::C], (std::vector<float>{0.2f, 0.0f, 0.25f}));
    // Squared in double precision, then stored once.
    EXPECT_EQ(t.columns[Parameter::VA], (std::vector<float>{static_cast<float>(0.1 * 0.1),
                                                static_cast<float>(0.3 * 0.3), 0.0f}));
    // The column var(b) already holds variances, so its cells are stored as written, unlike those
    // of SE_A, which are squared.
    EXPECT_EQ(t.columns[Parameter::VB], (std::vector<float>{0.04f, 0.01f, 1.0f}));
    EXPECT_EQ(t.columns[Parameter::CAB], (std::vector<float>{0.002f, -0.002f, 0.0f}));
    // A parameter the table has no column for stays an empty vector, not a vector of zeros.
    // model_columns is what later fills such gaps.
    EXPECT_TRUE(t.columns[Parameter::VC].empty());
    // The empty line adds no row, and the line end inside quotes does not split the last row in
    // two.
    EXPECT_EQ(rows(t), 3u);
}

TEST(Whitespace, BlanksTabsCommentsQuotesAndSkippedLines) {
    ScratchDir scratch;
    const std::string path = scratch.put("t.txt",
                                         "calibration run 7, group 1\n"
                                         "# a comment before the header\n"
                                         "\"item\"\t\"a\"  \"b\"\n"
                                         "\n"
                                         "  \"Q 1\"\t1.5   -0.25\r\n"
                                         "    # a comment between rows\n"
                                         "Q2 0.75 1\n");
    // The 1 skips the calibration line, which would otherwise be taken as the header row. The
    // comment line after it is passed over without being counted in the skip.
    const TableReading r = read_table(path, TableForm::Whitespace, 1);
    ASSERT_TRUE(r.faults.empty()) << listed(r.faults);
    // The quotes keep the blank inside `Q 1`. Unquoted it would be two fields, and the row would
    // have one more than the header names. The blanks before the row and the run of them between
    // cells make no empty fields.
    EXPECT_EQ(r.table.labels, (std::vector<std::string>{"Q 1", "Q2"}));
    EXPECT_EQ(r.table.columns[Parameter::A], (std::vector<float>{1.5f, 0.75f}));
    EXPECT_EQ(r.table.columns[Parameter::B], (std::vector<float>{-0.25f, 1.0f}));
}

TEST(Numbers, AcceptedAndRefusedForms) {
    ScratchDir scratch;
    struct Case {
        const char* cell;
        bool accepted;
        float value;
    };
    // The two ends of the float range differ: 1e-60 is too small for a float and is accepted as 0,
    // while 1e39 is above the largest float, about 3.4e38, and is refused. The missing-value mark
    // depends on case, so NA is accepted and na is a fault.
    const Case cases[] = {
        {"1", true, 1.0f},         {"1.5", true, 1.5f},     {"-0.2", true, -0.2f},
        {"1e-3", true, 1e-3f},     {".5", true, 0.5f},      {"+2", true, 2.0f},
        {"2.5E+01", true, 25.0f},  {"5.", true, 5.0f},      {"1e-60", true, 0.0f},
        // Rounded once from the decimal, as the record readers do: just above
        // the midpoint between 1 and the next float, where the double nearest
        // the decimal is the midpoint itself, which would round down to 1.
        {"1.0000000596046447753906251", true, 1.00000011920928955078125f},
        {"three", false, 0},       {"1,5", false, 0},       {"inf", false, 0},
        {"nan", false, 0},         {"0x1p3", false, 0},     {"1e", false, 0},
        {"--1", false, 0},       {"1.2.3", false, 0},
        {"+-1", false, 0},         {"1e39", false, 0},      {"1 2", false, 0},
        // A missing value is NaN, not a fault: the run decides what it means.
        {"", true, NAN},           {"NA", true, NAN},       {" . ", true, NAN},
        {"na", false, 0},
    };
    for (const Case& c : cases) {
        // The cell is written inside quotes so that `1,5` stays one field and the empty cell is a
        // row with an empty field, not an empty line that would be passed over.
        const std::string path = scratch.put("n.csv", std::string("b\n\"") + c.cell + "\"\n");
        const TableReading r = read_table(path, TableForm::Csv, 0);
        if (c.accepted) {
            ASSERT_TRUE(r.faults.empty()) << c.cell << ": " << listed(r.faults);
            const float read = r.table.columns[Parameter::B].at(0);
            // NaN compares unequal to everything, itself included, so a missing value needs its
            // own test.
            if (std::isnan(c.value))
                EXPECT_TRUE(std::isnan(read)) << c.cell;
            else
                EXPECT_EQ(read, c.value) << c.cell;
        } else {
            // A refused cell gives exactly one fault. The assertion stops the test here if there
            // is none, before faults[0] is read.
            ASSERT_EQ(r.faults.size(), 1u) << c.cell;
            EXPECT_EQ(r.faults[0].place.line, 2) << c.cell;
            EXPECT_EQ(r.faults[0].place.column, 1) << c.cell;
            EXPECT_EQ(column_named_in(r.faults[0].message), "b") << c.cell;
        }
    }
}

// A bad table: the text, the form, the line and column (the field's
// position) of the fault, and the start of its message.
struct BadTable {
    const char* description;
    const char* text;
    TableForm form;
    // Counted from 1 in the file's own lines; 0 when the fault belongs to the file as a whole, as
    // with an empty file.
    int line;
    // Counted in fields, not characters: `high` in `Q2,1.0,high` is at 3. It is 0 when the fault
    // belongs to a whole row or table, such as a row with too few fields.
    int column;
    // Compared as a prefix, so a case can leave out the end of a long message.
    const char* message;
};

// No shared set-up is needed; the class exists to give TEST_P its parameter type.
class BadTables : public ::testing::TestWithParam<BadTable> {};

TEST_P(BadTables, SayWhereAndWhat) {
    const BadTable& c = GetParam();
    ScratchDir scratch;
    const std::string path = scratch.put("t", c.text);
    const TableReading r = read_table(path, c.form, 0);
    // Each case must give one fault and no others that follow from it. This is an assertion, not
    // an expectation, because the lines below index faults[0].
    ASSERT_EQ(r.faults.size(), 1u) << listed(r.faults);
    EXPECT_EQ(r.faults[0].place.file, path);
    EXPECT_EQ(r.faults[0].place.line, c.line) << listed(r.faults);
    EXPECT_EQ(r.faults[0].place.column, c.column) << listed(r.faults);
    // rfind from position 0 returns 0 just when the message starts with the expected text.
    EXPECT_EQ(r.faults[0].message.rfind(c.message, 0), 0u) << listed(r.faults);
    // Every column present keeps one entry per row read, faults or not.
    const std::size_t n = rows(r.table);
    // Equal lengths keep index i on the same item in every column, even when one of the item's
    // cells could not be read.
    for (const Parameter p : ALL_PARAMETERS) {
        const std::vector<float>& column = r.table.columns[p];
        EXPECT_TRUE(column.empty() || column.size() == n);
    }
}

// The expected places show where a fault is put when there is a choice. For two columns giving one
// value it is the second of them, so `a,slope,b` is faulted at 1:2. For an unclosed quote it is
// the field where the quote opens. The blank label in ` ,0` counts as empty, and `Q 1 1.0 0.5`
// splits into 4 fields against the header's 3 names.
INSTANTIATE_TEST_SUITE_P(
    Faults, BadTables,
    ::testing::Values(
        BadTable{"cell that is not a number", "label,a,B\nQ1,1.0,0.5\nQ2,1.0,high\n",
                 TableForm::Csv, 3, 3, "column \"B\": not a number: \"high\""},
        BadTable{"row with too few fields", "a b\n1.0 0.5\n1.0\n", TableForm::Whitespace, 3, 0,
                 "the row has 1 fields, but the header names 2 columns"},
        BadTable{"label with a blank in a whitespace table", "item a b\nQ 1 1.0 0.5\n",
                 TableForm::Whitespace, 2, 0, "the row has 4 fields"},
        BadTable{"quote not closed", "a,b\n1.0,\"0.5\n", TableForm::Csv, 2, 2,
                 "a quoted field is not closed before the end of the file"},
        BadTable{"text after a closing quote", "a,b\n\"1.0\"x,0.5\n", TableForm::Csv, 2, 1,
                 "field 1 has text after its closing quote"},
        BadTable{"quote not closed in the header", "a \"b\n", TableForm::Whitespace, 1, 2,
                 "the header row cannot be read: a quoted field is not closed"},
        BadTable{"two columns for one value", "a,slope,b\n1,1,0\n", TableForm::Csv, 1, 2,
                 "column \"slope\": the columns \"a\" and \"slope\" both give the discrimination"},
        BadTable{"variance and standard error", "b vb se_b\n0 1 1\n", TableForm::Whitespace, 1,
                 3, "column \"se_b\": the columns \"vb\" and \"se_b\" both give the variance of b"},
        BadTable{"negative standard error", "b,se(b)\n0,-0.1\n", TableForm::Csv, 2, 2,
                 "column \"se(b)\": a standard error cannot be negative"},
        BadTable{"empty label", "id,b\n ,0\n", TableForm::Csv, 2, 1,
                 "column \"id\": the item's label is empty"},
        BadTable{"header only", "a,b\r\n", TableForm::Csv, 1, 0, "the table has no item rows"},
        BadTable{"empty file", "", TableForm::Csv, 0, 0, "the table has no header row"},
        BadTable{"only comments", "# nothing\n\n", TableForm::Whitespace, 0, 0,
                 "the table has no header row"}),
    [](const ::testing::TestParamInfo<BadTable>& info) {
        // gtest accepts just letters, digits and underscores in a case's name, and the
        // descriptions contain blanks, so they are converted first.
        return testing::case_name(info.param.description);
    });

TEST(TableFaults, CannotOpenAndSkipPastTheEnd) {
    ScratchDir scratch;
    // A file that cannot be opened is reported as a fault in the reading, like a bad cell, so
    // callers have one place to look.
    TableReading r = read_table(scratch.file("none.csv"), TableForm::Csv, 0);
    ASSERT_EQ(r.faults.size(), 1u);
    EXPECT_EQ(r.faults[0].message, "cannot open the table: No such file or directory");
    // The file has two lines and five are skipped, so nothing is left for a header. The message
    // gives the skip count, which sets this apart from an empty file.
    r = read_table(scratch.put("t.csv", "a,b\n1,2\n"), TableForm::Csv, 5);
    ASSERT_EQ(r.faults.size(), 1u);
    EXPECT_EQ(r.faults[0].message, "the table has no header row after the 5 lines skipped");
}

TEST(TableFaults, ManyBadCellsAreListedUpToALimitAndCounted) {
    ScratchDir scratch;
    std::string text = "a,b\n";
    for (int i = 0; i < 30; ++i) text += "x,y\n";
    const TableReading r = read_table(scratch.put("t.csv", text), TableForm::Csv, 0);
    // 30 rows with 2 bad cells each make 60 faults. The first 20 are listed and one last entry
    // counts the other 40, which gives 21.
    ASSERT_EQ(r.faults.size(), 21u);
    EXPECT_EQ(r.faults[19].place.line, 11);
    EXPECT_EQ(r.faults[20].message, "and 40 more cells that cannot be read");
    // The limit cuts the list of faults, not the reading: every bad cell still takes its place in
    // the column.
    EXPECT_EQ(r.table.columns[Parameter::A].size(), 30u);
}

// A table of names without rows, which is enough for check_columns. The list is used twice:
// present decides what is missing, and header is what the fault quotes back as the table's
// columns.
Table with_columns(std::vector<std::string> present) {
    Table t;
    t.present = present;
    t.header = present;
    return t;
}

TEST(Columns, WhatEachModelNeeds) {
    struct Case {
        ModelKind model;
        bool has_matrices;
        std::vector<std::string> present;
        std::vector<std::string> missing;
    };
    // The expected names are in the order the faults are reported, and that order is compared too.
    // An empty name stands for a fault whose message does not begin with a column. With at least
    // one variance or covariance present, each missing one gets its own fault instead.
    const Case cases[] = {
        {ModelKind::OneParameter, false, {"b"}, {}},
        // No variance at all: one fault for the matrices, naming no column.
        {ModelKind::OneParameter, true, {"b"}, {""}},
        {ModelKind::OneParameter, true, {"a", "b", "vb"}, {}},
        {ModelKind::TwoParameter, false, {"b"}, {"a"}},
        {ModelKind::TwoParameter, true, {"a", "b", "va", "vb"}, {"cab"}},
        {ModelKind::ThreeParameterFixedC, false, {"a", "b"}, {"c"}},
        {ModelKind::TwoParameter, true, {"a", "b"}, {""}},
        {ModelKind::ThreeParameterFixedC, true, {"a", "b", "c", "va", "vb", "cab"}, {}},
        {ModelKind::ThreeParameterFreeC, true, {"a", "b", "c", "va", "vb", "cab"},
         {"cac", "cbc", "vc"}},
        {ModelKind::ThreeParameterFreeC, false, {"label"}, {"a", "b", "c"}},
    };
    for (const Case& c : cases) {
        const std::vector<Diagnostic> faults =
            check_columns(with_columns(c.present), "t.csv", c.model, c.has_matrices);
        std::vector<std::string> missing;
        for (const Diagnostic& f : faults) missing.push_back(column_named_in(f.message));
        EXPECT_EQ(missing, c.missing) << listed(faults);
    }
    // `gues` is not an accepted alias, so c counts as missing, and the message lists the table's
    // own columns where the misspelling can be seen. As vb is present, va and cab are reported one
    // by one, which makes three faults.
    const std::vector<Diagnostic> faults =
        check_columns(with_columns({"item", "a", "b", "gues", "vb"}), "t.csv",
                      ModelKind::ThreeParameterFixedC, true);
    ASSERT_EQ(faults.size(), 3u);
    EXPECT_EQ(faults[0].text(),
              "t.csv: column \"c\": no column gives the lower asymptote: the three-parameter model with fixed c with "
              "matrices needs a, b, c, va, cab and vb; name the column \"c\", \"g\", \"guess\", "
              "\"guessing\", \"asymptote\", \"lower\" (the table's columns are \"item\", \"a\", "
              "\"b\", \"gues\", \"vb\")");
    // The second fault is for va. It offers se_a as well because the reader accepts a standard
    // error and squares it.
    EXPECT_NE(faults[1].message.find("or its standard error \"se_a\""), std::string::npos);
}

TEST(Columns, ModelColumnsLeaveUnreadParametersZero) {
    ScratchDir scratch;
    const TableReading r = read_table(
        scratch.put("t.csv", "a,b,c,va,vb,cab\n1.5,0.5,0.2,0.1,0.2,0.3\n2,1,0.1,1,2,3\n"),
        TableForm::Csv, 0);
    ASSERT_TRUE(r.faults.empty());
    // The table has c and va, but a two-parameter model without matrices uses neither, so both
    // come back as zeros and not as the table's values.
    const GroupParameters two = model_columns(r.table, ModelKind::TwoParameter, false);
    EXPECT_EQ(two[Parameter::A], (std::vector<float>{1.5f, 2.0f}));
    EXPECT_EQ(two[Parameter::C], (std::vector<float>{0.0f, 0.0f}));
    EXPECT_EQ(two[Parameter::VA], (std::vector<float>{0.0f, 0.0f}));
    // With one parameter, a is zero although the table has that column, and of the variances and
    // covariances just vb is taken.
    const GroupParameters one = model_columns(r.table, ModelKind::OneParameter, true);
    EXPECT_EQ(one[Parameter::A], (std::vector<float>{0.0f, 0.0f}));
    EXPECT_EQ(one[Parameter::VB], (std::vector<float>{0.2f, 2.0f}));
    EXPECT_EQ(one[Parameter::CAB], (std::vector<float>{0.0f, 0.0f}));
    // The table has no vc column, yet the result has one zero per row, so later code can index any
    // parameter by item.
    EXPECT_EQ(one[Parameter::VC].size(), 2u);
}

Table labelled(std::vector<std::string> labels) {
    Table t;
    t.labels = labels;
    // Matching needs the number of items as well as the labels, so one column is filled to the
    // same length. Its values play no part.
    t.columns[Parameter::B].assign(labels.size(), 0.0f);
    return t;
}

// With no labels, the length of this column is what tells match_items how many items the table
// has.
Table unlabelled(std::size_t n) {
    Table t;
    t.columns[Parameter::B].assign(n, 0.0f);
    return t;
}

TEST(Matching, ByLabelInAnyOrder) {
    const Matching m = match_items(labelled({"Q1", "Q2", "Q3"}), "r.csv",
                                   labelled({"Q3", "Q1", "Q2"}), "f.csv");
    ASSERT_TRUE(m.faults.empty()) << listed(m.faults);
    // Entry i is the focal row, counted from 0, that holds the label of reference row i: Q1 is in
    // focal row 1, Q2 in row 2 and Q3 in row 0.
    EXPECT_EQ(m.focal_rows, (std::vector<int>{1, 2, 0}));
    EXPECT_TRUE(m.by_label);
}

TEST(Matching, ByPositionWhenNeitherHasLabelsOrWhenAsked) {
    // Labels in one table only are refused unless the job asks for position.
    Matching m = match_items(labelled({"Q1", "Q2"}), "r.csv", unlabelled(2), "f.csv");
    ASSERT_EQ(m.faults.size(), 1u);
    // The fault is placed at the table that lacks the labels, not at the one that has them.
    EXPECT_EQ(m.faults[0].place.file, "f.csv");
    EXPECT_NE(m.faults[0].message.find("set match = \"position\""), std::string::npos);
    // Asked for by position, the reference labels are ignored and row i is paired with row i.
    m = match_items(labelled({"Q1", "Q2"}), "r.csv", unlabelled(2), "f.csv",
                    MatchMode::Position);
    ASSERT_TRUE(m.faults.empty());
    EXPECT_EQ(m.focal_rows, (std::vector<int>{0, 1}));
    EXPECT_FALSE(m.by_label);
    // Without labels on either side position is used unasked, but then the counts must agree. With
    // 2 items against 3 nothing is paired, and the rows are left empty instead of cut to the
    // shorter table.
    m = match_items(unlabelled(3), "r.csv", unlabelled(2), "f.csv");
    ASSERT_EQ(m.faults.size(), 1u);
    EXPECT_NE(m.faults[0].message.find("the focal table has 2 items and the reference table "
                                       "r.csv has 3"),
              std::string::npos);
    EXPECT_TRUE(m.focal_rows.empty());
}

TEST(Matching, CommonComparesTheSharedLabelsAndListsTheOthers) {
    const Matching m = match_items(labelled({"Q1", "Q2", "Q3", "Q4"}), "r.csv",
                                   labelled({"Q9", "Q4", "Q2"}), "f.csv", MatchMode::Common);
    ASSERT_TRUE(m.faults.empty()) << listed(m.faults);
    // The two row lists run in parallel, in the reference table's order. Q2 is reference row 1 and
    // focal row 2; Q4 is reference row 3 and focal row 1.
    EXPECT_EQ(m.reference_rows, (std::vector<int>{1, 3}));
    EXPECT_EQ(m.focal_rows, (std::vector<int>{2, 1}));
    EXPECT_EQ(m.reference_only, (std::vector<std::string>{"Q1", "Q3"}));
    EXPECT_EQ(m.focal_only, (std::vector<std::string>{"Q9"}));
    // Two tables with no label in common leave nothing to compare, which is a fault even in this
    // mode.
    EXPECT_FALSE(match_items(labelled({"Q1"}), "r.csv", labelled({"Q2"}), "f.csv",
                             MatchMode::Common)
                     .faults.empty());
}

TEST(Matching, LabelsInOneGroupOnlyAndTwiceAreListed) {
    const Matching m = match_items(labelled({"Q1", "Q2", "Q2", "Q4"}), "r.csv",
                                   labelled({"Q1", "Q2", "Q5", "Q6"}), "f.csv");
    // Q2 appears twice in the reference table and is named once, as a duplicate; it is not also
    // listed as missing from the focal table, which has it. The other two faults gather all their
    // labels into one message per table.
    ASSERT_EQ(m.faults.size(), 3u) << listed(m.faults);
    EXPECT_EQ(m.faults[0].text(),
              "r.csv: column \"label\": labels found more than once: \"Q2\"; every item needs "
              "its own label");
    EXPECT_EQ(m.faults[1].text(),
              "r.csv: column \"label\": labels found in the reference group only: \"Q4\"; set "
              "match = \"common\" to compare only the items both tables have");
    EXPECT_EQ(m.faults[2].text(),
              "f.csv: column \"label\": labels found in the focal group only: \"Q5\", \"Q6\"; "
              "set match = \"common\" to compare only the items both tables have");
    // A partial match is not returned: although Q1 could be paired, the faults leave the rows
    // empty.
    EXPECT_TRUE(m.focal_rows.empty());
}

// An example's record-format file, with a header row put before its items,
// read as a whitespace table gives the very floats the record reader stores.
TEST(Examples, TableCopyGivesTheRecordReadersValues) {
    ScratchDir scratch;
    const std::string example = std::string(TORVEX_SOURCE_DIR) + "/examples/threepl_freec_varcov/";
    const std::string records = testing::read_bytes(example + "paper.par");
    // The header names follow the order of the fields in the record, where cab comes before vb. A
    // name out of place would put a column's values under another parameter without any fault.
    const std::string path =
        scratch.put("paper.txt", "a b c va cab vb cac cbc vc\n" + records);
    const TableReading r = read_table(path, TableForm::Whitespace, 0);
    ASSERT_TRUE(r.faults.empty()) << listed(r.faults);

    GroupTable g1, g2;
    // Starts as true so that the check after the call passes only if the reader has cleared it.
    bool ABORT = true;
    {
        testing::ConsoleCapture quiet;
        // The same file is given for both groups because the reader takes two; g1 alone is
        // compared. The format describes three fields 8 wide and six 10 wide, the nine values
        // named in the header above. The arrays are passed in an order of their own, with VB and
        // VC before CAB, not in the order of the file.
        read_parameter_files({ModelKind::ThreeParameterFreeC, true}, 10, Text64(example + "paper.par"), 0,
                             Text64("(3F8.4,6F10.6)"), Text64(example + "paper.par"), 0,
                             Text64("(3F8.4,6F10.6)"), ABORT,
                             {g1.A, g1.B, g1.C, g1.VA, g1.VB, g1.VC, g1.CAB, g1.CAC, g1.CBC},
                             {g2.A, g2.B, g2.C, g2.VA, g2.VB, g2.VC, g2.CAB, g2.CAC, g2.CBC});
    }
    ASSERT_FALSE(ABORT);
    const GroupParameters c = model_columns(r.table, ModelKind::ThreeParameterFreeC, true);
    // Checked before the loop, which indexes ten entries of each column.
    ASSERT_EQ(c[Parameter::A].size(), 10u);
    for (int I = 1; I <= 10; ++I) {
        // The record reader's arrays count items from 1 and the table's vectors from 0.
        const std::size_t i = static_cast<std::size_t>(I - 1);
        // Exact equality is meant here and below: both readers round the same decimal to a float
        // once, so a tolerance would hide a second rounding.
        EXPECT_EQ(c[Parameter::A][i], g1.A(I));
        EXPECT_EQ(c[Parameter::B][i], g1.B(I));
        EXPECT_EQ(c[Parameter::C][i], g1.C(I));
        EXPECT_EQ(c[Parameter::VA][i], g1.VA(I));
        EXPECT_EQ(c[Parameter::CAB][i], g1.CAB(I));
        EXPECT_EQ(c[Parameter::VB][i], g1.VB(I));
        EXPECT_EQ(c[Parameter::CAC][i], g1.CAC(I));
        EXPECT_EQ(c[Parameter::CBC][i], g1.CBC(I));
        EXPECT_EQ(c[Parameter::VC][i], g1.VC(I));
    }
}

}  // namespace
}  // namespace torvex::tables

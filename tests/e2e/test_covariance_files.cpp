// Groups' full covariance matrices ([reference] / [focal] covariance) end to
// end: the est2pl forms' matrices give each item's block exactly as the
// table's columns would, and each fault of a matrix file is refused with
// its row and column.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/csv_text.hpp"
#include "support/run_torvex.hpp"
#include "support/scratch.hpp"

namespace torvex::e2e {
namespace {

namespace fs = std::filesystem;
using testing::csv_columns;
using testing::run_torvex_with;
using testing::ScratchDir;

// Gives torvex covariance matrices as files and checks both the results and the refusals. The
// first test runs the est2pl forms twice, once with each item's block copied into the table's
// columns and once with the matrix files, and wants the same output. The second starts from a
// small good matrix, mostly with one text changed, and expects a refusal that names the fault. The
// last covers a file that does not open and one that is also named as an output. All jobs come
// from job_text, which fixes the file names the tests have to write.
const fs::path EST2PL = fs::path(TORVEX_SOURCE_DIR) / "examples" / "est2pl";

// A 2PL job (logistic) over ref.csv and foc.csv with matrices; `reference`
// and `focal` are extra lines of the groups.
std::string job_text(const std::string& reference, const std::string& focal,
                     const std::string& model = "matrices = true") {
    // The extra lines stand just before the next header, so a key in `reference` or `focal`
    // belongs to that group's table. The text ends inside [outputs], so a caller can append
    // another output key to it.
    return "match = \"common\"\n[model]\nparameters = 2\nmetric = \"logistic\"\n" + model +
           "\n[reference]\nfile = \"ref.csv\"\nformat = \"csv\"\n" + reference +
           "\n[focal]\nfile = \"foc.csv\"\nformat = \"csv\"\n" + focal +
           "\n[outputs]\ncsv = \"out.csv\"\njson = \"out.json\"\n";
}

// The cells of an R matrix file: names of its columns, and per row name
// its cells as written.
struct Matrix {
    std::vector<std::string> columns;
    // Keyed by row name, then column name. The cells stay text, so copying them into a table
    // cannot round them.
    std::map<std::string, std::map<std::string, std::string>> cells;
};

std::string unquoted(std::string text) {
    // Only the first character is looked at, so a text that opens with a quote must also end with
    // one. An empty quoted text, as in the corner of an R matrix, becomes an empty string.
    if (text.size() >= 2 && text.front() == '"') text = text.substr(1, text.size() - 2);
    return text;
}

// Splits at every comma, quoted or not, so names must not contain one. The first line gives the
// column names; each later line is stored under its first field, the row name.
Matrix read_matrix(const std::string& text) {
    Matrix m;
    std::istringstream in(text);
    std::string line;
    bool header = true;
    while (std::getline(in, line)) {
        // getline stops at the line feed, so a file with CRLF line ends would leave a carriage
        // return in the last cell or name.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> fields;
        std::istringstream row(line);
        for (std::string field; std::getline(row, field, ',');) fields.push_back(unquoted(field));
        if (header) {
            // Skips the corner cell above the row names.
            m.columns.assign(fields.begin() + 1, fields.end());
            header = false;
            continue;
        }
        // Field 0 is the row name, so field j belongs to column j - 1: the first value goes under
        // columns[0]. A row may have no more values than the header has names.
        for (std::size_t j = 1; j < fields.size(); ++j) m.cells[fields[0]][m.columns[j - 1]] = fields[j];
    }
    return m;
}

// The a, b table with each item's block of the matrix as columns va, vb,
// cab, the cells' text copied as written.
std::string table_with_blocks(const std::string& a_b, const Matrix& m) {
    std::istringstream in(a_b);
    std::string line, out;
    // Reads the next line into `line` without its carriage return, and returns false at the end of
    // the text.
    const auto next = [&in, &line] {
        if (!std::getline(in, line)) return false;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return true;
    };
    next();
    // The order va, vb, cab must match the order in which the cells are appended below.
    out = line + ",\"va\",\"vb\",\"cab\"\n";
    while (next()) {
        const std::string label = unquoted(line.substr(0, line.find(',')));
        // The matrix names its rows and columns PREFIX.LABEL, so an item labelled Q1 would be
        // looked up as "Dscrmn.Q1" and "Dffclt.Q1". An item without a row there makes at() throw,
        // which fails the test.
        const std::string a = "Dscrmn." + label, b = "Dffclt." + label;
        out += line + "," + m.cells.at(a).at(a) + "," + m.cells.at(b).at(b) + "," +
               m.cells.at(a).at(b) + "\n";
    }
    return out;
}

TEST(CovarianceFiles, Est2plMatricesGiveTheFiguresOfTheirBlocksAsColumns) {
    ScratchDir scratch;
    const std::string ref_vcov = testing::read_bytes(EST2PL / "form5_a_b_vcov.csv");
    const std::string foc_vcov = testing::read_bytes(EST2PL / "form1_a_b_vcov.csv");
    const std::string ref_a_b = testing::read_bytes(EST2PL / "form5_a_b.csv");
    const std::string foc_a_b = testing::read_bytes(EST2PL / "form1_a_b.csv");

    // First run: the blocks are columns of the tables and the job names no covariance file.
    scratch.put("ref.csv", table_with_blocks(ref_a_b, read_matrix(ref_vcov)));
    scratch.put("foc.csv", table_with_blocks(foc_a_b, read_matrix(foc_vcov)));
    scratch.put("job.toml", job_text("", ""));
    const testing::RunResult columns = run_torvex_with(scratch.path(), {"run", "job.toml"});
    ASSERT_EQ(columns.status, 0) << columns.err;
    // Read now, because the second run writes its results to the same out.csv.
    const auto want = csv_columns(scratch.read("out.csv"));

    // The plain tables must replace the ones with blocks, as a table with a "va" column beside a
    // covariance file is refused.
    scratch.put("ref.csv", ref_a_b);
    scratch.put("foc.csv", foc_a_b);
    scratch.put("ref_vcov.csv", ref_vcov);
    scratch.put("foc_vcov.csv", foc_vcov);
    scratch.put("job.toml", job_text("covariance = \"ref_vcov.csv\"", "covariance = \"foc_vcov.csv\""));
    const testing::RunResult file = run_torvex_with(scratch.path(), {"run", "job.toml"});
    ASSERT_EQ(file.status, 0) << file.err;
    const auto got = csv_columns(scratch.read("out.csv"));
    // These two checks keep the comparison below from passing on two empty results: ten items are
    // there and the first has a chi-square.
    EXPECT_EQ(got.at("label").size(), 10u);
    EXPECT_FALSE(got.at("chi").at(0).empty());
    // Compares every column as text, with no tolerance, so both ways of giving a block must lead
    // to the same digits.
    EXPECT_EQ(got, want);

    const nlohmann::json json = nlohmann::json::parse(scratch.read("out.json"));
    EXPECT_EQ(json["job"]["model"]["covariances"], "file");
    EXPECT_NE(json["job"]["reference"]["covariance"].get<std::string>().find("ref_vcov.csv"),
              std::string::npos);

    const testing::RunResult checked = run_torvex_with(scratch.path(), {"check", "job.toml"});
    EXPECT_EQ(checked.status, 0) << checked.err;
    EXPECT_NE(checked.out.find("focal items' blocks from"), std::string::npos) << checked.out;
}

// Two items Q1, Q2 in both groups; the focal group's matrix is the fixture.
const std::string TABLE = "label,a,b\nQ1,1.0,0.0\nQ2,1.2,-0.5\n";
// Serves as the reference table in the refusal cases, so that group needs no matrix file. Its
// variances and covariance are those of GOOD's item blocks.
const std::string TABLE_WITH_COLUMNS =
    "label,a,b,va,vb,cab\nQ1,1.0,0.0,0.01,0.02,0.001\nQ2,1.2,-0.5,0.01,0.02,0.001\n";
// Item blocks [[0.01, 0.001], [0.001, 0.02]] with a cross-item covariance.
const std::string GOOD =
    "\"\",\"Dffclt.Q1\",\"Dscrmn.Q1\",\"b.Q2\",\"a.Q2\"\n"
    "\"Dffclt.Q1\",0.02,0.001,0.005,0\n"
    "\"Dscrmn.Q1\",0.001,0.01,0,0\n"
    "\"b.Q2\",0.005,0,0.02,0.001\n"
    "\"a.Q2\",0,0,0.001,0.01\n";

// GOOD with the text `from` replaced by `to` (the first occurrence).
std::string changed(const std::string& from, const std::string& to) {
    std::string text = GOOD;
    // If `from` does not occur, find gives npos and replace throws, so a case can never run on an
    // unchanged matrix unnoticed. The line feed in some texts picks the place: "0.001,0.01" occurs
    // first in row Dscrmn.Q1, but followed by a line feed only in the last row.
    text.replace(text.find(from), from.size(), to);
    return text;
}

TEST(CovarianceFiles, AFileIsRefusedWithTheRowAndColumnOfItsFault) {
    struct Case {
        const char* description;
        std::string matrix;
        std::string expected;   // in the refusal
        // The defaults let most cases give three values. Members are filled in order, so a case
        // that sets `model` has to spell out the table too.
        std::string focal_table = TABLE;
        std::string model = "matrices = true";
    };
    const Case cases[] = {
        {"not square", changed("\"a.Q2\",0,0,0.001,0.01\n", ""), "not square: 3 rows below a header of 4"},
        {"a row too short", changed("0,0,0.001,0.01", "0,0,0.001"),
         "not square: row \"a.Q2\" has 3 values"},
        {"no such item label", changed("\"b.Q2\",0.005", "\"b.Q9\",0.005"),
         "foc_vcov.csv:4:1: row \"b.Q9\": no such item label \"Q9\""},
        {"no such prefix", changed("\"a.Q2\"\n", "\"slope.Q2\"\n"),
         "foc_vcov.csv:1:5: column \"slope.Q2\": no such parameter prefix \"slope\""},
        {"name without a prefix", changed("\"a.Q2\"\n", "\"Q2\"\n"),
         "column \"Q2\": a name is PREFIX.LABEL"},
        {"a name twice", changed("\"a.Q2\"\n", "\"b.Q2\"\n"),
         "column \"b.Q2\": names b of item \"Q2\" a second time"},
        {"missing cell", changed("0.001,0.01\n", "0.001,NA\n"),
         "foc_vcov.csv:5:5: row \"a.Q2\", column \"a.Q2\": missing entry \"NA\""},
        {"missing parameter", "\"\",\"b.Q1\",\"a.Q1\",\"b.Q2\"\n\"b.Q1\",1,0,0\n\"a.Q1\",0,1,0\n\"b.Q2\",0,0,1\n",
         "missing entry: no row for a of item \"Q2\""},
        {"asymmetric", changed("\"Dscrmn.Q1\",0.001", "\"Dscrmn.Q1\",0.0011"),
         "foc_vcov.csv:3:2: not symmetric: row \"Dscrmn.Q1\", column \"Dffclt.Q1\" holds 0.0011, "
         "row \"Dffclt.Q1\", column \"Dscrmn.Q1\" holds 0.001"},
        {"not finite", changed("0.005,0\n", "1e999,0\n"),
         "foc_vcov.csv:2:4: row \"Dffclt.Q1\", column \"b.Q2\": not a finite number"},
        {"not a number", changed("0.005,0\n", "high,0\n"), "column \"b.Q2\": not a number: \"high\""},
        {"not positive semi-definite",
         changed("\"b.Q2\",0.005,0,0.02,0.001\n\"a.Q2\",0,0,0.001,0.01",
                 "\"b.Q2\",0.005,0,0.02,0.05\n\"a.Q2\",0,0,0.05,0.01"),
         "not positive semi-definite: the block of item \"Q2\"", TABLE},
        {"beyond single precision", changed("0.005,0\n", "1e39,0\n"),
         "foc_vcov.csv:2:4: row \"Dffclt.Q1\", column \"b.Q2\": beyond single precision (about "
         "3.4e38): \"1e39\""},
        {"a variance beyond single precision", changed("0.001,0.01\n", "0.001,1e300\n"),
         "foc_vcov.csv:5:5: row \"a.Q2\", column \"a.Q2\": beyond single precision"},
        // Item Q1's variances of 1e6 must not hide Q2's block, whose
        // correlation is 2.
        {"a block hidden by another item's scale",
         "\"\",\"Dffclt.Q1\",\"Dscrmn.Q1\",\"b.Q2\",\"a.Q2\"\n\"Dffclt.Q1\",1e6,0.001,0.005,0\n"
         "\"Dscrmn.Q1\",0.001,1e6,0,0\n\"b.Q2\",0.005,0,0.0002,0.000283\n"
         "\"a.Q2\",0,0,0.000283,0.0001\n",
         "not positive semi-definite: the block of item \"Q2\""},
        // Every block is fine, but the cross terms of Q1 and Q2 (correlation
        // 1.4 between b of Q1 and b of Q2) are not, beside Q1's variances.
        {"cross terms hidden by another item's scale",
         "\"\",\"Dffclt.Q1\",\"Dscrmn.Q1\",\"b.Q2\",\"a.Q2\"\n\"Dffclt.Q1\",1e6,0,14,0\n"
         "\"Dscrmn.Q1\",0,1e6,0,0\n\"b.Q2\",14,0,0.0001,0\n"
         "\"a.Q2\",0,0,0,0.0001\n",
         "of the matrix scaled to a unit diagonal (its correlations) is below -1e-08"},
        {"both columns and file", GOOD,
         "focal.covariance: the table \"foc.csv\" has the column \"va\"", TABLE_WITH_COLUMNS},
        {"a table without labels", GOOD,
         "focal.covariance: the covariance file names items by label, and the table \"foc.csv\" "
         "has no labels",
         "a,b\n1.0,0.0\n1.2,-0.5\n"},
        {"without matrices", GOOD, "a covariance file gives variances and covariances, which the "
                                   "run reads only with model.matrices = true",
         TABLE, "matrices = false"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        // A new directory for each case, so an out.csv found at the end can only come from this
        // run.
        ScratchDir scratch;
        scratch.put("ref.csv", TABLE_WITH_COLUMNS);
        scratch.put("foc.csv", c.focal_table);
        scratch.put("foc_vcov.csv", c.matrix);
        scratch.put("job.toml", job_text("", "covariance = \"foc_vcov.csv\"", c.model));
        const testing::RunResult run = run_torvex_with(scratch.path(), {"run", "job.toml"});
        // Status 2 alone would not tell one fault from another, so the message is checked too, and
        // the missing out.csv shows that the refusal came before any results were written.
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_NE(run.err.find(c.expected), std::string::npos) << run.err;
        EXPECT_FALSE(scratch.exists("out.csv"));
    }
}

TEST(CovarianceFiles, TheFileIsAnInputThatMustOpenAndIsNeverWritten) {
    ScratchDir scratch;
    scratch.put("ref.csv", TABLE_WITH_COLUMNS);
    scratch.put("foc.csv", TABLE);
    // Nothing puts absent.csv in the directory, and the command is check, so the file has to be
    // opened even when nothing is computed.
    scratch.put("job.toml", job_text("", "covariance = \"absent.csv\""));
    const testing::RunResult absent = run_torvex_with(scratch.path(), {"check", "job.toml"});
    EXPECT_EQ(absent.status, 2);
    EXPECT_NE(absent.err.find("focal.covariance: cannot open"), std::string::npos) << absent.err;

    scratch.put("foc_vcov.csv", GOOD);
    // The appended line falls under [outputs], so the same file is both the focal covariance and
    // the report to write.
    scratch.put("job.toml", job_text("", "covariance = \"foc_vcov.csv\"") +
                                "report = \"foc_vcov.csv\"\n");
    const testing::RunResult clash = run_torvex_with(scratch.path(), {"run", "job.toml"});
    EXPECT_EQ(clash.status, 2);
    EXPECT_NE(clash.err.find("is the file of focal.covariance; inputs are never written"),
              std::string::npos)
        << clash.err;
    // The refusal must come before the output is opened for writing, as that could already have
    // emptied the matrix file.
    EXPECT_EQ(scratch.read("foc_vcov.csv"), GOOD);
}

}  // namespace
}  // namespace torvex::e2e

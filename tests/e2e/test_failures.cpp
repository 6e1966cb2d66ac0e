// Runs that cannot finish, end to end: the exit status, what the console
// shows after the files are set up, and that no report is made or changed.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "support/run_torvex.hpp"
#include "support/scratch.hpp"

namespace torvex::e2e {
namespace {

namespace fs = std::filesystem;
using testing::copy_inputs;
using testing::read_bytes;
using testing::run_torvex;
using testing::RunResult;
using testing::ScratchDir;
using testing::write_bytes;

const fs::path BASE_EXAMPLE = fs::path(TORVEX_SOURCE_DIR) / "examples" / "twopl_normal";

// The answers of the two-parameter example, one field per question.
struct Answers {
    std::string title = "FAILURE PATH";
    std::string npar = "2";
    std::string metric = "N";
    std::string nitem = "25";
    std::string varcov = "N";
    std::string file1 = "urban.par";
    std::string nskip1 = "0";
    std::string fmt1 = "(2F10.4)";
    std::string file2 = "rural.par";
    std::string nskip2 = "0";
    std::string fmt2 = "(2F10.4)";
    std::string a = "1.1";
    std::string k = "-0.2";
    std::string theta1 = "-3";
    std::string theta2 = "3";
    std::string outfil = "report.out";

    std::string text() const {
        std::string out;
        for (const std::string* s : {&title, &npar, &metric, &nitem, &varcov, &file1, &nskip1,
                                     &fmt1, &file2, &nskip2, &fmt2, &a, &k, &theta1, &theta2,
                                     &outfil})
            out += *s + "\n";
        return out + "Y\n";
    }
};

std::set<std::string> listing(const fs::path& folder) {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        names.insert(fs::relative(entry.path(), folder).string());
    return names;
}

// Keeps the first `keep` lines of a file.
void truncate_lines(const fs::path& path, int keep) {
    std::string bytes = read_bytes(path);
    std::size_t at = 0;
    for (int i = 0; i < keep; ++i) at = bytes.find('\n', at) + 1;
    write_bytes(path, bytes.substr(0, at));
}

// Puts letters into the numeric field of one line of a file.
void spoil_line(const fs::path& path, int line) {
    std::string bytes = read_bytes(path);
    std::size_t at = 0;
    for (int i = 1; i < line; ++i) at = bytes.find('\n', at) + 1;
    bytes.replace(at, 10, "    1.2x34");
    write_bytes(path, bytes);
}

// A name followed by blanks up to column 64.
std::string padded_to_64(std::string name) {
    name.resize(64, ' ');
    return name;
}

// The diagnostic lines of a name answer that runs beyond column 64.
std::string too_long(const std::string& which, int line, int extent) {
    return "Run-time error 4 in PARAM\r\nthe file cannot be opened\r\n"
           "  reading the answer to \"ENTER THE NAME OF THE " +
           which + " FILE:\" (console input, line " + std::to_string(line) +
           ")\r\n  reason: the name runs to column " + std::to_string(extent) +
           "; file names are limited to 64 characters\r\ncalled by TORVEX\r\n";
}

const std::string SET_UP = "SETTING UP THE INPUT FILES\r\n";
// The closing messages of an aborted run; every record leaves its line open,
// so the stop ends the last, empty one.
const std::string ABORTED = "\r\n\r\nTORVEX ABORTED!\r\n\r\n\r\nTORVEX COMPLETED!\r\n\r\n";

struct Case {
    const char* name;
    void (*prepare)(Answers&, const fs::path& folder);
    int status;
    // The console output after the readers' progress message; empty when
    // the dialogue itself fails, and then `dialogue_tail` ends the output.
    std::string after_set_up;
    std::string dialogue_tail;
    std::string in_stderr;  // a text that standard error must hold
};

const std::vector<Case> CASES = {
    {"first file missing", [](Answers& a, const fs::path&) { a.file1 = "no_such.par"; }, 1,
     "\r\nCANNOT OPEN THE 1ST FILE!" + ABORTED, "", "no_such.par"},
    {"second file missing", [](Answers& a, const fs::path&) { a.file2 = "no_such.par"; }, 1,
     "\r\nCANNOT OPEN THE 2ND FILE!" + ABORTED, "", "no_such.par"},
    {"second file shorter than its items",
     [](Answers&, const fs::path& folder) { truncate_lines(folder / "rural.par", 10); }, 255,
     "\r\n", "",
     "the file ends after record 10\r\n  format: (2F10.4)\r\n  the 2ND file \"rural.par\", "
     "item 11: the run needs 25 records of it (25 items of 1 record)\r\n"},
    {"letters in a number of the second file",
     [](Answers&, const fs::path& folder) { spoil_line(folder / "rural.par", 5); }, 1,
     ABORTED, "", ""},
    {"number of items unreadable", [](Answers& a, const fs::path&) { a.nitem = "twenty"; }, 255,
     "", "ENTER NUMBER OF ITEMS: 1-100  \r\n", ""},
    {"report in a missing folder",
     [](Answers& a, const fs::path&) { a.outfil = "no_such_folder/report.out"; }, 255,
     "\r\nCALCULATING EXACT AREA MEASURES\r\n\r\nCALCULATING CLOSED AREA MEASURES\r\n", "",
     "no_such_folder/report.out"},
    {"report named as the first parameter file",
     [](Answers& a, const fs::path&) { a.outfil = "urban.par"; }, 255,
     "\r\nCALCULATING EXACT AREA MEASURES\r\n\r\nCALCULATING CLOSED AREA MEASURES\r\n", "",
     "it is the 1ST parameter file"},
    {"report named as the second parameter file, by another path",
     [](Answers& a, const fs::path&) { a.outfil = "./rural.par"; }, 255,
     "\r\nCALCULATING EXACT AREA MEASURES\r\n\r\nCALCULATING CLOSED AREA MEASURES\r\n", "",
     "it is the 2ND parameter file"},
    // A name field holds 64 characters: cut there, these names would read
    // urban.par and rural.par, or write a report of another name.
    {"first file name beyond column 64",
     [](Answers& a, const fs::path&) { a.file1 = padded_to_64("urban.par") + "x"; }, 255, "",
     "ENTER THE NAME OF THE 1ST FILE:\r\n\r\n", too_long("1ST", 6, 65)},
    {"second file name beyond column 64",
     [](Answers& a, const fs::path&) { a.file2 = padded_to_64("rural.par") + "   .bak"; }, 255,
     "", "ENTER THE NAME OF THE 2ND FILE:\r\n\r\n", too_long("2ND", 9, 71)},
    {"report name of 101 characters",
     [](Answers& a, const fs::path&) { a.outfil = std::string(64, 'r') + std::string(37, 's'); },
     255, "", "ENTER THE NAME OF THE OUTPUT FILE:\r\n\r\n", too_long("OUTPUT", 16, 101)},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class Failure : public ::testing::TestWithParam<Case> {};

// Each case runs twice: in a folder without a report, where none may be
// left behind, and over an earlier report, which must stay as it was.
TEST_P(Failure, EndsHonestlyWithoutTouchingTheReport) {
    const Case& c = GetParam();
    for (bool earlier_report : {false, true}) {
        SCOPED_TRACE(earlier_report ? "over an earlier report" : "without a report");
        ScratchDir work;
        copy_inputs(BASE_EXAMPLE, work.path());
        Answers answers;
        c.prepare(answers, work.path());
        write_bytes(work.path() / "answers.txt", answers.text());
        const std::string earlier = "an earlier report\r\n";
        if (earlier_report) write_bytes(work.path() / "report.out", earlier);
        const std::set<std::string> before = listing(work.path());
        const std::string urban = read_bytes(work.path() / "urban.par");
        const std::string rural = read_bytes(work.path() / "rural.par");

        RunResult run = run_torvex(work.path());

        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(listing(work.path()), before);
        // The parameter files are only ever read.
        EXPECT_EQ(read_bytes(work.path() / "urban.par"), urban);
        EXPECT_EQ(read_bytes(work.path() / "rural.par"), rural);
        if (earlier_report) {
            EXPECT_EQ(read_bytes(work.path() / "report.out"), earlier);
        }
        if (c.dialogue_tail.empty()) {
            std::size_t at = run.out.find(SET_UP);
            ASSERT_NE(at, std::string::npos) << run.out;
            EXPECT_EQ(run.out.substr(at + SET_UP.size()), c.after_set_up);
        } else {
            EXPECT_EQ(run.out.find(SET_UP), std::string::npos);
            ASSERT_GE(run.out.size(), c.dialogue_tail.size());
            EXPECT_EQ(run.out.substr(run.out.size() - c.dialogue_tail.size()), c.dialogue_tail);
        }
        if (c.status == 255) {
            EXPECT_EQ(run.out.find("TORVEX COMPLETED!"), std::string::npos);
            EXPECT_NE(run.err, "");
        }
        EXPECT_NE(run.err.find(c.in_stderr), std::string::npos) << run.err;
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, Failure, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return testing::case_name(info.param.name);
                         });

// Names of exactly 64 characters, with blanks after them, are used whole.
TEST(Names, OfExactly64CharactersAreUsed) {
    ScratchDir work;
    copy_inputs(BASE_EXAMPLE, work.path());
    const std::string first = std::string(55, 'u') + "urban.par";
    const std::string report = std::string(54, 'r') + "report.out";
    ASSERT_EQ(first.size(), 64u);
    ASSERT_EQ(report.size(), 64u);
    fs::rename(work.path() / "urban.par", work.path() / first);
    Answers answers;
    answers.file1 = first + "   ";
    answers.outfil = report;
    write_bytes(work.path() / "answers.txt", answers.text());

    RunResult run = run_torvex(work.path());

    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("TORVEX COMPLETED!"), std::string::npos);
    EXPECT_TRUE(fs::exists(work.path() / report));
    EXPECT_NE(read_bytes(work.path() / report).find(" " + first + "\r\n"), std::string::npos);
}

}  // namespace
}  // namespace torvex::e2e

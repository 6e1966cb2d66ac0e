// Whole runs of the program that end while or after the parameter files are
// read: what the console shows after the confirmation, the diagnostic on
// standard error, the exit status, and that no report file appears.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "scratch_dir.hpp"

namespace torvex {
namespace {

using testing::ScratchDir;

struct Outcome {
    int status = -1;
    std::string out, err;
};

// Runs the program in the folder with the answers on standard input.
Outcome run_torvex(const ScratchDir& dir, const std::vector<std::string>& answers) {
    std::string text;
    for (const std::string& a : answers) text += a + "\n";
    {
        std::ofstream f(dir.file("answers.txt"), std::ios::binary);
        f << text;
    }
    const std::string command = "cd '" + dir.path().string() + "' && '" TORVEX_EXE
                                "' < answers.txt > stdout.txt 2> stderr.txt";
    const int rc = std::system(command.c_str());
    Outcome run;
    run.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    run.out = dir.read("stdout.txt");
    run.err = dir.read("stderr.txt");
    return run;
}

// The dialogue's answers for a run without matrices.
std::vector<std::string> answers(const std::string& model, int nitem, const std::string& file1,
                                 const std::string& fmt1, const std::string& file2,
                                 const std::string& fmt2, const std::string& nskip2 = "0") {
    std::vector<std::string> a = {"ABORT PATHS"};
    if (model == "3 fixed") {
        a.insert(a.end(), {"3", "Y"});
    } else {
        a.push_back(model);
    }
    a.insert(a.end(), {"L", std::to_string(nitem), "N", file1, "0", fmt1, file2, nskip2, fmt2,
                       "1", "0", "-3", "3", "report.out", "Y"});
    return a;
}

// What the console shows after the answer to the confirmation.
std::string after_confirmation(const std::string& out) {
    const std::string confirm = "ARE THE ABOVE SPECIFICATIONS CORRECT? Y/N  ";
    const std::size_t at = out.find(confirm);
    return at == std::string::npos ? "<no confirmation>" : out.substr(at + confirm.size());
}

const std::string SETTING_UP = "\r\nSETTING UP THE INPUT FILES\r\n";
const std::string ABORTED_COMPLETED = "\r\n\r\nTORVEX ABORTED!\r\n\r\n\r\nTORVEX COMPLETED!\r\n\r\n";

bool one_line(const std::string& s) {
    return !s.empty() && s.find('\n') == s.size() - 1;
}

std::vector<std::string> items(int n, const std::string& record) {
    return std::vector<std::string>(static_cast<std::size_t>(n), record);
}

TEST(AbortRuns, FirstFileMissingLeavesAnExistingReportAlone) {
    ScratchDir dir;
    dir.write("report.out", {"an older report"});
    dir.write("g2.dat", items(3, "    1.0000    0.0000"));
    const Outcome run = run_torvex(dir, answers("2", 3, "g1.dat", "(2F10.4)", "g2.dat", "(2F10.4)"));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(after_confirmation(run.out),
              SETTING_UP + "\r\nCANNOT OPEN THE 1ST FILE!" + ABORTED_COMPLETED);
    EXPECT_TRUE(one_line(run.err)) << run.err;
    EXPECT_NE(run.err.find("1ST file \"g1.dat\""), std::string::npos) << run.err;
    EXPECT_EQ(dir.read("report.out"), "an older report\r\n");
}

// A blank name stands for fort27; the second file is looked for only after
// the whole first file was read.
TEST(AbortRuns, SecondFileMissingAfterTheFirstWasRead) {
    ScratchDir dir;
    dir.write("fort27", items(4, "    1.0000    0.0000"));
    const Outcome run = run_torvex(dir, answers("2", 4, "", "(2F10.4)", "g2.dat", "(2F10.4)"));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(after_confirmation(run.out),
              SETTING_UP + "\r\nCANNOT OPEN THE 2ND FILE!" + ABORTED_COMPLETED);
    EXPECT_TRUE(one_line(run.err)) << run.err;
    EXPECT_NE(run.err.find("2ND file \"g2.dat\""), std::string::npos) << run.err;
    EXPECT_FALSE(dir.exists("report.out"));
    std::string fort27;
    for (int i = 0; i < 4; ++i) fort27 += "    1.0000    0.0000\r\n";
    EXPECT_EQ(dir.read("fort27"), fort27);  // parameter files are only read
}

TEST(AbortRuns, UnequalFixedCForItemSeven) {
    ScratchDir dir;
    std::vector<std::string> two = items(8, "    1.1000    0.1000    0.20");
    two[6] = "    1.1000    0.1000    0.21";
    dir.write("g1.dat", items(8, "    1.0000    0.0000    0.2"));
    dir.write("g2.dat", two);
    const Outcome run = run_torvex(dir, answers("3 fixed", 8, "g1.dat", "(3F10.4)", "g2.dat",
                                            "(3F10.4)"));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(after_confirmation(run.out),
              SETTING_UP + "\r\nITEM   7 HAS UNEQUAL C VALUE!" + ABORTED_COMPLETED);
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(dir.exists("report.out"));
}

TEST(AbortRuns, ReadErrorInFirstFileUnderFixedCListsEveryItemRead) {
    ScratchDir dir;
    std::vector<std::string> one = items(4, "    1.0000    0.0000    0.25");
    one[2] = "    1.0000    O.5       0.25";  // a letter O where a zero belongs
    dir.write("g1.dat", one);
    dir.write("g2.dat", items(4, "    1.0000    0.0000    0.25"));
    const Outcome run = run_torvex(dir, answers("3 fixed", 4, "g1.dat", "(3F10.4)", "g2.dat",
                                            "(3F10.4)"));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(after_confirmation(run.out), SETTING_UP +
                                               "\r\nITEM   1 HAS UNEQUAL C VALUE!"
                                               "\r\nITEM   2 HAS UNEQUAL C VALUE!" +
                                               ABORTED_COMPLETED);
    EXPECT_TRUE(one_line(run.err)) << run.err;
    EXPECT_NE(run.err.find("1ST file \"g1.dat\", item 3: record 3, column 11"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(dir.exists("report.out"));
}

TEST(AbortRuns, LetterInItemFiveOfTheSecondFile) {
    ScratchDir dir;
    std::vector<std::string> two = items(6, "    1.0000    0.0000");
    two[4] = "    1.0000    0.00x0";
    dir.write("g1.dat", items(6, "    1.0000    0.0000"));
    dir.write("g2.dat", two);
    const Outcome run = run_torvex(dir, answers("2", 6, "g1.dat", "(2F10.4)", "g2.dat", "(2F10.4)"));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(after_confirmation(run.out), SETTING_UP + ABORTED_COMPLETED);
    EXPECT_TRUE(one_line(run.err)) << run.err;
    EXPECT_NE(run.err.find("2ND file \"g2.dat\", item 5: record 5, column 11"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(dir.exists("report.out"));
}

// Too few records, or an answer that is not a number: a run-time failure,
// exit status 255, neither closing message, no report.
TEST(AbortRuns, RunTimeFailuresEndWithoutClosingMessages) {
    struct Case {
        const char* what;
        std::vector<std::string> answers;
        const char* routine;
    };
    const std::vector<Case> cases = {
        {"too few records", answers("2", 5, "g1.dat", "(2F10.4)", "g2.dat", "(2F10.4)"),
         "SETUP1"},
        {"skip beyond the end", answers("2", 3, "g1.dat", "(2F10.4)", "g1.dat", "(2F10.4)", "4"),
         "SETUP1"},
        {"letters for a number", {"TITLE", "2", "L", "ten"}, "PARAM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        const std::string g1 = "    1.0000    0.0000\r\n";
        dir.write("g1.dat", items(4, "    1.0000    0.0000"));
        dir.write("g2.dat", items(4, "    1.0000    0.0000"));
        const Outcome run = run_torvex(dir, c.answers);
        EXPECT_EQ(run.status, 255);
        EXPECT_EQ(run.out.find("TORVEX ABORTED!"), std::string::npos);
        EXPECT_EQ(run.out.find("TORVEX COMPLETED!"), std::string::npos);
        EXPECT_EQ(run.out.substr(run.out.size() - 2), "\r\n");
        EXPECT_NE(run.err.find(c.routine), std::string::npos) << run.err;
        EXPECT_FALSE(dir.exists("report.out"));
        EXPECT_EQ(dir.read("g1.dat"), g1 + g1 + g1 + g1);  // parameter files are only read
    }
}

}  // namespace
}  // namespace torvex

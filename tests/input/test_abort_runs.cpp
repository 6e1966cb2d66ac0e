// Whole runs of the program that end while or after the parameter files are
// read: what the console shows after the confirmation, the diagnostic on
// standard error, the exit status, and that no report file appears.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/run_torvex.hpp"
#include "support/scratch.hpp"

namespace torvex {
namespace {

using testing::RunResult;
using testing::ScratchDir;
using testing::run_torvex;
using testing::write_answers;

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
    a.insert(a.end(), {"L", std::to_string(nitem), "N", file1, "0", fmt1, file2, nskip2, fmt2, "1",
                       "0", "-3", "3", "report.out", "Y"});
    return a;
}

// What the console shows after the answer to the confirmation.
std::string after_confirmation(const std::string& out) {
    const std::string confirm = "ARE THE ABOVE SPECIFICATIONS CORRECT? Y/N  ";
    const std::size_t at = out.find(confirm);
    return at == std::string::npos ? "<no confirmation>" : out.substr(at + confirm.size());
}

const std::string SETTING_UP = "\r\nSETTING UP THE INPUT FILES\r\n";
const std::string ABORTED_COMPLETED =
    "\r\n\r\nTORVEX ABORTED!\r\n\r\n\r\nTORVEX COMPLETED!\r\n\r\n";

bool one_line(const std::string& s) { return !s.empty() && s.find('\n') == s.size() - 1; }

std::vector<std::string> items(int n, const std::string& record) {
    return std::vector<std::string>(static_cast<std::size_t>(n), record);
}

std::vector<std::string> with(std::vector<std::string> lines, std::size_t index,
                              const std::string& line) {
    lines[index] = line;
    return lines;
}

// Every way a run is aborted after the dialogue: the reader's console lines
// between the progress message and the driver's two closing messages, one
// diagnostic line on standard error for a file that cannot be opened or
// read (none for unequal c values), status 1, and no report written.
TEST(AbortRuns, ReaderAbortsWriteTheirMessagesAndNoReport) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::vector<std::string>>> files;
        std::vector<std::string> answers;
        std::string messages;    // after the progress message
        std::string diagnostic;  // part of the line on standard error; empty: nothing there
    };
    const std::string two = "    1.0000    0.0000";
    const std::string three = "    1.0000    0.0000    0.25";
    const std::vector<Case> cases = {
        {"first file missing",
         {{"g2.dat", items(3, two)}},
         answers("2", 3, "g1.dat", "(2F10.4)", "g2.dat", "(2F10.4)"),
         "\r\nCANNOT OPEN THE 1ST FILE!",
         "the 1ST file \"g1.dat\" cannot be opened: "},
        // A blank name stands for fort27; the second file is looked for only
        // after the whole first file was read.
        {"second file missing",
         {{"fort27", items(4, two)}},
         answers("2", 4, "", "(2F10.4)", "g2.dat", "(2F10.4)"),
         "\r\nCANNOT OPEN THE 2ND FILE!",
         "the 2ND file \"g2.dat\" cannot be opened: "},
        {"unequal fixed c for item 7",
         {{"g1.dat", items(8, "    1.0000    0.0000    0.2")},
          {"g2.dat",
           with(items(8, "    1.1000    0.1000    0.20"), 6, "    1.1000    0.1000    0.21")}},
         answers("3 fixed", 8, "g1.dat", "(3F10.4)", "g2.dat", "(3F10.4)"),
         "\r\nITEM   7 HAS UNEQUAL C VALUE!",
         ""},
        // The second group's c values stay 0.0, so every item whose c was
        // read from the first file differs.
        {"read error in the first file under a fixed c",
         {{"g1.dat", with(items(4, three), 2, "    1.0000    O.5       0.25")},
          {"g2.dat", items(4, three)}},
         answers("3 fixed", 4, "g1.dat", "(3F10.4)", "g2.dat", "(3F10.4)"),
         "\r\nITEM   1 HAS UNEQUAL C VALUE!\r\nITEM   2 HAS UNEQUAL C VALUE!",
         "the 1ST file \"g1.dat\", item 3: record 3, column 11, field \"    O.5   \": "},
        {"letter in item 5 of the second file",
         {{"g1.dat", items(6, two)}, {"g2.dat", with(items(6, two), 4, "    1.0000    0.00x0")}},
         answers("2", 6, "g1.dat", "(2F10.4)", "g2.dat", "(2F10.4)"),
         "",
         "the 2ND file \"g2.dat\", item 5: record 5, column 11, field \"    0.00x0\": "},
        // Control characters of names and fields reach the terminal as "?".
        {"missing file whose name holds an escape",
         {{"g2.dat", items(3, two)}},
         answers("2", 3, "g1\x1b[2J.dat", "(2F10.4)", "g2.dat", "(2F10.4)"),
         "\r\nCANNOT OPEN THE 1ST FILE!",
         "the 1ST file \"g1?[2J.dat\" cannot be opened: "},
        {"bell in a field",
         {{"g1.dat", with(items(2, two), 1, "    1.0000    0.0\a00")}, {"g2.dat", items(2, two)}},
         answers("2", 2, "g1.dat", "(2F10.4)", "g2.dat", "(2F10.4)"),
         "",
         "the 1ST file \"g1.dat\", item 2: record 2, column 11, field \"    0.0?00\": "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (bool old_report : {false, true}) {
            ScratchDir dir;
            if (old_report) dir.write("report.out", {"an older report"});
            for (const auto& [name, lines] : c.files) dir.write(name, lines);
            write_answers(dir.path(), c.answers);
            const RunResult run = run_torvex(dir.path());
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(after_confirmation(run.out), SETTING_UP + c.messages + ABORTED_COMPLETED);
            if (c.diagnostic.empty()) {
                EXPECT_EQ(run.err, "");
            } else {
                EXPECT_TRUE(one_line(run.err)) << run.err;
                EXPECT_EQ(run.err.find("TORVEX: " + c.diagnostic), 0u) << run.err;
            }
            if (old_report) {
                EXPECT_EQ(dir.read("report.out"), "an older report\r\n");
            } else {
                EXPECT_FALSE(dir.exists("report.out"));
            }
            for (const auto& [name, lines] : c.files) {  // parameter files are only read
                std::string text;
                for (const std::string& line : lines) text += line + "\r\n";
                EXPECT_EQ(dir.read(name), text) << name;
            }
        }
    }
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
        {"too few records", answers("2", 5, "g1.dat", "(2F10.4)", "g2.dat", "(2F10.4)"), "SETUP1"},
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
        write_answers(dir.path(), c.answers);
        const RunResult run = run_torvex(dir.path());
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

// The driver's sequence: which steps run, in which order, with which data,
// and how the run ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/torvex.hpp"
#include "support/capture.hpp"

namespace torvex {
namespace {

using testing::ConsoleCapture;
using testing::RunEnded;

// What the fake steps saw.
std::vector<std::string> calls;
// Copied by fake_param into RunSpec::VARCOV, so it picks the branch the driver takes: SETUP and
// LORDCS when true, SETUP1 when false.
bool fake_varcov = false;
// Reaches the driver through fake_reader, so an abort is raised by the setup step and not by
// PARAM.
bool fake_abort = false;
// The fakes for the later steps record here what they were handed. The tests compare these with
// the constants that the earlier fakes wrote.
float seen_a1_in_exact = 0.0f;
float seen_a2_in_closed = 0.0f;
std::int32_t seen_nitem_in_setup = 0;
std::string seen_file1_in_setup;
float seen_esa_in_report = 0.0f;
float seen_chi_in_report = 0.0f;

// Stands in for the parameter dialogue. NITEM and FILE1 are read back by fake_reader, so changing
// 7 or the file name means changing EachStepSeesWhatTheEarlierStepsWrote too.
void fake_param(RunSpec& run) {
    calls.push_back("PARAM");
    run.TITLE.assign("wiring");
    run.NPAR = 2;
    run.FIXC = false;
    run.D = 1.0f;
    run.NITEM = 7;
    run.VARCOV = fake_varcov;
    run.FILE1.assign("group1.dat");
    run.A = 1.0f;
}

// Shared body of both setup fakes; only the recorded name tells the branches apart. It marks
// different cells, item 1 of group 1 and item 7 of group 2, so group tables passed in the wrong
// order would leave the later steps reading zeros.
void fake_reader(const char* name, RunSpec& run, GroupTable& g1, GroupTable& g2) {
    calls.push_back(name);
    seen_nitem_in_setup = run.NITEM;
    seen_file1_in_setup = std::string(run.FILE1.trimmed());
    g1.A(1) = 1.25f;
    g2.A(7) = 0.75f;
    run.ABORT = fake_abort;
}

void fake_setup(RunSpec& run, GroupTable& g1, GroupTable& g2) {
    fake_reader("SETUP", run, g1, g2);
}

void fake_setup1(RunSpec& run, GroupTable& g1, GroupTable& g2) {
    fake_reader("SETUP1", run, g1, g2);
}

// Runs only on the branch with matrices, so CHI(2) is set there and nowhere else.
void fake_lordcs(const RunSpec&, const GroupTable&, const GroupTable&, ResultTable& r) {
    calls.push_back("LORDCS");
    r.CHI(2) = 3.5f;
}

void fake_exact(const RunSpec&, const GroupTable& g1, const GroupTable&, ResultTable& r) {
    calls.push_back("EXACT");
    seen_a1_in_exact = g1.A(1);
    r.ESA(3) = -0.5f;
}

void fake_exact1(const RunSpec&, const GroupTable& g1, const GroupTable&, ResultTable& r) {
    calls.push_back("EXACT1");
    seen_a1_in_exact = g1.A(1);
    r.ESA(3) = -0.5f;
}

// Reads group 2 while the exact fakes read group 1, so between them both tables are checked.
void fake_closed(const RunSpec&, const GroupTable&, const GroupTable& g2, ResultTable&) {
    calls.push_back("CLOSED");
    seen_a2_in_closed = g2.A(7);
}

void fake_allout(const RunSpec&, const ResultTable& r) {
    calls.push_back("ALLOUT");
    seen_chi_in_report = r.CHI(2);
    seen_esa_in_report = r.ESA(3);
}

// Does not record CHI: on this branch no step has computed it.
void fake_allout1(const RunSpec&, const ResultTable& r) {
    calls.push_back("ALLOUT1");
    seen_esa_in_report = r.ESA(3);
}

Steps fakes() {
    Steps s;
    s.param = fake_param;
    s.setup = fake_setup;
    s.setup1 = fake_setup1;
    s.lordcs = fake_lordcs;
    s.exact = fake_exact;
    s.exact1 = fake_exact1;
    s.closed = fake_closed;
    s.allout = fake_allout;
    s.allout1 = fake_allout1;
    return s;
}

// Runs the driver on the fakes; returns the exit status.
int run_driver(bool varcov, bool abort, std::string* console = nullptr) {
    calls.clear();
    fake_varcov = varcov;
    fake_abort = abort;
    // Cleared so that a figure left by an earlier run cannot satisfy a later expectation.
    seen_a1_in_exact = seen_a2_in_closed = seen_esa_in_report = seen_chi_in_report = 0.0f;
    ConsoleCapture capture;
    // Stays at -1 if TORVEX returns without ending the run through RunEnded, which matches neither
    // expected status, 0 or 1.
    int status = -1;
    try {
        TORVEX(fakes());
    } catch (const RunEnded& end) {
        status = end.status;
    }
    // The capture must still be alive here, and is read only after the run has ended, so it holds
    // the closing message as well.
    if (console != nullptr) *console = capture.out();
    return status;
}

const std::string COMPLETED = "\r\n\r\nTORVEX COMPLETED!\r\n\r\n";

TEST(Driver, WithMatricesRunsChiSquareExactClosedFullReport) {
    std::string console;
    EXPECT_EQ(run_driver(true, false, &console), 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"PARAM", "SETUP", "LORDCS", "EXACT", "CLOSED",
                                               "ALLOUT"}));
    EXPECT_EQ(console, COMPLETED);
}

TEST(Driver, WithoutMatricesRunsExactClosedShortReport) {
    std::string console;
    EXPECT_EQ(run_driver(false, false, &console), 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"PARAM", "SETUP1", "EXACT1", "CLOSED",
                                               "ALLOUT1"}));
    EXPECT_EQ(console, COMPLETED);
}

// Checked on both branches, since each has its own setup step. The calls stop after that step: no
// statistic and no report.
TEST(Driver, AbortSkipsIndicesAndReportAndEndsWithStatusOne) {
    for (bool varcov : {true, false}) {
        std::string console;
        EXPECT_EQ(run_driver(varcov, true, &console), 1);
        EXPECT_EQ(calls, (std::vector<std::string>{"PARAM", varcov ? "SETUP" : "SETUP1"}));
        // Both messages, each framed by empty records, then the stop's line end.
        EXPECT_EQ(console, "\r\n\r\nTORVEX ABORTED!\r\n\r\n\r\nTORVEX COMPLETED!\r\n\r\n");
    }
}

TEST(Driver, EachStepSeesWhatTheEarlierStepsWrote) {
    for (bool varcov : {true, false}) {
        run_driver(varcov, false);
        EXPECT_EQ(seen_nitem_in_setup, 7);
        EXPECT_EQ(seen_file1_in_setup, "group1.dat");
        // Exact comparison of floats is sound here: 1.25, 0.75, -0.5 and 3.5 are all exact in
        // binary.
        EXPECT_EQ(seen_a1_in_exact, 1.25f);   // group 1's A1 reaches the exact areas
        EXPECT_EQ(seen_a2_in_closed, 0.75f);  // group 2's A2 reaches the closed areas
        EXPECT_EQ(seen_esa_in_report, -0.5f);
        // Without matrices LORDCS is not called and the value stays at the zero set by run_driver.
        if (varcov) {
            EXPECT_EQ(seen_chi_in_report, 3.5f);
        }
    }
}

TEST(Tables, StartZeroFilledAndAreIndexedByItemNumber) {
    ResultTable r;
    GroupTable g;
    for (int i = 1; i <= MAX_ITEMS; ++i) {
        EXPECT_EQ(r.CUA(i), 0.0f);
        EXPECT_EQ(g.CBC(i), 0.0f);
    }
    // The first and last valid items get different values, so an index that mapped both to one
    // cell would show.
    g.B(1) = 1.0f;
    g.B(100) = 100.0f;
    EXPECT_EQ(g.B(1), 1.0f);
    EXPECT_EQ(g.B(100), 100.0f);
    // Just outside either end, the access must end the process. Death tests run the statement in a
    // child process, so this table is not changed.
    EXPECT_DEATH(g.B(0) = 1.0f, "");
    EXPECT_DEATH(g.B(101) = 1.0f, "");
    RunSpec run;
    EXPECT_EQ(run.NPAR, 0);
    EXPECT_FALSE(run.ABORT);
    EXPECT_EQ(run.TITLE.trimmed(), "");
}

}  // namespace
}  // namespace torvex

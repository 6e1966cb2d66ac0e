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
bool fake_varcov = false;
bool fake_abort = false;
float seen_a1_in_exact = 0.0f;
float seen_a2_in_closed = 0.0f;
std::int32_t seen_nitem_in_setup = 0;
std::string seen_file1_in_setup;
float seen_esa_in_report = 0.0f;
float seen_chi_in_report = 0.0f;

void fake_param(Text64& TITLE, std::int32_t& NPAR, bool& FIXC, float& D, std::int32_t& NITEM,
                bool& VARCOV, Text64& FILE1, std::int32_t&, Text64&, Text64&, std::int32_t&,
                Text64&, float& A, float&, float&, float&, Text64&) {
    calls.push_back("PARAM");
    TITLE.assign("wiring");
    NPAR = 2;
    FIXC = false;
    D = 1.0f;
    NITEM = 7;
    VARCOV = fake_varcov;
    FILE1.assign("group1.dat");
    A = 1.0f;
}

void fake_setup(const std::int32_t&, const bool&, const std::int32_t& NITEM, const Text64& FILE1,
                const std::int32_t&, const Text64&, const Text64&, const std::int32_t&,
                const Text64&, bool& ABORT, ItemArray& A1, ItemArray&, ItemArray&, ItemArray&,
                ItemArray&, ItemArray&, ItemArray&, ItemArray&, ItemArray&, ItemArray& A2,
                ItemArray&, ItemArray&, ItemArray&, ItemArray&, ItemArray&, ItemArray&,
                ItemArray&, ItemArray&) {
    calls.push_back("SETUP");
    seen_nitem_in_setup = NITEM;
    seen_file1_in_setup = std::string(FILE1.trimmed());
    A1(1) = 1.25f;
    A2(7) = 0.75f;
    ABORT = fake_abort;
}

void fake_setup1(const std::int32_t&, const bool&, const std::int32_t& NITEM,
                 const Text64& FILE1, const std::int32_t&, const Text64&, const Text64&,
                 const std::int32_t&, const Text64&, bool& ABORT, ItemArray& A1, ItemArray&,
                 ItemArray&, ItemArray& A2, ItemArray&, ItemArray&) {
    calls.push_back("SETUP1");
    seen_nitem_in_setup = NITEM;
    seen_file1_in_setup = std::string(FILE1.trimmed());
    A1(1) = 1.25f;
    A2(7) = 0.75f;
    ABORT = fake_abort;
}

void fake_lordcs(const std::int32_t&, const bool&, const std::int32_t&, const float&, const float&,
                 const ItemArray&, const ItemArray&, const ItemArray&, const ItemArray&,
                 const ItemArray&, const ItemArray&, const ItemArray&, const ItemArray&,
                 const ItemArray&, const ItemArray&, const ItemArray&, const ItemArray&,
                 const ItemArray&, const ItemArray&, const ItemArray&, const ItemArray&,
                 const ItemArray&, const ItemArray&, ItemArray& CHI, ItemArray&) {
    calls.push_back("LORDCS");
    CHI(2) = 3.5f;
}

void fake_exact(const std::int32_t&, const bool&, const float&, const std::int32_t&, const float&,
                const float&, const ItemArray& A1, const ItemArray&, const ItemArray&,
                const ItemArray&, const ItemArray&, const ItemArray&, const ItemArray&,
                const ItemArray&, const ItemArray&, const ItemArray&, const ItemArray&,
                ItemArray& ESA, ItemArray&, ItemArray&, ItemArray&, ItemArray&, ItemArray&,
                ItemArray&, ItemArray&, ItemArray&, ItemArray&, ItemArray&) {
    calls.push_back("EXACT");
    seen_a1_in_exact = A1(1);
    ESA(3) = -0.5f;
}

void fake_exact1(const std::int32_t&, const bool&, const float&, const std::int32_t&,
                 const float&, const float&, const ItemArray& A1, const ItemArray&,
                 const ItemArray&, const ItemArray&, const ItemArray&, ItemArray& ESA,
                 ItemArray&) {
    calls.push_back("EXACT1");
    seen_a1_in_exact = A1(1);
    ESA(3) = -0.5f;
}

void fake_closed(const std::int32_t&, const bool&, const float&, const std::int32_t&,
                 const float&, const float&, const ItemArray&, const ItemArray&,
                 const ItemArray&, const ItemArray& A2, const ItemArray&, const ItemArray&,
                 ItemArray&, ItemArray&, const float&, const float&) {
    calls.push_back("CLOSED");
    seen_a2_in_closed = A2(7);
}

void fake_allout(const Text64&, const std::int32_t&, const bool&, const float&,
                 const std::int32_t&, const Text64&, const std::int32_t&, const Text64&,
                 const Text64&, const std::int32_t&, const Text64&, const float&, const float&,
                 const float&, const float&, const Text64&, const ItemArray& CHI,
                 const ItemArray&, const ItemArray& ESA, const ItemArray&, const ItemArray&,
                 const ItemArray&, const ItemArray&, const ItemArray&, const ItemArray&,
                 const ItemArray&, const ItemArray&, const ItemArray&, const ItemArray&,
                 const ItemArray&, const ItemArray&) {
    calls.push_back("ALLOUT");
    seen_chi_in_report = CHI(2);
    seen_esa_in_report = ESA(3);
}

void fake_allout1(const Text64&, const std::int32_t&, const bool&, const float&,
                  const std::int32_t&, const Text64&, const std::int32_t&, const Text64&,
                  const Text64&, const std::int32_t&, const Text64&, const float&, const float&,
                  const float&, const float&, const Text64&, const ItemArray& ESA,
                  const ItemArray&, const ItemArray&, const ItemArray&) {
    calls.push_back("ALLOUT1");
    seen_esa_in_report = ESA(3);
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
    seen_a1_in_exact = seen_a2_in_closed = seen_esa_in_report = seen_chi_in_report = 0.0f;
    ConsoleCapture capture;
    int status = -1;
    try {
        TORVEX(fakes());
    } catch (const RunEnded& end) {
        status = end.status;
    }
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
        EXPECT_EQ(seen_a1_in_exact, 1.25f);   // group 1's A1 reaches the exact areas
        EXPECT_EQ(seen_a2_in_closed, 0.75f);  // group 2's A2 reaches the closed areas
        EXPECT_EQ(seen_esa_in_report, -0.5f);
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
    g.B(1) = 1.0f;
    g.B(100) = 100.0f;
    EXPECT_EQ(g.B(1), 1.0f);
    EXPECT_EQ(g.B(100), 100.0f);
    EXPECT_DEATH(g.B(0) = 1.0f, "");
    EXPECT_DEATH(g.B(101) = 1.0f, "");
    RunSpec run;
    EXPECT_EQ(run.NPAR, 0);
    EXPECT_FALSE(run.ABORT);
    EXPECT_EQ(run.TITLE.trimmed(), "");
}

}  // namespace
}  // namespace torvex

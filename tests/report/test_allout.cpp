// The report writers: header, which tables each model gets, row layout,
// significance flags, overwriting, and a report that cannot be opened.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "driver/calls.hpp"
#include "support/capture.hpp"
#include "support/scratch.hpp"

namespace torvex {
namespace {

namespace fs = std::filesystem;
using testing::ConsoleCapture;
using testing::RunEnded;

// Headings are compared as whole records, so their blanks count: ITEM ends in column 11 and each
// further title is right-aligned in a field of 12, the widths the number rows use. CHI-SQUARE thus
// ends in column 23 and P-VALUE in column 35.
const std::string CHI_HEADING = "       ITEM  CHI-SQUARE     P-VALUE";
const std::string ESA_HEADING = "       ITEM         ESA    VAR(ESA)      Z(ESA)    2-TAIL P";
const std::string EUA_HEADING = "       ITEM         EUA      E(EUA)    VAR(EUA)";
const std::string H_HEADING = "       ITEM           H      VAR(H)        Z(H)    2-TAIL P";
const std::string CLOSED_HEADING = "       ITEM         CSA         CUA";
const std::string AREAS_HEADING = "       ITEM         ESA         EUA         CSA         CUA";

// Each test writes into a scratch folder of its own.
class Report : public ::testing::Test {
protected:
    // Runs after the members are built, so the folder exists and the console is captured before a
    // test body starts. It sets a two-parameter run of three items; tests change single fields
    // afterwards, before they call a writer. Fields not set here, such as K and FIXC, keep the
    // defaults of RunSpec.
    void SetUp() override {
        run.TITLE.assign("GRADE 8 MATHEMATICS, FORM B");
        run.NPAR = 2;
        run.D = 1.0f;
        run.NITEM = 3;
        run.FILE1.assign("boys.par");
        run.FMT1.assign("(2F10.4)");
        run.FILE2.assign("girls.par");
        run.FMT2.assign("(2F10.4)");
        run.A = 1.0f;
        run.THETA1 = -3.0f;
        run.THETA2 = 3.0f;
        use_report(dir / "report.out");
    }

    // Keeps the two copies of the path in step: the writers get OUTFIL, while records() reads back
    // `report`. Setting only one would check a different file from the one written.
    void use_report(const fs::path& path) {
        report = path;
        run.OUTFIL.assign(path.string());
    }

    void write_full() {
        calls::allout(run, r);
    }
    void write_short() {
        calls::allout1(run, r);
    }

    // The report's records; every record must end with CR LF.
    std::vector<std::string> records() const {
        // Binary mode keeps CR LF as it stands on disk; text mode on Windows would turn it into LF
        // and hide the line ends. A file that cannot be read gives an empty list, which is why
        // tests assert the size before they index.
        std::ifstream in(report, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        std::string text = bytes.str();
        std::vector<std::string> out;
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find("\r\n", start);
            if (end == std::string::npos) {
                // ADD_FAILURE rather than an ASSERT, which needs a void function. The test is
                // marked failed, the unfinished tail is dropped and the records before it are
                // still returned.
                ADD_FAILURE() << "last record has no CR LF: " << text.substr(start);
                break;
            }
            out.push_back(text.substr(start, end - start));
            // Steps over both CR and LF, so two line ends in a row give an empty record:
            // "\r\nAB\r\n" splits into "" and "AB".
            start = end + 2;
        }
        return out;
    }

    testing::ScratchDir scratch;
    // Initialised from `scratch`, so it must stay declared after it; members are built in order of
    // declaration.
    const fs::path dir = scratch.path();
    fs::path report;
    RunSpec run;
    ResultTable r;
    // Held by pointer so that a test can end one capture and start another with empty output.
    std::unique_ptr<ConsoleCapture> capture = std::make_unique<ConsoleCapture>();
};

// Passes the text through the same kind of fixed-length field, so header comparisons cover the
// fill after the text as well. The result is a copy because the view refers to a temporary that
// dies at the end of the statement.
std::string blank_padded(std::string_view s) { return std::string(Text64(s).view()); }

TEST_F(Report, HeaderHoldsTheRunParametersIn22Records) {
    run.D = 1.703f;
    run.NSKIP1 = -5;
    run.NSKIP2 = 12;
    run.FMT2.assign("(10X,2F10.4)");
    run.A = 1.1f;
    run.K = -0.2f;
    run.THETA1 = -2.5f;
    run.THETA2 = 0.125f;
    write_full();
    std::vector<std::string> rec = records();
    // At least 22, not exactly, because the tables follow the header.
    ASSERT_GE(rec.size(), 22u);
    const std::vector<std::string> expected = {
        "",
        " " + blank_padded("GRADE 8 MATHEMATICS, FORM B"),
        " 2-PARAMETER MODEL",
        " SCALING CONSTANT D:  1.703",
        " NUMBER OF ITEM IS:   3",
        " 1ST FILE NAME IS:",
        " " + blank_padded("boys.par"),
        " RECORD SKIPPED FROM 1ST FILE:  -5",
        " 1ST FILE FORMAT IS:",
        " " + blank_padded("(2F10.4)"),
        " 2ND FILE NAME IS:",
        " " + blank_padded("girls.par"),
        " RECORD SKIPPED FROM 2ND FILE:  12",
        " 2ND FILE FORMAT IS:",
        " " + blank_padded("(10X,2F10.4)"),
        " EQUATING SLOPE A    :    1.100000",
        " EQUATING INTERCEPT K:   -0.200000",
        " CLOSED-INTERVAL THETA1 IS:   -2.500000",
        " CLOSED-INTERVAL THETA2 IS:    0.125000",
        " OUTPUT FILE NAME IS:",
        " " + blank_padded(report.string()),
        "",
    };
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(rec[i], expected[i]) << "header record " << i + 1;

    // The short report has the same header; under a fixed c only the model
    // line changes.
    write_short();
    // The short report went to the same path, so the file has to be read again after each write.
    std::vector<std::string> short_rec = records();
    ASSERT_GE(short_rec.size(), 22u);
    EXPECT_EQ(std::vector<std::string>(short_rec.begin(), short_rec.begin() + 22), expected);

    run.NPAR = 3;
    run.FIXC = true;
    write_short();
    short_rec = records();
    ASSERT_GE(short_rec.size(), 22u);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Index 2 is the third record, the model line.
        if (i == 2)
            EXPECT_EQ(short_rec[i], " 3-PARAMETER MODEL WITH FIXED C");
        else
            EXPECT_EQ(short_rec[i], expected[i]) << "header record " << i + 1;
    }
}

// Which tables each writer gives each model: every table is a form-feed
// record, its heading and one row per item.
TEST_F(Report, TablesWrittenForEachModel) {
    struct Case {
        bool full;
        std::int32_t npar;
        bool fixc;
        std::vector<std::string> headings;
    };
    // H needs discriminations that can differ, so NPAR 1 has no H table. With a free c the exact
    // areas go as well: the full report keeps chi-square and closed areas, the short one only the
    // closed areas.
    const std::vector<Case> cases = {
        {true, 1, false, {CHI_HEADING, ESA_HEADING, EUA_HEADING, CLOSED_HEADING}},
        {true, 2, false, {CHI_HEADING, ESA_HEADING, EUA_HEADING, H_HEADING, CLOSED_HEADING}},
        {true, 3, true, {CHI_HEADING, ESA_HEADING, EUA_HEADING, H_HEADING, CLOSED_HEADING}},
        {true, 3, false, {CHI_HEADING, CLOSED_HEADING}},
        {false, 1, false, {AREAS_HEADING}},
        {false, 2, false, {AREAS_HEADING}},
        {false, 3, true, {AREAS_HEADING}},
        {false, 3, false, {CLOSED_HEADING}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.full ? "full report, NPAR " : "short report, NPAR ") +
                     std::to_string(c.npar) + (c.fixc ? ", fixed c" : ""));
        run.NPAR = c.npar;
        run.FIXC = c.fixc;
        c.full ? write_full() : write_short();
        std::vector<std::string> rec = records();
        // Five records a table: form feed, heading and three items. The full two-parameter report
        // has 22 + 5 * 5 = 47, a short one 22 + 5 = 27.
        ASSERT_EQ(rec.size(), 22 + c.headings.size() * 5);
        for (std::size_t t = 0; t < c.headings.size(); ++t) {
            std::size_t at = 22 + t * 5;
            EXPECT_EQ(rec[at], "\f");
            EXPECT_EQ(rec[at + 1], c.headings[t]);
            // Items count from 1, so item 1 is at + 2, just after the heading. Ten blanks and one
            // digit fill the 11 columns of the item number.
            for (int item = 1; item <= 3; ++item)
                EXPECT_EQ(rec[at + 1 + item].substr(0, 11), "          " + std::to_string(item));
        }
    }
}

// Every value lands in its own column of its own table; items 1 and 3 hold
// nothing and print zeros.
TEST_F(Report, RowsCarryTheirItemsValues) {
    // The fifteen values all differ, so a value printed in another's column or table changes the
    // row.
    r.CHI(2) = 12.5f;
    r.PCHI(2) = 0.002f;
    r.ESA(2) = -0.25f;
    r.VESA(2) = 0.0625f;
    r.ZESA(2) = -1.0f;
    r.PESA(2) = 0.3173f;
    r.EUA(2) = 0.375f;
    r.EEUA(2) = 0.125f;
    r.VEUA(2) = 0.03125f;
    r.H(2) = 1.125f;
    r.VH(2) = 0.05f;
    r.ZH(2) = 5.03125f;
    r.PH(2) = 0.02f;
    r.CSA(2) = -0.5f;
    r.CUA(2) = 0.75f;
    write_full();
    std::vector<std::string> rec = records();
    ASSERT_EQ(rec.size(), 47u);
    // Tables start at 22, 27, 32, 37 and 42, and item i is at start + 1 + i; item 2 of the H table
    // is 37 + 3 = 40. An empty item has p = 0 and so carries three stars, while rows without a
    // p-value end at their last number.
    EXPECT_EQ(rec[24], "          1    0.000000    0.000000 ***");
    EXPECT_EQ(rec[25], "          2   12.500000    0.002000 ** ");
    EXPECT_EQ(rec[26], "          3    0.000000    0.000000 ***");
    EXPECT_EQ(rec[30], "          2   -0.250000    0.062500   -1.000000    0.317300    ");
    EXPECT_EQ(rec[35], "          2    0.375000    0.125000    0.031250");
    EXPECT_EQ(rec[40], "          2    1.125000    0.050000    5.031250    0.020000 *  ");
    EXPECT_EQ(rec[44], "          1    0.000000    0.000000");
    EXPECT_EQ(rec[45], "          2   -0.500000    0.750000");

    write_short();
    rec = records();
    ASSERT_EQ(rec.size(), 27u);
    EXPECT_EQ(rec[25], "          2   -0.250000    0.375000   -0.500000    0.750000");
    EXPECT_EQ(rec[26], "          3    0.000000    0.000000    0.000000    0.000000");
}

TEST_F(Report, Row100WritesItsNumberInColumns9To11) {
    run.NITEM = 100;
    r.CSA(100) = 0.5f;
    write_short();
    std::vector<std::string> rec = records();
    ASSERT_EQ(rec.size(), 22u + 2u + 100u);
    // The last record is item 100, since the single table ends the report. Its values run ESA,
    // EUA, CSA, CUA, which puts 0.5 third.
    EXPECT_EQ(rec.back(), "        100    0.000000    0.000000    0.500000    0.000000");
    EXPECT_EQ(rec.back().substr(8, 3), "100");
}

// The flag of each p-value column comes from that column's own value, by
// strict comparison with the single-precision thresholds.
TEST_F(Report, SignificanceFlags) {
    struct Case {
        float p;
        const char* flag;
    };
    // Each threshold is tried at its own float and at the next float above: 0.05f earns one star,
    // its upper neighbour none. NaN is not above any threshold, so it ends with three stars.
    const std::vector<Case> cases = {
        {0.5f, "   "},
        {std::nextafter(0.05f, 1.0f), "   "},
        {0.05f, "*  "},
        {std::nextafter(0.01f, 1.0f), "*  "},
        {0.01f, "** "},
        {std::nextafter(0.001f, 1.0f), "** "},
        {0.001f, "***"},
        {0.0f, "***"},
        {std::numeric_limits<float>::quiet_NaN(), "***"},
    };
    const int n = static_cast<int>(cases.size());
    run.NITEM = n;
    for (int i = 1; i <= n; ++i) {
        r.PCHI(i) = cases[i - 1].p;
        r.PESA(i) = cases[n - i].p;  // reversed, so each table's flag follows its own column
        // The chi-square index i - 1 moved on by three, wrapping at n = 9: item 1 takes cases[3],
        // item 9 takes cases[2].
        r.PH(i) = cases[(i + 2) % n].p;
    }
    write_full();
    std::vector<std::string> rec = records();
    ASSERT_EQ(rec.size(), 22u + 5u * (2u + n));
    auto flag_of = [&](int table, int item) {
        // A table spans 2 + n = 11 records here, so item 1 of table 3 is at 22 + 33 + 2 = 57. Only
        // tables 0, 1 and 3 are asked for, as tables 2 and 4 have no p-value. The flag is the last
        // three characters, trailing blanks included.
        const std::string& row = rec[22 + table * (2 + n) + 1 + item];
        return row.substr(row.size() - 3);
    };
    for (int i = 1; i <= n; ++i) {
        SCOPED_TRACE("item " + std::to_string(i));
        EXPECT_EQ(flag_of(0, i), cases[i - 1].flag);
        EXPECT_EQ(flag_of(1, i), cases[n - i].flag);
        EXPECT_EQ(flag_of(3, i), cases[(i + 2) % n].flag);
    }
}

TEST_F(Report, ExistingFileIsWrittenOverWithoutItsOldTail) {
    {
        // The inner block closes the stream, so the old text is on disk before the report is
        // written.
        std::ofstream old(report, std::ios::binary);
        for (int i = 0; i < 500; ++i) old << "an older and much longer report\r\n";
    }
    run.NITEM = 1;
    write_short();
    std::vector<std::string> rec = records();
    // 22 header records, form feed, heading and one row. Old text left behind the new would add
    // records and break the count.
    ASSERT_EQ(rec.size(), 25u);
    EXPECT_EQ(rec[24], "          1    0.000000    0.000000    0.000000    0.000000");
}

// A report that cannot be opened ends the run with status 255 and a
// diagnostic that names the file and the system's reason; nothing is made.
TEST_F(Report, UnopenableReportIsARunTimeFailure) {
    struct Case {
        const char* what;
        fs::path path;
        int error;
    };
    fs::create_directories(dir / "folder");
    const std::vector<Case> cases = {
        {"in a missing folder", dir / "missing" / "report.out", ENOENT},
        {"naming a folder", dir / "folder", EISDIR},
    };
    for (const Case& c : cases) {
        for (bool full : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (full ? ", full report" : ", short report"));
            // The old capture must go before the new one is made: its destructor clears the exit
            // handler and restores the console, which would undo a capture already set up. A fresh
            // one also keeps the previous case's messages out of the checks below.
            capture.reset();
            capture = std::make_unique<ConsoleCapture>();
            use_report(c.path);
            // Stays -1 if the writer returns normally, so a failure that goes unreported cannot
            // pass as 255.
            int status = -1;
            try {
                // The capture's exit handler throws RunEnded with the status, so the test process
                // survives the end of the run.
                full ? write_full() : write_short();
            } catch (const RunEnded& end) {
                status = end.status;
            }
            EXPECT_EQ(status, 255);
            EXPECT_NE(capture->err().find(c.path.string()), std::string::npos) << capture->err();
            EXPECT_NE(capture->err().find(std::strerror(c.error)), std::string::npos)
                << capture->err();
            EXPECT_EQ(capture->out(), "");
        }
    }
    // Checked after all four attempts: neither writer may create the missing folder or leave a
    // file in the existing one.
    EXPECT_FALSE(fs::exists(dir / "missing"));
    EXPECT_TRUE(fs::is_directory(dir / "folder"));
    EXPECT_TRUE(fs::is_empty(dir / "folder"));
}

}  // namespace
}  // namespace torvex

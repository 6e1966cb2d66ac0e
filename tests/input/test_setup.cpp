// The parameter-file readers on real files: which arrays each model fills,
// how formats lay an item over records, the skip of leading records, the
// fixed-c check, and the ways the reading stops.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "driver/calls.hpp"
#include "support/capture.hpp"
#include "support/scratch.hpp"

namespace torvex {
namespace {

using testing::ConsoleCapture;
using testing::RunEnded;
using testing::ScratchDir;

struct Reading {
    GroupTable g1, g2;
    bool ABORT = false;
    std::string out, err;
    int status = -1;  // -1: the reader returned
};

// Runs SETUP (run.VARCOV true) or SETUP1 on the run's files.
Reading read_files(const RunSpec& run) {
    Reading r;
    ConsoleCapture capture;
    RunSpec reading = run;
    reading.ABORT = false;
    try {
        if (run.VARCOV) {
            calls::setup(reading, r.g1, r.g2);
        } else {
            calls::setup1(reading, r.g1, r.g2);
        }
    } catch (const RunEnded& end) {
        r.status = end.status;
    }
    r.ABORT = reading.ABORT;
    r.out = capture.out();
    r.err = capture.err();
    return r;
}

RunSpec run_of(std::int32_t NPAR, bool FIXC, bool VARCOV, std::int32_t NITEM,
               const std::string& FILE1, const std::string& FMT1, const std::string& FILE2,
               const std::string& FMT2) {
    RunSpec run;
    run.NPAR = NPAR;
    run.FIXC = FIXC;
    run.VARCOV = VARCOV;
    run.NITEM = NITEM;
    run.FILE1.assign(FILE1);
    run.FMT1.assign(FMT1);
    run.FILE2.assign(FILE2);
    run.FMT2.assign(FMT2);
    return run;
}

const std::string SETTING_UP = "\r\nSETTING UP THE INPUT FILES\r\n";

// The nine arrays of a group table, by name.
struct Named {
    const char* name;
    ItemArray GroupTable::*array;
};
const std::vector<Named> ALL_ARRAYS = {
    {"A", &GroupTable::A},   {"B", &GroupTable::B},     {"C", &GroupTable::C},
    {"VA", &GroupTable::VA}, {"VB", &GroupTable::VB},   {"VC", &GroupTable::VC},
    {"CAB", &GroupTable::CAB}, {"CAC", &GroupTable::CAC}, {"CBC", &GroupTable::CBC},
};

// The value written for group g, item i, position p of the record: distinct
// everywhere, except c, which both groups share so that a fixed c passes.
std::string value_text(const std::string& name, int g, int i, int p) {
    char text[16];
    const double v = (name == "C" ? 0.0 : g) + i / 10.0 + p / 100.0;
    std::snprintf(text, sizeof text, "%8.4f", v);
    return text;
}

// For each model, the values of an item record in file order; every other
// array must stay 0.0, and so must every item above NITEM.
TEST(Setup, EachModelFillsExactlyItsArrays) {
    struct Case {
        std::int32_t NPAR;
        bool FIXC;
        bool VARCOV;
        std::vector<std::string> record;
    };
    const std::vector<Case> cases = {
        {1, false, false, {"B"}},
        {2, false, false, {"A", "B"}},
        {3, false, false, {"A", "B", "C"}},
        {3, true, false, {"A", "B", "C"}},
        {1, false, true, {"B", "VB"}},
        {2, false, true, {"A", "B", "VA", "CAB", "VB"}},
        {3, true, true, {"A", "B", "C", "VA", "CAB", "VB"}},
        {3, false, true, {"A", "B", "C", "VA", "CAB", "VB", "CAC", "CBC", "VC"}},
    };
    constexpr int NITEM = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE("NPAR " + std::to_string(c.NPAR) + (c.FIXC ? " fixed c" : "") +
                     (c.VARCOV ? " with matrices" : ""));
        ScratchDir dir;
        std::vector<std::string> lines[2];
        for (int g = 1; g <= 2; ++g) {
            for (int i = 1; i <= NITEM; ++i) {
                std::string line;
                for (std::size_t p = 0; p < c.record.size(); ++p) {
                    line += value_text(c.record[p], g, i, static_cast<int>(p));
                }
                lines[g - 1].push_back(line);
            }
            lines[g - 1].push_back("not read: the items end above");
        }
        const Reading r = read_files(run_of(c.NPAR, c.FIXC, c.VARCOV, NITEM,
                                            dir.write("g1.dat", lines[0]), "(9F8.4)",
                                            dir.write("g2.dat", lines[1]), "(9F8.4)"));
        ASSERT_EQ(r.status, -1) << r.err;
        EXPECT_FALSE(r.ABORT);
        EXPECT_EQ(r.out, SETTING_UP);
        EXPECT_EQ(r.err, "");
        for (int g = 1; g <= 2; ++g) {
            const GroupTable& table = g == 1 ? r.g1 : r.g2;
            for (const Named& named : ALL_ARRAYS) {
                int position = -1;
                for (std::size_t p = 0; p < c.record.size(); ++p) {
                    if (c.record[p] == named.name) position = static_cast<int>(p);
                }
                for (int i = 1; i <= MAX_ITEMS; ++i) {
                    const float expected =
                        position >= 0 && i <= NITEM
                            ? std::stof(value_text(named.name, g, i, position))
                            : 0.0f;
                    EXPECT_EQ((table.*named.array)(i), expected)
                        << "group " << g << " " << named.name << "(" << i << ")";
                }
            }
        }
    }
}

// Formats with fewer fields than values carry an item over further records
// by reversion; "/" does so explicitly; fields beyond the values are ignored.
TEST(Setup, FormatsLayAnItemOverOneOrTwoRecords) {
    struct Value {
        int item;
        ItemArray GroupTable::*array;
        float expected;
    };
    struct Case {
        const char* what;
        std::int32_t NPAR;
        bool FIXC;
        bool VARCOV;
        std::int32_t NITEM;
        const char* FMT;
        std::vector<std::string> file;
        std::vector<Value> values;
    };
    using G = GroupTable;
    const std::vector<Case> cases = {
        {"a in columns 1-10, b in 11-20, the rest ignored", 2, false, false, 2, "(2F10.4)",
         {"    1.2000    0.5000    9.9999", "0.8       -1.25"},
         {{1, &G::A, 1.2f}, {1, &G::B, 0.5f}, {1, &G::C, 0.0f}, {2, &G::A, 0.8f},
          {2, &G::B, -1.25f}}},
        {"c from the first field of the next record", 3, false, false, 2, "(2F10.4)",
         {"    1.2000    0.5000", "    0.2000    7.0000", "    0.9000   -0.3000", "    0.1500"},
         {{1, &G::A, 1.2f}, {1, &G::B, 0.5f}, {1, &G::C, 0.2f}, {2, &G::A, 0.9f},
          {2, &G::B, -0.3f}, {2, &G::C, 0.15f}}},
        {"fixed c: parameters, then the three elements on the next record", 3, true, true, 2,
         "(3F10.4/3F10.4)",
         {"    1.2000    0.5000    0.2000", "    0.0400    0.0100    0.0900",
          "    0.7000   -1.0000    0.2500", "    0.0300   -0.0200    0.0600"},
         {{1, &G::A, 1.2f}, {1, &G::B, 0.5f}, {1, &G::C, 0.2f}, {1, &G::VA, 0.04f},
          {1, &G::CAB, 0.01f}, {1, &G::VB, 0.09f}, {1, &G::VC, 0.0f}, {2, &G::A, 0.7f},
          {2, &G::B, -1.0f}, {2, &G::C, 0.25f}, {2, &G::VA, 0.03f}, {2, &G::CAB, -0.02f},
          {2, &G::VB, 0.06f}, {2, &G::CAC, 0.0f}, {2, &G::CBC, 0.0f}}},
        {"nine values in one record", 3, false, true, 1, "(9F8.4)",
         {"  1.2000  0.5000  0.2000  0.0400  0.0100  0.0900  0.0200  0.0300  0.0500"},
         {{1, &G::A, 1.2f}, {1, &G::B, 0.5f}, {1, &G::C, 0.2f}, {1, &G::VA, 0.04f},
          {1, &G::CAB, 0.01f}, {1, &G::VB, 0.09f}, {1, &G::CAC, 0.02f}, {1, &G::CBC, 0.03f},
          {1, &G::VC, 0.05f}}},
        {"nine values without decimal points take four implied decimals", 3, false, true, 1,
         "(9F8.4)",
         {"   12000    5000    2000     400     100     900     200     300     500"},
         {{1, &G::A, 1.2f}, {1, &G::B, 0.5f}, {1, &G::C, 0.2f}, {1, &G::VA, 0.04f},
          {1, &G::CAB, 0.01f}, {1, &G::VB, 0.09f}, {1, &G::CAC, 0.02f}, {1, &G::CBC, 0.03f},
          {1, &G::VC, 0.05f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        const std::string file = dir.write("items.dat", c.file);
        const Reading r =
            read_files(run_of(c.NPAR, c.FIXC, c.VARCOV, c.NITEM, file, c.FMT, file, c.FMT));
        ASSERT_EQ(r.status, -1) << r.err;
        EXPECT_FALSE(r.ABORT);
        EXPECT_EQ(r.out, SETTING_UP);
        for (const GroupTable* g : {&r.g1, &r.g2}) {
            for (const Value& v : c.values) {
                EXPECT_EQ((g->*v.array)(v.item), v.expected) << "item " << v.item;
            }
        }
    }
}

TEST(Setup, LeadingRecordsAreSkippedWhateverTheyHold) {
    struct Case {
        std::int32_t NSKIP;
        float first_b;
    };
    ScratchDir dir;
    const std::string file = dir.write(
        "skip.dat", {"1.5", "-1.0", "header: not a number", "-0.75", "2.25", "3.5"});
    for (const Case& c : std::vector<Case>{{3, -0.75f}, {0, 1.5f}, {-2, 1.5f}}) {
        SCOPED_TRACE(c.NSKIP);
        RunSpec run = run_of(1, false, false, 2, file, "(F10.4)", file, "(F10.4)");
        run.NSKIP1 = c.NSKIP;
        run.NSKIP2 = 4;
        const Reading r = read_files(run);
        ASSERT_EQ(r.status, -1) << r.err;
        EXPECT_FALSE(r.ABORT);
        EXPECT_EQ(r.g1.B(1), c.first_b);
        EXPECT_EQ(r.g2.B(1), 2.25f);
        EXPECT_EQ(r.g2.B(2), 3.5f);
    }
}

// Under a fixed c the stored values are compared exactly: 0.2 and 0.20 are
// the same number, 0.2 and 0.21 are not; every item is compared.
TEST(Setup, FixedCCheckComparesEveryItem) {
    ScratchDir dir;
    std::vector<std::string> one, two;
    for (int i = 1; i <= 9; ++i) {
        one.push_back("1.0       0.0       0.2");
        two.push_back(std::string("1.1       0.1       ") +
                      (i == 7 || i == 9 ? "0.21" : "0.20"));
    }
    const Reading r = read_files(run_of(3, true, false, 9, dir.write("one.dat", one), "(3F10.0)",
                                        dir.write("two.dat", two), "(3F10.0)"));
    ASSERT_EQ(r.status, -1) << r.err;
    EXPECT_TRUE(r.ABORT);
    EXPECT_EQ(r.out, SETTING_UP + "\r\nITEM   7 HAS UNEQUAL C VALUE!"
                                  "\r\nITEM   9 HAS UNEQUAL C VALUE!");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.g2.C(9), 0.21f);

    // Without a fixed c the same files are read without a check.
    const Reading free_c = read_files(run_of(3, false, false, 9, dir.file("one.dat"), "(3F10.0)",
                                             dir.file("two.dat"), "(3F10.0)"));
    EXPECT_FALSE(free_c.ABORT);
    EXPECT_EQ(free_c.out, SETTING_UP);
}

// A field that cannot be converted ends the reading of both files without a
// console message; the values stored before it stay; one diagnostic line on
// standard error says where.
TEST(Setup, UnreadableFieldInSecondFileEndsReadingSilently) {
    ScratchDir dir;
    std::vector<std::string> one, two;
    for (int i = 1; i <= 6; ++i) {
        one.push_back("    1." + std::to_string(i) + "000    0." + std::to_string(i) + "000");
        two.push_back(i == 5 ? "    2.5000    0.5x00"
                             : "    2." + std::to_string(i) + "000    0.0000");
    }
    const std::string second = dir.write("two.dat", two);
    RunSpec run = run_of(2, false, false, 6, dir.write("one.dat", one), "(2F10.4)", second,
                         "(2F10.4)");
    run.NSKIP2 = 0;
    const Reading r = read_files(run);
    ASSERT_EQ(r.status, -1) << r.err;
    EXPECT_TRUE(r.ABORT);
    EXPECT_EQ(r.out, SETTING_UP);
    EXPECT_EQ(r.g1.A(6), 1.6f);
    EXPECT_EQ(r.g1.B(6), 0.6f);
    EXPECT_EQ(r.g2.A(4), 2.4f);
    EXPECT_EQ(r.g2.A(5), 2.5f);  // before the failing field
    EXPECT_EQ(r.g2.B(5), 0.0f);
    EXPECT_EQ(r.g2.A(6), 0.0f);
    // One line: which file, which item, where, what.
    ASSERT_FALSE(r.err.empty());
    EXPECT_EQ(r.err.back(), '\n');
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    for (const std::string& part : {std::string("2ND"), second, std::string("item 5"),
                                    std::string("record 5"), std::string("column 11"),
                                    std::string("0.5x00")}) {
        EXPECT_NE(r.err.find(part), std::string::npos) << part << " in " << r.err;
    }
}

// After a read error in the first file the second is never opened, and the
// fixed-c check compares what the c arrays hold: every item whose c came
// from the first file differs from the second group's 0.0.
TEST(Setup, ReadErrorInFirstFileStillRunsTheFixedCCheck) {
    ScratchDir dir;
    std::vector<std::string> one;
    for (int i = 1; i <= 5; ++i) {
        one.push_back(i == 4 ? "1.0       B         0.2" : "1.0       0.5       0.2");
    }
    const Reading r =
        read_files(run_of(3, true, false, 5, dir.write("one.dat", one), "(3F10.0)",
                          dir.file("never-opened.dat"), "(3F10.0)"));
    ASSERT_EQ(r.status, -1) << r.err;
    EXPECT_TRUE(r.ABORT);
    EXPECT_EQ(r.out, SETTING_UP + "\r\nITEM   1 HAS UNEQUAL C VALUE!"
                                  "\r\nITEM   2 HAS UNEQUAL C VALUE!"
                                  "\r\nITEM   3 HAS UNEQUAL C VALUE!");
    EXPECT_EQ(r.g1.A(4), 1.0f);
    EXPECT_EQ(r.g1.C(4), 0.0f);
    EXPECT_NE(r.err.find("1ST"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("item 4"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("column 11"), std::string::npos) << r.err;
}

// A format that cannot be parsed is caught like an unreadable field.
TEST(Setup, UnusableFormatEndsReadingSilently) {
    ScratchDir dir;
    const std::string file = dir.write("f.dat", {"1.0", "2.0"});
    const Reading r = read_files(run_of(1, false, false, 2, file, "(F10.4", file, "(F10.4)"));
    ASSERT_EQ(r.status, -1) << r.err;
    EXPECT_TRUE(r.ABORT);
    EXPECT_EQ(r.out, SETTING_UP);
    EXPECT_EQ(r.g1.B(1), 0.0f);
    EXPECT_NE(r.err.find("1ST"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("item 1: format \"(F10.4\": "), std::string::npos) << r.err;
}

TEST(Setup, FileThatCannotBeOpened) {
    ScratchDir dir;
    const std::string file = dir.write("ok.dat", {"1.0", "2.0"});
    const std::string missing = dir.file("missing.dat");
    {   // The first: nothing is read.
        const Reading r =
            read_files(run_of(1, false, true, 2, missing, "(2F10.4)", file, "(2F10.4)"));
        ASSERT_EQ(r.status, -1) << r.err;
        EXPECT_TRUE(r.ABORT);
        EXPECT_EQ(r.out, SETTING_UP + "\r\nCANNOT OPEN THE 1ST FILE!");
        EXPECT_NE(r.err.find("1ST"), std::string::npos);
        EXPECT_NE(r.err.find(missing), std::string::npos);
        EXPECT_NE(r.err.find(std::strerror(ENOENT)), std::string::npos) << r.err;
        EXPECT_EQ(r.g1.B(1), 0.0f);
    }
    {   // The second: after the whole first file was read.
        const Reading r =
            read_files(run_of(1, false, false, 2, file, "(F10.4)", missing, "(F10.4)"));
        ASSERT_EQ(r.status, -1) << r.err;
        EXPECT_TRUE(r.ABORT);
        EXPECT_EQ(r.out, SETTING_UP + "\r\nCANNOT OPEN THE 2ND FILE!");
        EXPECT_NE(r.err.find("2ND"), std::string::npos);
        EXPECT_NE(r.err.find(missing), std::string::npos);
        EXPECT_EQ(r.g1.B(1), 1.0f);
        EXPECT_EQ(r.g1.B(2), 2.0f);
    }
    {   // A folder is not a parameter file.
        const Reading r = read_files(
            run_of(1, false, false, 2, dir.path().string(), "(F10.4)", file, "(F10.4)"));
        EXPECT_TRUE(r.ABORT);
        EXPECT_EQ(r.out, SETTING_UP + "\r\nCANNOT OPEN THE 1ST FILE!");
    }
}

// Running out of records is not caught: the run ends with status 255 and a
// diagnostic naming the reader.
TEST(Setup, TooFewRecordsEndTheRun) {
    ScratchDir dir;
    const std::string three = dir.write("three.dat", {"1.0", "2.0", "3.0"});
    struct Case {
        const char* what;
        RunSpec run;
    };
    RunSpec skip_too_many = run_of(1, false, false, 1, three, "(F10.4)", three, "(F10.4)");
    skip_too_many.NSKIP2 = 5;
    const std::vector<Case> cases = {
        {"items", run_of(1, false, false, 4, three, "(F10.4)", three, "(F10.4)")},
        {"skip", skip_too_many},
        {"two records per item", run_of(3, false, true, 2, three, "(3F10.4/3F10.4)", three,
                                        "(3F10.4)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Reading r = read_files(c.run);
        EXPECT_EQ(r.status, 255);
        EXPECT_NE(r.err.find(c.run.VARCOV ? "SETUP" : "SETUP1"), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace torvex

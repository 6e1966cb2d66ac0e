// The items of a step computed on several threads give what one thread
// gives: the same figures, bit for bit, and the same console records and
// diagnostics (function faults, pauses), in item order after the progress
// message.
#include <gtest/gtest.h>

#include <charconv>
#include <string>
#include <vector>

#include "index_run.hpp"
#include "recio/runtime.hpp"
#include "support/capture.hpp"
#include "threads.hpp"

namespace torvex {
namespace {

using testing::bits_of;
using testing::ConsoleCapture;
using testing::IndexRun;
using testing::ItemThreads;

// Items whose variance of b is negative fault in the square root, pause in
// the p-value routine and have a bad determinant in Lord's chi-square; the
// variances differ, so every diagnostic names its own item's value.
const std::vector<int> FAULTY = {5, 23, 24, 41, 60};

IndexRun run_with_faults(std::int32_t NPAR) {
    IndexRun run;
    run.NPAR = NPAR;
    run.NITEM = 60;
    for (int i = 1; i <= run.NITEM; ++i) {
        run.item(i, 0.8f + 0.01f * i, -1.5f + 0.05f * i, 0.0f, 1.2f - 0.005f * i,
                 -1.0f + 0.04f * i, 0.0f);
        run.g1.VA(i) = run.g2.VA(i) = 0.02f;
        run.g1.VB(i) = run.g2.VB(i) = 0.03f;
    }
    for (int i : FAULTY) run.g1.VB(i) = -0.1f - 0.01f * i;
    return run;
}

struct Outputs {
    std::string out, err;
    IndexRun run;
};

Outputs steps_on(int threads, std::int32_t NPAR) {
    ItemThreads use(threads);
    ConsoleCapture console;  // no input: each pause ends at once
    recio::CallFrame caller("TORVEX");  // the chain the threads must show
    Outputs o{{}, {}, run_with_faults(NPAR)};
    o.run.lordcs();
    o.run.exact();
    o.run.closed();
    o.out = console.out();
    o.err = console.err();
    return o;
}

std::vector<std::uint32_t> all_bits(const ResultTable& r) {
    std::vector<std::uint32_t> bits;
    for (const ItemArray* a : {&r.CHI, &r.PCHI, &r.ESA, &r.VESA, &r.ZESA, &r.PESA, &r.EUA,
                               &r.EEUA, &r.VEUA, &r.H, &r.VH, &r.ZH, &r.PH, &r.CSA, &r.CUA}) {
        for (int i = 1; i <= MAX_ITEMS; ++i) bits.push_back(bits_of((*a)(i)));
    }
    return bits;
}

TEST(ParallelItems, OutputAndFiguresAreThoseOfOneThread) {
    for (std::int32_t NPAR : {1, 2}) {
        SCOPED_TRACE("NPAR " + std::to_string(NPAR));
        const Outputs one = steps_on(1, NPAR);
        for (int threads : {2, 8}) {
            const Outputs many = steps_on(threads, NPAR);
            EXPECT_EQ(many.out, one.out) << threads << " threads";
            EXPECT_EQ(many.err, one.err) << threads << " threads";
            EXPECT_EQ(all_bits(many.run.r), all_bits(one.run.r)) << threads << " threads";
        }

        // The sequential run itself: each step's message first, then its
        // items' records in item order; the faults of the square root in
        // item order with their chain of callers.
        EXPECT_EQ(one.out.rfind("\r\nCALCULATING LORD CHI-SQUARE\r\n", 0), 0u) << one.out;
        std::size_t at = 0;
        for (int i : FAULTY) {
            const std::string line = "ITEM " + std::string(i < 10 ? "  " : " ") +
                                     std::to_string(i) + " HAS BAD DETERMINANT!";
            const std::size_t found = one.out.find(line, at);
            ASSERT_NE(found, std::string::npos) << line << "\n" << one.out;
            at = found;
        }
        EXPECT_LT(at, one.out.find("CALCULATING EXACT AREA MEASURES"));
        at = 0;
        for (int i : FAULTY) {
            // The diagnostic shows the variance as the shortest double.
            char shown[40];
            const double VESA = one.run.r.VESA(i);
            const std::string value(shown, std::to_chars(shown, shown + sizeof shown, VESA).ptr);
            const std::size_t found = one.err.find("  sqrt(" + value + "): the result", at);
            ASSERT_NE(found, std::string::npos) << "item " << i << "\n" << one.err;
            at = found;
        }
        EXPECT_NE(one.err.find("Execution suspended"), std::string::npos);
        EXPECT_NE(one.err.find("called by EXACT\r\ncalled by TORVEX"), std::string::npos)
            << one.err;
    }
}

}  // namespace
}  // namespace torvex

// The progress messages of the index steps on the console.
#include <gtest/gtest.h>

#include <string>

#include "index_run.hpp"
#include "support/capture.hpp"

namespace torvex {
namespace {

using testing::IndexRun;

// Each step writes its message when it starts, whatever the model or the
// number of items; the closed-area message has no empty record after it.
TEST(ProgressMessages, OneRecordPerStep) {
    struct Step {
        const char* name;
        void (IndexRun::*call)();
        const char* console;
    };
    const Step steps[] = {
        {"EXACT1", &IndexRun::exact1, "\r\nCALCULATING EXACT AREA MEASURES\r\n"},
        {"EXACT", &IndexRun::exact, "\r\nCALCULATING EXACT AREA MEASURES\r\n"},
        {"CLOSED", &IndexRun::closed, "\r\nCALCULATING CLOSED AREA MEASURES"},
        {"LORDCS", &IndexRun::lordcs, "\r\nCALCULATING LORD CHI-SQUARE\r\n"},
    };
    for (const Step& s : steps) {
        for (std::int32_t NPAR : {1, 2, 3}) {
            for (std::int32_t NITEM : {0, 2}) {
                testing::ConsoleCapture console;
                IndexRun run;
                run.NPAR = NPAR;
                run.NITEM = NITEM;
                for (int i = 1; i <= 2; ++i) {
                    run.item(i, 1.0f, 0.1f, 0.2f, 1.5f, 0.3f, 0.1f);
                    run.g1.VA(i) = run.g1.VB(i) = run.g1.VC(i) = 0.1f;
                }
                (run.*s.call)();
                EXPECT_EQ(console.out(), s.console) << s.name << " NPAR " << NPAR;
                EXPECT_EQ(console.err(), "") << s.name << " NPAR " << NPAR;
            }
        }
    }
}

}  // namespace
}  // namespace torvex

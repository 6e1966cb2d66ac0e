// Given constants and DFIT distributions whose derived quantities leave
// single precision are refused at their key by check and run alike; values
// near the limits are taken.
#include <gtest/gtest.h>

#include <string>

#include "support/run_torvex.hpp"
#include "support/scratch.hpp"

namespace torvex::e2e {
namespace {

using testing::run_torvex_with;
using testing::ScratchDir;

TEST(BatchConstants, DerivedQuantitiesBeyondSinglePrecisionAreRefusedAtTheirKey) {
    ScratchDir work;
    work.put("ref.csv", "label,a,b\nQ1,1.2,0.3\nQ2,0.9,-0.5\nQ3,1.5,1.0\n");
    work.put("foc.csv", "label,a,b\nQ1,1.1,0.4\nQ2,0.95,-0.3\nQ3,3e30,1.2\n");
    work.put("j.toml",
             "[model]\nparameters=2\nmetric=\"logistic\"\n[reference]\nfile=\"ref.csv\"\nformat="
             "\"csv\"\n[focal]\nfile=\"foc.csv\"\nformat=\"csv\"\n[outputs]\ncsv=\"o.csv\"\n");
    const struct {
        const char* set;
        const char* message;  // "" when the job is taken
    } cases[] = {
        {"equating.a=1e-45", "--set equating.a=1e-45: equating.a: A = 1e-45 gives 1/A = "},
        // 1/A is fine, but item 3's a/A = 3e30 / 1e-10 is not.
        {"equating.a=1e-10", "--set equating.a=1e-10: equating.a: A = 1e-10 and K = 0 put the "
                             "focal a/A or A*b + K of item 3 at infinity"},
        {"equating.k=3.4e38", ""},
        {"dfit.sd=1e200", "--set dfit.sd=1e200: dfit.sd: the ability points of N(0, 1e+200^2)"},
        {"dfit.sd=1e308", "--set dfit.sd=1e308: dfit.sd: the ability points"},
        {"dfit.mean=1e39", "--set dfit.mean=1e39: dfit.mean: the ability points"},
        {"dfit.sd=1e36", ""},
    };
    for (const auto& c : cases) {
        for (const char* command : {"check", "run"}) {
            SCOPED_TRACE(std::string(command) + " " + c.set);
            const auto r = run_torvex_with(work.path(), {command, "j.toml", "--set", c.set});
            if (*c.message == '\0') {
                EXPECT_EQ(r.status, 0) << r.err;
                continue;
            }
            EXPECT_EQ(r.status, 2);
            EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("beyond single precision"), std::string::npos) << r.err;
        }
    }
}

}  // namespace
}  // namespace torvex::e2e

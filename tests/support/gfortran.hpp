// The tests that check against programs gfortran compiles: gfortran is
// installed by tools/setup.sh, and CI (.ci/run, which sets TORVEX_CI=1)
// fails such a test when it is absent; elsewhere the test is skipped, so
// that a developer's machine need not have it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

namespace torvex::testing {

inline bool have_gfortran() { return std::system("command -v gfortran >/dev/null 2>&1") == 0; }

inline bool in_ci() {
    const char* ci = std::getenv("TORVEX_CI");
    return ci != nullptr && std::string_view(ci) != "" && std::string_view(ci) != "0";
}

}  // namespace torvex::testing

// At the start of a test body: skip the test, or under CI fail it, when
// gfortran is not installed.
#define TORVEX_NEED_GFORTRAN()                                                              \
    do {                                                                                    \
        if (!::torvex::testing::have_gfortran()) {                                         \
            if (::torvex::testing::in_ci())                                                 \
                FAIL() << "gfortran is not installed, and TORVEX_CI is set: tools/setup.sh " \
                          "installs it";                                                    \
            GTEST_SKIP() << "gfortran is not installed";                                    \
        }                                                                                   \
    } while (false)

// Values that TORVEX writes into job files read back exactly.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <string>

#include "job/read_job.hpp"
#include "job/toml_text.hpp"
#include "support/scratch.hpp"
#include "support/record_files.hpp"

namespace torvex::job {
namespace {

TEST(TomlText, FloatsReadBackAsTheSameFloat) {
    testing::ScratchDir scratch;
    scratch.put("g.par", "");
    // Written once; the value under test arrives as an override, so the loop does not rewrite the
    // file.
    const std::string path = scratch.put("job.toml",
                                         "[model]\nparameters = 1\nmetric = \"logistic\"\n"
                                         "[reference]\nfile = \"g.par\"\nformat = \"csv\"\n"
                                         "[focal]\nfile = \"g.par\"\nformat = \"csv\"\n"
                                         "[outputs]\nreport = \"r.out\"\n");
    std::mt19937 random(7);
    // Picks the edges of the type: both zeros, the smallest subnormal, the largest finite float
    // and the smallest normal one, next to everyday constants with no exact binary form.
    std::vector<float> values = {0.0f, -0.0f, 1.1f, -0.2f, 1.703f, 3.0f, 1e-45f, 3.4028235e38f,
                                 -1.17549435e-38f, 0.95f, 1.25f};
    for (int i = 0; i < 3000; ++i) {
        const float f = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
        // Infinities and NaN are left out because equating.k must be finite. Their spellings are
        // checked separately at the end.
        if (std::isfinite(f)) values.push_back(f);
    }
    for (const float f : values) {
        const std::string text = toml_float(f);
        const Reading r = read_job(path, {"equating.k=" + text}, testing::record_files());
        ASSERT_TRUE(r.faults.empty()) << text << ": " << r.faults[0].text();
        // Compares bits because == treats -0.0 and 0.0 as equal and would miss a lost sign.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(r.job.run.equating.K), std::bit_cast<std::uint32_t>(f))
            << text;
    }
    EXPECT_EQ(toml_float(1.1f), "1.1");
    // The ".0" keeps the value a TOML float; without it the text would read as an integer.
    EXPECT_EQ(toml_float(-3.0f), "-3.0");
    EXPECT_EQ(toml_float(1e-5f), "1e-05");
    EXPECT_EQ(toml_float(-INFINITY), "-inf");
    EXPECT_EQ(toml_float(NAN), "nan");
}

TEST(TomlText, StringsAndUtf8) {
    EXPECT_EQ(toml_string("a \"b\" \\ c\td\x7f"), "\"a \\\"b\\\" \\\\ c\\u0009d\\u007F\"");
    EXPECT_TRUE(is_utf8("plain, caf\xC3\xA9, \xE2\x82\xAC, \xF0\x9F\x98\x80"));
    // In turn: a lead byte with nothing after it, an overlong form, a surrogate, a code point
    // above U+10FFFF, and a sequence cut short.
    for (const char* bad : {"caf\xE9", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82"}) {
        EXPECT_FALSE(is_utf8(bad)) << bad;
    }
}

}  // namespace
}  // namespace torvex::job

// Against gfortran (skipped without it, failed in CI without it: see
// support/gfortran.hpp): a table of values written under a set of
// output formats, once by the record facility and once by a small Fortran
// program generated here, must give the same records byte for byte.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "recio/recio.hpp"
#include "support/gfortran.hpp"
#include "support/scratch.hpp"

namespace torvex {
namespace {

using testing::ScratchDir;

// A Fortran expression for a 32-bit integer (the lowest one has no literal).
std::string integer_literal(std::int32_t v) {
    // The parentheses hold a signed value together as one operand wherever it is pasted: -7
    // becomes "(-7)". Fortran reads a minus as an operator on a positive literal, and 2147483648
    // does not fit a default integer, so the lowest value is spelled as a difference.
    std::string text(1, '(');
    text += v == std::numeric_limits<std::int32_t>::min() ? "-2147483647-1" : std::to_string(v);
    text += ')';
    return text;
}

std::vector<std::string> lines_of(const std::string& bytes, const std::string& end) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Only text closed by an end marker becomes a line: "a\r\nb" split at CR LF gives just "a". A
    // last record without its end is therefore missing from the count the test checks.
    for (std::size_t at; (at = bytes.find(end, start)) != std::string::npos; start = at + end.size()) {
        lines.push_back(bytes.substr(start, at - start));
    }
    return lines;
}

TEST(GfortranOracle, OutputEditingMatchesTheGnuRuntime) {
    TORVEX_NEED_GFORTRAN();
    const float inf = std::numeric_limits<float>::infinity();
    // Many values sit at an edge of some format: 2.5 is a tie under F8.0, and under F9.3 -9999.5
    // just fits as "-9999.500" while -10000.0 needs ten characters and overflows the field. 1e-40
    // is subnormal.
    const std::vector<float> reals = {
        0.0f, -0.0f, 0.5f, -0.25f, 1.0f / 128.0f, -1e-7f, 1.703f, 1.0f / 3.0f, -2.0f / 3.0f,
        0.125f, 0.375f, 2.5f, 999.995f, 99999.99f, 100000.0f, -9999.5f, -10000.0f, 123.456f,
        1e-5f, 1e-40f, 3.4e38f, 1e10f, inf, -inf, std::numeric_limits<float>::quiet_NaN(),
    };
    const std::vector<std::int32_t> integers = {
        0, 7, -7, 100, 999, -999, 1000, -1000, 2147483647, std::numeric_limits<std::int32_t>::min(),
    };
    // A scale factor shifts the decimal point: 2PF10.3 shows 0.5 as 50.000, and -3PF10.1 divides
    // by a thousand.
    const std::vector<const char*> real_formats = {
        "(F12.6)", "(F5.3)", "(F8.0)", "(F3.1)", "(F9.3)", "(E12.4)", "(E10.3E3)", "(D12.5)",
        "(SP,F9.2)", "(2PF10.3)", "(-3PF10.1)", "(1PE12.4)", "(-1PE12.4)", "(Z10)",
    };
    const std::vector<const char*> integer_formats = {"(I10)", "(I4)", "(I5.3)", "(SP,I6)", "(Z9)"};

    ScratchDir dir;
    std::string report = dir.file("ours.txt");
    std::string program = "program oracle\n  integer :: bits\n  real :: x\n"
                          "  open(10, file='theirs.txt', status='replace')\n";
    recio::open_unknown(25, Text64(report));
    for (const char* format : real_formats) {
        for (float value : reals) {
            // The value travels as its bit pattern, so no decimal conversion can change it and
            // negative zero, infinities and NaN need no literal: 0.5 is sent as 1056964608.
            program += "  bits = " + integer_literal(std::bit_cast<std::int32_t>(value)) +
                       "\n  x = transfer(bits, x)\n  write(10, \"" + format + "\") x\n";
            recio::write(25, format, {value});
        }
    }
    for (const char* format : integer_formats) {
        for (std::int32_t value : integers) {
            program += "  write(10, \"" + std::string(format) + "\") " + integer_literal(value) + "\n";
            recio::write(25, format, {value});
        }
    }
    // A report row, and a format that reverts over several records.
    program += "  write(10, \"(1X,I10,2F12.6,1X,A3)\") 7, 1.5, -0.25, '** '\n"
               "  write(10, \"(1X,2(I3,F7.2))\") 1, 0.5, 2, -1.25, 3, 7.0\n"
               "  close(10)\nend program oracle\n";
    // The values are exact in binary, so plain literals serve on the Fortran side. The second
    // format takes four items a record, so six items make two records; reversion restarts at the
    // group 2(...), which leaves the second record without the 1X blank.
    recio::write(25, "(1X,I10,2F12.6,1X,A3)", {7, 1.5f, -0.25f, "** "});
    recio::write(25, "(1X,2(I3,F7.2))", {1, 0.5f, 2, -1.25f, 3, 7.0f});
    recio::close(25);

    // The temporary stream is closed at the end of this statement, so the source is complete on
    // disk before the compiler reads it.
    std::ofstream(dir.file("oracle.f90")) << program;
    std::string build = "cd '" + dir.file("") + "' && gfortran -o oracle oracle.f90 && ./oracle";
    ASSERT_EQ(std::system(build.c_str()), 0) << program;

    std::vector<std::string> ours = lines_of(testing::read_bytes(report), "\r\n");
    std::vector<std::string> theirs = lines_of(testing::read_bytes(dir.file("theirs.txt")), "\n");
    // 14 formats by 25 reals, 5 by 10 integers, one report row and two reverted records: 403.
    // Equal sizes are asserted before the loop indexes both lists.
    ASSERT_EQ(ours.size(), real_formats.size() * reals.size() +
                               integer_formats.size() * integers.size() + 1 + 2);
    ASSERT_EQ(ours.size(), theirs.size());
    for (std::size_t i = 0; i < ours.size(); ++i) {
        EXPECT_EQ(ours[i], theirs[i]) << "record " << i + 1;
    }
}

}  // namespace
}  // namespace torvex

// Formatted input: field editing per descriptor, records and positions, and
// how failures reach the caller (parameter files) or end the run (console,
// end of file).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "recio/recio.hpp"
#include "support/capture.hpp"
#include "support/scratch.hpp"

namespace torvex {
namespace {

using recio::In;
using recio::ReadStatus;
using testing::ConsoleCapture;
using testing::ScratchDir;

// Expected for fields above the largest float, about 3.4028E38. Such a field is no failure: the
// status stays ok and an infinity is stored.
constexpr float INF = std::numeric_limits<float>::infinity();

// Reads one record holding `line` under `format` from a file on unit 27.
ReadStatus read_line_as(const ScratchDir& dir, const std::string& line, const char* format,
                        std::initializer_list<In> items) {
    // The file is written anew and the unit opened again on each call, so the read always starts
    // at record 1. Results reach the caller's variables through the items.
    Text64 name(dir.put("params.dat", line + "\r\n"));
    EXPECT_TRUE(recio::open_old(27, name).ok);
    ReadStatus status = recio::read(27, format, items);
    recio::close(27);
    return status;
}

TEST(InputEditing, RealFields) {
    struct Case {
        const char* format;
        const char* field;
        float value;
    };
    // Without a point the last d digits are decimals: "  125" under F5.2 is 1.25. An explicit
    // point overrides this. Under BN "1 2  " closes up to 12 and gives 0.12, while under BZ "  1
    // " becomes 100 and gives 1.0. The scale factor comes last: 2P turns 1.25 into 0.0125, but
    // "125E1" has an exponent and stays 12.5. 16777217 lies halfway between two floats and goes to
    // the even one.
    const std::vector<Case> cases = {
        {"(F5.2)", "  1.2", 1.2f},
        {"(F5.2)", "  125", 1.25f},  // two implied decimals
        {"(F5.2)", "  050", 0.5f},
        {"(F5.2)", "1.5E2", 150.0f},
        {"(F5.2)", "1.5D2", 150.0f},
        {"(F5.2)", "1.5e2", 150.0f},
        {"(F5.2)", "1.5+3", 1500.0f},  // an exponent written as a signed integer
        {"(F5.2)", "1.5-3", 0.0015f},
        {"(F5.2)", "125E1", 12.5f},  // implied decimals apply before the exponent
        {"(F7.2)", "1.5 E 2", 150.0f},  // blanks are ignored (BN)
        {"(F5.2)", "1 2  ", 0.12f},
        {"(F5.2)", "     ", 0.0f},
        {"(F10.4)", "1.5", 1.5f},  // a short record reads as padded with blanks
        {"(BZ,F5.2)", "  1  ", 1.0f},  // trailing blanks read as zeros
        {"(BZ,BN,F5.2)", "  1  ", 0.01f},
        {"(2P,F5.2)", "  125", 0.0125f},  // kP without an exponent divides by 10^k
        {"(2P,F5.2)", "125E1", 12.5f},    // ... and not with one
        {"(-1P,F5.0)", "   12", 120.0f},
        {"(1P2F5.2)", "  125", 0.125f},  // kP before a repeated F needs no comma
        {"(E10.3)", "      1234", 1.234f},
        {"(D10.3)", "   -1.5D-1", -0.15f},
        {"(G10.3)", "   2.5", 2.5f},
        {"(F10.2)", "  3.5E38", INF},  // beyond single precision: an infinity
        {"(F10.2)", " -3.5E38", -INF},
        {"(F5.2)", "1e-99", 0.0f},
        {"(F8.0)", "16777217", 16777216.0f},  // rounded once to the nearest float (even)
        {"(F30.0)", "0.100000001490116119384765625", 0.100000001490116119384765625f},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        // No row expects -99, so a value that was never stored cannot pass.
        float value = -99.0f;
        ReadStatus status = read_line_as(dir, c.field, c.format, {value});
        EXPECT_TRUE(status.ok) << c.format << " [" << c.field << "] " << status.reason;
        EXPECT_EQ(value, c.value) << c.format << " [" << c.field << "]";
    }
    // The comparison with zero holds for either sign, so signbit is needed to see that the minus
    // survived. Starting from 1.0 shows that something was stored.
    float negative_zero = 1.0f;
    read_line_as(dir, "   -0", "(F5.2)", {negative_zero});
    EXPECT_TRUE(negative_zero == 0.0f && std::signbit(negative_zero));
}

TEST(InputEditing, UnreadableRealFieldsAreReportedWithColumnAndText) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {".", "at least one digit"},
        {"+", "at least one digit"},
        {"E5", "at least one digit"},
        {"1.5E", "exponent has no digits"},
        {"1.5E+", "exponent has no digits"},
        {"12.3.4", "'.' cannot appear"},
        {"1,5", "',' cannot appear"},  // a comma does not end the field early
        {"NaN", "'N' cannot appear"},
        {"Inf", "'I' cannot appear"},
        {"1.5Q2", "'Q' cannot appear"},
        {"--1", "at least one digit"},
        {"1.5x", "'x' cannot appear in a number"},
        {"1.5E2x", "'x' cannot appear in an exponent"},
    };
    ScratchDir dir;
    for (const auto& [field, reason] : cases) {
        // Both starting values differ from what a successful read would leave, which separates the
        // item stored before the fault from the one after it.
        float first = -1.0f, second = -99.0f;
        // The first field takes columns 1 to 6. The faulty one is set to the right in columns 7 to
        // 14, so it may have at most 8 characters; a longer one would make the unsigned
        // subtraction wrap.
        std::string line = std::string("   1.0") + std::string(8 - std::string(field).size(), ' ') + field;
        ReadStatus status = read_line_as(dir, line, "(F6.1,F8.2)", {first, second});
        EXPECT_FALSE(status.ok) << field;
        EXPECT_EQ(status.record, 1) << field;
        // The column is where the field begins, not where the offending character stands, so it is
        // 7 for every row. The reported field keeps its leading blanks.
        EXPECT_EQ(status.column, 7) << field;
        EXPECT_EQ(status.field, line.substr(6)) << field;
        EXPECT_NE(status.reason.find(reason), std::string::npos) << field << ": " << status.reason;
        EXPECT_EQ(first, 1.0f) << "values before the fault stay stored";
        EXPECT_EQ(second, -99.0f) << "the faulty item is unchanged";
    }
}

TEST(InputEditing, IntegerHexAndTextFields) {
    ScratchDir dir;
    struct IntCase {
        const char* format;
        const char* field;
        std::optional<std::int32_t> value;  // nullopt: unreadable
    };
    // Under BZ " 1 2 " reads as 01020, that is 1020. 2147483648 is one above the largest integer
    // and is refused, whereas a real that is too large becomes an infinity. Hexadecimal digits
    // give the bit pattern, so ffffffff is -1, and 100000000 needs 33 bits and is refused.
    const std::vector<IntCase> ints = {
        {"(I5)", "   42", 42},
        {"(I5)", "  -42", -42},
        {"(I5)", "  +42", 42},
        {"(I5)", " 1 2 ", 12},
        {"(BZ,I5)", " 1 2 ", 1020},
        {"(I5)", "     ", 0},
        {"(I11)", "-2147483648", std::numeric_limits<std::int32_t>::min()},
        {"(I10)", "2147483648", std::nullopt},
        {"(I5)", "  1.0", std::nullopt},
        {"(I5)", "  -  ", std::nullopt},
        {"(Z2)", "FF", 255},
        {"(Z8)", "ffffffff", -1},
        {"(Z9)", "100000000", std::nullopt},
        {"(Z3)", "FG ", std::nullopt},
    };
    for (const IntCase& c : ints) {
        std::int32_t value = -99;
        ReadStatus status = read_line_as(dir, c.field, c.format, {value});
        EXPECT_EQ(status.ok, c.value.has_value()) << c.format << " [" << c.field << "]";
        // For an unreadable field the variable must still hold its starting value of -99.
        EXPECT_EQ(value, c.value.value_or(-99)) << c.format << " [" << c.field << "]";
    }
    // Z stores bits in a real without converting a number: 3FC00000 has a biased exponent of 127
    // and a fraction of one half, which is 1.5.
    float bits = 0.0f;
    EXPECT_TRUE(read_line_as(dir, "3FC00000", "(Z8)", {bits}).ok);
    EXPECT_EQ(bits, 1.5f);

    struct TextCase {
        const char* format;
        const char* line;
        const char* text;
    };
    // The item holds five characters. A7 reads seven and keeps the last five, so "abcdefg" gives
    // "cdefg", while A3 fills up with two blanks on the right. A without a width reads five
    // columns.
    const std::vector<TextCase> texts = {
        {"(A3)", "abcdef", "abc  "},    // shorter than the item: blanks follow
        {"(A7)", "abcdefg", "cdefg"},   // longer: the rightmost characters
        {"(A)", "ab", "ab   "},         // A takes the item's length; the record is padded
        {"(2X,A)", "abcdefgh", "cdefg"},
        {"(A)", "", "     "},
    };
    for (const TextCase& c : texts) {
        // The question marks show that blanks in the result were put there by the read and were
        // not simply left over.
        Text<5> text("?????");
        EXPECT_TRUE(read_line_as(dir, c.line, c.format, {text}).ok);
        EXPECT_EQ(text.view(), c.text) << c.format << " [" << c.line << "]";
    }
}

TEST(InputRecords, FieldsPositionsAndRecordsOfParameterFiles) {
    ScratchDir dir;
    // CR LF and a bare LF are mixed on purpose: both end a record, and no CR may end up in a
    // field. Each read below takes up where the previous one stopped.
    Text64 name(dir.put("params.dat",
                        "  1.2  0.5\r\n"
                        "  125  050\n"
                        "    1.0000    2.0000   ignored\r\n"
                        "    0.2000\r\n"
                        "  1.0  2.0\r\n"
                        "skip\r\n"
                        "   7.5")); // a last line without a line end is a record
    ASSERT_TRUE(recio::open_old(27, name).ok);
    float a = 0, b = 0, c = 0;
    EXPECT_TRUE(recio::read(27, "(2F5.2)", {a, b}).ok);
    EXPECT_EQ(a, 1.2f);
    EXPECT_EQ(b, 0.5f);
    EXPECT_TRUE(recio::read(27, "(2F5.2)", {a, b}).ok);
    EXPECT_EQ(a, 1.25f);
    EXPECT_EQ(b, 0.5f);
    // The format outlasted: reversion carries c onto the next record.
    EXPECT_TRUE(recio::read(27, "(2F10.4)", {a, b, c}).ok);
    EXPECT_EQ(a, 1.0f);
    EXPECT_EQ(b, 2.0f);
    EXPECT_EQ(c, 0.2f);
    // T6 reads columns 6 to 10, which hold 2.0, and leaves the position at 11. TL10 then goes back
    // to column 1 for 1.0, so the items are filled in the opposite order to the record.
    EXPECT_TRUE(recio::read(27, "(T6,F5.1,TL10,F5.1)", {a, b}).ok);
    EXPECT_EQ(a, 2.0f);
    EXPECT_EQ(b, 1.0f);
    Text<1> scratch;
    // One character is taken, and the rest of the record is dropped because the next read begins a
    // new one.
    EXPECT_TRUE(recio::read(27, "(A)", {scratch}).ok);
    EXPECT_EQ(scratch.view(), "s");
    ReadStatus last = recio::read(27, "(F6.1)", {a});
    EXPECT_TRUE(last.ok);
    EXPECT_EQ(a, 7.5f);
    recio::close(27);
}

TEST(InputRecords, ABadFormatStoresNothingAndConsumesNoRecord) {
    ScratchDir dir;
    Text64 name(dir.put("params.dat", "  1.0    2\r\n"));
    ASSERT_TRUE(recio::open_old(26, name).ok);
    float a = -1.0f;
    std::int32_t n = -1;
    // The whole format is parsed and matched against the items before any record is read.
    // Otherwise the first F5.1, which is good in every row, would already have changed a.
    const std::vector<std::pair<const char*, const char*>> bad = {
        {"(F5.1,F5.1", "not closed by )"},
        {"(F5.1,I5)", "I does not fit item 2, a real"},
        {"(F5.1,'X',I5)", "text descriptor cannot be used for input"},
        {"(F5.1,0X)", "nX needs n of at least 1"},
    };
    for (const auto& [format, reason] : bad) {
        ReadStatus status = recio::read(26, format, {a, a});
        EXPECT_FALSE(status.ok) << format;
        // Column 0 marks a fault in the format rather than in the data, and the field then holds
        // the format text.
        EXPECT_EQ(status.column, 0) << format;
        EXPECT_EQ(status.field, format);
        EXPECT_NE(status.reason.find(reason), std::string::npos) << status.reason;
        EXPECT_EQ(a, -1.0f) << format;
    }
    EXPECT_FALSE(recio::read(26, "(I5)", {a}).ok);
    // Five reads have failed on this unit by now, and none of them moved it forward.
    EXPECT_TRUE(recio::read(26, "(F5.1,I5)", {a, n}).ok);  // record 1 is still there
    EXPECT_EQ(a, 1.0f);
    EXPECT_EQ(n, 2);
    recio::close(26);
}

TEST(InputRecords, EndOfAParameterFileEndsTheRun) {
    ScratchDir dir;
    Text64 name(dir.put("group1.dat", "  1.0\r\n"));
    ConsoleCapture console;
    ASSERT_TRUE(recio::open_old(27, name).ok);
    float a = 0, b = 0;
    // The first field is stored before the slash asks for a second record, which is why a is 1.0
    // afterwards. Unlike an unreadable field, the end of the file is not handed back in a
    // ReadStatus: the run ends with 255.
    EXPECT_EQ(testing::exit_status_of([&] { recio::read(27, "(F5.1/F5.1)", {a, b}); }), 255);
    EXPECT_EQ(a, 1.0f);
    const std::string err = console.err();
    EXPECT_NE(err.find("Run-time error 1"), std::string::npos) << err;
    EXPECT_NE(err.find("group1.dat"), std::string::npos) << err;
    EXPECT_NE(err.find("ends after record 1"), std::string::npos) << err;
    EXPECT_NE(err.find("(F5.1/F5.1)"), std::string::npos) << err;
    EXPECT_EQ(recio::open_old(28, name).ok, true) << "the failure closed unit 27, not the file";
    recio::close_all();
}

TEST(ConsoleInput, LongLinesAreReadWhole) {
    // Together with the exponent e9998 this is exactly 1. Digits and exponent have to be taken
    // together: in double precision 10^-9998 alone would be 0 and 10^9998 an infinity.
    std::string digits = "0." + std::string(9997, '0') + "1";  // 10^-9998 written out in full
    ConsoleCapture console(std::string(9990, ' ') + "2.5\n" + std::string(9995, 'x') + "  7.5\n" +
                           digits + "e9998\n");
    float x = 0.0f;
    recio::read_list(recio::CONSOLE_IN, {x});
    EXPECT_EQ(x, 2.5f);
    // The 9995 letters end just before column 9996, where the five columns "  7.5" begin. A line
    // cut at a shorter fixed length would give blanks, and so zero.
    recio::read(recio::CONSOLE_IN, "(T9996,F5.1)", {x});
    EXPECT_EQ(x, 7.5f);
    recio::read_list(recio::CONSOLE_IN, {x});
    EXPECT_EQ(x, 1.0f);
}

TEST(ConsoleInput, EachReadBeginsWithANewLine) {
    // The first read takes only the Y, and what is left of that line must not serve the second
    // read, which gets the empty line. The third item holds four characters, so "efghij" is
    // dropped.
    ConsoleCapture console("Y es\r\n\nabcdefghij\n");
    Text<1> letter;
    recio::read(recio::CONSOLE_IN, "(A1)", {letter});
    EXPECT_EQ(letter.view(), "Y");
    recio::read(recio::CONSOLE_IN, "(A1)", {letter});
    EXPECT_EQ(letter.view(), " ");  // an empty line gives a blank
    Text<4> word;
    recio::read(recio::CONSOLE_IN, "(A)", {word});
    EXPECT_EQ(word.view(), "abcd");
}

TEST(ConsoleInput, AnUnreadableAnswerEndsTheRunNamingTheQuestion) {
    ConsoleCapture console("12x\n");
    recio::write(recio::CONSOLE_OUT, "(1X,'ENTER NUMBER OF ITEMS: 1-100  ')");
    std::int32_t n = 0;
    // In a parameter file the same kind of fault comes back as a status; from the console it ends
    // the run.
    EXPECT_EQ(testing::exit_status_of([&] { recio::read(recio::CONSOLE_IN, "(I5)", {n}); }), 255);
    // The prompt alone leaves its line open, so the CR LF at the end appears only after the write.
    EXPECT_EQ(console.out(), "\r\nENTER NUMBER OF ITEMS: 1-100  \r\n");
    const std::string err = console.err();
    EXPECT_NE(err.find("Run-time error 2"), std::string::npos) << err;
    // The question is the text of the last record written to the console, without its trailing
    // blanks.
    EXPECT_NE(err.find("question: ENTER NUMBER OF ITEMS: 1-100"), std::string::npos) << err;
    EXPECT_NE(err.find("line 1"), std::string::npos) << err;
    // The quoted field has the full width of I5: the three characters typed and two blanks of
    // padding.
    EXPECT_NE(err.find("\"12x  \""), std::string::npos) << err;
}

}  // namespace
}  // namespace torvex

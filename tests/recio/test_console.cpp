// Console output under carriage control, byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "recio/console.hpp"
#include "recio/recio.hpp"
#include "recio/runtime.hpp"
#include "support/capture.hpp"

namespace torvex {
namespace {

using testing::ConsoleCapture;

// A record's line advance comes before its text, not after it, so the cursor stays behind the
// prompt. The 1X supplies the blank that is used up as carriage control; the two blanks before the
// closing apostrophe are text and have to reach the screen.
TEST(ConsoleOutput, APromptLeavesTheCursorAfterItsTrailingBlanks) {
    ConsoleCapture console;
    recio::write(recio::CONSOLE_OUT, "(1X,'ENTER NUMBER OF ITEMS: 1-100  ')");
    EXPECT_EQ(console.out(), "\r\nENTER NUMBER OF ITEMS: 1-100  ");
    EXPECT_TRUE(recio::console::line_open());
}

TEST(ConsoleOutput, CarriageControlCharacters) {
    // The first character of each record is consumed and chooses the bytes sent ahead of the rest:
    // '+A' sends a bare CR, so A lands on the current line. In the last row the trailing slash
    // starts a second, empty record, which accounts for the final CR LF.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"()", "\r\n"},  // an empty record
        {"(' A')", "\r\nA"},
        {"('0A')", "\r\n\r\nA"},
        {"('1A')", "\f\rA"},
        {"('+A')", "\rA"},
        {"('XA')", "\r\nA"},  // any other character acts as a blank
        {"(1X,'TYPE A TITLE FOR THE COMPUTER RUN:'/)", "\r\nTYPE A TITLE FOR THE COMPUTER RUN:\r\n"},
    };
    for (const auto& [format, bytes] : cases) {
        ConsoleCapture console;
        recio::write(recio::CONSOLE_OUT, format);
        EXPECT_EQ(console.out(), bytes) << format;
    }
}

TEST(ConsoleOutput, ClosingMessageAndStop) {
    ConsoleCapture console;
    recio::write(recio::CONSOLE_OUT, "(/1X,'TORVEX COMPLETED!'/)");
    EXPECT_EQ(testing::exit_status_of([] { recio::stop(0); }), 0);
    // Empty record, message, empty record, then the stop ends the open line.
    EXPECT_EQ(console.out(), "\r\n\r\nTORVEX COMPLETED!\r\n\r\n");
    EXPECT_EQ(console.err(), "");
}

TEST(ConsoleOutput, TheQuestionOfADiagnosticIsTheLastRecordThatHeldText) {
    ConsoleCapture console;
    recio::write(recio::CONSOLE_OUT, "(1X,'ENTER THE NAME OF THE ',A,' FILE:'/)", {"1ST"});
    // The trailing slash makes an empty record the last one written, so it must not replace the
    // stored text. The carriage control blank is left out as well.
    EXPECT_EQ(recio::console::last_record(), "ENTER THE NAME OF THE 1ST FILE:");
}

TEST(ConsoleOutput, TheConsoleUnitsGoOneWayEach) {
    // Direction 0 writes to the input unit, direction 1 reads from the output unit.
    for (int direction = 0; direction < 2; ++direction) {
        ConsoleCapture console("1\n");
        float x = 0.0f;
        EXPECT_EQ(testing::exit_status_of([&] {
                      if (direction == 0) {
                          recio::write(recio::CONSOLE_IN, "(1X,'NO')");
                      } else {
                          recio::read(recio::CONSOLE_OUT, "(F5.1)", {x});
                      }
                  }),
                  255);
        EXPECT_NE(console.err().find("Run-time error 7"), std::string::npos) << console.err();
        EXPECT_EQ(console.out(), "");
    }
}

}  // namespace
}  // namespace torvex

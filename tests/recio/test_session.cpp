// A console session puts back exactly what it found: the console's streams
// and state and both handlers, when its scope ends normally, by an
// exception, or inside another session.
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "recio/console.hpp"
#include "recio/runtime.hpp"
#include "recio/session.hpp"

namespace torvex {
namespace {

// Carries the status out of an exit handler as an exception, which lets the handlers below keep
// their [[noreturn]] promise without ending the test process.
struct Ended {
    int status;
};
[[noreturn]] void outer_exit(int status) { throw Ended{status}; }
[[noreturn]] void inner_exit(int status) { throw Ended{-status}; }
int outer_commands(const char*) { return 1; }
int inner_commands(const char*) { return 2; }

TEST(ConsoleSession, PutsBackTheSessionBeforeItAfterAnException) {
    // The streams are declared before the session that uses them, so they are destroyed after it.
    std::istringstream outer_in("first\nsecond\n");
    std::ostringstream outer_out, outer_err;
    const recio::ConsoleSession outer(outer_in, outer_out, outer_err,
                                      {.exit = outer_exit, .commands = outer_commands});
    std::string line;
    // From here the outer session gets a state a new one lacks: one line read, a console line open
    // and a record remembered. Without it, a reset to defaults could pass for a restore.
    ASSERT_TRUE(recio::console::read_line(line));
    recio::console::mark_line_open();
    recio::console::remember_record(" QUESTION");

    std::istringstream inner_in("other\n");
    std::ostringstream inner_out, inner_err;
    // Unwinding destroys the inner session before the exception is caught, so the checks that
    // follow see what its destructor put back.
    EXPECT_THROW(
        {
            const recio::ConsoleSession inner(inner_in, inner_out, inner_err,
                                              {.exit = inner_exit, .commands = inner_commands});
            EXPECT_EQ(&recio::console::out(), &inner_out);
            EXPECT_EQ(recio::current_exit_handler(), &inner_exit);
            EXPECT_EQ(recio::current_command_runner(), &inner_commands);
            EXPECT_EQ(recio::console::lines_read(), 0);
            throw std::runtime_error("left by an exception");
        },
        std::runtime_error);

    EXPECT_EQ(&recio::console::in(), &outer_in);
    EXPECT_EQ(&recio::console::out(), &outer_out);
    EXPECT_EQ(&recio::console::err(), &outer_err);
    EXPECT_EQ(recio::current_exit_handler(), &outer_exit);
    EXPECT_EQ(recio::current_command_runner(), &outer_commands);
    EXPECT_EQ(recio::console::lines_read(), 1);
    EXPECT_TRUE(recio::console::line_open());
    // The leading blank given to remember_record is not part of what comes back.
    EXPECT_EQ(recio::console::last_record(), "QUESTION");
    // Reading "second" shows that the outer input goes on where it stopped, neither rewound nor
    // replaced by the inner one.
    ASSERT_TRUE(recio::console::read_line(line));
    EXPECT_EQ(line, "second");
}

TEST(ConsoleSession, KeepsTheHandlersItIsNotGivenAndEndsAtTheStandardStreams) {
    // The handlers in force are noted first instead of being assumed, so the final comparison
    // holds whatever was set before this test.
    const recio::ExitHandler before_exit = recio::current_exit_handler();
    const recio::CommandRunner before_commands = recio::current_command_runner();
    {
        std::istringstream in;
        std::ostringstream out, err;
        const recio::ConsoleSession outer(in, out, err, {.exit = outer_exit});
        {
            // With no handlers given, the exit handler comes from the enclosing session and the
            // command runner from before both, since the outer session was given none either.
            const recio::ConsoleSession inner(in, out, err);
            EXPECT_EQ(recio::current_exit_handler(), &outer_exit);
            EXPECT_EQ(recio::current_command_runner(), before_commands);
        }
        EXPECT_EQ(recio::current_exit_handler(), &outer_exit);
    }
    EXPECT_EQ(recio::current_exit_handler(), before_exit);
    EXPECT_EQ(recio::current_command_runner(), before_commands);
    EXPECT_EQ(&recio::console::out(), &std::cout);
}

}  // namespace
}  // namespace torvex

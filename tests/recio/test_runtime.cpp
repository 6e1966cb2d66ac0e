// The pause, the stop, run-time failures, elementary-function faults and
// the interrupt.
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdint>
#include <limits>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "recio/console.hpp"
#include "support/reported.hpp"
#include "recio/recio.hpp"
#include "recio/runtime.hpp"
#include "support/capture.hpp"
#include "support/scratch.hpp"

namespace torvex {
namespace {

using testing::ConsoleCapture;
using testing::ScratchDir;

// Exercises the ways a run is suspended, ended or merely warned: pause, stop, runtime_failure, the
// checked elementary functions and the interrupt handler. The tests that stay in this process
// capture the console and compare the exact bytes, because the order of line ends between the two
// streams matters. A fault in an elementary function reports itself and returns a substitute, so
// the test simply goes on. A stop or failure is caught by exit_status_of, while the interrupt is
// raised in a forked child.
constexpr double INF = std::numeric_limits<double>::infinity();
const double NAN_VALUE = std::numeric_limits<double>::quiet_NaN();

TEST(Pause, AnEmptyLineContinuesWithNothingElseWritten) {
    ConsoleCapture console("\nnext\n");
    recio::pause();
    EXPECT_EQ(console.err(), "\r\nExecution suspended : \r\n");
    EXPECT_EQ(console.out(), "");
    std::string line;
    // Reading through the same console input shows where the pause left off; had it taken more
    // than the empty line, "next" would be gone.
    ASSERT_TRUE(recio::console::read_line(line));
    EXPECT_EQ(line, "next") << "the pause read exactly one line";
}

TEST(Pause, EndsTheOpenConsoleLineAndShowsItsMessage) {
    ConsoleCapture console("");  // the end of the input ends the pause too
    // A console record starts with a line end and leaves its own line open. The pause must close
    // that line on standard output before its message goes to standard error, hence the second
    // "\r\n" in the expected output.
    recio::write(recio::CONSOLE_OUT, "(1X,'WORKING')");
    recio::pause("A too large, ITMAX too small");
    EXPECT_EQ(console.out(), "\r\nWORKING\r\n");
    EXPECT_EQ(console.err(), "\r\nExecution suspended : A too large, ITMAX too small\r\n");
}

TEST(Pause, ALineIsRunAsACommandAndThePauseGoesOn) {
    ScratchDir dir;
    std::string marker = dir.file("ran");
    // The first line is the command and the empty second line ends the pause. The message is
    // expected just once, so it is not repeated after the command has run.
    ConsoleCapture console("echo resumed > " + marker + "\n\n");
    recio::pause();
    EXPECT_EQ(testing::read_bytes(marker), "resumed\n");
    EXPECT_EQ(console.err(), "\r\nExecution suspended : \r\n");
}

// Opens the report with one record in it and leaves a console line open.
void report_row_and_prompt(const std::string& path) {
    recio::open_unknown(25, Text64(path));
    recio::write(25, "(1X,'ROW')");
    // The open line lets the callers check that a stop or failure closes it, and the trailing
    // blanks of the text must survive.
    recio::write(recio::CONSOLE_OUT, "(1X,'PROMPT  ')");
}

TEST(Stop, EndsTheLineClosesFilesAndExits) {
    ScratchDir dir;
    std::string path = dir.file("report.txt");
    ConsoleCapture console;
    report_row_and_prompt(path);
    EXPECT_EQ(testing::exit_status_of([] { recio::stop(0); }), 0);
    EXPECT_EQ(console.out(), "\r\nPROMPT  \r\n");
    EXPECT_EQ(testing::read_bytes(path), " ROW\r\n");
    // A second ending is expected here: the stop has closed unit 25, so this write fails with 255
    // instead of adding a record.
    EXPECT_EQ(testing::exit_status_of([] { recio::write(25, "(1X,'LATE')"); }), 255)
        << "unit 25 is closed after the stop";
}

TEST(RuntimeFailure, DiagnosticNamesRoutineNumberMessageDetailAndCallers) {
    ScratchDir dir;
    std::string path = dir.file("report.txt");
    ConsoleCapture console;
    report_row_and_prompt(path);
    EXPECT_EQ(testing::exit_status_of([] {
                  // Frames nest in order of construction. The innermost, ALLOUT, is named as the
                  // place of the failure and the outer one follows as its caller, so both must
                  // still be in scope when the failure is raised. Each line of the detail is
                  // indented by two blanks.
                  recio::CallFrame main_program("TORVEX");
                  recio::CallFrame step("ALLOUT");
                  recio::runtime_failure(recio::Failure::CannotWrite, "first line\nsecond line");
              }),
              255);
    EXPECT_EQ(console.out(), "\r\nPROMPT  \r\n");
    EXPECT_EQ(console.err(),
              "Run-time error 5 in ALLOUT\r\n"
              "the record cannot be written\r\n"
              "  first line\r\n"
              "  second line\r\n"
              "called by TORVEX\r\n");
    EXPECT_EQ(testing::read_bytes(path), " ROW\r\n") << "what the report held stays in it";
}

TEST(FunctionFaults, SubstituteResultsAndDiagnostics) {
    struct Case {
        const char* name;
        double (*function)(double);
        double argument;
        // The NaN marker is needed because a comparison with NaN would fail even for a correct
        // result.
        double result;  // NaN: the result must be NaN
        bool fault;
    };
    // The bound itself already counts as a fault on both sides: exp gives infinity at +limit and 0
    // at -limit, although a double could hold either true value.
    const double limit = 88.72283935546875;
    // Such an argument is treated as zero without a fault. The square root shows it: the result is
    // 0, where a plain double calculation would give about 1e-20.
    const double tiny = 1e-40;  // below the smallest normal float
    const std::vector<Case> cases = {
        {"EXP", testing::checked_exp, -100.0, 0.0, true},
        {"EXP", testing::checked_exp, 100.0, INF, true},
        {"EXP", testing::checked_exp, limit, INF, true},
        {"EXP", testing::checked_exp, -limit, 0.0, true},
        {"EXP", testing::checked_exp, NAN_VALUE, NAN_VALUE, true},
        {"EXP", testing::checked_exp, 0.0, 1.0, false},
        {"EXP", testing::checked_exp, tiny, 1.0, false},
        {"EXP", testing::checked_exp, 1.0, std::exp(1.0), false},
        {"LOG", testing::checked_log, 0.0, NAN_VALUE, true},
        {"LOG", testing::checked_log, -1.0, NAN_VALUE, true},
        {"LOG", testing::checked_log, INF, NAN_VALUE, true},
        {"LOG", testing::checked_log, NAN_VALUE, NAN_VALUE, true},
        {"LOG", testing::checked_log, 1.0, 0.0, false},
        {"SQRT", testing::checked_sqrt, -1.0, NAN_VALUE, true},
        {"SQRT", testing::checked_sqrt, INF, INF, true},
        {"SQRT", testing::checked_sqrt, NAN_VALUE, NAN_VALUE, true},
        {"SQRT", testing::checked_sqrt, -0.0, 0.0, false},
        {"SQRT", testing::checked_sqrt, tiny, 0.0, false},
        {"SQRT", testing::checked_sqrt, 4.0, 2.0, false},
    };
    for (const Case& c : cases) {
        ConsoleCapture console;
        // The faulting function is named in the first line of the diagnostic, so this frame must
        // appear as its caller.
        recio::CallFrame frame("GAMMQ");
        double r = c.function(c.argument);
        if (std::isnan(c.result)) {
            EXPECT_TRUE(std::isnan(r)) << c.name << "(" << c.argument << ")";
        } else {
            EXPECT_EQ(r, c.result) << c.name << "(" << c.argument << ")";
        }
        const std::string err = console.err();
        if (c.fault) {
            // Searching backwards from position 0 can match just at the start, so nothing may
            // precede the diagnostic, not even a line end.
            EXPECT_EQ(err.rfind(std::string("Run-time error 6 in ") + c.name + "\r\n", 0), 0u) << err;
            EXPECT_NE(err.find("called by GAMMQ\r\n"), std::string::npos) << err;
        } else {
            EXPECT_EQ(err, "") << c.name << "(" << c.argument << ")";
        }
    }
}

TEST(FunctionFaults, DiagnosticShowsTheArgumentAndTheSubstitute) {
    ConsoleCapture console;
    // The first fault returns normally, which lets one capture collect both diagnostics. The
    // negated NaN below must be shown without a sign.
    testing::checked_sqrt(-1.0);
    testing::checked_log(-std::numeric_limits<double>::quiet_NaN());
    const std::string err = console.err();
    EXPECT_NE(err.find("  sqrt(-1): the result is NaN\r\n"), std::string::npos) << err;
    EXPECT_NE(err.find("  log(NaN): the result is NaN\r\n"), std::string::npos) << err;
}

TEST(FunctionFaults, RoundingToTheNearestWholeNumber) {
    constexpr std::int32_t LOW = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t HIGH = std::numeric_limits<std::int32_t>::max();
    struct Case {
        double argument;
        std::int32_t result;
        bool fault;
    };
    // Halves round away from zero, so -2.5 gives -3. The range is tested after rounding:
    // 2147483647.4 still becomes the largest integer, while 2147483647.5 would become 2147483648
    // and is held at the limit with a fault. A NaN gives the lowest integer.
    const std::vector<Case> cases = {
        {2.5, 3, false},  {-2.5, -3, false}, {2.49, 2, false}, {-0.4, 0, false},
        {2147483647.4, HIGH, false}, {-2147483648.4, LOW, false},
        {2147483647.5, HIGH, true},  {3e9, HIGH, true}, {-3e9, LOW, true},
        {INF, HIGH, true}, {NAN_VALUE, LOW, true},
    };
    for (const Case& c : cases) {
        ConsoleCapture console;
        EXPECT_EQ(testing::nearest_int(c.argument), c.result) << c.argument;
        // Comparing the match with the flag checks both directions: a diagnostic where one is due
        // and none where it is not.
        EXPECT_EQ(console.err().find("Run-time error 6 in NINT") == 0, c.fault)
            << c.argument << ": " << console.err();
    }
}

TEST(Interrupt, WritesTheMessageAndEndsTheProcess) {
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    // The handler ends its process, so it runs in a child whose standard error is redirected to
    // the pipe before the signal is raised.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(pipe_ends[1], STDERR_FILENO);
        recio::install_interrupt_handler();
        std::raise(SIGINT);
        _exit(99);  // not reached when the handler ends the process
    }
    ::close(pipe_ends[1]);
    std::string text;
    char buffer[256];
    // The loop ends when every write end is closed. The parent therefore gives up its own copy
    // first; otherwise this read would wait forever after the child had gone.
    for (ssize_t n; (n = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipe_ends[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A normal exit is required, since an unhandled SIGINT would end the child by the signal
    // instead.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), recio::EXIT_INTERRUPTED);
    EXPECT_EQ(text, "\r\nExecution terminated because of CTRL-BREAK\r\n");
}

}  // namespace
}  // namespace torvex

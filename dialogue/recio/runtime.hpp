// How a run leaves its normal course: the pause, the stop and the run-time
// failure, with the chain of calling routines that diagnostics show.
#pragma once

#include <string_view>

namespace torvex::recio {

// Error numbers of run-time failures; the diagnostic gives each in words.
enum class Failure : int {
    EndOfFile = 1,        // a read beyond the last record of a file or of the console input
    BadNumber = 2,        // a field or value that cannot be read as a number
    BadFormat = 3,        // a record format that cannot be parsed or does not fit its items
    CannotOpen = 4,       // a file that cannot be opened
    CannotWrite = 5,      // a record that the system refuses to write
    DomainError = 6,      // an elementary function given an argument outside its domain
    UnitNotOpen = 7,      // a transfer on a unit that is not connected
    CannotRead = 8,       // a record that the system refuses to deliver
};


// Marks a routine as running, for the chain of calling routines in
// diagnostics.  A routine that can raise a diagnostic, or that calls one
// that can, opens one frame on entry; routines that cannot (the curve
// heights in the innermost loops) open none, so naming them costs nothing.
// Each thread has its own chain.
class CallFrame {
public:
    explicit CallFrame(const char* routine);
    ~CallFrame();
    CallFrame(const CallFrame&) = delete;
    CallFrame& operator=(const CallFrame&) = delete;
};

// The chain of running routines of this thread, as a value.
struct CallChain {
    static constexpr int MAX_FRAMES = 64;  // deeper frames are counted, not named
    const char* frames[MAX_FRAMES] = {};
    int depth = 0;
};
CallChain current_chain();

// While alive, this thread's chain is a copy of another thread's: work
// handed to another thread names the same callers in its diagnostics.
class AdoptedChain {
public:
    explicit AdoptedChain(const CallChain& chain);
    ~AdoptedChain();
    AdoptedChain(const AdoptedChain&) = delete;
    AdoptedChain& operator=(const AdoptedChain&) = delete;

private:
    CallChain saved_;
};

// Ends an open console line, closes every open file and ends the process
// with the given status (0 for a finished analysis).
[[noreturn]] void stop(int status);

// Suspends the run: writes "Execution suspended : " and the message to
// standard error, then reads console lines.  An empty line (or the end of
// the input) ends the pause; any other line is run as a command by the
// system's command interpreter, and the pause goes on.
void pause(std::string_view message = {});

// Ends the run because a statement cannot be carried out.  An open console
// line is ended, then standard error gets, each line ended by CR LF:
//   Run-time error <number> in <innermost routine>
//   <message text of the number>
//     <each line of detail, indented by two blanks>
//   called by <routine>     (one line per caller, innermost first)
// Open files are closed, keeping what they hold, and the process ends with
// status 255.
[[noreturn]] void runtime_failure(Failure number, std::string_view detail);

// Ends the run with a run-time failure's diagnostic built earlier (by an
// item computed on another thread): the open console line is ended, the
// diagnostic written, open files closed, and the process ends with 255.
[[noreturn]] void end_with_diagnostic(std::string_view diagnostic);

// Reports a fault of an elementary function (EXP, LOG, SQRT, NINT) the same
// way, naming the function as error 6 and listing every running routine as
// a caller, without ending the run.
void function_fault(const char* function, std::string_view detail);

// What ends the process.  Tests install a handler that throws instead; the
// handler must not return.
using ExitHandler = void (*)(int status);
void set_exit_handler(ExitHandler handler);
ExitHandler current_exit_handler();  // to put back after a run of one's own
[[noreturn]] void end_process(int status);

// What runs a command typed at a pause (the system's command interpreter).
// Fuzzers install one that runs nothing.
using CommandRunner = int (*)(const char* command);
void set_command_runner(CommandRunner runner);
CommandRunner current_command_runner();

// Writes the interrupt message and ends the process when the user presses
// Ctrl-C.
void install_interrupt_handler();

// Exit statuses of the program.
inline constexpr int EXIT_FINISHED = 0;
inline constexpr int EXIT_ABORTED = 1;
inline constexpr int EXIT_RUNTIME_FAILURE = 255;
inline constexpr int EXIT_INTERRUPTED = 130;

}  // namespace torvex::recio

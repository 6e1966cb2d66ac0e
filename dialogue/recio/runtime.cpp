#include "recio/runtime.hpp"

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>

#include <unistd.h>

#include "recio/console.hpp"
#include "recio/parallel_items.hpp"
#include "recio/recio.hpp"

namespace torvex::recio {
namespace {

// The chain of running routines of this thread, innermost last.  Frames
// beyond the capacity are counted but not named, so opening a frame never
// allocates.
constexpr int MAX_FRAMES = CallChain::MAX_FRAMES;
thread_local CallChain chain;

ExitHandler exit_handler = nullptr;
CommandRunner command_runner = nullptr;

const char* current_routine() {
    if (chain.depth == 0) return "TORVEX";
    return chain.depth <= MAX_FRAMES ? chain.frames[chain.depth - 1] : "?";
}

// The words of each error number.
const char* message_text(Failure number) {
    switch (number) {
        case Failure::EndOfFile: return "end of file: there is no further record to read";
        case Failure::BadNumber: return "a value cannot be read as a number";
        case Failure::BadFormat: return "the record format cannot be used";
        case Failure::CannotOpen: return "the file cannot be opened";
        case Failure::CannotWrite: return "the record cannot be written";
        case Failure::DomainError: return "argument outside the domain of the function";
        case Failure::UnitNotOpen: return "the unit is not connected to a file";
        case Failure::CannotRead: return "the record cannot be read";
    }
    return "unknown error";
}

// Appends each line of detail, indented, to the diagnostic.
void append_detail(std::string& out, std::string_view detail) {
    while (!detail.empty()) {
        std::size_t end = detail.find('\n');
        out += "  ";
        out += detail.substr(0, end);
        out += "\r\n";
        if (end == std::string_view::npos) break;
        detail.remove_prefix(end + 1);
    }
}

// The diagnostic, one line each, ended by CR LF like every message of the
// run-time system:
//   Run-time error <number> in <where>
//   <message text of the number>
//     <detail lines: what was being read or written, and why it failed>
//   called by <routine>            (innermost caller first, up to TORVEX)
// When `where` is the innermost routine itself it is not repeated in the
// chain; a function fault names the function, and the chain begins with
// the routine that called it.
std::string diagnostic(const char* where, Failure number, std::string_view detail,
                       bool where_is_innermost_frame) {
    std::string text = "Run-time error ";
    text += std::to_string(static_cast<int>(number));
    text += " in ";
    text += where;
    text += "\r\n";
    text += message_text(number);
    text += "\r\n";
    append_detail(text, detail);
    int top = chain.depth < MAX_FRAMES ? chain.depth : MAX_FRAMES;
    if (where_is_innermost_frame && top > 0 && chain.depth <= MAX_FRAMES) --top;
    for (int i = top - 1; i >= 0; --i) {
        text += "called by ";
        text += chain.frames[i];
        text += "\r\n";
    }
    return text;
}

extern "C" void on_interrupt(int) {
    static const char text[] = "\r\nExecution terminated because of CTRL-BREAK\r\n";
    ssize_t ignored = ::write(STDERR_FILENO, text, sizeof text - 1);
    (void)ignored;
    _exit(EXIT_INTERRUPTED);
}

}  // namespace

CallFrame::CallFrame(const char* routine) {
    if (chain.depth < MAX_FRAMES) chain.frames[chain.depth] = routine;
    ++chain.depth;
}

CallFrame::~CallFrame() { --chain.depth; }

CallChain current_chain() { return chain; }

AdoptedChain::AdoptedChain(const CallChain& adopted) : saved_(chain) { chain = adopted; }

AdoptedChain::~AdoptedChain() { chain = saved_; }

void set_exit_handler(ExitHandler handler) { exit_handler = handler; }

ExitHandler current_exit_handler() { return exit_handler; }

void set_command_runner(CommandRunner runner) { command_runner = runner; }

CommandRunner current_command_runner() { return command_runner; }

void end_process(int status) {
    console::out().flush();
    console::err().flush();
    if (exit_handler != nullptr) exit_handler(status);
    std::exit(status);
}

void stop(int status) {
    console::end_open_line();
    console::out().flush();
    if (!console::out()) {
        // Output the user never saw must not end as a finished run.
        runtime_failure(Failure::CannotWrite,
                        "writing console output (unit 6)\nreason: the standard output refused the text");
    }
    close_all();
    end_process(status);
}

void pause(std::string_view message) {
    if (log_item_event(ItemEvent::Kind::Pause, message)) return;
    console::end_open_line();
    std::string text = "\r\nExecution suspended : ";
    text += message;
    text += "\r\n";
    console::to_stderr(text);
    std::string line;
    while (console::read_line(line) && !line.empty()) {
        // The command writes straight to the process's own streams.
        std::cout.flush();
        std::cerr.flush();
        int ignored = command_runner != nullptr ? command_runner(line.c_str())
                                                : std::system(line.c_str());
        (void)ignored;
    }
}

void runtime_failure(Failure number, std::string_view detail) {
    std::string text = diagnostic(current_routine(), number, detail, true);
    if (log_item_event(ItemEvent::Kind::Failure, text)) throw ItemAbandoned{};
    end_with_diagnostic(text);
}

void end_with_diagnostic(std::string_view text) {
    console::end_open_line();
    console::to_stderr(text);
    close_all();
    end_process(EXIT_RUNTIME_FAILURE);
}

void function_fault(const char* function, std::string_view detail) {
    std::string text = diagnostic(function, Failure::DomainError, detail, false);
    if (log_item_event(ItemEvent::Kind::FunctionFault, text)) return;
    console::end_open_line();
    console::to_stderr(text);
}

void install_interrupt_handler() { std::signal(SIGINT, on_interrupt); }

}  // namespace torvex::recio

// The process-level entry points of the torvex sources as the package gives
// them.  The package compiles whole folders of the command line and the
// dialogue, whose code writes to std::cout and std::cerr and ends the
// process with exit, _exit or abort (terminal output, the end of the
// dialogue, interrupt handlers, bounds checks).  configure links the package
// with -Wl,--wrap for each of them, so that every reference from the torvex
// sources goes to the definitions here instead:
//   - std::cout and std::cerr write to R's console (Rprintf and REprintf),
//     a line at a time, only from R's thread (the library is loaded on it);
//     text written on another thread waits for the next write or flush on
//     R's thread;
//   - exit, _exit and abort throw a C++ exception, which the R interface
//     turns into an R error, instead of ending the R session.
#include <R_ext/Print.h>

#include <mutex>
#include <ostream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <thread>

namespace {

const std::thread::id r_thread = std::this_thread::get_id();

class ConsoleBuffer : public std::streambuf {
public:
    explicit ConsoleBuffer(bool error) : error_(error) {}

protected:
    int overflow(int c) override {
        if (c == traits_type::eof()) return 0;
        const char ch = static_cast<char>(c);
        xsputn(&ch, 1);
        return c;
    }

    std::streamsize xsputn(const char* text, std::streamsize n) override {
        bool line = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            pending_.append(text, static_cast<std::size_t>(n));
            line = pending_.find('\n') != std::string::npos;
        }
        if (line) emit();
        return n;
    }

    int sync() override {
        emit();
        return 0;
    }

private:
    void emit() {
        if (std::this_thread::get_id() != r_thread) return;
        std::string text;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            text.swap(pending_);
        }
        if (text.empty()) return;
        if (error_)
            REprintf("%s", text.c_str());
        else
            Rprintf("%s", text.c_str());
    }

    bool error_;
    std::mutex mutex_;
    std::string pending_;
};

ConsoleBuffer output_buffer(false);
ConsoleBuffer error_buffer(true);

[[noreturn]] void stop(const std::string& what) {
    throw std::runtime_error("torvex: " + what + "; the computation was stopped instead");
}

}  // namespace

// std::cout and std::cerr (their mangled names) for the torvex sources.
extern std::ostream r_console_output asm("__wrap__ZSt4cout");
extern std::ostream r_console_error asm("__wrap__ZSt4cerr");
std::ostream r_console_output(&output_buffer);
std::ostream r_console_error(&error_buffer);

extern "C" {

[[noreturn]] void __wrap_exit(int status) {
    stop("the code tried to end the R session (exit status " + std::to_string(status) + ")");
}

[[noreturn]] void __wrap__exit(int status) {
    stop("the code tried to end the R session (_exit status " + std::to_string(status) + ")");
}

[[noreturn]] void __wrap_abort() { stop("an internal check failed (abort)"); }

}  // extern "C"

// The console of a benchmark: no input, output discarded (the progress
// messages), diagnostics kept so that a benchmark can fail on them.
#pragma once

#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>

#include "recio/console.hpp"

namespace bench {

class QuietConsole {
public:
    QuietConsole() : quiet_(&discard_) { torvex::recio::console::redirect(no_input_, quiet_, errors_); }
    ~QuietConsole() { torvex::recio::console::restore(); }
    QuietConsole(const QuietConsole&) = delete;
    QuietConsole& operator=(const QuietConsole&) = delete;

    std::string diagnostics() const { return errors_.str(); }

private:
    class Discard : public std::streambuf {
    protected:
        int overflow(int c) override { return traits_type::not_eof(c); }
        std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
    };
    Discard discard_;
    std::ostream quiet_;
    std::istringstream no_input_;
    std::ostringstream errors_;
};

}  // namespace bench

// The console of a benchmark: no input, output discarded (the progress
// messages), diagnostics kept so that a benchmark can fail on them; the
// console that was there is put back at the end.
#pragma once

#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>

#include "recio/session.hpp"

namespace bench {

class QuietConsole {
public:
    QuietConsole() : quiet_(&discard_), session_(no_input_, quiet_, errors_) {}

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
    torvex::recio::ConsoleSession session_;
};

}  // namespace bench

// The main program: one comparison from the dialogue to the report.
#pragma once

#include "dialogue/param.hpp"
#include "indices/closed.hpp"
#include "indices/exact.hpp"
#include "indices/lordcs.hpp"
#include "input/setup.hpp"
#include "report/allout.hpp"

namespace torvex {

// The routines the driver calls, in the order of the run.  The program uses
// the real ones; tests substitute recording ones to watch the sequence.
struct Steps {
    decltype(&PARAM) param = &PARAM;
    decltype(&SETUP) setup = &SETUP;
    decltype(&SETUP1) setup1 = &SETUP1;
    decltype(&LORDCS) lordcs = &LORDCS;
    decltype(&EXACT) exact = &EXACT;
    decltype(&EXACT1) exact1 = &EXACT1;
    decltype(&CLOSED) closed = &CLOSED;
    decltype(&ALLOUT) allout = &ALLOUT;
    decltype(&ALLOUT1) allout1 = &ALLOUT1;
};

// Runs the fixed sequence and stops: exit status 0 after a finished
// analysis, 1 after an aborted one.  It never returns.
[[noreturn]] void TORVEX(const Steps& steps = Steps{});

}  // namespace torvex

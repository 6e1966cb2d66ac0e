// The main program: one comparison from the dialogue to the report.
#pragma once

#include "driver/calls.hpp"
#include "driver/tables.hpp"

namespace torvex {

// The steps the driver calls, in the order of the run, each through its
// calling sequence.  The program uses the real ones; tests substitute
// recording ones to watch the sequence, fuzz targets screen the dialogue.
struct Steps {
    using Reader = void (*)(RunSpec&, GroupTable&, GroupTable&);
    using Index = void (*)(const RunSpec&, const GroupTable&, const GroupTable&, ResultTable&);
    using Writer = void (*)(const RunSpec&, const ResultTable&);

    void (*param)(RunSpec&) = &calls::param;
    Reader setup = &calls::setup;
    Reader setup1 = &calls::setup1;
    Index lordcs = &calls::lordcs<RunSpec, GroupTable, ResultTable>;
    Index exact = &calls::exact<RunSpec, GroupTable, ResultTable>;
    Index exact1 = &calls::exact1<RunSpec, GroupTable, ResultTable>;
    Index closed = &calls::closed<RunSpec, GroupTable, ResultTable>;
    Writer allout = &calls::allout;
    Writer allout1 = &calls::allout1;
};

// Runs the fixed sequence and stops: exit status 0 after a finished
// analysis, 1 after an aborted one.  It never returns.
[[noreturn]] void TORVEX(const Steps& steps = Steps{});

}  // namespace torvex

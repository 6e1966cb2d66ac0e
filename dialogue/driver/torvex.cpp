#include "driver/torvex.hpp"

#include "recio/recio.hpp"
#include "recio/runtime.hpp"

namespace torvex {

void TORVEX(const Steps& steps) {
    recio::CallFrame frame("TORVEX");

    // The whole state of the run, zero-filled, alive until the stop.
    RunSpec run;
    GroupTable g1;  // group 1: A1 ... CBC1
    GroupTable g2;  // group 2: A2 ... CBC2
    ResultTable r;

    steps.param(run);

    if (run.VARCOV) {
        steps.setup(run, g1, g2);
    } else {
        steps.setup1(run, g1, g2);
    }

    if (run.ABORT) {
        recio::write(recio::CONSOLE_OUT, "(/1X,'TORVEX ABORTED!'/)");
    } else if (run.VARCOV) {
        steps.lordcs(run, g1, g2, r);
        steps.exact(run, g1, g2, r);
        steps.closed(run, g1, g2, r);
        steps.allout(run, r);
    } else {
        steps.exact1(run, g1, g2, r);
        steps.closed(run, g1, g2, r);
        steps.allout1(run, r);
    }

    recio::write(recio::CONSOLE_OUT, "(/1X,'TORVEX COMPLETED!'/)");

    // An aborted run is told apart from a finished analysis by its status.
    recio::stop(run.ABORT ? recio::EXIT_ABORTED : recio::EXIT_FINISHED);
}

}  // namespace torvex

// TORVEX: differential item functioning indices from two groups' item
// parameters.  Without arguments the dialogue asks for the whole run; with
// arguments the command line runs or checks a job file (see torvex --help).
#include <unistd.h>

#include <cstdlib>

#include "command/command_line.hpp"
#include "driver/torvex.hpp"
#include "recio/runtime.hpp"

int main(int argc, char** argv) {
    // Idle OpenMP threads should sleep rather than spin: the item loops are
    // short, and threads spinning at their ends and between them take the
    // cores (on a virtual machine, the host's cores) that the working
    // threads need; measured on the worst-case run, the median wall time on
    // 15 cores halves.  The runtime reads its environment once, before
    // main, so when the user has chosen no wait policy the program starts
    // itself again with the passive one.  Should that fail, the run goes on
    // under the runtime's default.
    if (std::getenv("OMP_WAIT_POLICY") == nullptr) {
        setenv("OMP_WAIT_POLICY", "PASSIVE", 1);
        execv("/proc/self/exe", argv);
    }
    torvex::recio::install_interrupt_handler();
    if (argc > 1) return torvex::cli::main(argc, argv);
    torvex::TORVEX();
}

// TORVEX: differential item functioning indices from two groups' item
// parameters.  Without arguments the dialogue asks for the whole run; with
// arguments the command line runs or checks a job file (see torvex --help).
#include <unistd.h>

#include <cstdlib>

#include "cli/command_line.hpp"
#include "driver/torvex.hpp"
#include "recio/runtime.hpp"

int main(int argc, char** argv) {
    // Idle OpenMP threads should wait without spinning: between the parallel
    // item loops the run goes on in one thread, and threads spinning
    // meanwhile (the runtime's default for a while after each loop) take
    // cores from it and from other programs.  The runtime reads its
    // environment once, before main, so when the user chose no wait policy
    // the program starts itself again with the passive one.  Should that
    // fail, the run goes on under the default.
    if (std::getenv("OMP_WAIT_POLICY") == nullptr) {
        setenv("OMP_WAIT_POLICY", "PASSIVE", 1);
        execv("/proc/self/exe", argv);
    }
    torvex::recio::install_interrupt_handler();
    if (argc > 1) return torvex::cli::main(argc, argv);
    torvex::TORVEX();
}

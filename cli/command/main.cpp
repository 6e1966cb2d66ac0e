// TORVEX: differential item functioning indices from two groups' item
// parameters.  Without arguments the dialogue asks for the whole run; with
// arguments the command line runs or checks a job file (see torvex --help).
#include "command/command_line.hpp"
#include "driver/torvex.hpp"
#include "recio/runtime.hpp"

int main(int argc, char** argv) {
    torvex::recio::install_interrupt_handler();
    if (argc > 1) return torvex::cli::main(argc, argv);
    torvex::TORVEX();
}

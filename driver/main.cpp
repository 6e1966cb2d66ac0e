// TORVEX: differential item functioning indices from two groups' item
// parameters.  The program takes no arguments; the dialogue asks for all.
#include "driver/torvex.hpp"
#include "recio/runtime.hpp"

int main() {
    torvex::recio::install_interrupt_handler();
    torvex::TORVEX();
}

// The command line of torvex when it is given arguments: --help, --version,
// and the subcommands run, check and convert.  (Without arguments torvex is
// the dialogue.)
#pragma once

namespace torvex::cli {

// Parses the arguments and runs the subcommand; returns the exit status:
// the subcommand's, 0 for --help and --version, 2 for a usage error (with
// the parser's message on standard error).
int main(int argc, char** argv);

}  // namespace torvex::cli

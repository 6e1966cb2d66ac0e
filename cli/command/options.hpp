// The command line's option table: torvex's description, its subcommands
// and their options with their help texts, defined once for the parser
// (command_line.cpp) and for the manual page generated from it
// (docs/generator).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace torvex::cli {

// What run and check share: the job, its overrides and the outputs.
struct JobOptions {
    std::string job;
    std::vector<std::string> sets;
    std::string report, csv, json, html, pdf;
    std::int64_t threads = 0;
    const CLI::Option* threads_option = nullptr;  // given when its count is not 0
    bool quiet = false;  // run: no summary on standard output
};

// The whole command line, every option bound to the fields below.
struct CommandLine {
    CommandLine();
    CommandLine(const CommandLine&) = delete;
    CommandLine& operator=(const CommandLine&) = delete;

    CLI::App app;
    JobOptions run_options, check_options;
    std::string answers;  // convert's answers file
    // simulate: the design, --out, --shard, --merge and --threads.
    std::string design, out, shard;
    std::vector<std::string> merge;
    std::int64_t simulate_threads = 0;
    const CLI::Option* simulate_threads_option = nullptr;
    CLI::App* run = nullptr;
    CLI::App* check = nullptr;
    CLI::App* convert = nullptr;
    CLI::App* simulate = nullptr;
};

}  // namespace torvex::cli

#include "command/command_line.hpp"

#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include <omp.h>

#include <CLI/CLI.hpp>

#include "bridge/record_files.hpp"
#include "bridge/report_writer.hpp"
#include "run/commit.hpp"
#include "run/run.hpp"
#include "convert/convert.hpp"
#include "job/bounds.hpp"
#include "job/read_job.hpp"

#ifndef TORVEX_VERSION
#define TORVEX_VERSION "unknown"
#endif

namespace torvex::cli {
namespace {

// What run and check share: the job, its overrides and the outputs.
struct JobOptions {
    std::string job;
    std::vector<std::string> sets;
    std::string report, csv, json, html;
    std::int64_t threads = 0;
    const CLI::Option* threads_option = nullptr;  // given when its count is not 0
    bool quiet = false;  // run: no summary on standard output
};

void add_job_options(CLI::App& command, JobOptions& o) {
    command.add_option("JOB", o.job, "the job file (TOML)")->required();
    command.add_option("--set", o.sets,
                       "override a key of the job: KEY=VALUE in TOML, e.g. "
                       "interval.theta=[-3,3] (repeatable)")
        ->type_name("KEY=VALUE");
    command.add_option("--report", o.report, "write the fixed-width report here (outputs.report)")
        ->type_name("PATH");
    command.add_option("--csv", o.csv, "write the CSV table here (outputs.csv)")->type_name("PATH");
    command.add_option("--json", o.json, "write the JSON document here (outputs.json)")
        ->type_name("PATH");
    command.add_option("--html", o.html, "write the HTML page here (outputs.html)")
        ->type_name("PATH");
    o.threads_option = command.add_option("--threads", o.threads,
                       "threads that compute the items, 1 to " +
                           std::to_string(job::MAX_THREADS) + " (default: all cores)");
}

// The output options, applied after every --set, so that an output option
// wins over a --set of the same key.  Their values are paths as they are.
std::vector<job::PathSetting> output_paths(const JobOptions& o) {
    const struct {
        const char* key;
        const char* option;
        const std::string& path;
    } outputs[] = {{"outputs.report", "--report", o.report},
                   {"outputs.csv", "--csv", o.csv},
                   {"outputs.json", "--json", o.json},
                   {"outputs.html", "--html", o.html}};
    std::vector<job::PathSetting> list;
    for (const auto& output : outputs) {
        if (!output.path.empty()) list.push_back({output.key, output.option, output.path});
    }
    return list;
}

int run_job(const JobOptions& o, batch::Mode mode) {
    // Before any other thread starts, so that every thread leaves SIGINT
    // and SIGTERM to the watcher, which removes the temporary files.
    batch::watch_signals();
    const bool threads_given = o.threads_option->count() > 0;
    if (threads_given && (o.threads < 1 || o.threads > job::MAX_THREADS)) {
        std::cerr << "torvex: --threads takes from 1 to " << job::MAX_THREADS
                  << " threads, not " << o.threads << "\n";
        return batch::EXIT_JOB_REFUSED;
    }
    // OMP_NUM_THREADS is bounded as --threads is.
    if (threads_given)
        omp_set_num_threads(static_cast<int>(o.threads));
    else if (omp_get_max_threads() > job::MAX_THREADS)
        omp_set_num_threads(job::MAX_THREADS);
    const bridge::DialogueRecordFiles records;
    const bridge::DialogueReportWriter report;
    const job::Reading reading = job::read_job(o.job, o.sets, records, output_paths(o));
    return batch::execute(reading.job, reading.faults, mode, {records, report}, std::cout,
                          std::cerr, o.quiet);
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{
        "torvex: indices of differential item functioning from two groups' item parameters.\n"
        "Without arguments torvex asks for the run in a dialogue on the console.",
        "torvex"};
    app.set_version_flag("--version", std::string("torvex ") + TORVEX_VERSION);
    app.require_subcommand(1);
    app.footer(
        "Exit statuses: 0 done; 2 the job or the command line is refused (nothing written); "
        "3 an output cannot be written (no file written or changed); 130 and 143 stopped by "
        "SIGINT and SIGTERM (temporary files removed).");

    JobOptions run_options, check_options;
    CLI::App* run = app.add_subcommand("run", "compute the job and write its outputs");
    add_job_options(*run, run_options);
    run->add_flag("--quiet", run_options.quiet,
                  "leave out the summary of the run on standard output");
    CLI::App* check = app.add_subcommand(
        "check", "read and check the job and both parameter files, say what the run would do; "
                 "compute and write nothing");
    add_job_options(*check, check_options);
    std::string answers;
    CLI::App* convert = app.add_subcommand(
        "convert", "print the job that a dialogue answers file describes (the confirmed pass, "
                   "with the same report name)");
    convert->add_option("ANSWERS", answers, "the answers file of a dialogue run")->required();

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int status = app.exit(e);
        return status == 0 ? 0 : batch::EXIT_JOB_REFUSED;
    }

    if (run->parsed()) return run_job(run_options, batch::Mode::Run);
    if (convert->parsed()) return convert::convert_answers(answers, std::cout, std::cerr);
    return run_job(check_options, batch::Mode::Check);
}

}  // namespace torvex::cli

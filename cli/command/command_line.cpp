#include "command/command_line.hpp"

#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "bridge/record_files.hpp"
#include "bridge/report_writer.hpp"
#include "run/commit.hpp"
#include "run/run.hpp"
#include "convert/convert.hpp"
#include "job/bounds.hpp"
#include "job/read_job.hpp"
#include "common/nearest.hpp"
#include "common/quoted.hpp"
#include "parallel/pool.hpp"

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
    command.add_option("JOB", o.job, "the job file (TOML)");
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
                           std::to_string(job::MAX_THREADS) +
                           " (default: the CPUs the process may use: its affinity mask "
                           "and cgroup quota)");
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
    // Without --threads, as many as the process may use (its affinity mask
    // and cgroup quota) or OMP_NUM_THREADS.
    if (threads_given) parallel::set_threads(static_cast<int>(o.threads), "--threads");
    const bridge::DialogueRecordFiles records;
    const bridge::DialogueReportWriter report;
    const job::Reading reading = job::read_job(o.job, o.sets, records, output_paths(o));
    return batch::execute(reading.job, reading.faults, mode, {records, report}, std::cout,
                          std::cerr, o.quiet);
}

// The names of a command's options ("--set", "-h"), for suggesting the
// nearest one to a misspelt option.
std::vector<std::string> option_names(const CLI::App& command) {
    std::vector<std::string> names;
    for (const CLI::Option* option : command.get_options()) {
        for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
        for (const std::string& name : option->get_snames()) names.push_back("-" + name);
    }
    return names;
}

// An argument no option or positional of `command` took: an unknown option
// (named with the nearest known one), an unknown subcommand (before any
// subcommand), or one argument too many.
std::string unexpected(const CLI::App& app, const CLI::App& command, const std::string& argument) {
    const bool is_option = argument.size() > 1 && argument[0] == '-';
    if (is_option) {
        const std::string name = argument.substr(0, argument.find('='));
        return "unknown option " + in_quotes(name) + "; did you mean " +
               in_quotes(nearest_name(name, option_names(command))) + "?";
    }
    if (&command == &app) {
        std::vector<std::string> names;
        for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
            names.push_back(sub->get_name());
        return "unknown subcommand " + in_quotes(argument) + "; did you mean " +
               in_quotes(nearest_name(argument, names)) + "? (the subcommands are run, check "
               "and convert)";
    }
    return command.get_name() + ": unexpected argument " + in_quotes(argument);
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{
        "torvex: indices of differential item functioning from two groups' item parameters.\n"
        "Without arguments torvex asks for the run in a dialogue on the console.",
        "torvex"};
    app.set_version_flag("-V,--version", std::string("torvex ") + TORVEX_VERSION);
    // Arguments nothing takes are kept rather than refused, so that the
    // refusal can name them and the nearest known word.
    app.allow_extras();
    app.footer(
        "Exit statuses:\n"
        "  0    done: the dialogue's report, or a batch run's outputs, written (check: the job "
        "is sound)\n"
        "  1    the dialogue aborted after reading (TORVEX ABORTED!): no report written\n"
        "  2    the job, its files or the command line refused: every fault on standard error; "
        "nothing written\n"
        "  3    an output could not be written: no output file written or changed\n"
        "  130  stopped by SIGINT (Ctrl-C): a batch run's temporary files removed\n"
        "  143  stopped by SIGTERM: the same\n"
        "  255  a run-time failure of the dialogue: a diagnostic on standard error says what "
        "and where");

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
                   "with the same report name), or refuse answers whose report no job gives");
    convert->add_option("ANSWERS", answers, "the answers file of a dialogue run");
    for (CLI::App* sub : {run, check, convert}) sub->allow_extras();

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int status = app.exit(e);
        return status == 0 ? 0 : batch::EXIT_JOB_REFUSED;
    }

    auto refuse = [](const std::string& message) {
        std::cerr << "torvex: " << message << "\nRun with --help for more information.\n";
        return batch::EXIT_JOB_REFUSED;
    };
    for (const CLI::App* command : std::vector<const CLI::App*>{&app, run, check, convert}) {
        const std::vector<std::string> extras = command->remaining();
        if (!extras.empty()) return refuse(unexpected(app, *command, extras.front()));
    }
    if (run->parsed() && run_options.job.empty()) return refuse("run: the job file JOB is required");
    if (check->parsed() && check_options.job.empty())
        return refuse("check: the job file JOB is required");
    if (convert->parsed() && answers.empty())
        return refuse("convert: the answers file ANSWERS is required");

    if (run->parsed()) return run_job(run_options, batch::Mode::Run);
    if (convert->parsed()) return convert::convert_answers(answers, std::cout, std::cerr);
    if (check->parsed()) return run_job(check_options, batch::Mode::Check);
    return refuse("a subcommand is required: run, check or convert");
}

}  // namespace torvex::cli

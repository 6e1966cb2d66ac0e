#include "command/command_line.hpp"

#include <cstdint>
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "command/options.hpp"
#include "bridge/dialogue_record_files.hpp"
#include "bridge/dialogue_report_writer.hpp"
#include "run/commit.hpp"
#include "run/run.hpp"
#include "convert/convert.hpp"
#include "job/bounds.hpp"
#include "job/read_job.hpp"
#include "common/nearest.hpp"
#include "common/quoted.hpp"
#include "parallel/pool.hpp"
#include "simulate/simulate.hpp"

namespace torvex::cli {
namespace {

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
                   {"outputs.html", "--html", o.html},
                   {"outputs.pdf", "--pdf", o.pdf}};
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
    // Memory that runs out anywhere else ends the run as it does while the
    // inputs are read: nothing was written (outputs go in place last).  Any
    // other exception that reaches here is a fault of the program itself.
    try {
        const job::Reading reading = job::read_job(o.job, o.sets, records, output_paths(o));
        return batch::execute(reading.job, reading.faults, mode, {records, report}, std::cout,
                              std::cerr, o.quiet);
    } catch (const std::bad_alloc&) {
        std::cerr << "torvex: the run ran out of memory (std::bad_alloc); nothing was written\n";
        return batch::EXIT_RESOURCES;
    } catch (const std::exception& e) {
        std::cerr << "torvex: a fault of the program stopped the run (" << e.what()
                  << "); nothing was written\n";
        return batch::exit_status(FaultKind::Internal);
    }
}

// torvex simulate: the threads, then the study (simulate/simulate.hpp).
int run_simulation(const CommandLine& line) {
    if (line.simulate_threads_option->count() > 0) {
        if (line.simulate_threads < 1 || line.simulate_threads > job::MAX_THREADS) {
            std::cerr << "torvex: --threads takes from 1 to " << job::MAX_THREADS << " threads, not "
                      << line.simulate_threads << "\n";
            return batch::EXIT_JOB_REFUSED;
        }
        parallel::set_threads(static_cast<int>(line.simulate_threads), "--threads");
    }
    try {
        return simulate::simulate_command({line.design, line.out, line.shard, line.merge}, std::cout,
                                          std::cerr);
    } catch (const std::bad_alloc&) {
        std::cerr << "torvex: the study ran out of memory (std::bad_alloc)\n";
        return batch::EXIT_RESOURCES;
    } catch (const std::exception& e) {
        std::cerr << "torvex: a fault of the program stopped the study (" << e.what() << ")\n";
        return batch::exit_status(FaultKind::Internal);
    }
}

// The names of a command's options ("--set", "-h"), for suggesting the
// nearest one to a misspelt option.
std::vector<std::string> option_names(const CLI::App& command) {
    std::vector<std::string> names;
    for (const CLI::Option* option : command.get_options()) {
        // CLI11 keeps names without their dashes, so they are put back to compare like with like:
        // "set" becomes "--set", "h" becomes "-h".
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
               in_quotes(nearest_name(argument, names)) + "? (the subcommands are run, check, "
               "convert and simulate)";
    }
    return command.get_name() + ": unexpected argument " + in_quotes(argument);
}

}  // namespace

int main(int argc, char** argv) {
    CommandLine line;
    CLI::App& app = line.app;
    CLI::App* const run = line.run;
    CLI::App* const check = line.check;
    CLI::App* const convert = line.convert;
    CLI::App* const simulate = line.simulate;
    const JobOptions& run_options = line.run_options;
    const JobOptions& check_options = line.check_options;
    const std::string& answers = line.answers;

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
    for (const CLI::App* command : std::vector<const CLI::App*>{&app, run, check, convert, simulate}) {
        const std::vector<std::string> extras = command->remaining();
        if (!extras.empty()) return refuse(unexpected(app, *command, extras.front()));
    }
    if (run->parsed() && run_options.job.empty()) return refuse("run: the job file JOB is required");
    if (check->parsed() && check_options.job.empty())
        return refuse("check: the job file JOB is required");
    if (convert->parsed() && answers.empty())
        return refuse("convert: the answers file ANSWERS is required");

    if (simulate->parsed()) return run_simulation(line);
    if (run->parsed()) return run_job(run_options, batch::Mode::Run);
    if (convert->parsed()) return convert::convert_answers(answers, std::cout, std::cerr);
    if (check->parsed()) return run_job(check_options, batch::Mode::Check);
    return refuse("a subcommand is required: run, check, convert or simulate");
}

}  // namespace torvex::cli

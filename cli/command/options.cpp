/*
 * Builds the parser that the rest of the command line works from, binding each option to a field
 * of CommandLine so that a parse writes its values straight into that object. The constructor sets
 * up the top-level app, then the subcommands; run and check get the same options from one helper
 * but fill separate JobOptions. Nothing is parsed, checked or run here. No option is marked as
 * required and no range is attached, so whoever parses has to deal with a missing JOB or an
 * unusable number.
 */
#include "command/options.hpp"

#include "job/bounds.hpp"

#ifndef TORVEX_VERSION
// A build that does not define the macro still compiles, and --version then prints "torvex
// unknown".
#define TORVEX_VERSION "unknown"
#endif

namespace torvex::cli {
namespace {

// The parser keeps references to the fields of o, so o must stay at the same address for as long
// as command is used.
void add_job_options(CLI::App& command, JobOptions& o) {
    command.add_option("JOB", o.job, "the job file (TOML)");
    // Bound to a vector, so repeated overrides add up in the order given instead of the last one
    // replacing the others.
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
    command.add_option("--pdf", o.pdf,
                       "print the HTML page to PDF here by headless Chromium (outputs.pdf)")
        ->type_name("PATH");
    // The option itself is kept because threads is 0 both when --threads is absent and when 0 is
    // typed; only its count tells the two apart. The range stands in the help text alone, and the
    // parser accepts numbers outside it.
    o.threads_option = command.add_option("--threads", o.threads,
                       "threads that compute the items, 1 to " +
                           std::to_string(job::MAX_THREADS) +
                           " (default: the CPUs the process may use: its affinity mask "
                           "and cgroup quota)");
}

}  // namespace

// The subcommand pointers set here belong to app and live as long as it does. Copying is deleted
// in the header because a copy's options would still write into the first object's fields.
CommandLine::CommandLine() {
    app.description(
        "torvex: indices of differential item functioning from two groups' item parameters.\n"
        "Without arguments torvex asks for the run in a dialogue on the console.");
    app.name("torvex");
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
        "  4    the run ran out of memory (an input too large to hold): nothing written\n"
        "  70   a fault of the program itself stopped a batch run: nothing written\n"
        "  130  stopped by SIGINT (Ctrl-C): a batch run's temporary files removed\n"
        "  143  stopped by SIGTERM: the same\n"
        "  128+N  stopped by another signal N that ends a process (129 SIGHUP, 141 SIGPIPE): "
        "the same\n"
        "  255  a run-time failure of the dialogue: a diagnostic on standard error says what "
        "and where");

    run = app.add_subcommand("run", "compute the job and write its outputs");
    add_job_options(*run, run_options);
    // Only run gets this flag, so check_options.quiet stays false.
    run->add_flag("--quiet", run_options.quiet,
                  "leave out the summary of the run on standard output");
    check = app.add_subcommand(
        "check", "read and check the job and both parameter files, say what the run would do; "
                 "compute and write nothing");
    add_job_options(*check, check_options);
    convert = app.add_subcommand(
        "convert", "print the job that a dialogue answers file describes (the confirmed pass, "
                   "with the same report name), or refuse answers whose report no job gives");
    convert->add_option("ANSWERS", answers, "the answers file of a dialogue run");
    simulate = app.add_subcommand(
        "simulate", "run a simulation study of the DIF tests from a design file (or one shard "
                    "of it), or merge shards; docs/simulation.md");
    simulate->add_option("DESIGN", design, "the design file (TOML)");
    simulate->add_option("--out", out,
                         "the folder of the outputs: summary.csv, summary.json, records.csv, "
                         "simulation.html, a shard's shard-I-of-N.json and the checkpoint "
                         "(default: the design file's folder)")
        ->type_name("DIR");
    simulate->add_option("--shard", shard,
                         "run the I-th of N slices of the (condition, replication) pairs and "
                         "write DIR/shard-I-of-N.json")
        ->type_name("I/N");
    // A vector again, so several shards can be named in one command. The table does not rule out
    // --merge beside DESIGN or --shard.
    simulate->add_option("--merge", merge,
                         "combine shards into the files of a whole run (with --out)")
        ->type_name("SHARD");
    simulate_threads_option = simulate->add_option(
        "--threads", simulate_threads,
        "threads that run the replications, 1 to " + std::to_string(job::MAX_THREADS) +
            " (default: the CPUs the process may use); the results do not depend on it")
        ->type_name("N");
    // An unknown word after a subcommand is left among the remaining arguments and raises no parse
    // error, so the caller must look there before it acts.
    for (CLI::App* sub : {run, check, convert, simulate}) sub->allow_extras();
}

}  // namespace torvex::cli

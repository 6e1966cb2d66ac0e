// Reading a job file: the TOML document with the command line's overrides
// applied, checked as a whole, every fault reported at once.
#pragma once

#include <string>
#include <vector>

#include "common/diagnostic.hpp"
#include "job/job.hpp"
#include "services/record_files.hpp"

namespace torvex::job {

// The job as read, and every fault found in it.  The job is usable only
// when there are no faults; otherwise its fields hold what could be read.
struct Reading {
    Job job;
    std::vector<Diagnostic> faults;
};

// Reads the job file at `path`, applies the overrides in order and checks
// the result.  An override is "dotted.key=value" with the value in TOML
// syntax ("interval.theta=[-3,3]", "outputs.csv=\"x.csv\""); a value that is
// not valid TOML, or any value of a key that takes a text, is taken as the
// text itself ("outputs.csv=x.csv").  A fault of a value an override gave
// is placed at "--set KEY=VALUE", the override as written.
//
// Relative paths in the job file (parameter files and outputs) are taken
// from the job file's folder; relative paths given on the command line from
// the current folder.  The job holds them resolved (GroupFile::path, the
// outputs), and the parameter files' paths as written too
// (GroupFile::written).
//
// Besides the types and values of every key this checks that both
// parameter files can be opened for reading, that a record format suits the
// model's item records (asking `records`, the dialogue's format parser), that every output's folder exists, and that no
// output is an input, the job file or another output, and the linking
// settings by linking::check_settings against the model read.  Each value's
// place is kept in the job (Job::places) for faults the run finds later.
// The tables' contents
// are read and checked by tables::read_table; model.items, when given for
// tables, is not compared with their rows here.
//
// `paths` are outputs given by command-line options after the overrides:
// each sets its key to the path as it is (see Values::apply_path).
struct PathSetting {
    std::string key;     // "outputs.csv"
    std::string option;  // "--csv"
    std::string path;
};
Reading read_job(const std::string& path, const std::vector<std::string>& overrides,
                 const batch::RecordFiles& records, const std::vector<PathSetting>& paths = {});

}  // namespace torvex::job

// The reference pages generated from the program's own tables: the job
// file's keys, the outputs' fields, the manual page of the command line and
// the R package's page of its settings.
// Each returns the page's whole text; a table entry the page cannot
// describe (a field without a meaning) throws std::runtime_error naming it.
#pragma once

#include <string>

namespace torvex::docs {

// docs/job-file.md, from the key table (job/keys.cpp).
std::string job_file_page();

// docs/outputs.md, from the fields the CSV and JSON writers emit and their
// meanings (outcome/field_docs.hpp).
std::string outputs_page();

// torvex.1, from the command line's option table (command/command_line.cpp).
std::string man_page();

// r/torvex/man/torvex-settings.Rd, the R package's help page of the job keys
// its functions take, from the key table and the R arguments' table
// (run/frame_arguments.hpp).
std::string r_settings_page();

// What every page says about its origin and how to make it again.
inline constexpr const char* REGENERATE = "cmake --build --preset release --target docs";

}  // namespace torvex::docs

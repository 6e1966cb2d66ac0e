// outputs.pdf: the HTML page printed to PDF by headless Chromium.  The page
// is written into a private temporary folder, Chromium is started there by
// an argument vector (posix_spawn, no shell: no path is ever parsed by
// one) with a time limit, and its PDF is copied into the output, which the
// run then puts in place as it does every output (whole or not at all).
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "common/diagnostic.hpp"
#include "job/job.hpp"

namespace torvex::batch {

// The environment variable that names the chromium to start: a path, or a
// name looked up on PATH.  Without it, chromium or chromium-browser on PATH.
inline constexpr const char* CHROMIUM_VARIABLE = "TORVEX_CHROMIUM";

// How long Chromium may take to print a page before it is stopped: 120 s,
// or the whole number of seconds (1 to 86,400) TORVEX_PDF_SECONDS gives.
inline constexpr int PDF_SECONDS = 120;
inline constexpr const char* PDF_SECONDS_VARIABLE = "TORVEX_PDF_SECONDS";

// The chromium program to start; nullopt with why when there is none (the
// variable names no program that can be run, or none is on PATH).
std::optional<std::string> find_chromium(std::string& why);

// The fault of a job that asks for outputs.pdf on a machine without
// chromium, or with a TORVEX_PDF_SECONDS that is not a time limit (an
// output fault at outputs.pdf), or nothing: `check` and the run refuse the
// job by it before anything is computed.
std::optional<Diagnostic> pdf_fault(const job::Job& job);

// Writes the page that `page` writes, printed to PDF, into the file `path`
// (the temporary file of the output; `shown` is its name in messages).
// False with the reason when Chromium is missing, fails, runs out of time
// or writes no PDF, or the file cannot be written.
bool write_pdf(const std::string& path, const std::string& shown,
               const std::function<void(std::ostream&)>& page, std::string& reason);

}  // namespace torvex::batch

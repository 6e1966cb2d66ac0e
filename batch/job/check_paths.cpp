// The files of a job: both parameter files and any covariance files open
// for reading, every output in a folder that exists (or standard output,
// "-"), and no output that is an input, the job file or another output,
// compared by the files their paths resolve to, whether those exist yet or
// not.  Nothing is created or written.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

#include "common/quoted.hpp"
#include "job/resolved_path.hpp"
#include "job/sections.hpp"

namespace torvex::job {
namespace {

namespace fs = std::filesystem;

// Whether two paths name one file (or would, once created).
bool same_file(const std::string& a, const std::string& b) {
    if (a == "-" || b == "-") return a == b;
    std::error_code error;
    if (fs::exists(a, error) && fs::exists(b, error)) {
        const bool same = fs::equivalent(a, b, error);
        if (!error && same) return true;
    }
    return resolved_path(a) == resolved_path(b);
}

using Named = std::pair<std::string, std::string>;  // key, path

// Why an input file cannot be read (a folder, or it does not open); none
// when it opens.  Only a plain file is opened to tell: opening a FIFO
// would take what its writer writes, which the reader that opens it next
// would then wait for in vain, so a FIFO (like a device, which its reader
// refuses) is asked only whether it may be read.
std::optional<std::string> unreadable(const std::string& path) {
    if (path == "-") return std::nullopt;  // standard input, told by its reader
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return in_quotes(path) + " is a folder, not a file";
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        if (::access(path.c_str(), R_OK) != 0)
            return "cannot open " + in_quotes(path) + ": " + std::strerror(errno);
        return std::nullopt;
    }
    std::FILE* opened = std::fopen(path.c_str(), "rb");
    if (opened == nullptr) return "cannot open " + in_quotes(path) + ": " + std::strerror(errno);
    std::fclose(opened);
    return std::nullopt;
}

// The parameter files that open, with the job file, as the inputs no
// output may be.
std::vector<Named> readable_inputs(Values& values, const Job& job) {
    std::vector<Named> inputs;
    inputs.emplace_back("the job file", job.path);
    for (const auto& [table, group] : group_files(job)) {
        for (const char* suffix : {".file", ".responses"}) {
            const GroupFile* file = group;
            const std::string key = table + suffix;
            if (!values.given(key) || !values.find(key)->is_string()) continue;
            // A group given both ways is refused where it is read.
            if (file->calibrated() != (std::string_view(key).ends_with(".responses"))) continue;
            if (file->written.empty()) {
                values.fault(key, "is empty: give the name of the parameter file");
                continue;
            }
            if (file->written.find('\0') != std::string::npos) {
                values.fault(key, "a file name cannot hold a NUL character");
                continue;
            }
            if (const std::optional<std::string> why = unreadable(file->path)) {
                values.fault(key, *why);
                continue;
            }
            if (file->path == "-" && file->form == FileForm::Record) {
                values.fault(key, "standard input (\"-\") is read as a table only (format = \"csv\" "
                                  "or \"table\"), not under a record format");
                continue;
            }
            inputs.emplace_back(key, file->path);
        }
    }
    // The focal examinees' ability estimates (their name was checked when
    // read: not empty).
    if (!job.abilities.file.empty()) {
        if (job.abilities.written.find('\0') != std::string::npos)
            values.fault("dfit.file", "a file name cannot hold a NUL character");
        else if (const std::optional<std::string> why = unreadable(job.abilities.file))
            values.fault("dfit.file", *why);
        else
            inputs.emplace_back("dfit.file", job.abilities.file);
    }
    // The covariance files, read like the parameter files (their names were
    // checked when read: not empty).
    for (const auto& [table, file] : group_files(job)) {
        const std::string key = table + ".covariance";
        if (file->covariance.empty()) continue;
        if (file->covariance_written.find('\0') != std::string::npos) {
            values.fault(key, "a file name cannot hold a NUL character");
            continue;
        }
        if (const std::optional<std::string> why = unreadable(file->covariance)) {
            values.fault(key, *why);
            continue;
        }
        inputs.emplace_back(key, file->covariance);
    }
    // The table of the items' models of groups given by responses.
    if (!job.calibration.models.empty()) {
        if (job.calibration.models_written.find('\0') != std::string::npos)
            values.fault("calibration.models", "a file name cannot hold a NUL character");
        else if (const std::optional<std::string> why = unreadable(job.calibration.models))
            values.fault("calibration.models", *why);
        else
            inputs.emplace_back("calibration.models", job.calibration.models);
    }
    return inputs;
}

}  // namespace

std::string resolved_path(const std::string& path) {
    if (path == "-") return path;
    // Follow the links of the last component by hand: weakly_canonical
    // stops at a link whose target does not exist yet, which is the file a
    // run would create.
    std::error_code error;
    fs::path followed = fs::absolute(path, error);
    for (int hops = 0; hops < 40 && fs::is_symlink(followed, error); ++hops) {
        const fs::path link = fs::read_symlink(followed, error);
        if (error) break;
        followed = link.is_absolute() ? link : followed.parent_path() / link;
    }
    const fs::path resolved = fs::weakly_canonical(followed, error);
    return (error ? followed.lexically_normal() : resolved).string();
}

void check_paths(Values& values, const Job& job) {
    // Standard input ("-") is read once, so by one input; it is never an
    // output's file ("-" there is standard output).
    std::vector<Named> inputs;
    std::optional<std::string> standard_input;
    for (const Named& input : readable_inputs(values, job)) {
        if (input.second != "-") {
            inputs.push_back(input);
        } else if (standard_input) {
            values.fault(input.first, "standard input (\"-\") is already " + *standard_input +
                                          "; it can be read by one input only");
        } else {
            standard_input = input.first == "the job file" ? input.first : "the file of " + input.first;
        }
    }
    std::vector<Named> outputs;
    std::vector<Named> written;
    for (const auto& [key, member] : OUTPUT_KEYS)
        if (const std::optional<std::string>& slot = job.outputs.*member) written.emplace_back(key, *slot);
    for (const CalibrationFile& file : calibration_files(job))
        written.emplace_back("outputs.calibration", file.path);
    for (const auto& [key, path] : written) {
        if (path.find('\0') != std::string::npos) {
            values.fault(key, "a file name cannot hold a NUL character");
            continue;
        }
        std::error_code error;
        if (path == "-") {
            // Standard output.
        } else if (fs::is_directory(path, error)) {
            values.fault(key, in_quotes(path) + " is a folder; give a file name");
            continue;
        } else if (fs::path folder = fs::path(path).parent_path();
                   !fs::is_directory(folder.empty() ? "." : folder, error)) {
            values.fault(key, "the folder " + in_quotes(folder.string()) + " does not exist");
            continue;
        }
        bool clash = false;
        for (const auto& [input_key, input] : inputs) {
            if (same_file(path, input)) {
                values.fault(key, in_quotes(path) + " is " +
                                      (input_key == "the job file" ? input_key
                                                                   : "the file of " + input_key) +
                                      "; inputs are never written");
                clash = true;
                break;
            }
        }
        for (const auto& [other_key, other] : outputs) {
            if (!clash && same_file(path, other)) {
                values.fault(key, in_quotes(path) + " is also " + other_key +
                                      "; give each output its own file");
                clash = true;
            }
        }
        if (!clash) outputs.emplace_back(key, path);
    }
}

}  // namespace torvex::job

// Fuzz target: job files.  The input is a job file, optionally followed by
// overrides, one a line, after a line "#SET#":
//
//     <job file>#SET#\n<override>\n<override>...
//
// The job is read in a scratch folder that holds two small parameter files
// (g1.par and g2.par) for the job to name; reading writes nothing.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/dialogue_record_files.hpp"
#include "job/read_job.hpp"
#include "scratch.hpp"

namespace {

std::string folder;

void write_file(const std::string& name, std::string_view contents) {
    std::ofstream f(folder + "/" + name, std::ios::binary | std::ios::trunc);
    f.write(contents.data(), static_cast<std::streamsize>(contents.size()));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    folder = torvex::fuzz::scratch_folder("job");
    write_file("g1.par", "    1.0000    0.5000\n");
    write_file("g2.par", "a,b\n1.0,0.5\n");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    constexpr std::string_view MARK = "#SET#\n";
    std::vector<std::string> overrides;
    const std::size_t at = input.find(MARK);
    std::string_view job = input;
    if (at != std::string_view::npos) {
        job = input.substr(0, at);
        std::string_view rest = input.substr(at + MARK.size());
        while (!rest.empty()) {
            const std::size_t end = rest.find('\n');
            overrides.emplace_back(rest.substr(0, end));
            if (end == std::string_view::npos) break;
            rest.remove_prefix(end + 1);
        }
    }
    write_file("job.toml", job);
    static const torvex::bridge::DialogueRecordFiles records;
    const torvex::job::Reading reading =
        torvex::job::read_job(folder + "/job.toml", overrides, records);
    for (const torvex::Diagnostic& fault : reading.faults) {
        // Every fault has a place and a message, and formats as one text;
        // reading a job finds faults of the settings alone.
        if (fault.place.text().empty() || fault.message.empty()) std::abort();
        if (fault.kind != torvex::FaultKind::Settings) std::abort();
        (void)fault.text();
    }
    return 0;
}

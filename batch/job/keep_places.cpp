// The places of a job's values by dotted key, kept in the job for the
// faults that the run finds after reading (a record format the reader
// cannot use, too few anchors).  The anchors' own places are kept as they
// are read (read_linking.cpp).
#include "job/sections.hpp"

namespace torvex::job {
namespace {

void keep_table(const Values& values, const toml::table& table, const std::string& prefix,
                Job& job) {
    for (auto&& [name, value] : table) {
        const std::string path = prefix.empty() ? std::string(name.str())
                                                : prefix + "." + std::string(name.str());
        job.places.emplace(path, values.place(&value));
        if (const toml::table* inner = value.as_table()) keep_table(values, *inner, path, job);
    }
}

}  // namespace

void keep_places(const Values& values, Job& job) {
    keep_table(values, values.document(), "", job);
}

}  // namespace torvex::job

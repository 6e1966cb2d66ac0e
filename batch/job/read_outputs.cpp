// [outputs]: the files the run writes, at least one.
#include "job/keys.hpp"
#include "job/sections.hpp"

namespace torvex::job {

void read_outputs(Values& values, Job& job) {
    bool any = false;
    for (const auto& [key, path] : OUTPUT_KEYS) {
        if (const std::optional<std::string> written = values.text(key)) {
            if (written->empty()) {
                values.fault(key, "is empty: give a file name, or leave the key out");
                continue;
            }
            // "-" is standard output, not a file in the job's folder.
            job.outputs.*path = *written == "-" ? *written : values.resolved(key, *written);
            any = true;
        }
        any = any || values.given(key);
    }
    if (const auto chart = values.word("outputs.chart"))
        job.outputs.chart = key_spec("outputs.chart").words[*chart];
    if (!any) {
        values.fault(values.find("outputs"),
                     "the job writes nothing: give at least one of outputs.report, "
                     "outputs.csv, outputs.json and outputs.html");
    }
}

}  // namespace torvex::job

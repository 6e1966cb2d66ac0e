// [outputs]: the files the run writes, at least one.
#include "job/keys.hpp"
#include "job/sections.hpp"

namespace torvex::job {

// The groups must already be read into the job, because whether a calibration can be written is
// decided from job.reference and job.focal.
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
        // A key that is present but not a text still counts as an output asked for, so its type
        // fault is not followed by a second one saying the job writes nothing.
        any = any || values.given(key);
    }
    if (const std::optional<std::string> prefix = values.text("outputs.calibration")) {
        if (prefix->empty() || *prefix == "-")
            values.fault("outputs.calibration",
                         "give the start of the calibration files' names, such as \"lsat\" "
                         "(lsat_reference_parameters.csv, ...)");
        else if (!job.reference.calibrated() && !job.focal.calibrated())
            values.fault("outputs.calibration",
                         "writes the calibration of a group given by responses "
                         "(reference.responses or focal.responses), which the job does not give");
        else
            job.outputs.calibration = values.resolved("outputs.calibration", *prefix);
        // A refused prefix counts too, for the same reason: the key was given, and its own fault
        // already says what is wrong.
        any = true;
    }
    // The chart leaves `any` alone: a job with outputs.chart and no output key is still refused
    // below. What is stored is the spelling in the table of job keys, not the one in the job.
    if (const auto chart = values.word("outputs.chart"))
        job.outputs.chart = key_spec("outputs.chart").words[*chart];
    if (!any) {
        values.fault(values.find("outputs"),
                     "the job writes nothing: give at least one of outputs.report, "
                     "outputs.csv, outputs.json, outputs.html and outputs.calibration");
    }
}

}  // namespace torvex::job

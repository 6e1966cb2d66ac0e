/*
 * Turns linking errors into diagnostics, choosing the job value to point at from the error's
 * anchor index and kind.
 */
#include "job/linking_faults.hpp"

namespace torvex::job {

Diagnostic linking_fault(Place place, const std::string& message) {
    return {std::move(place), "linking: " + message};
}

Diagnostic linking_fault(const Job& job, const linking::Error& error) {
    const int anchor = error.anchor();
    // A negative index, or one past the recorded places, falls through to the choice by kind of
    // fault.
    if (anchor >= 0 && static_cast<std::size_t>(anchor) < job.anchor_places.size()) {
        return linking_fault(job.anchor_places[static_cast<std::size_t>(anchor)], error.what());
    }
    const bool of_anchors = error.fault() == linking::Fault::UnknownAnchor ||
                            error.fault() == linking::Fault::TooFewAnchors ||
                            error.fault() == linking::Fault::ZeroSpread;
    // Without linking.anchors in the job, anchor faults fall back to linking.method.
    const bool named = job.places.count("linking.anchors") > 0;
    return linking_fault(job.place_of(of_anchors && named ? "linking.anchors" : "linking.method"),
                         error.what());
}

}  // namespace torvex::job

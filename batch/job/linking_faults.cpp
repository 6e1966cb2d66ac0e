#include "job/linking_faults.hpp"

namespace torvex::job {

Diagnostic linking_fault(Place place, const std::string& message, FaultKind kind) {
    return {kind, std::move(place), "linking: " + message};
}

Diagnostic linking_fault(const Job& job, const linking::Error& error) {
    // Anchors that name no item, too few of them, and settings outside
    // their domain are the job's; linking that the groups' values cannot
    // give (no spread, no positive slope, no convergence) is the input's.
    const linking::Fault fault = error.fault();
    const FaultKind kind = fault == linking::Fault::UnknownAnchor ||
                                   fault == linking::Fault::TooFewAnchors ||
                                   fault == linking::Fault::BadSetting
                               ? FaultKind::Settings
                               : FaultKind::Input;
    const int anchor = error.anchor();
    if (anchor >= 0 && static_cast<std::size_t>(anchor) < job.anchor_places.size()) {
        return linking_fault(job.anchor_places[static_cast<std::size_t>(anchor)], error.what(),
                             kind);
    }
    const bool of_anchors = fault == linking::Fault::UnknownAnchor ||
                            fault == linking::Fault::TooFewAnchors ||
                            fault == linking::Fault::ZeroSpread;
    const bool named = job.places.count("linking.anchors") > 0;
    return linking_fault(job.place_of(of_anchors && named ? "linking.anchors" : "linking.method"),
                         error.what(), kind);
}

}  // namespace torvex::job

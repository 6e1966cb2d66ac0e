// Faults of linking, whether the reader's check of the settings or the
// run's linking finds them, read "place: linking: message", the place being
// that of the job value that caused them.  The reader's are the settings';
// the run's are the settings' or, when the groups' values cannot be
// linked, the input's.
#pragma once

#include <string>

#include "common/diagnostic.hpp"
#include "job/job.hpp"
#include "linking/error.hpp"

namespace torvex::job {

Diagnostic linking_fault(Place place, const std::string& message, FaultKind kind);

// A fault the run's linking threw: an anchor that names no item at that
// anchor; too few anchors, or anchors without spread, at linking.anchors
// (linking.method when the job names none: all items are anchors); any
// other at linking.method.
Diagnostic linking_fault(const Job& job, const linking::Error& error);

}  // namespace torvex::job

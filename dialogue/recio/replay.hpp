// What a core kernel met, reported as the dialogue reports it: each
// function fault as a run-time diagnostic (error 6) naming the core routines
// that were running under the caller's own, and each pause as a pause that
// waits for the user.
#pragma once

#include "numeric/trace.hpp"

namespace torvex::recio {

void replay(const Trace& trace);

}  // namespace torvex::recio

// The ways linking can fail on the user's input.  Each is a clear message
// for the user; the batch driver writes it at the place of the job value
// that caused it, writes no output and exits 2.
#pragma once

#include <stdexcept>
#include <string>

namespace torvex::linking {

enum class Fault {
    UnknownAnchor,     // an anchor names no item (or a label names several)
    TooFewAnchors,     // fewer anchors than the method needs
    ZeroSpread,        // the anchors' difficulties do not differ in a group
    NonPositiveSlope,  // mean-mean or mean-sigma gave A <= 0 (or no number)
    NoConvergence,     // the optimiser did not reach the tolerance
    BadSetting,        // a linking setting outside its domain
};

class Error : public std::runtime_error {
public:
    Error(Fault fault, const std::string& message, int anchor = -1)
        : std::runtime_error(message), fault_(fault), anchor_(anchor) {}
    Fault fault() const { return fault_; }
    // The index in Settings::anchors of the anchor at fault (UnknownAnchor),
    // or -1.
    int anchor() const { return anchor_; }

private:
    Fault fault_;
    int anchor_;
};

}  // namespace torvex::linking

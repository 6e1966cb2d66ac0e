#include "calibration/calibrate.hpp"

#include <stdexcept>

namespace torvex::calibration {

Calibration calibrate(const Responses&, const CalibrationSettings&) {
    throw std::logic_error("calibrate: not yet implemented");
}

std::array<double, 9> item_covariance(const RunSummary&, std::int32_t) {
    throw std::logic_error("item_covariance: not yet implemented");
}

}  // namespace torvex::calibration

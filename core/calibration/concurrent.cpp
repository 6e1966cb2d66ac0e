#include "calibration/concurrent.hpp"

#include <stdexcept>

namespace torvex::calibration {

ItemMap shared_map(std::int32_t, std::int32_t, std::span<const std::int32_t>) {
    throw std::logic_error("shared_map: not yet implemented");
}

ConcurrentCalibration calibrate_concurrent(std::span<const Responses>, const ItemMap&,
                                           const CalibrationSettings&) {
    throw std::logic_error("calibrate_concurrent: not yet implemented");
}

}  // namespace torvex::calibration

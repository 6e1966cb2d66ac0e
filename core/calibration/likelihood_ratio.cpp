#include "calibration/likelihood_ratio.hpp"

#include <stdexcept>

namespace torvex::calibration {

std::vector<LikelihoodRatio> likelihood_ratio_dif(std::span<const Responses>, std::span<const std::int32_t>,
                                                  std::span<const std::int32_t>, const CalibrationSettings&) {
    throw std::logic_error("likelihood_ratio_dif: not yet implemented");
}

double chi_square_upper(double, std::int32_t) {
    throw std::logic_error("chi_square_upper: not yet implemented");
}

}  // namespace torvex::calibration

#include "linking/joint_linking.hpp"

#include <stdexcept>

namespace torvex::linking {

JointLinking joint_linking(std::span<const FocalLinking>, const GroupCovariance&) {
    throw std::logic_error("joint_linking: not yet");
}

}  // namespace torvex::linking

#include "joint/wald.hpp"

#include <stdexcept>

namespace torvex {

JointTest joint_wald(const RunSettings&, const ItemParameters&, std::span<const JointGroup>, Trace*) {
    throw std::logic_error("joint_wald: not yet");
}
JointTest joint_wald(const RunSettings&, const ItemParameters&, std::span<const JointGroup>,
                     const ConstantsCovariance&, Trace*) {
    throw std::logic_error("joint_wald: not yet");
}
JointTest joint_signed_area(const RunSettings&, const ItemParameters&, std::span<const JointGroup>,
                            Trace*) {
    throw std::logic_error("joint_signed_area: not yet");
}
JointTest joint_signed_area(const RunSettings&, const ItemParameters&, std::span<const JointGroup>,
                            const ConstantsCovariance&, Trace*) {
    throw std::logic_error("joint_signed_area: not yet");
}

}  // namespace torvex

#include "indices/wald_form.hpp"

#include <stdexcept>

namespace torvex {

TestedParameters tested_parameters(ModelKind) { throw std::logic_error("not yet"); }
Vector3 curve_parameters(ModelKind, const ItemParameters&) { throw std::logic_error("not yet"); }
Vector3 equated_parameters(ModelKind, const ItemParameters&, const Equating&) {
    throw std::logic_error("not yet");
}
Matrix3 own_covariance(const ItemParameters&) { throw std::logic_error("not yet"); }
Matrix3 equated_covariance(const ItemParameters&, double) { throw std::logic_error("not yet"); }
FormPoint form_point(Parameterisation, double, const Vector3&) { throw std::logic_error("not yet"); }
Matrix3 sandwich(const Matrix3&, const Matrix3&, const Matrix3&) { throw std::logic_error("not yet"); }
Matrix3 contrast_covariance(const Matrix3&, const Matrix3&, const FormPoint&, const FormPoint&,
                            const EquatedMatrix*) {
    throw std::logic_error("not yet");
}

}  // namespace torvex

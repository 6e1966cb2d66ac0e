// The four kinds of item response model a run can use.  Every step that
// branches on the model asks model_kind rather than testing NPAR and FIXC
// itself, so the four cases are named once.
#pragma once

#include <cstdint>

namespace torvex {

enum class ModelKind {
    OneParameter,          // NPAR 1: a = 1, c = 0
    TwoParameter,          // NPAR 2: c = 0
    ThreeParameterFixedC,  // NPAR 3 with a common, fixed c
    ThreeParameterFreeC,   // NPAR 3 with c estimated in each group
};

inline ModelKind model_kind(std::int32_t NPAR, bool FIXC) {
    if (NPAR == 1) return ModelKind::OneParameter;
    if (NPAR == 2) return ModelKind::TwoParameter;
    return FIXC ? ModelKind::ThreeParameterFixedC : ModelKind::ThreeParameterFreeC;
}

}  // namespace torvex

// One item's parameters gathered from the dialogue's tables for a kernel:
// only the entries the model has (with or without matrices) are read, so
// the tables of the others may be empty.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <utility>

#include "common/items.hpp"
#include "common/parameters.hpp"

namespace torvex {

using ParameterSpan = std::pair<Parameter, ConstItemSpan>;

inline ItemParameters item_parameters(ModelKind model, bool VARCOV, std::int32_t I,
                                      std::initializer_list<ParameterSpan> spans) {
    ItemParameters item;
    for (const ParameterSpan& s : spans)
        if (model_has(model, VARCOV, s.first)) item[s.first] = s.second(I);
    return item;
}

}  // namespace torvex

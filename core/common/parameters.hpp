// A group's item parameters, once: one item's nine values, and a group's
// columns of any length, both addressed by the Parameter of the model table.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "common/model.hpp"

namespace torvex {

// One item's parameters with their sampling variances and covariances;
// values the model does not have are 0.
struct ItemParameters {
    std::array<float, PARAMETER_COUNT> values{};

    float& operator[](Parameter p) { return values[static_cast<int>(p)]; }
    float operator[](Parameter p) const { return values[static_cast<int>(p)]; }
};

// One group's parameters as columns: item i (from 0) is entry i of every
// column.  All columns have the same length.
struct GroupParameters {
    std::array<std::vector<float>, PARAMETER_COUNT> columns;

    std::vector<float>& operator[](Parameter p) { return columns[static_cast<int>(p)]; }
    const std::vector<float>& operator[](Parameter p) const {
        return columns[static_cast<int>(p)];
    }
    std::size_t items() const { return columns[static_cast<int>(Parameter::B)].size(); }

    // Every column `n` long; new entries are 0.
    void resize(std::size_t n) {
        for (std::vector<float>& c : columns) c.resize(n, 0.0f);
    }

    // Item i's values; a column shorter than that (one the model does not
    // have, left empty) gives 0.
    ItemParameters item(std::size_t i) const {
        ItemParameters item;
        for (int p = 0; p < PARAMETER_COUNT; ++p)
            if (i < columns[p].size()) item.values[p] = columns[p][i];
        return item;
    }
    void set_item(std::size_t i, const ItemParameters& item) {
        for (int p = 0; p < PARAMETER_COUNT; ++p) columns[p][i] = item.values[p];
    }

    // The items of the given rows (from 0), in that order.
    GroupParameters rows(std::span<const int> which) const {
        GroupParameters out;
        for (int p = 0; p < PARAMETER_COUNT; ++p) {
            out.columns[p].reserve(which.size());
            for (int row : which) out.columns[p].push_back(columns[p][static_cast<std::size_t>(row)]);
        }
        return out;
    }
};

}  // namespace torvex

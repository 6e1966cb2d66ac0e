// The ways a calibration can refuse its input.  Each is a clear message for
// the user; the caller adds the place (the response file, the job's key).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace torvex::calibration {

enum class Fault {
    BadSetting,     // a setting outside its domain (points < 2, D <= 0, a prior's sd <= 0, ...)
    BadShape,       // cells not rows x items, no items, no rows
    BadCell,        // a cell other than 0, 1 or MISSING_RESPONSE
    BadWeight,      // a row's weight negative or not a finite number
    TooFewPersons,  // fewer persons with a response than the model has parameters to estimate
    BadItemMap,     // concurrent calibration: a column mapped to no item, an item in no group, ...
    BadCategories,  // mixed-format calibration: an item's declared categories not all used, or
                    // a model or category count outside its domain
};

class Error : public std::runtime_error {
public:
    Error(Fault fault, const std::string& message, std::int64_t row = -1, std::int32_t item = -1)
        : std::runtime_error(message), fault_(fault), row_(row), item_(item) {}
    Fault fault() const { return fault_; }
    // The row (from 0) and the item column (from 0) at fault, or -1.
    std::int64_t row() const { return row_; }
    std::int32_t item() const { return item_; }

private:
    Fault fault_;
    std::int64_t row_;
    std::int32_t item_;
};

}  // namespace torvex::calibration

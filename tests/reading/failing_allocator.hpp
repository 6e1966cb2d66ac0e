// Test support: allocations of `fail_from` bytes or more throw
// std::bad_alloc while a FailingAllocations object lives.
#pragma once

#include <atomic>
#include <cstddef>
#include <limits>

namespace torvex::testing {

extern std::atomic<std::size_t> fail_from;

class FailingAllocations {
public:
    explicit FailingAllocations(std::size_t from) { fail_from = from; }
    ~FailingAllocations() { fail_from = std::numeric_limits<std::size_t>::max(); }
    FailingAllocations(const FailingAllocations&) = delete;
    FailingAllocations& operator=(const FailingAllocations&) = delete;
};

}  // namespace torvex::testing

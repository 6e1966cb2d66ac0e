// A global operator new that fails, on request, for every allocation of at
// least a given size: memory that cannot be had, without a process limit
// (which the sanitizers' own mappings would not survive).  Off until a
// test sets it; the program's other allocations are untouched.
#include "reading/failing_allocator.hpp"

#include <cstdlib>
#include <limits>
#include <new>

namespace torvex::testing {

std::atomic<std::size_t> fail_from{std::numeric_limits<std::size_t>::max()};

}  // namespace torvex::testing

void* operator new(std::size_t size) {
    if (size >= torvex::testing::fail_from.load(std::memory_order_relaxed)) throw std::bad_alloc();
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

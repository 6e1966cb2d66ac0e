// Per-item values addressed by item number from 1, as in the method's
// formulas: ARRAY(I) is the entry of item I.  No other index is offered, so
// a zero-based slip cannot happen; an item number outside the range is a
// programming error and stops the program at once.
//
// ItemArray is the dialogue's fixed table of MAX_ITEMS items.  ItemSpan and
// ConstItemSpan are views of any contiguous run of floats (an ItemArray, a
// std::vector<float>); the computing routines take them, so a caller with
// any number of items uses the same routines.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <type_traits>
#include <vector>

namespace torvex {

// Number of items the dialogue's tables hold.
inline constexpr int MAX_ITEMS = 100;

class ItemArray {
public:
    float& operator()(int item) { return values_[slot(item)]; }
    const float& operator()(int item) const { return values_[slot(item)]; }

    float* data() { return values_.data(); }
    const float* data() const { return values_.data(); }
    static constexpr std::int32_t size() { return MAX_ITEMS; }

private:
    static std::size_t slot(int item) {
        if (item < 1 || item > MAX_ITEMS) std::abort();
        return static_cast<std::size_t>(item - 1);
    }
    std::array<float, MAX_ITEMS> values_{};  // zero-filled
};

// A view of `size` items held contiguously; item I is data[I - 1].  T is
// float (ItemSpan) or const float (ConstItemSpan).  The view does not own
// the values: they must outlive it.
template <class T>
class BasicItemSpan {
    using Value = std::remove_const_t<T>;

public:
    BasicItemSpan() = default;
    BasicItemSpan(T* data, std::int32_t size) : data_(data), size_(size) {
        if (size < 0) std::abort();
    }

    // From the dialogue's tables and from vectors; a writable view converts
    // to a read-only one, never the reverse.
    BasicItemSpan(std::conditional_t<std::is_const_v<T>, const ItemArray, ItemArray>& items)
        : data_(items.data()), size_(ItemArray::size()) {}
    BasicItemSpan(std::conditional_t<std::is_const_v<T>, const std::vector<Value>,
                                     std::vector<Value>>& items)
        : BasicItemSpan(items.data(), checked_size(items.size())) {}
    template <class U>
        requires(std::is_const_v<T> && !std::is_const_v<U>)
    BasicItemSpan(BasicItemSpan<U> other) : data_(other.data()), size_(other.size()) {}

    T& operator()(std::int32_t item) const {
        if (item < 1 || item > size_) std::abort();
        return data_[item - 1];
    }

    T* data() const { return data_; }
    std::int32_t size() const { return size_; }

private:
    static std::int32_t checked_size(std::size_t n) {
        if (n > static_cast<std::size_t>(INT32_MAX)) std::abort();
        return static_cast<std::int32_t>(n);
    }

    T* data_ = nullptr;
    std::int32_t size_ = 0;
};

using ItemSpan = BasicItemSpan<float>;
using ConstItemSpan = BasicItemSpan<const float>;

}  // namespace torvex

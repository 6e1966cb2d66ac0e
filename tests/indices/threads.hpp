// Test support: the number of threads the item loops use, for one scope.
#pragma once

#include "recio/parallel_items.hpp"

namespace torvex::testing {

class ItemThreads {
public:
    explicit ItemThreads(int threads) { recio::set_item_threads(threads); }
    ~ItemThreads() { recio::set_item_threads(0); }
    ItemThreads(const ItemThreads&) = delete;
    ItemThreads& operator=(const ItemThreads&) = delete;
};

}  // namespace torvex::testing

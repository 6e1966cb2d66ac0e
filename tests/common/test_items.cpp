// Item spans: views of the dialogue's tables and of vectors, addressed by
// item number from 1, stopping the program outside their items.
#include <gtest/gtest.h>

#include <vector>

#include "common/items.hpp"

namespace torvex {
namespace {

TEST(ItemSpan, AddressesItemsFromOneAndStopsOutsideThem) {
    std::vector<float> column = {1.0f, 2.0f, 3.0f};
    const ItemSpan span(column);
    EXPECT_EQ(span.size(), 3);
    EXPECT_EQ(span(1), 1.0f);
    span(3) = 30.0f;
    EXPECT_EQ(column[2], 30.0f);
    const ConstItemSpan read = span;
    EXPECT_EQ(read(3), 30.0f);
    EXPECT_DEATH(span(0), "");
    EXPECT_DEATH(span(4), "");
    EXPECT_DEATH(ItemSpan()(1), "");

    ItemArray table;
    table(100) = 5.0f;
    const ConstItemSpan whole(table);
    EXPECT_EQ(whole.size(), MAX_ITEMS);
    EXPECT_EQ(whole(100), 5.0f);
    EXPECT_DEATH(whole(101), "");
}

}  // namespace
}  // namespace torvex

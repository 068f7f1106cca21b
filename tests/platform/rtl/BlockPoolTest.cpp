#include "platform/rtl/BlockPool.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <vector>

// Enough items of an odd size to fill blocks past the 2 MiB ones: every item aligned, written
// whole without touching another, and a released item given out again before new memory.
TEST(BlockPoolTest, ItemsAreAlignedApartAndReused) {
    TBlockPool pool(100);
    EXPECT_EQ(pool.ItemSize(), 112u);
    std::vector<char*> items;
    for (int i = 0; i < 50000; ++i) {
        char* item = pool.Allocate();
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(item) % 16, 0u);
        std::memset(item, i % 251, pool.ItemSize());
        items.push_back(item);
    }
    for (std::size_t i = 0; i < items.size(); ++i)
        for (std::size_t byte = 0; byte < pool.ItemSize(); byte += 37)
            ASSERT_EQ(static_cast<unsigned char>(items[i][byte]), i % 251) << "item " << i;
    EXPECT_EQ(std::set<char*>(items.begin(), items.end()).size(), items.size());
    pool.Release(items[123]);
    EXPECT_EQ(pool.Allocate(), items[123]);
}

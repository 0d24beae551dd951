// The per-thread stock of small blocks (platform/block_stock.h): a kept
// block is never smaller than the request it serves, and it stays with the
// thread that freed it.

#include "platform/block_stock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

using namespace tomarel::platform;

namespace {

// The block handed out for `n` bytes after blocks of every small size were
// freed: at least n usable bytes, all of them writable.
TEST(BlockStock, AFreedBlockServesOnlyRequestsItHoldsWhole)
{
    for (size_t freed = 1; freed <= kKeptBlockSize + 32; freed += 7) {
        void* p = StockAllocate(freed);
        ASSERT_NE(p, nullptr);
        StockRelease(p);
        for (size_t n : {freed - 1, freed, freed + 1, freed + 8, freed + 17}) {
            if (n == 0)
                continue;
            void* q = StockAllocate(n);
            ASSERT_NE(q, nullptr);
            EXPECT_GE(StockBlockSize(q), n) << "freed " << freed << ", asked " << n;
            std::memset(q, 0x5a, n);
            StockRelease(q);
        }
    }
}

TEST(BlockStock, ABlockStaysWithTheThreadThatFreedIt)
{
    void* mine = StockAllocate(120);
    StockRelease(mine);
    void* other = nullptr;
    std::thread([&] {
        other = StockAllocate(120);
        StockRelease(other);
    }).join();
    EXPECT_NE(other, mine); // still kept here, not free for another thread
    void* again = StockAllocate(120);
    EXPECT_EQ(again, mine);
    StockRelease(again);
}

} // namespace

#include "platform/block_stock.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// A kept block is out of bounds for the sanitizer until it is handed out again.
#define TOMAREL_KEEP_HIDDEN(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define TOMAREL_HAND_OUT(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define TOMAREL_KEEP_HIDDEN(p, n) ((void)(p), (void)(n))
#define TOMAREL_HAND_OUT(p, n) ((void)(p), (void)(n))
#endif

namespace tomarel::platform {

namespace {

// Blocks by the C library's size classes of 16 bytes: a block whose usable
// size is u serves any request n with 16 * classOf(u) >= n + 8, so it is
// never smaller than asked for, whatever the allocator rounds to.
constexpr std::size_t kClasses = kKeptBlockSize / 16 + 2;

std::size_t classOfRequest(std::size_t n) { return n + 8 <= 32 ? 2 : (n + 8 + 15) / 16; }
std::size_t classOfBlock(std::size_t usable) { return (usable + 8) / 16; }

// The thread's stock, while it lives; a library may still free its
// per-thread state after the thread's C++ objects are destroyed, and those
// blocks go straight back to the C library.
struct Stock;
thread_local Stock* t_stock = nullptr;
thread_local bool t_stockGone = false;

struct Stock {
    std::array<std::vector<void*>, kClasses> blocks;
    std::size_t bytes = 0;
    Stock() { t_stock = this; }
    ~Stock()
    {
        t_stock = nullptr;
        t_stockGone = true;
        for (auto& list : blocks)
            for (void* p : list)
                std::free(p);
    }
};

// Made by the thread's first allocation.
Stock* stock()
{
    if (t_stockGone)
        return nullptr;
    thread_local Stock s;
    return &s;
}

} // namespace

void* StockAllocate(std::size_t n)
{
    const std::size_t c = classOfRequest(n);
    if (Stock* s = c < kClasses ? stock() : nullptr; s && !s->blocks[c].empty()) {
        void* p = s->blocks[c].back();
        s->blocks[c].pop_back();
        s->bytes -= 16 * c; // as counted when kept
        TOMAREL_HAND_OUT(p, malloc_usable_size(p));
        return p;
    }
    return std::malloc(n);
}

void StockRelease(void* p)
{
    if (!p)
        return;
    const std::size_t usable = malloc_usable_size(p);
    const std::size_t c = classOfBlock(usable);
    if (Stock* s = t_stock; s && c >= 2 && c < kClasses && s->bytes + 16 * c <= kKeptBytesPerThread) {
        try {
            s->blocks[c].push_back(p);
            s->bytes += 16 * c;
            TOMAREL_KEEP_HIDDEN(p, usable);
            return;
        } catch (const std::bad_alloc&) {
            // No room to keep it: it goes back at once.
        }
    }
    std::free(p);
}

void* StockReallocate(void* p, std::size_t n) { return std::realloc(p, n); }

std::size_t StockBlockSize(void* p) { return malloc_usable_size(p); }

} // namespace tomarel::platform

#pragma once
// Small blocks kept for reuse on the thread that freed them, for the C
// libraries that allocate and free at a high rate (libxml2's trees, SQLite's
// statements).
//
// A price list is read one product tree at a time and stored one product at
// a time: hundreds of small blocks are allocated and freed again for every
// product, on two threads at once. The C library keeps only a few freed
// blocks of each size per thread; the rest go back through its shared bins,
// which costs more than the work they serve. Here each thread keeps a
// bounded stock of freed small blocks and hands them out again for requests
// of the same size. The blocks are the C library's own, so whatever frees
// them, however they were allocated, stays right.

#include <cstddef>

namespace tomarel::platform {

// malloc() and free() with the thread's stock in between.
void* StockAllocate(std::size_t n);
void StockRelease(void* p);
void* StockReallocate(void* p, std::size_t n);
// The bytes usable in a block of either.
std::size_t StockBlockSize(void* p);

// The stock's limits: blocks up to this usable size are kept, up to this
// many bytes per thread.
inline constexpr std::size_t kKeptBlockSize = 512;
inline constexpr std::size_t kKeptBytesPerThread = std::size_t(2) << 20;

} // namespace tomarel::platform

#pragma once
// libxml2's small blocks kept for reuse on the thread that freed them.
//
// A price list is read one product tree at a time: some two hundred nodes
// and texts are allocated and freed again for every product, on the reading
// thread, while the importing thread allocates as busily. The C library keeps
// only a few freed blocks of each size per thread; the rest go back through
// its shared bins, which costs more than reading the node. Here each thread
// keeps a bounded stock of libxml2's freed small blocks and hands them out
// again for requests of the same size. The blocks are the C library's own,
// so whatever frees them, however they were allocated, stays right.

#include <cstddef>

namespace tomarel::onix {

// Routes libxml2's allocations through the per-thread stock; once per
// process, before libxml2 is used from a second thread (later calls do
// nothing).
void KeepXmlBlocksPerThread();

// The stock's limits, for tests: blocks up to this usable size are kept,
// up to this many bytes per thread.
inline constexpr std::size_t kXmlKeptBlockSize = 512;
inline constexpr std::size_t kXmlKeptBytesPerThread = std::size_t(2) << 20;

} // namespace tomarel::onix

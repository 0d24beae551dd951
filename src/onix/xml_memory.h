#pragma once
// libxml2's allocations through the per-thread stock of small blocks
// (platform/block_stock.h): each product's tree, some two hundred nodes and
// texts, is made and freed on the reading thread.

namespace tomarel::onix {

// Once per process, best before libxml2 is used from a second thread;
// later calls do nothing. Blocks libxml2 allocated before stay right.
void KeepXmlBlocksPerThread();

} // namespace tomarel::onix

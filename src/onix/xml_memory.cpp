/*
 * Routes libxml2's allocating, freeing, resizing and string copying through the per-thread block
 * stock, installed by one xmlMemSetup call.
 */
#include "onix/xml_memory.h"

#include "platform/block_stock.h"

#include <cstring>

#include <libxml/xmlmemory.h>

namespace tomarel::onix {

namespace {

char* duplicate(const char* text)
{
    // The count includes the terminating NUL, so "abc" takes four bytes.
    const std::size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(platform::StockAllocate(n));
    if (copy)
        std::memcpy(copy, text, n);
    return copy;
}

} // namespace

void KeepXmlBlocksPerThread()
{
    static const bool done = [] {
        return xmlMemSetup(platform::StockRelease, platform::StockAllocate, platform::StockReallocate, duplicate)
               == 0;
    }();
    (void)done;
}

} // namespace tomarel::onix

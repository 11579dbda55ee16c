// The runtime heap.
#include "LvHost.h"

#include <cstdlib>

void *odrxAlloc(size_t size)
{
    // A zero-byte request still yields a distinct block, as callers free it.
    return std::malloc(size ? size : 1);
}

void odrxFree(void *block)
{
    std::free(block);
}

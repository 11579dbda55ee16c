#include "countingheap.h"

#include "LvHost.h"

#include <cstdlib>

namespace {
int g_allocations = 0;
int g_refusedAllocation = 0;
int g_liveBlocks = 0;
} // namespace

int liveBlocks()
{
    return g_liveBlocks;
}

void refuseAllocation(int nth)
{
    g_refusedAllocation = nth > 0 ? g_allocations + nth : 0;
}

void *odrxAlloc(size_t size)
{
    if (++g_allocations == g_refusedAllocation)
        return nullptr;
    ++g_liveBlocks;
    return std::malloc(size ? size : 1);
}

void odrxFree(void *block)
{
    if (block)
        --g_liveBlocks;
    std::free(block);
}

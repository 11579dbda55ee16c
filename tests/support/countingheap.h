// The runtime heap of a test program that links countingheap.cpp in place of
// the host's: every odrxAlloc and odrxFree of such a program, the library's
// included, comes here on its way to the runtime's own pair. It counts the
// requests and the blocks alive, so that a test sees what was asked for and
// who released a slide's block or a directory node, and it can refuse
// requests, as a host out of memory would.
//
// A program built with LV_COUNTING_HEAP_BYTES also counts the bytes of every
// heap block, malloc's included (operator new and Qt's containers use it):
// here malloc and its relatives are replaced, and under AddressSanitizer,
// whose allocator serves them all, its allocation hooks count instead.
#ifndef LV_TEST_COUNTINGHEAP_H
#define LV_TEST_COUNTINGHEAP_H

#include <cstddef>

// odrxAlloc and odrxFree calls since the last resetHeapRequests().
struct HeapRequests {
    int allocations = 0; // refused ones included
    int releases = 0;    // every odrxFree, of a null block too
    size_t lastRequest = 0;
    size_t largestRequest = 0;
};

HeapRequests heapRequests();
void resetHeapRequests();

// Blocks obtained and not yet released.
int liveBlocks();
// Refuses the nth allocation from now (1: the next one); 0 refuses none.
void refuseAllocation(int nth);
// Refuses the nth allocation from now and every one after it; 0 refuses none.
void refuseAllocationsFrom(int nth);
// Whether the runtime's odrxAlloc and odrxFree were found to pass blocks on to.
bool runtimeHeapFound();

#ifdef LV_COUNTING_HEAP_BYTES
// Bytes in heap blocks now, and the most since resetPeakHeapBytes().
long long liveHeapBytes();
long long peakHeapBytes();
void resetPeakHeapBytes();
#endif

#endif

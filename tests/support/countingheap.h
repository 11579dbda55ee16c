// The runtime heap of a test program that links countingheap.cpp in place of
// the host's: it counts the blocks alive, so that a test sees who released a
// slide's block or a directory node, and it can refuse one allocation, as a
// host out of memory would. Linked only into the programs that ask for it, as
// every odrxAlloc and odrxFree of such a program, the library's included,
// comes here.
#ifndef LV_TEST_COUNTINGHEAP_H
#define LV_TEST_COUNTINGHEAP_H

// Blocks obtained and not yet released.
int liveBlocks();
// Refuses the nth allocation from now (1: the next one); 0 refuses none.
void refuseAllocation(int nth);

#endif

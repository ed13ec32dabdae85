#ifndef BENCH_HEAP_COUNTER_H
#define BENCH_HEAP_COUNTER_H

// The bytes the benchmark program holds on the heap, whose allocation
// functions (malloc and its kin, which operator new calls) heap_counter.cpp
// replaces to count them, each block at its usable size; and the most it
// held since the last reset: a computation's peak, which a look at the
// allocator before and after misses.

#include <cstddef>

namespace bench
{

size_t HeapBytesNow();
size_t HeapBytesPeak();
// The peak becomes what is held now.
void ResetHeapPeak();

} // namespace bench

#endif

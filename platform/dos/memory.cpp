/*
 * Keeps the free-memory figure as a single counter in the shared state, which taking, giving back
 * and setting memory change directly.
 */
#include "platform/dos/dos.h"
#include "private/state.h"

namespace dos {

using internal::S;

// One free block: no fragmentation is modelled.
uint32_t LargestFreeBlock() {
    return S().free_memory;
}
uint32_t TotalFreeMemory() {
    return S().free_memory;
}

bool AllocateMemory(uint32_t bytes) {
    if (bytes > S().free_memory) return false;
    S().free_memory -= bytes;
    return true;
}

void ReleaseMemory(uint32_t bytes) {
    // The sum stops at UINT32_MAX, since wrapping round would leave almost nothing free.
    uint32_t room = UINT32_MAX - S().free_memory;
    S().free_memory += bytes > room ? room : bytes;
}

void SetFreeMemory(uint32_t bytes) {
    S().free_memory = bytes;
}

}  // namespace dos

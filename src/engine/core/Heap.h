// The process heap, set up for a game that builds its world in one go at start-up.
#pragma once

#include <cstddef>

namespace rc {

// Reserves `bytes` of heap ahead and asks the kernel to back it with huge pages. Building the
// world touches tens of megabytes of fresh memory; taking it in 2 MB pages rather than 4 KB ones
// spares the start-up about ten thousand page faults. Call once, first thing in main(). Where the
// C library or the kernel offers no such thing (or a sanitizer owns the heap) it does nothing.
void ReserveHeap(std::size_t bytes);

}  // namespace rc

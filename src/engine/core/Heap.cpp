#include "engine/core/Heap.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#if defined(__linux__) && defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define RC_SANITIZED_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define RC_SANITIZED_HEAP 1
#endif
#endif

namespace rc {

void ReserveHeap(std::size_t bytes) {
#if defined(__linux__) && defined(__GLIBC__) && defined(MADV_HUGEPAGE) && !defined(RC_SANITIZED_HEAP)
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    // Large blocks come from the heap too (up to the library's limit for mapped blocks), so that
    // they share its huge pages; and freed memory stays, since it would only fault in again.
    // (The library takes these as ints: the reserve is held to 512 MB.)
    const int reserve = static_cast<int>(std::min<std::size_t>(bytes, std::size_t{512} << 20));
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 2 * reserve);
    // One growth of the heap by the whole reserve, then back to the usual padding.
    mallopt(M_TOP_PAD, reserve);
    const auto begin = reinterpret_cast<std::uintptr_t>(sbrk(0));
    // (volatile, so that the compiler cannot drop the pair as unused)
    void* volatile grow = std::malloc(1u << 20);
    std::free(grow);
    const auto end = reinterpret_cast<std::uintptr_t>(sbrk(0));
    mallopt(M_TOP_PAD, 128 << 10);
    const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1), last = end & ~(kHugePage - 1);
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)bytes;
#endif
}

}  // namespace rc

// FreedMemory - gives the heap pages the process freed back to the system.
#include "platform/core/FreedMemory.h"

#include <atomic>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "platform/core/ResultIntent.h"

namespace tessivane {

void returnFreedMemoryToSystem() {
#ifdef __GLIBC__
  static std::atomic_flag trimming;
  if (trimming.test_and_set(std::memory_order_acquire)) return;
  ignoreResult(malloc_trim(0), "only a hint to give freed memory back");
  trimming.clear(std::memory_order_release);
#endif
}

void keepFreedMemoryForReuse() {
#ifdef __GLIBC__
  // Fixed values also end the allocator's own raising of both thresholds as it frees large blocks.
  ignoreResult(mallopt(M_TRIM_THRESHOLD, freedMemoryKeptBytes), "only a hint to keep freed memory");
  ignoreResult(mallopt(M_MMAP_THRESHOLD, freedMemoryMappingBytes), "only a hint to keep freed memory");
#endif
}

}  // namespace tessivane

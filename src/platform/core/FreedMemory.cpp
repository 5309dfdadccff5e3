// FreedMemory - gives the heap pages the process freed back to the system.
#include "platform/core/FreedMemory.h"

#include <atomic>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace tessivane {

void returnFreedMemoryToSystem() {
#ifdef __GLIBC__
  static std::atomic_flag trimming;
  if (trimming.test_and_set(std::memory_order_acquire)) return;
  (void)malloc_trim(0);
  trimming.clear(std::memory_order_release);
#endif
}

}  // namespace tessivane

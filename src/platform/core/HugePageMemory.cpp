// HugePageMemory - memory for the large tables and blocks that a process reads at random places.
#include "platform/core/HugePageMemory.h"

#include <sys/mman.h>

#include <cstdint>

#include "platform/core/ResultIntent.h"

namespace tessivane {
namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool mapsLargePieces = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool mapsLargePieces = false;
#else
constexpr bool mapsLargePieces = true;
#endif
#else
constexpr bool mapsLargePieces = true;
#endif

// Allocation, free and the size report all go by this one test, since nothing stored with a piece
// tells how it was obtained. A free given a size on the other side of the limit would hand mapped
// memory to operator delete, or the reverse.
bool isMapped(std::size_t size) {
  return mapsLargePieces && size >= hugePageBytes;
}

// Whole multiples stay as they are: 4 MiB stays 4 MiB, while 5 MiB becomes 6 MiB.
std::size_t roundUpToHugePages(std::size_t size) {
  return (size + hugePageBytes - 1) / hugePageBytes * hugePageBytes;
}

// size bytes (a multiple of hugePageBytes) at a huge page boundary, or nullptr.
void* mapHugePageAligned(std::size_t size, MappedPages pages) {
  // mmap promises only small-page alignment, so one extra huge page is mapped to leave room for an
  // aligned run of size bytes wherever the mapping starts.
  void* mapped = ::mmap(nullptr, size + hugePageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  auto* start = static_cast<std::byte*>(mapped);
  auto* aligned = reinterpret_cast<std::byte*>((reinterpret_cast<std::uintptr_t>(start) + hugePageBytes - 1) /
                                               hugePageBytes * hugePageBytes);
  // The surplus on both sides goes back at once, so that a later munmap of the aligned run frees
  // everything. With size 4 MiB mapped at 5 MiB, the run is 6 to 10 MiB, and 5 to 6 and 10 to 11
  // are unmapped.
  if (aligned > start) ::munmap(start, static_cast<std::size_t>(aligned - start));
  std::byte* end = start + size + hugePageBytes;
  if (end > aligned + size) ::munmap(aligned + size, static_cast<std::size_t>(end - (aligned + size)));
#ifdef MADV_HUGEPAGE
  if (pages == MappedPages::huge)
    ignoreResult(::madvise(aligned, size, MADV_HUGEPAGE), "a hint: without it the pages are small");
#endif
  return aligned;
}

}  // namespace

std::size_t hugePageMemoryBytes(std::size_t size) {
  return isMapped(size) ? roundUpToHugePages(size) : size;
}

void* allocateHugePageMemory(std::size_t size, MappedPages pages) {
  if (!isMapped(size)) return ::operator new(size);
  // Rounding up and the extra huge page add less than two huge pages, so this bound keeps both
  // sums from wrapping to a small mapping.
  if (size > static_cast<std::size_t>(-1) - 2 * hugePageBytes) throw std::bad_alloc();
  void* memory = mapHugePageAligned(roundUpToHugePages(size), pages);
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}

void freeHugePageMemory(void* memory, std::size_t size) noexcept {
  if (memory == nullptr) return;
  if (isMapped(size))
    ::munmap(memory, roundUpToHugePages(size));
  else
    ::operator delete(memory);
}

}  // namespace tessivane

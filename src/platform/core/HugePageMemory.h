// HugePageMemory - memory for the large tables and blocks that a process reads at random places.
//
// Memory that is touched all over, one entry here and one there (a hash table of a million
// entries, the objects of an import), spends more on its address translations than on its cache
// misses when it lies in small pages: each entry read is then a miss of the translation cache as
// well. A piece of hugePageBytes or more is therefore mapped on its own at a huge page boundary,
// its size rounded up to whole huge pages, and asked for transparent huge pages (a hint: without
// them its pages stay small). Smaller pieces come from the heap, and so does every piece in a
// sanitizer build, so that a pointer kept past its free is still caught there.
#pragma once

#include <cstddef>
#include <new>

namespace tessivane {

inline constexpr std::size_t hugePageBytes = std::size_t{2} << 20;

// The bytes a piece asked for with size bytes really holds (its size rounded up when it is mapped).
std::size_t hugePageMemoryBytes(std::size_t size);
// A piece of at least size bytes, aligned as plain operator new aligns; throws std::bad_alloc.
void* allocateHugePageMemory(std::size_t size);
// Frees a piece allocateHugePageMemory(size) gave, with the same size.
void freeHugePageMemory(void* memory, std::size_t size) noexcept;

// For a container whose storage is one large table read at random places.
template <typename T>
class HugePageAllocator {
public:
  using value_type = T;

  HugePageAllocator() noexcept = default;
  template <typename U>
  HugePageAllocator(const HugePageAllocator<U>&) noexcept {}

  T* allocate(std::size_t count) {
    if (count > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(allocateHugePageMemory(count * sizeof(T)));
  }
  void deallocate(T* memory, std::size_t count) noexcept { freeHugePageMemory(memory, count * sizeof(T)); }

  template <typename U>
  friend bool operator==(const HugePageAllocator&, const HugePageAllocator<U>&) noexcept {
    return true;
  }
};

}  // namespace tessivane

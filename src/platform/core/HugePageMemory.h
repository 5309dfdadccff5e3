// HugePageMemory - memory for the large tables and blocks that a process reads at random places.
//
// Memory that is touched all over, one entry here and one there (a hash table of a million
// entries), spends more on its address translations than on its cache misses when it lies in small
// pages: each entry read is then a miss of the translation cache as well. A piece of hugePageBytes
// or more is therefore mapped on its own at a huge page boundary, its size rounded up to whole huge
// pages, and asked for transparent huge pages unless its user knows they do not pay (MappedPages; a
// hint: without it the pages stay small). Mapped on its own, a piece goes back to the system when
// it is freed. Smaller pieces come from the heap, and so does every piece in a sanitizer build, so
// that a pointer kept past its free is still caught there.
#pragma once

#include <cstddef>
#include <new>

namespace tessivane {

inline constexpr std::size_t hugePageBytes = std::size_t{2} << 20;

// The bytes a piece asked for with size bytes really holds (its size rounded up when it is mapped).
std::size_t hugePageMemoryBytes(std::size_t size);
// Whether a mapped piece asks for transparent huge pages. They pay for memory read at random places
// over and over. Memory filled once in order does not need them, and there a fresh huge page costs
// more than it saves: the system clears all 2 MiB of it at the first touch, and on a virtual machine
// that hands its free memory back to the host, the pages of a fresh huge page all come from the host
// (an import's objects measured 70-100 MB/s in huge pages, against 2 GB/s in small ones).
enum class MappedPages { small, huge };

// A piece of at least size bytes, aligned as plain operator new aligns; throws std::bad_alloc.
void* allocateHugePageMemory(std::size_t size, MappedPages pages = MappedPages::huge);
// Frees a piece allocateHugePageMemory(size) gave, with the same size.
void freeHugePageMemory(void* memory, std::size_t size) noexcept;

// For a container whose storage is one large table, mapped in the pages asked for.
template <typename T, MappedPages pages = MappedPages::huge>
class HugePageAllocator {
public:
  using value_type = T;
  template <typename U>
  struct rebind {
    using other = HugePageAllocator<U, pages>;
  };

  HugePageAllocator() noexcept = default;
  template <typename U>
  HugePageAllocator(const HugePageAllocator<U, pages>&) noexcept {}

  T* allocate(std::size_t count) {
    if (count > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(allocateHugePageMemory(count * sizeof(T), pages));
  }
  void deallocate(T* memory, std::size_t count) noexcept { freeHugePageMemory(memory, count * sizeof(T)); }

  template <typename U>
  friend bool operator==(const HugePageAllocator&, const HugePageAllocator<U, pages>&) noexcept {
    return true;
  }
};

}  // namespace tessivane

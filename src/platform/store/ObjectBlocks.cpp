// ObjectBlocks - the memory of the objects a context inserts, taken from the system in blocks.
#include "platform/store/ObjectBlocks.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <system_error>

namespace tessivane {
namespace {

constexpr std::size_t firstObjectBlockBytes = std::size_t{64} << 10;
constexpr std::size_t largestObjectBlockBytes = std::size_t{32} << 20;
constexpr std::size_t objectBlockHugePageBytes = std::size_t{2} << 20;
constexpr std::size_t objectPieceAlignment = __STDCPP_DEFAULT_NEW_ALIGNMENT__;
// The smallest page size there is: touching one byte in each faults every page in.
constexpr std::size_t smallestPageBytes = std::size_t{4} << 10;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool mapsLargeObjectBlocks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool mapsLargeObjectBlocks = false;
#else
constexpr bool mapsLargeObjectBlocks = true;
#endif
#else
constexpr bool mapsLargeObjectBlocks = true;
#endif

std::size_t roundUpToUnit(std::size_t value, std::size_t unit) { return (value + unit - 1) / unit * unit; }

// size bytes at a huge page boundary (size a multiple of objectBlockHugePageBytes), or nullptr.
void* mapHugePageAlignedBlock(std::size_t size) {
  void* mapped = ::mmap(nullptr, size + objectBlockHugePageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  auto* start = static_cast<std::byte*>(mapped);
  auto* aligned = reinterpret_cast<std::byte*>(roundUpToUnit(reinterpret_cast<std::uintptr_t>(start), objectBlockHugePageBytes));
  if (aligned > start) ::munmap(start, static_cast<std::size_t>(aligned - start));
  std::byte* end = start + size + objectBlockHugePageBytes;
  if (end > aligned + size) ::munmap(aligned + size, static_cast<std::size_t>(end - (aligned + size)));
#ifdef MADV_HUGEPAGE
  (void)::madvise(aligned, size, MADV_HUGEPAGE);  // a hint: without it the pages are small
#endif
  return aligned;
}

}  // namespace

void* ObjectBlocks::allocate(std::size_t size) {
  size = roundUpToUnit(std::max<std::size_t>(size, 1), objectPieceAlignment);
  if (static_cast<std::size_t>(end_ - next_) < size) moveToBlockFor(size);
  void* piece = next_;
  next_ += size;
  return piece;
}

void ObjectBlocks::moveToBlockFor(std::size_t size) {
  for (std::size_t index = blocks_.empty() ? 0 : current_ + 1; index < blocks_.size(); ++index) {
    if (blocks_[index].size >= size) {
      enter(index);
      return;
    }
  }
  addBlock(size);
}

void ObjectBlocks::enter(std::size_t index) {
  current_ = index;
  next_ = static_cast<std::byte*>(blocks_[index].memory);
  end_ = next_ + blocks_[index].size;
}

void ObjectBlocks::reuse() {
  if (!blocks_.empty()) enter(0);
}

void ObjectBlocks::addBlock(std::size_t atLeast) {
  const std::size_t grown = blocks_.empty() ? firstObjectBlockBytes : std::min(blocks_.back().size * 2, largestObjectBlockBytes);
  const std::size_t size = std::max(grown, roundUpToUnit(atLeast, objectPieceAlignment));
  blocks_.reserve(blocks_.size() + 1);
  Block block = takePreparedBlock();
  if (block.memory != nullptr && block.size < size) {  // a piece larger than the block prepared
    freeBlock(block);
    block = {};
  }
  if (block.memory == nullptr) block = makeBlock(size);
  blocks_.push_back(block);
  reservedBytes_ += block.size;
  enter(blocks_.size() - 1);
  if (preparesAhead_ && block.size >= objectBlockHugePageBytes) prepareNextBlock(std::min(block.size * 2, largestObjectBlockBytes));
}

ObjectBlocks::Block ObjectBlocks::makeBlock(std::size_t size) {
  if (mapsLargeObjectBlocks && size >= objectBlockHugePageBytes) {
    const std::size_t mappedSize = roundUpToUnit(size, objectBlockHugePageBytes);
    if (void* memory = mapHugePageAlignedBlock(mappedSize)) return {memory, mappedSize, true};
  }
  return {::operator new(size), size, false};  // throws bad_alloc as a heap allocation would
}

void ObjectBlocks::freeBlock(const Block& block) {
  if (block.mapped)
    ::munmap(block.memory, block.size);
  else
    ::operator delete(block.memory);
}

void ObjectBlocks::prepareNextBlock(std::size_t size) {
  discardPreparedBlock();
  try {
    preparedBlock_ = std::async(std::launch::async, [size] {
      Block block = makeBlock(size);
      auto* bytes = static_cast<volatile std::byte*>(block.memory);
      for (std::size_t offset = 0; offset < block.size; offset += smallestPageBytes) bytes[offset] = std::byte{0};
      return block;
    });
  } catch (const std::system_error&) {
    // No thread to spare: the next block is taken when it is needed.
  }
}

ObjectBlocks::Block ObjectBlocks::takePreparedBlock() {
  if (!preparedBlock_.valid()) return {};
  try {
    return preparedBlock_.get();
  } catch (const std::bad_alloc&) {
    return {};  // taken again on this thread, where the failure is the caller's
  }
}

void ObjectBlocks::discardPreparedBlock() {
  if (Block block = takePreparedBlock(); block.memory != nullptr) freeBlock(block);
}

void ObjectBlocks::release() {
  discardPreparedBlock();
  for (const Block& block : blocks_) freeBlock(block);
  blocks_.clear();
  current_ = 0;
  next_ = nullptr;
  end_ = nullptr;
  reservedBytes_ = 0;
}

}  // namespace tessivane

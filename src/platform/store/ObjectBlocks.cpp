// ObjectBlocks - the memory of the objects a context inserts, taken from the system in blocks.
#include "platform/store/ObjectBlocks.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <system_error>

#include "platform/core/HugePageMemory.h"

namespace tessivane {
namespace {

constexpr std::size_t firstObjectBlockBytes = std::size_t{64} << 10;
constexpr std::size_t largestObjectBlockBytes = std::size_t{8} << 20;
constexpr std::size_t objectPieceAlignment = __STDCPP_DEFAULT_NEW_ALIGNMENT__;
// The smallest page size there is: touching one byte in each faults every page in.
constexpr std::size_t smallestPageBytes = std::size_t{4} << 10;

std::size_t roundUpToUnit(std::size_t value, std::size_t unit) { return (value + unit - 1) / unit * unit; }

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
  if (preparesAhead_) prepareBlockAfterLast();
}

void ObjectBlocks::prepareBlocksAhead() {
  if (preparesAhead_) return;
  preparesAhead_ = true;
  // The block that fills now may be a large one already: the next one is prepared from here on.
  if (!blocks_.empty() && current_ + 1 == blocks_.size()) prepareBlockAfterLast();
}

void ObjectBlocks::prepareBlockAfterLast() {
  const std::size_t lastSize = blocks_.back().size;
  if (lastSize >= hugePageBytes) prepareNextBlock(std::min(lastSize * 2, largestObjectBlockBytes));
}

ObjectBlocks::Block ObjectBlocks::makeBlock(std::size_t size) {
  return {allocateHugePageMemory(size, MappedPages::small), hugePageMemoryBytes(size)};
}

void ObjectBlocks::freeBlock(const Block& block) { freeHugePageMemory(block.memory, block.size); }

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

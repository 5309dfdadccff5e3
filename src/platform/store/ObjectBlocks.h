// ObjectBlocks - the memory of the objects a context inserts, taken from the system in blocks.
//
// An import inserts hundreds of thousands of objects into one context. Taken one by one from the
// heap, they make it grow a page at a time, and the first touch of every page is a page fault,
// which costs more than making the object. Here the pieces are cut in order from blocks that grow
// from 64 KiB to 8 MiB; a block of 2 MiB or more is mapped on its own, in small pages: the objects
// are written in order and read mostly near each other, and a fresh huge page costs far more to
// clear than its small pages (HugePageMemory.h). For a context told that many objects are coming
// (prepareBlocksAhead), once the blocks reach 2 MiB the next block is taken and its pages touched on
// a helper thread while the current one fills: the first touch of fresh memory (the system clears
// every page) then costs the inserting thread nothing, and an import that ends leaves at most one
// such block (8 MiB) unused. Other contexts (the workers of an operation, reset again and again)
// keep no block they may never need. Pieces are never given back one by one: all the memory goes
// back at once, when the context's objects are gone (its end), or is handed out again after its
// reset; an object's memory is thus not reused while it lives.
//
// Sanitizer builds take every block from the heap (HugePageMemory.h), so that a pointer kept past
// release() is still caught. Used on the owning context's queue only.
#pragma once

#include <cstddef>
#include <future>
#include <vector>

namespace tessivane {

class ObjectBlocks {
public:
  ObjectBlocks() = default;
  ~ObjectBlocks() { release(); }
  ObjectBlocks(const ObjectBlocks&) = delete;
  ObjectBlocks& operator=(const ObjectBlocks&) = delete;

  // size bytes aligned for any object that plain operator new would place.
  void* allocate(std::size_t size);
  // Gives all memory back; every piece handed out is invalid afterwards.
  void release();
  // Hands the memory out again from the start, keeping the blocks (a context reset between the
  // windows of an import fills them again); every piece handed out is invalid afterwards.
  void reuse();
  // From now on the next large block is prepared while the current one fills (see above).
  void prepareBlocksAhead();
  // The bytes of the blocks taken (handed out or not).
  std::size_t reservedBytes() const { return reservedBytes_; }

private:
  struct Block {
    void* memory = nullptr;
    std::size_t size = 0;  // as HugePageMemory holds it
  };

  // Makes the next block that has room for size bytes current, taking a new one when none has.
  void moveToBlockFor(std::size_t size);
  void addBlock(std::size_t atLeast);
  void enter(std::size_t index);
  static Block makeBlock(std::size_t size);
  static void freeBlock(const Block& block);
  // Prepares the block that follows the last one, when that one is large (see above).
  void prepareBlockAfterLast();
  // Starts taking a block of size bytes on a helper thread, its pages touched.
  void prepareNextBlock(std::size_t size);
  // Waits for the block prepared and hands it over; none (memory null) when none is, or taking it
  // failed.
  Block takePreparedBlock();
  void discardPreparedBlock();

  std::vector<Block> blocks_;
  std::size_t current_ = 0;  // the block next_ lies in
  std::byte* next_ = nullptr;
  std::byte* end_ = nullptr;
  std::size_t reservedBytes_ = 0;
  bool preparesAhead_ = false;
  std::future<Block> preparedBlock_;  // the next block, taken on a helper thread
};

}  // namespace tessivane

// SliceCacheWrites - the contexts a slice of the marker and fragment chromatogram stages saves its
// caches into, and their writes to the store while the slice goes on.
//
// The slice saves into slice(), a child of a caches context of the slice's own, itself a child of
// the context that the given context's chain ends in. handOn() starts writing the caches gathered
// so far on that caches context's queue (through its parent, ManagedObjectContext::
// saveThroughToStore) and gives the slice a new pair of contexts, so that no save of the slice meets
// a write under way and the slice computes while the store writes. At most maximumWritesUnderWay
// writes are under way at a time: the oldest is awaited before another starts, which bounds the
// caches held in memory. A write that fails is logged and tried once more by finish(), which
// awaits every write; the destructor finishes too. Used by one thread, the slice's.
// (Passed on from context to context instead, the caches of all slices would reach the store one
// slice after the other once the last slice has ended.)
#pragma once

#include <cstddef>
#include <deque>
#include <future>
#include <memory>
#include <string>
#include <string_view>

namespace tessivane {

class ManagedObjectContext;

class SliceCacheWrites {
public:
  static constexpr std::size_t maximumWritesUnderWay = 3;

  // objectContext: a context whose chain ends in the root the caches go through; it outlives this.
  SliceCacheWrites(ManagedObjectContext& objectContext, std::string logCategory);
  ~SliceCacheWrites();
  SliceCacheWrites(const SliceCacheWrites&) = delete;
  SliceCacheWrites& operator=(const SliceCacheWrites&) = delete;

  // The context the slice saves its caches into; a new one after each handOn(). Reset it after each
  // save: handOn() drops it with what it holds. None after finish().
  ManagedObjectContext& slice() { return *slice_; }
  // Gives the next count objects of entityName that slice() inserts consecutive keys, so that the
  // rows of a hand-on go side by side into the store's table rather than between the rows of other
  // slices' later writes. Called on slice()'s queue; a failure is logged, and keys are then taken
  // one at a time.
  void reserveConsecutiveKeys(std::string_view entityName, std::int64_t count);
  // Starts writing what the slice saved since the last hand-on, without waiting for it.
  void handOn();
  // Hands on what is left and waits until every write has ended.
  void finish();

private:
  struct Write {
    std::unique_ptr<ManagedObjectContext> caches;
    std::future<bool> written;  // false: the caches are still in the context
  };

  void startNewCaches();
  // Hands caches_ (and drops slice_) to a write on caches_'s queue.
  void startWrite();
  void awaitOldestWrite();
  // Writes caches to the store on the calling thread; false, logged, on failure.
  bool write(ManagedObjectContext& caches) const;

  ManagedObjectContext& root_;
  std::string logCategory_;
  std::unique_ptr<ManagedObjectContext> caches_;
  std::unique_ptr<ManagedObjectContext> slice_;  // a child of caches_
  std::deque<Write> underWay_;
  std::deque<std::unique_ptr<ManagedObjectContext>> failed_;
};

}  // namespace tessivane

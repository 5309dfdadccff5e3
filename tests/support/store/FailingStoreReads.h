// FailingStoreReads - makes chosen reads of a store fail while it lives, as a failing or busy
// connection would: every read the rule picks (reads counted from 0 from its creation on) answers
// an I/O error instead of rows.
//
// Thread-safe: the store asks it under its read lock, and the counters are atomic. Requires: the
// store outlives it, and no other read check is set meanwhile.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>

namespace tessivane {
class PersistentStore;
}

namespace tessivane::testing {

class FailingStoreReads {
public:
  // Whether the read with this number fails.
  using Rule = std::function<bool(std::size_t read)>;

  static Rule everyRead();
  // The first count reads fail, the later ones pass.
  static Rule firstReads(std::size_t count);
  // Reads from the one numbered first on fail.
  static Rule readsFrom(std::size_t first);
  // Only the read with this number fails: tried for each number in turn, it fails each read of a
  // piece of work on its own while every other read of it passes.
  static Rule onlyRead(std::size_t read);

  FailingStoreReads(PersistentStore& store, Rule rule);
  ~FailingStoreReads();
  FailingStoreReads(const FailingStoreReads&) = delete;
  FailingStoreReads& operator=(const FailingStoreReads&) = delete;

  std::size_t readsSeen() const { return seen_; }
  std::size_t readsFailed() const { return failed_; }

private:
  PersistentStore& store_;
  Rule rule_;
  std::atomic<std::size_t> seen_ = 0;
  std::atomic<std::size_t> failed_ = 0;
};

}  // namespace tessivane::testing

// DerivedValueCache - values computed from a store's rows, each stamped with the data version it
// was computed at and kept, least recently used first out, within a byte budget.
//
// Thread-safe. A value is found at the data version it was stamped with; at a later version only
// when the caller vouches that its rows did not change in between (then it is stamped anew). A
// commit to the store thus retires a value without visiting it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/store/StoreDerivedValue.h"

namespace tessivane {

class DerivedValueCache {
public:
  explicit DerivedValueCache(std::size_t byteBudget) : byteBudget_(byteBudget) {}

  // The value of key computed at version, or null.
  std::shared_ptr<const void> find(const std::string& key, std::int64_t version);
  // The same, and the value of key computed at an earlier version when unchangedSince answers true
  // for that version and what the value read (asked under the cache's lock); it is then stamped
  // with version. A value of a later version is left for the callers that read that one.
  std::shared_ptr<const void> findCurrent(
      const std::string& key, std::int64_t version,
      const std::function<bool(std::int64_t stamped, DerivedValueReads reads)>& unchangedSince);
  // Keeps value for key at version (replacing an older one), then drops the least recently used
  // values while they hold more than the budget. A value larger than the whole budget is not kept.
  void insert(const std::string& key, std::int64_t version, std::shared_ptr<const void> value, std::size_t bytes,
              DerivedValueReads reads = DerivedValueReads::rowsAndMembers);
  // Keeps at most entries values besides the byte budget (dropping the least recently used ones at
  // once); SIZE_MAX for no such limit, as at first.
  void limitEntries(std::size_t entries);

  std::size_t size() const;

private:
  struct Entry {
    std::string key;
    std::int64_t version;
    std::shared_ptr<const void> value;
    std::size_t bytes;
    DerivedValueReads reads;
  };
  using Recency = std::list<Entry>;  // most recently used first

  void erase(Recency::iterator entry);
  void trim();

  const std::size_t byteBudget_;
  std::size_t entryLimit_ = SIZE_MAX;
  mutable std::mutex mutex_;
  Recency recency_;
  std::unordered_map<std::string, Recency::iterator> entries_;
  std::size_t bytes_ = 0;
};

}  // namespace tessivane

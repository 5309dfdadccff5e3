// RegisteredObjects - the objects a context holds, owned and found by their row: root entity and
// primary key.
//
// An import registers hundreds of thousands of objects in one context. A node per object (a hash
// map's) costs an allocation and a first touch of fresh memory each; here the entries lie in one
// table, probed in order from the key's hash, and a removal moves the entries behind it back so
// that no probe sequence is broken. Growing moves the entries into a table twice as large.
// A large table is mapped on its own, in small pages: a large table is fresh memory, whose huge
// pages cost far more to clear than the translations they save (HugePageMemory.h).
// The keys of an entity's new objects are handed out in order, and a fetch in key order registers
// its objects in order too: each root entity keeps a run, an array of the entries of consecutive
// keys from its first one, which such objects join at the end. A run is read in order and needs no
// hash; only the keys that do not follow it (and none above the highest key in the table, so that
// a key lies in one place only) go to the table.
// Used on the owning context's queue only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "platform/core/HugePageMemory.h"
#include "platform/store/ManagedObject.h"

namespace tessivane {

class EntityDescription;
class ManagedObject;

class RegisteredObjects {
public:
  struct Key {
    const EntityDescription* root = nullptr;  // null: an empty entry
    std::int64_t primaryKey = 0;
    friend bool operator==(const Key&, const Key&) = default;
  };
  struct Entry {
    Key key;
    std::unique_ptr<ManagedObject> object;
  };

  // Walks the entries of the table, then those of each run; valid until the table or a run changes.
  template <typename Owner, typename EntryType> class BasicIterator {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Entry;
    using difference_type = std::ptrdiff_t;
    using pointer = EntryType*;
    using reference = EntryType&;

    BasicIterator() = default;
    explicit BasicIterator(Owner* owner) : owner_(owner) { enterSegment(0); }
    reference operator*() const { return *entry_; }
    pointer operator->() const { return entry_; }
    BasicIterator& operator++() {
      ++entry_;
      skipEmpty();
      return *this;
    }
    BasicIterator operator++(int) {
      BasicIterator before = *this;
      ++*this;
      return before;
    }
    friend bool operator==(const BasicIterator& a, const BasicIterator& b) { return a.entry_ == b.entry_; }

  private:
    void enterSegment(std::size_t segment) {
      segment_ = segment;
      const std::span<EntryType> entries = owner_->segment(segment);
      entry_ = entries.data();
      end_ = entries.data() + entries.size();
      skipEmpty();
    }
    // Past the last segment, entry_ is null: the end.
    void skipEmpty() {
      while (entry_ != end_ && entry_->key.root == nullptr) ++entry_;
      if (entry_ != end_) return;
      if (segment_ < owner_->runs_.size()) {
        enterSegment(segment_ + 1);
      } else {
        entry_ = end_ = nullptr;
      }
    }
    Owner* owner_ = nullptr;
    std::size_t segment_ = 0;
    EntryType* entry_ = nullptr;
    EntryType* end_ = nullptr;
  };
  using iterator = BasicIterator<RegisteredObjects, Entry>;
  using const_iterator = BasicIterator<const RegisteredObjects, const Entry>;

  RegisteredObjects() = default;
  ~RegisteredObjects() { clear(); }
  RegisteredObjects(const RegisteredObjects&) = delete;
  RegisteredObjects& operator=(const RegisteredObjects&) = delete;

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  iterator begin() { return iterator(this); }
  iterator end() { return iterator(); }
  const_iterator begin() const { return const_iterator(this); }
  const_iterator end() const { return const_iterator(); }

  // The object registered under key, or null.
  ManagedObject* find(const Key& key) const;
  // The entry of key (key.root not null), made with no object when there was none (then true); its
  // object is to be set before the table changes again.
  std::pair<Entry*, bool> tryEmplace(const Key& key);
  // Takes the entry of key out when it holds object, answering the object (else null).
  std::unique_ptr<ManagedObject> take(const Key& key, const ManagedObject* object);
  // Destroys every object, empties the table (keeping its size for the next objects), drops the runs.
  void clear();
  // Makes the runs large enough for count entries more, shared among them as their entries are now,
  // so that they need not grow (and move their entries) while those come.
  void reserveInRuns(std::size_t count);

private:
  // The entries of one root entity's keys from firstKey on, in key order; an empty entry is a key
  // not registered. No key of the run lies in the table.
  struct Run {
    const EntityDescription* root = nullptr;
    std::int64_t firstKey = 0;
    std::vector<Entry> entries;
    // The highest key of this root put in the table since the run was made, if any: a run grows
    // only past it.
    std::optional<std::int64_t> highestTableKey;

    bool holds(std::int64_t key) const { return key >= firstKey && offsetOf(key) < entries.size(); }
    // key's distance from firstKey (key >= firstKey), which may exceed the range of the key type.
    std::uint64_t offsetOf(std::int64_t key) const {
      return static_cast<std::uint64_t>(key) - static_cast<std::uint64_t>(firstKey);
    }
    // key can join the run at its end, leaving at most maxGap keys between unregistered and none
    // that the table may hold.
    bool canAppend(std::int64_t key) const;
  };
  static constexpr std::int64_t maxGap = 32;
  Run* runOf(const EntityDescription* root);
  const Run* runOf(const EntityDescription* root) const;
  Run& runOrNew(const EntityDescription* root);
  Entry& append(Run& run, const Key& key);
  // The table segment 0, run segment - 1 after it; empty past the last.
  std::span<Entry> segment(std::size_t index);
  std::span<const Entry> segment(std::size_t index) const;

  std::pair<Entry*, bool> tryEmplaceInTable(const Key& key);
  std::size_t slotOf(const Key& key) const;
  std::size_t next(std::size_t slot) const { return (slot + 1) & (entries_.size() - 1); }
  using Table = std::vector<Entry, HugePageAllocator<Entry, MappedPages::small>>;

  void grow();
  // Moves the entries into a table of tableSize entries (a power of two, large enough).
  void rehash(std::size_t tableSize) { moveInto(Table(tableSize)); }
  void moveInto(Table table);
  // At most seven eighths of the table is used.
  static bool fits(std::size_t count, std::size_t tableSize) { return count * 8 <= tableSize * 7; }

  static constexpr std::size_t smallestTable = 16;
  void eraseAt(std::size_t slot);

  // A power of two long, or empty. Read at random places.
  Table entries_;
  std::size_t size_ = 0;  // in the table and the runs
  std::size_t tableCount_ = 0;
  std::vector<Run> runs_;  // a few: one per root entity registered in order
  mutable std::size_t lastRun_ = 0;  // the index of the run found last
};

}  // namespace tessivane

// RegisteredObjects - the objects a context holds, owned and found by their row: root entity and
// primary key.
//
// An import registers hundreds of thousands of objects in one context. A node per object (a hash
// map's) costs an allocation and a first touch of fresh memory each; here the entries lie in one
// table, probed in order from the key's hash, and a removal moves the entries behind it back so
// that no probe sequence is broken. Growing moves the entries into a table twice as large.
// Each entry made is a miss of the caches and of the address translations: the entry of the next key
// of the same entity is fetched ahead. A large table is mapped on its own, in small pages: the table
// of an import is fresh memory, whose huge pages cost far more to clear than the translations they
// save (HugePageMemory.h). A table made ahead (reserveAhead) is made on a helper thread: the system
// clears each of its pages at the first touch, which for the table of a large import costs more
// than moving the entries.
// Used on the owning context's queue only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <future>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "platform/core/HugePageMemory.h"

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

  // Walks the entries in table order; valid until the table changes.
  template <typename EntryType> class BasicIterator {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Entry;
    using difference_type = std::ptrdiff_t;
    using pointer = EntryType*;
    using reference = EntryType&;

    BasicIterator() = default;
    BasicIterator(EntryType* entry, EntryType* end) : entry_(entry), end_(end) { skipEmpty(); }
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
    void skipEmpty() {
      while (entry_ != end_ && entry_->key.root == nullptr) ++entry_;
    }
    EntryType* entry_ = nullptr;
    EntryType* end_ = nullptr;
  };
  using iterator = BasicIterator<Entry>;
  using const_iterator = BasicIterator<const Entry>;

  RegisteredObjects() = default;
  ~RegisteredObjects() { clear(); }
  RegisteredObjects(const RegisteredObjects&) = delete;
  RegisteredObjects& operator=(const RegisteredObjects&) = delete;

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  iterator begin() { return iterator(entries_.data(), entries_.data() + entries_.size()); }
  iterator end() { return iterator(entries_.data() + entries_.size(), entries_.data() + entries_.size()); }
  const_iterator begin() const { return const_iterator(entries_.data(), entries_.data() + entries_.size()); }
  const_iterator end() const {
    return const_iterator(entries_.data() + entries_.size(), entries_.data() + entries_.size());
  }

  // The object registered under key, or null.
  ManagedObject* find(const Key& key) const;
  // The entry of key (key.root not null), made with no object when there was none (then true); its
  // object is to be set before the table changes again.
  std::pair<Entry*, bool> tryEmplace(const Key& key);
  // Takes the entry of key out when it holds object, answering the object (else null).
  std::unique_ptr<ManagedObject> take(const Key& key, const ManagedObject* object);
  // Destroys every object and empties the table, keeping its size for the next objects.
  void clear();
  // Makes the table large enough for count entries, so that it need not grow until it holds them.
  void reserve(std::size_t count);
  // The same, the larger table made on a helper thread: the entries move into it at the next
  // growth, which waits for it if it is not ready yet.
  void reserveAhead(std::size_t count);

private:
  std::size_t slotOf(const Key& key) const;
  void prefetchSlotOf(const Key& key) const;
  std::size_t next(std::size_t slot) const { return (slot + 1) & (entries_.size() - 1); }
  using Table = std::vector<Entry, HugePageAllocator<Entry, MappedPages::small>>;

  void grow();
  // The size of the smallest table that holds count entries, and no smaller than the current one.
  std::size_t tableSizeFor(std::size_t count) const;
  // Moves the entries into a table of tableSize entries (a power of two, large enough).
  void rehash(std::size_t tableSize) { moveInto(Table(tableSize)); }
  void moveInto(Table table);
  // Moves the entries into the table made ahead, once it is ready; false when there is none (or it
  // is too small by now).
  bool takePreparedTable();
  // At most seven eighths of the table is used.
  static bool fits(std::size_t count, std::size_t tableSize) { return count * 8 <= tableSize * 7; }

  static constexpr std::size_t smallestTable = 16;
  void eraseAt(std::size_t slot);

  // A power of two long, or empty. Read at random places.
  Table entries_;
  std::size_t size_ = 0;
  std::future<Table> preparedTable_;  // declared last: a table still being made is awaited first
};

}  // namespace tessivane

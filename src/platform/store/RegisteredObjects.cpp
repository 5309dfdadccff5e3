// RegisteredObjects - the objects a context holds, by root entity and primary key.
#include "platform/store/RegisteredObjects.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <system_error>

#include "platform/store/ManagedObject.h"

namespace tessivane {

// The row keys of one entity are consecutive: the hash spreads them over the whole table.
std::size_t RegisteredObjects::slotOf(const Key& key) const {
  const std::uint64_t mixed =
      (static_cast<std::uint64_t>(key.primaryKey) ^ (std::hash<const void*>{}(key.root) >> 4)) * 0x9E3779B97F4A7C15ULL;
  return static_cast<std::size_t>(mixed >> (64 - std::countr_zero(entries_.size())));
}

ManagedObject* RegisteredObjects::find(const Key& key) const {
  if (size_ == 0) return nullptr;
  for (std::size_t slot = slotOf(key);; slot = next(slot)) {
    const Entry& entry = entries_[slot];
    if (entry.key.root == nullptr) return nullptr;
    if (entry.key == key) return entry.object.get();
  }
}

std::pair<RegisteredObjects::Entry*, bool> RegisteredObjects::tryEmplace(const Key& key) {
  if (!fits(size_ + 1, entries_.size())) grow();
  for (std::size_t slot = slotOf(key);; slot = next(slot)) {
    Entry& entry = entries_[slot];
    if (entry.key == key) return {&entry, false};
    if (entry.key.root == nullptr) {
      entry.key = key;
      ++size_;
      prefetchSlotOf(Key{key.root, static_cast<std::int64_t>(static_cast<std::uint64_t>(key.primaryKey) + 1)});
      return {&entry, true};
    }
  }
}

// Objects are made with the keys of their entity in order, and the hash puts consecutive keys far
// apart: the entry the next key will take is fetched while the caller makes this key's object.
void RegisteredObjects::prefetchSlotOf(const Key& key) const {
  __builtin_prefetch(&entries_[slotOf(key)], 1);
}

std::unique_ptr<ManagedObject> RegisteredObjects::take(const Key& key, const ManagedObject* object) {
  if (size_ == 0) return nullptr;
  for (std::size_t slot = slotOf(key);; slot = next(slot)) {
    Entry& entry = entries_[slot];
    if (entry.key.root == nullptr) return nullptr;
    if (entry.key == key) {
      if (entry.object.get() != object) return nullptr;
      std::unique_ptr<ManagedObject> taken = std::move(entry.object);
      eraseAt(slot);
      return taken;
    }
  }
}

// Moves back the entries after the freed slot that their probe may no longer reach.
void RegisteredObjects::eraseAt(std::size_t slot) {
  entries_[slot] = Entry{};
  --size_;
  std::size_t hole = slot;
  for (std::size_t current = next(hole); entries_[current].key.root != nullptr; current = next(current)) {
    const std::size_t home = slotOf(entries_[current].key);
    // The entry stays when its home lies cyclically in (hole, current].
    const bool reachable = hole <= current ? (hole < home && home <= current) : (hole < home || home <= current);
    if (reachable) continue;
    entries_[hole] = std::move(entries_[current]);
    entries_[current] = Entry{};
    hole = current;
  }
}

std::size_t RegisteredObjects::tableSizeFor(std::size_t count) const {
  std::size_t tableSize = std::max(entries_.size(), smallestTable);
  while (!fits(count, tableSize)) tableSize *= 2;
  return tableSize;
}

void RegisteredObjects::reserve(std::size_t count) {
  if (!fits(count, entries_.size())) rehash(tableSizeFor(count));
}

void RegisteredObjects::reserveAhead(std::size_t count) {
  if (fits(count, entries_.size())) return;
  const std::size_t tableSize = tableSizeFor(count);
  try {
    preparedTable_ = std::async(std::launch::async, [tableSize] { return Table(tableSize); });
  } catch (const std::system_error&) {
    reserve(count);  // no thread to spare
  }
}

void RegisteredObjects::grow() {
  if (takePreparedTable()) return;
  rehash(entries_.empty() ? smallestTable : entries_.size() * 2);
}

// Waiting for the table costs no more than the growths it saves: the helper has been clearing it
// since reserveAhead, and each growth clears a table of its own on this thread.
bool RegisteredObjects::takePreparedTable() {
  if (!preparedTable_.valid()) return false;
  Table table = preparedTable_.get();
  if (!fits(size_ + 1, table.size())) return false;
  moveInto(std::move(table));
  return true;
}

void RegisteredObjects::moveInto(Table table) {
  Table old = std::exchange(entries_, std::move(table));
  for (Entry& entry : old) {
    if (entry.key.root == nullptr) continue;
    std::size_t slot = slotOf(entry.key);
    while (entries_[slot].key.root != nullptr) slot = next(slot);
    entries_[slot] = std::move(entry);
  }
}

void RegisteredObjects::clear() {
  if (size_ == 0) return;
  for (Entry& entry : entries_) entry = Entry{};
  size_ = 0;
}

}  // namespace tessivane

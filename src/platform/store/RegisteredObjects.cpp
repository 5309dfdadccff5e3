// RegisteredObjects - the objects a context holds, by root entity and primary key.
#include "platform/store/RegisteredObjects.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <utility>

#include "platform/store/ManagedObject.h"

namespace tessivane {

// The row keys of one entity are consecutive: the hash spreads them over the whole table.
std::size_t RegisteredObjects::slotOf(const Key& key) const {
  const std::uint64_t mixed =
      (static_cast<std::uint64_t>(key.primaryKey) ^ (std::hash<const void*>{}(key.root) >> 4)) * 0x9E3779B97F4A7C15ULL;
  // The product's top bits choose the slot: with 16 entries the shift is 60, leaving 0 to 15. The
  // table must not be empty here, so callers check tableCount_ or grow it first.
  return static_cast<std::size_t>(mixed >> (64 - std::countr_zero(entries_.size())));
}

// The keys the run would cover, from its end to key, lie above every key of the table.
bool RegisteredObjects::Run::canAppend(std::int64_t key) const {
  if (entries.empty()) return !highestTableKey || key > *highestTableKey;
  // Compared as distances from firstKey, which the key type may not hold near its limits.
  if (key < firstKey) return false;
  // With firstKey 10 and five entries the run covers 10 to 14 and end is 5. Key 47 has offset 37,
  // a gap of 32, and may join; key 48 may not. A table key of 15 or more bars both, as growing
  // could cover a key the table holds.
  const std::uint64_t end = entries.size();
  const std::uint64_t offset = offsetOf(key);
  const bool endAboveTable = !highestTableKey || *highestTableKey < firstKey || offsetOf(*highestTableKey) < end;
  return offset >= end && offset - end <= static_cast<std::uint64_t>(maxGap) && endAboveTable;
}

RegisteredObjects::Run* RegisteredObjects::runOf(const EntityDescription* root) {
  // Dropping const is sound because this overload was called on a non-const object.
  return const_cast<Run*>(std::as_const(*this).runOf(root));
}

// Objects of one entity tend to come one after the other: the run found last is tried first.
const RegisteredObjects::Run* RegisteredObjects::runOf(const EntityDescription* root) const {
  // The bound check matters after clear, which drops the runs but leaves lastRun_ as it was.
  if (lastRun_ < runs_.size() && runs_[lastRun_].root == root) return &runs_[lastRun_];
  for (std::size_t index = 0; index < runs_.size(); ++index) {
    if (runs_[index].root != root) continue;
    lastRun_ = index;
    return &runs_[index];
  }
  return nullptr;
}

RegisteredObjects::Run& RegisteredObjects::runOrNew(const EntityDescription* root) {
  if (Run* run = runOf(root)) return *run;
  // Adding a run may move the others, so a Run pointer or reference must not be kept across this
  // call.
  Run& run = runs_.emplace_back();
  run.root = root;
  return run;
}

RegisteredObjects::Entry& RegisteredObjects::append(Run& run, const Key& key) {
  // firstKey is set before offsetOf uses it, so a first key gets offset 0 and one entry. When key
  // 17 joins a run of 10 to 14, its offset 7 makes eight entries, and those of 15 and 16 stay
  // empty until their keys are registered.
  if (run.entries.empty()) run.firstKey = key.primaryKey;
  run.entries.resize(static_cast<std::size_t>(run.offsetOf(key.primaryKey)) + 1);
  Entry& entry = run.entries.back();
  entry.key = key;
  ++size_;
  return entry;
}

std::span<RegisteredObjects::Entry> RegisteredObjects::segment(std::size_t index) {
  if (index == 0) return entries_;
  if (index <= runs_.size()) return runs_[index - 1].entries;
  return {};
}

std::span<const RegisteredObjects::Entry> RegisteredObjects::segment(std::size_t index) const {
  if (index == 0) return entries_;
  if (index <= runs_.size()) return runs_[index - 1].entries;
  return {};
}

ManagedObject* RegisteredObjects::find(const Key& key) const {
  // A key within the run's range is answered by the run alone. An empty entry there means not
  // registered, with no need to look in the table.
  if (const Run* run = runOf(key.root); run != nullptr && run->holds(key.primaryKey)) {
    const Entry& entry = run->entries[static_cast<std::size_t>(run->offsetOf(key.primaryKey))];
    return entry.key.root != nullptr ? entry.object.get() : nullptr;
  }
  if (tableCount_ == 0) return nullptr;
  // The probe ends because at least one eighth of the table stays empty.
  for (std::size_t slot = slotOf(key);; slot = next(slot)) {
    const Entry& entry = entries_[slot];
    if (entry.key.root == nullptr) return nullptr;
    if (entry.key == key) return entry.object.get();
  }
}

// Tries the run's range, then its end, then the table. With a run of 10 to 14, key 12 uses its own
// entry, 20 extends the run, and 100 is too far off and goes to the table. From then on 21 goes
// there too, since highestTableKey is 100.
std::pair<RegisteredObjects::Entry*, bool> RegisteredObjects::tryEmplace(const Key& key) {
  Run& run = runOrNew(key.root);
  if (run.holds(key.primaryKey)) {
    Entry& entry = run.entries[static_cast<std::size_t>(run.offsetOf(key.primaryKey))];
    if (entry.key.root != nullptr) return {&entry, false};
    entry.key = key;
    ++size_;
    return {&entry, true};
  }
  if (run.canAppend(key.primaryKey)) return {&append(run, key), true};
  const auto emplaced = tryEmplaceInTable(key);
  // take does not lower this bound, so it may outlast its key. That can only keep keys out of the
  // run, never let it cover one the table holds.
  if (emplaced.second) run.highestTableKey = std::max(run.highestTableKey.value_or(key.primaryKey), key.primaryKey);
  return emplaced;
}

std::pair<RegisteredObjects::Entry*, bool> RegisteredObjects::tryEmplaceInTable(const Key& key) {
  // Growing comes before probing, as it would move the entry found. A table of 16 takes 14 entries
  // and doubles for the 15th, even if the key turns out to be present.
  if (!fits(tableCount_ + 1, entries_.size())) grow();
  for (std::size_t slot = slotOf(key);; slot = next(slot)) {
    Entry& entry = entries_[slot];
    if (entry.key == key) return {&entry, false};
    if (entry.key.root == nullptr) {
      entry.key = key;
      ++tableCount_;
      ++size_;
      return {&entry, true};
    }
  }
}

std::unique_ptr<ManagedObject> RegisteredObjects::take(const Key& key, const ManagedObject* object) {
  if (Run* run = runOf(key.root); run != nullptr && run->holds(key.primaryKey)) {
    Entry& entry = run->entries[static_cast<std::size_t>(run->offsetOf(key.primaryKey))];
    if (entry.key.root == nullptr || entry.object.get() != object) return nullptr;
    std::unique_ptr<ManagedObject> taken = std::move(entry.object);
    // The entry is emptied in place, not erased, because the position of every later key in the
    // run is its distance from firstKey.
    entry = Entry{};
    --size_;
    return taken;
  }
  if (tableCount_ == 0) return nullptr;
  for (std::size_t slot = slotOf(key);; slot = next(slot)) {
    Entry& entry = entries_[slot];
    if (entry.key.root == nullptr) return nullptr;
    if (entry.key == key) {
      if (entry.object.get() != object) return nullptr;
      // The object is moved out first: eraseAt overwrites the entry and would destroy it.
      std::unique_ptr<ManagedObject> taken = std::move(entry.object);
      eraseAt(slot);
      return taken;
    }
  }
}

// Moves back the entries after the freed slot that their probe may no longer reach.
void RegisteredObjects::eraseAt(std::size_t slot) {
  entries_[slot] = Entry{};
  --tableCount_;
  --size_;
  // With 16 slots, a hole at 14 and an entry at 1 that wrapped around, a home of 15 lets the entry
  // stay, since its probe starts after the hole. A home of 13 makes it move to 14, and slot 1
  // becomes the next hole. The first empty entry ends the work, as no probe goes beyond it.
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

void RegisteredObjects::reserveInRuns(std::size_t count) {
  std::size_t inRuns = 0;
  for (const Run& run : runs_) inRuns += run.entries.size();
  // Without entries there are no proportions to share by, and the division below would be by zero.
  if (inRuns == 0) return;
  for (Run& run : runs_) {
    // For a count of 200, runs of 300 and 100 entries get 150 and 50 more. Empty entries within a
    // run count towards its share.
    const auto share = static_cast<std::size_t>(static_cast<double>(count) * run.entries.size() / inRuns);
    run.entries.reserve(run.entries.size() + share);
  }
}

void RegisteredObjects::grow() { rehash(entries_.empty() ? smallestTable : entries_.size() * 2); }

void RegisteredObjects::moveInto(Table table) {
  // The new table goes in before any entry is placed, because slotOf and next work from the size
  // of entries_. Keys are already distinct, so the first empty slot will do, and the counts stay
  // unchanged.
  Table old = std::exchange(entries_, std::move(table));
  for (Entry& entry : old) {
    if (entry.key.root == nullptr) continue;
    std::size_t slot = slotOf(entry.key);
    while (entries_[slot].key.root != nullptr) slot = next(slot);
    entries_[slot] = std::move(entry);
  }
}

void RegisteredObjects::clear() {
  runs_.clear();
  // When the table holds nothing, the walk over all its slots is skipped.
  if (tableCount_ != 0)
    for (Entry& entry : entries_) entry = Entry{};
  tableCount_ = 0;
  size_ = 0;
}

}  // namespace tessivane

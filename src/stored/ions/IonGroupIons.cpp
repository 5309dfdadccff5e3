// IonGroup - its set of chromatographic ions and their quantities.
#include <algorithm>
#include <unordered_set>

#include <fmt/format.h>

#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/IonGroup.h"
#include "stored/IonVolumeGroup.h"
#include "stored/LogCategory.h"
#include "stored/groups/ArchivedObjectURIs.h"
#include "stored/ions/ChromatographicIonArchive.h"

namespace tessivane {

IonGroup::~IonGroup() {
  // The observer holds a raw pointer to this group, so it is cancelled before the rest is torn
  // down.
  outsideIonChanges_.cancel();
  dropIonCache();
}

// Ions are shared and can outlive the cache, so their context pointer is cleared before the cache
// lets go of them. The next call of ionSet() reads the archive again.
void IonGroup::dropIonCache() const {
  if (ionCache_)
    for (const std::shared_ptr<ChromatographicIon>& ion : *ionCache_) ion->setManagedObjectContext(nullptr);
  ionCache_.reset();
}

// Assignment cannot fail for a group in its context; an ion that could not be assigned would stay
// in the set without the group.
void IonGroup::stampIons(const ChromatographicIonSet& ions) {
  for (const std::shared_ptr<ChromatographicIon>& ion : ions) ignoreResult(ion->assignTo(this), "an ion that could not be assigned stays in the set without the group");
}

// The set is unarchived on first use and then served from the cache. The returned reference points
// into that cache, so it ends when the cache is dropped; methods that change the set work on a
// copy.
const ChromatographicIonSet& IonGroup::ionSet() const {
  if (ionCache_) return *ionCache_;
  // The empty set is put in place before reading, so an archive that cannot be read is logged once
  // and then counts as empty until the cache is dropped.
  ionCache_.emplace();
  std::optional<ArchivedBytes> archive = ions();
  if (archive && !archive->bytes.empty()) {
    ArchivedObjectURIScope scope(managedObjectContext()->persistentStoreCoordinator());
    Expected<ChromatographicIonSet> read = unarchivedIonSet(archive->bytes);
    if (read) {
      *ionCache_ = std::move(*read);
      const_cast<IonGroup*>(this)->stampIons(*ionCache_);
    } else {
      logError(storedLogCategory, fmt::format("The ions of {} cannot be read: {}", objectID().uriRepresentation(),
                                              read.error().message()));
    }
  }
  watchForOutsideIonChanges();
  return *ionCache_;
}

void IonGroup::watchForOutsideIonChanges() const {
  // One observation serves for as long as it is active, also after the cache has been dropped and
  // filled again.
  if (outsideIonChanges_.isActive()) return;
  auto* self = const_cast<IonGroup*>(this);
  outsideIonChanges_ = self->observe(std::string(Keys::ions), [self](const Change&) {
    if (!self->writingIons_) self->dropIonCache();
  });
}

// Archive, cache and stored value are brought in line here, for every method that changes the set.
// Callers assign or release the ions beforehand, so that the archive is made from their new state.
void IonGroup::storeIonSet(ChromatographicIonSet ions) {
  // Null entries must go first: dropIonCache() and the searches call through each pointer without
  // a test.
  std::erase(ions, nullptr);
  // The archive has to be made before the set is moved into the cache further down.
  Data archive = archivedIonSet(ions);
  // The ions that leave the set let go of the group's context; those that stay keep it.
  if (ionCache_) {
    // Membership goes by object, not by ID. With A, B and C cached and B, C and D coming in, A
    // alone loses its context.
    const std::unordered_set<const ChromatographicIon*> staying = [&ions] {
      std::unordered_set<const ChromatographicIon*> members;
      members.reserve(ions.size());
      for (const std::shared_ptr<ChromatographicIon>& ion : ions) members.insert(ion.get());
      return members;
    }();
    for (const std::shared_ptr<ChromatographicIon>& ion : *ionCache_)
      if (!staying.contains(ion.get())) ion->setManagedObjectContext(nullptr);
  }
  ionCache_ = std::move(ions);
  watchForOutsideIonChanges();
  // While the flag is up, the observer leaves the cache alone; otherwise a change reported during
  // this write would drop the set that was just installed.
  writingIons_ = true;
  setPrimitiveValue(Keys::ions, std::optional<ArchivedBytes>(ArchivedBytes{std::move(archive)}));
  writingIons_ = false;
}

void IonGroup::setIonSet(ChromatographicIonSet ions) {
  // Ions that the new set leaves out lose their context in storeIonSet() but are not released from
  // the group, as removeIons() would do.
  stampIons(ions);
  storeIonSet(std::move(ions));
}

std::shared_ptr<ChromatographicIon> IonGroup::ionWith(const std::optional<Uuid>& id) const {
  if (!id) return nullptr;
  for (const std::shared_ptr<ChromatographicIon>& ion : ionSet())
    if (ion->id() == *id) return ion;
  return nullptr;
}

void IonGroup::addIon(const std::shared_ptr<ChromatographicIon>& ion) {
  if (!ion) return;
  addIons({ion});
}

void IonGroup::addIons(const ChromatographicIonSet& ions) {
  // A list that is empty or holds nothing but nulls returns before the store is touched.
  if (std::ranges::none_of(ions, [](const auto& ion) { return ion != nullptr; })) return;
  ChromatographicIonSet united = ionSet();
  // Members are told apart by a set, so that adding a whole file of ions stays linear.
  std::unordered_set<const ChromatographicIon*> members;
  members.reserve(united.size() + ions.size());
  for (const std::shared_ptr<ChromatographicIon>& ion : united) members.insert(ion.get());
  for (const std::shared_ptr<ChromatographicIon>& ion : ions) {
    if (!ion) continue;
    ignoreResult(ion->assignTo(this), "an ion that could not be assigned stays in the set without the group");
    // An ion that is already a member is assigned again but not added twice: adding B, C and C to
    // A and B gives A, B and C.
    if (members.insert(ion.get()).second) united.push_back(ion);
  }
  storeIonSet(std::move(united));
}

void IonGroup::removeIons(const ChromatographicIonSet& ions) {
  if (ions.empty()) return;
  ChromatographicIonSet rest = ionSet();
  // Ions are matched by pointer, so another object with the same ID stays in the set;
  // removeIonWith() matches by ID.
  std::erase_if(rest, [&](const auto& ion) { return std::ranges::find(ions, ion) != ions.end(); });
  for (const std::shared_ptr<ChromatographicIon>& ion : ions)
    if (ion) ignoreResult(ion->assignTo(nullptr), "an ion that could not be released keeps its group, which only labels it");
  storeIonSet(std::move(rest));
}

void IonGroup::removeIonWith(const std::optional<Uuid>& id) {
  if (!id) return;
  ChromatographicIonSet rest = ionSet();
  // std::erase_if applies the predicate once to each element, so releasing the ion inside it
  // happens once. The set is stored again even when no ion had the ID.
  std::erase_if(rest, [&](const std::shared_ptr<ChromatographicIon>& ion) {
    if (ion->id() != *id) return false;
    ignoreResult(ion->assignTo(nullptr), "an ion that could not be released keeps its group, which only labels it");
    return true;
  });
  storeIonSet(std::move(rest));
}

// The same ion objects are passed back, so none loses its context; the effect is a fresh archive
// with their changed values.
void IonGroup::ionsDidChangeInPlace() { storeIonSet(ionSet()); }

ChromatographicIonSet IonGroup::sortedChromatographicIons() const {
  ChromatographicIonSet sorted = ionSet();
  // The sort works on a copy and is stable: the stored order is untouched, and ions of equal m/z
  // keep their order in the set.
  std::ranges::stable_sort(sorted, [](const auto& a, const auto& b) { return a->mz() < b->mz(); });
  return sorted;
}

// Quantities

IonVolumeGroup* IonGroup::ionVolumeGroupForChromatogram(const Chromatogram* chromatogram) const {
  if (chromatogram == nullptr) return nullptr;
  // A group that has been deleted may still be listed in the relationship, so deleted ones are
  // skipped.
  for (IonVolumeGroup* group : ionVolumeGroups())
    if (group != nullptr && !group->isDeleted() && group->chromatogram() == chromatogram) return group;
  return nullptr;
}

// The deletion is made in the context and left for the caller to save. A failure is logged and not
// returned, so callers carry on.
void IonGroup::removeIonQuantitiesForChromatogram(Chromatogram* chromatogram) {
  IonVolumeGroup* group = ionVolumeGroupForChromatogram(chromatogram);
  if (group == nullptr) return;
  if (Expected<void> deleted = managedObjectContext()->deleteObject(group); !deleted)
    logError(storedLogCategory, fmt::format("The ion quantities of {} could not be deleted: {}",
                                            objectID().uriRepresentation(), deleted.error().message()));
}

// Lifecycle

void IonGroup::awakeFromInsert() {
  StoredObject::awakeFromInsert();
  setIonSet({});
}

void IonGroup::awakeFromFetch() {
  StoredObject::awakeFromFetch();
  // Ions cached before the fetch may no longer match the stored value, so they are dropped before
  // the members count is refreshed.
  dropIonCache();
  refreshMembersCount();
}

void IonGroup::didTurnIntoFault() {
  StoredObject::didTurnIntoFault();
  dropIonCache();
}

void IonGroup::didSetPrimitiveValueForKey(std::string_view key) {
  StoredObject::didSetPrimitiveValueForKey(key);
  if (key == Keys::ions) dropIonCache();
}

}  // namespace tessivane

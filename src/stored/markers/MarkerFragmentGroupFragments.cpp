// MarkerFragmentGroup - its set of marker fragments.
#include <algorithm>
#include <cstddef>
#include <deque>
#include <mutex>
#include <unordered_map>
#include <utility>

#include <fmt/format.h>

#include "platform/core/Log.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/LogCategory.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/groups/ArchivedObjectURIs.h"
#include "stored/markers/MarkerFragmentArchive.h"

namespace tessivane {
namespace {

// The m/z of each fragment (the first of an id) of the last few fragment sets read, by their
// archive's bytes.
class ArchivedFragmentMzValues {
public:
  using MzValues = std::unordered_map<Uuid, double>;

  // Allocated once and never destroyed, so it remains usable while static objects are torn down at
  // exit. Every group shares this one table, hence the lock in find and keep.
  static ArchivedFragmentMzValues& shared() {
    static auto* const values = new ArchivedFragmentMzValues;
    return *values;
  }

  // The m/z of id in the set of archive (none when it holds no such fragment); nothing when no set
  // of those bytes is kept.
  std::optional<std::optional<double>> find(const Data& archive, const Uuid& id) const {
    std::lock_guard lock(mutex_);
    for (const auto& [bytes, values] : kept_) {
      if (bytes != archive) continue;
      // Returned empty but wrapped, this says that the set is known and lacks the id, which spares
      // the caller decoding the archive to learn the same.
      std::optional<double> mz;
      if (const auto found = values.find(id); found != values.end()) mz = found->second;
      return std::make_optional(mz);
    }
    return std::nullopt;
  }
  // emplace ignores an id already present, so the first fragment of an id counts, as in
  // markerFragmentWith. The values are gathered before locking, which keeps the locked part short.
  void keep(Data archive, const MarkerFragmentSet& fragments) {
    MzValues values;
    for (const std::shared_ptr<MarkerFragment>& fragment : fragments)
      values.emplace(fragment->id(), fragment->mzValue());
    std::lock_guard lock(mutex_);
    kept_.emplace_front(std::move(archive), std::move(values));
    // Sets leave in the order they came, however often they are found: with four kept, a fifth
    // pushes out the oldest.
    if (kept_.size() > keptSets) kept_.pop_back();
  }

private:
  static constexpr std::size_t keptSets = 4;
  mutable std::mutex mutex_;
  std::deque<std::pair<Data, MzValues>> kept_;
};

}  // namespace

MarkerFragmentGroup::~MarkerFragmentGroup() {
  // Cancelled first, because the observer's callback holds a plain pointer to this group.
  outsideChanges_.cancel();
  dropCache();
}

// Forgets the decoded set, so that the next fragmentList reads the attribute again. Fragments
// still held elsewhere lose their context. Unarchived changes are lost too, so a caller that lets
// the group live on must also clear archiveIsStale_: otherwise archiveIfStale would find no set
// and clear the attribute.
void MarkerFragmentGroup::dropCache() const {
  if (cache_)
    for (const std::shared_ptr<MarkerFragment>& fragment : *cache_) fragment->setManagedObjectContext(nullptr);
  cache_.reset();
  cacheLoaded_ = false;
}

// Expects no null pointers: storeFragments erases them beforehand, and the archive reader rejects
// such members.
void MarkerFragmentGroup::stamp(const MarkerFragmentSet& fragments) const {
  for (const std::shared_ptr<MarkerFragment>& fragment : fragments) {
    fragment->setManagedObjectContext(managedObjectContext());
    fragment->setMarkerFragmentGroupID(objectID());
  }
}

// Decodes the set on first use and returns a reference into cache_, which storeFragments and
// dropCache invalidate; methods that change the set therefore work on a copy. A missing set and an
// empty one look the same here, and markerFragments tells them apart.
const MarkerFragmentSet& MarkerFragmentGroup::fragmentList() const {
  static const MarkerFragmentSet noFragments;
  if (!cacheLoaded_) {
    // Set before the read, so that an archive that cannot be decoded is not tried again until
    // dropCache resets the flag.
    cacheLoaded_ = true;
    std::optional<ArchivedBytes> archive = primitiveValue<std::optional<ArchivedBytes>>(Keys::markerFragments);
    if (archive && !archive->bytes.empty()) {
      ManagedObjectContext* context = managedObjectContext();
      // Has to be open while the archive is decoded, since it supplies the coordinator for the
      // object URIs inside.
      ArchivedObjectURIScope scope(context != nullptr ? context->persistentStoreCoordinator() : nullptr);
      Expected<MarkerFragmentSet> read = unarchivedMarkerFragmentSet(archive->bytes);
      if (read) {
        stamp(*read);
        cache_ = std::move(*read);
      } else {
        logError(storedLogCategory, fmt::format("The marker fragments of {} cannot be read: {}",
                                                objectID().uriRepresentation(), read.error().message()));
      }
    }
    watchForOutsideChanges();
  }
  return cache_ ? *cache_ : noFragments;
}

std::optional<MarkerFragmentSet> MarkerFragmentGroup::markerFragments() const {
  // Called only to load the set. The optional returned next is a copy, but its pointers lead to
  // the same fragments.
  fragmentList();
  return cache_;
}

void MarkerFragmentGroup::watchForOutsideChanges() const {
  // One observer is enough for the life of the group, though both loading and storing ask for it.
  if (outsideChanges_.isActive()) return;
  auto* self = const_cast<MarkerFragmentGroup*>(this);
  outsideChanges_ = self->observe(std::string(Keys::markerFragments), [self](const Change&) {
    // The group's own announcements arrive with this flag set and must not drop a set that is
    // newer than the attribute. Any other change means the attribute was replaced, so the decoded
    // set and its stale mark are both void.
    if (self->writingArchive_) return;
    self->dropCache();
    self->archiveIsStale_ = false;
  });
}

// The setter and the add and remove methods all end here, so stamping, detaching and marking as
// changed happen in one place.
void MarkerFragmentGroup::storeFragments(std::optional<MarkerFragmentSet> fragments) {
  if (fragments) {
    // Must come before stamp, which dereferences each pointer.
    std::erase(*fragments, nullptr);
    stamp(*fragments);
  }
  // Fragments that leave the set keep their group ID but no longer this group's context.
  if (cache_)
    for (const std::shared_ptr<MarkerFragment>& old : *cache_)
      if (!fragments || std::ranges::find(*fragments, old) == fragments->end()) old->setManagedObjectContext(nullptr);
  // The old set is replaced only after the loop above has compared it with the new one; a fragment
  // found in both, by pointer, keeps its context.
  cache_ = std::move(fragments);
  cacheLoaded_ = true;
  watchForOutsideChanges();
  fragmentsDidChange();
}

// The attribute is marked changed and archived when the context saves, so that a run of changes
// to members costs one archive.
void MarkerFragmentGroup::fragmentsDidChange() {
  archiveIsStale_ = true;
  // Without the flag, the observer would answer the announcement below by dropping the set just
  // stored.
  writingArchive_ = true;
  willChangeValueForKey(Keys::markerFragments);
  didChangeValueForKey(Keys::markerFragments);
  writingArchive_ = false;
}

void MarkerFragmentGroup::markerFragmentDidChange() {
  // With no set loaded there is nothing to archive, and a stale mark would make archiveIfStale
  // clear the attribute.
  if (cacheLoaded_) fragmentsDidChange();
}

// Writes the decoded set to the attribute if it has changed since. It runs before a save, before
// keyed access to the attribute and before a copy is made.
void MarkerFragmentGroup::archiveIfStale() {
  if (!archiveIsStale_) return;
  // Cleared before the write, so that a nested call returns at once.
  archiveIsStale_ = false;
  std::optional<ArchivedBytes> archive;
  if (cache_) archive = ArchivedBytes{archivedMarkerFragmentSet(*cache_)};
  writingArchive_ = true;
  setPrimitiveValue(Keys::markerFragments, std::move(archive));
  writingArchive_ = false;
}

void MarkerFragmentGroup::setMarkerFragments(std::optional<MarkerFragmentSet> fragments) {
  storeFragments(std::move(fragments));
}

void MarkerFragmentGroup::addMarkerFragment(const std::shared_ptr<MarkerFragment>& fragment) {
  // The context first: a fragment of another context is not resolved off that context's queue.
  if (!fragment || managedObjectContext() == nullptr) return;
  if (fragment->managedObjectContext() != managedObjectContext()) return;
  if (fragment->markerFragmentGroup() != this) return;
  fragment->setMarkerFragmentGroup(this);
  MarkerFragmentSet united = fragmentList();
  if (std::ranges::find(united, fragment) == united.end()) united.push_back(fragment);
  storeFragments(std::move(united));
}

void MarkerFragmentGroup::addMarkerFragments(const MarkerFragmentSet& fragments) {
  ManagedObjectContext* context = managedObjectContext();
  if (context == nullptr) return;
  MarkerFragmentSet selected;
  for (const std::shared_ptr<MarkerFragment>& fragment : fragments)
    if (fragment && fragment->managedObjectContext() == context) selected.push_back(fragment);
  // Null fragments and those of another context were passed over; if none remains, the attribute
  // is not even marked changed.
  if (selected.empty()) return;
  const bool hadSet = markerFragments().has_value();
  MarkerFragmentSet united = fragmentList();
  for (const std::shared_ptr<MarkerFragment>& fragment : selected) {
    fragment->setMarkerFragmentGroup(this);
    if (!hadSet || std::ranges::find(united, fragment) == united.end()) united.push_back(fragment);
  }
  storeFragments(std::move(united));
}

void MarkerFragmentGroup::removeMarkerFragments(const MarkerFragmentSet& fragments) {
  // Storing nullopt keeps a missing set missing instead of making it empty, though the attribute
  // is still marked changed.
  if (!markerFragments()) {
    storeFragments(std::nullopt);
    return;
  }
  MarkerFragmentSet rest = fragmentList();
  // Compares pointers, so a copy with the same values does not remove the member.
  std::erase_if(rest, [&](const auto& fragment) { return std::ranges::find(fragments, fragment) != fragments.end(); });
  storeFragments(std::move(rest));
}

void MarkerFragmentGroup::removeMarkerFragmentWith(const std::optional<Uuid>& id) {
  if (!id) return;
  if (!markerFragments()) {
    storeFragments(std::nullopt);
    return;
  }
  MarkerFragmentSet rest = fragmentList();
  // Removes every fragment with this id, whereas markerFragmentWith returns just the first.
  std::erase_if(rest, [&](const std::shared_ptr<MarkerFragment>& fragment) { return fragment->id() == *id; });
  storeFragments(std::move(rest));
}

std::shared_ptr<MarkerFragment> MarkerFragmentGroup::markerFragmentWith(const Uuid& id) const {
  for (const std::shared_ptr<MarkerFragment>& fragment : fragmentList())
    if (fragment->id() == id) return fragment;
  return nullptr;
}

std::optional<double> MarkerFragmentGroup::markerFragmentMzValueWith(const Uuid& id) const {
  std::optional<ArchivedBytes> archive;
  // Until this object has decoded its set, the shared table may answer for it if the archive's
  // bytes are the same. Once loaded, the set itself is asked, as it may hold changes not yet
  // archived.
  if (!cacheLoaded_) {
    archive = primitiveValue<std::optional<ArchivedBytes>>(Keys::markerFragments);
    if (archive && !archive->bytes.empty())
      if (std::optional<std::optional<double>> kept = ArchivedFragmentMzValues::shared().find(archive->bytes, id))
        return *kept;
  }
  // On a miss this decodes the archive and fills cache_, so the values kept below belong to the
  // bytes fetched above.
  const std::shared_ptr<MarkerFragment> fragment = markerFragmentWith(id);
  // Only a set read from the archive is kept: one that cannot be read is looked at (and logged)
  // every time, as markerFragmentWith does.
  if (archive && !archive->bytes.empty() && cache_)
    ArchivedFragmentMzValues::shared().keep(std::move(archive->bytes), *cache_);
  if (!fragment) return std::nullopt;
  return fragment->mzValue();
}

std::vector<double> MarkerFragmentGroup::markerFragmentsMZValues() const {
  std::vector<double> values;
  values.reserve(fragmentList().size());
  for (const std::shared_ptr<MarkerFragment>& fragment : fragmentList()) values.push_back(fragment->mzValue());
  return values;
}

std::int64_t MarkerFragmentGroup::numberOfFragments() const {
  return static_cast<std::int64_t>(fragmentList().size());
}

// Adds up the times of all fragments: three fragments with 2, 0 and 4 times give 6.
std::int64_t MarkerFragmentGroup::numberOfFragmentCorrelationTimes() const {
  std::int64_t count = 0;
  for (const std::shared_ptr<MarkerFragment>& fragment : fragmentList())
    count += static_cast<std::int64_t>(fragment->correlationBasedTimesInChromatograms().size());
  return count;
}

// Lifecycle

void MarkerFragmentGroup::awakeFromFetch() {
  StoredObject::awakeFromFetch();
  dropCache();
  archiveIsStale_ = false;
}

void MarkerFragmentGroup::willSave() {
  StoredObject::willSave();
  // Pending changes have to reach the attribute before the save; a deleted group needs no archive.
  if (!isDeleted()) archiveIfStale();
}

void MarkerFragmentGroup::willAccessValueForKey(std::string_view key) {
  StoredObject::willAccessValueForKey(key);
  // Lets a reader of the attribute see pending changes without waiting for a save.
  if (key == Keys::markerFragments) archiveIfStale();
}

// A refresh that merges keeps the object loaded: its set stays unless the merge replaced the
// archive (which the observer of outside changes hears), so that the fragments it handed out keep
// reporting their changes.
void MarkerFragmentGroup::didTurnIntoFault() {
  StoredObject::didTurnIntoFault();
  if (!isFault()) return;
  dropCache();
  archiveIsStale_ = false;
}

// Both descriptions show the fragment count and so depend on the set. The arrays are static
// because the returned span merely points to them.
std::span<const std::string_view> MarkerFragmentGroup::keysAffectingValueForKey(std::string_view key) const {
  static constexpr std::string_view members[] = {Keys::markerFragments};
  static constexpr std::string_view name[] = {Keys::name};
  if (key == "objectDescription" || key == "shortObjectDescription") return members;
  if (key == "objectName") return name;
  return StoredObject::keysAffectingValueForKey(key);
}

void MarkerFragmentGroup::didSetPrimitiveValueForKey(std::string_view key) {
  StoredObject::didSetPrimitiveValueForKey(key);
  if (key != Keys::markerFragments) return;
  dropCache();
  archiveIsStale_ = false;
}

}  // namespace tessivane

// DataCollection - membership by class, the object lists of the list view and the lifecycle.
#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "foundations/ProcessServices.h"
#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/ops/MainQueue.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/DataCollection.h"
#include "stored/LogCategory.h"
#include "stored/SpectrumSingle.h"
#include "stored/SpectrumView.h"
#include "stored/collections/CollectionObjectRetrieval.h"
#include "stored/collections/DataCollectionPanes.h"
#include "stored/runs/ChromatogramInfoText.h"

namespace tessivane {

// The state of the two in-memory lists. It is held by a shared_ptr so that a weak_ptr to it can
// tell posted blocks and running fetches whether the collection still exists; a lasting strong
// copy held elsewhere would defeat that check.
struct DataCollection::Lists {
  ObjectSet library;
  ObjectSet created;
  // Both flags start true, so the first read of a list fetches it. They are cleared when a refresh
  // starts, not when its results have arrived.
  bool requiresLibraryRegeneration = true;
  bool requiresDataRegeneration = true;
  // True from posting a library refresh until it runs, so that repeated reads in between post one
  // refresh and not one each.
  bool libraryRefreshPosted = false;
  // While a list view is attached a group change refetches at once; otherwise it sets the flag and
  // the next read does the work.
  bool listViewAttached = false;
};

DataCollection::DataCollection(const ManagedObjectInit& init) : StoredObject(init), lists_(std::make_shared<Lists>()) {}

DataCollection::~DataCollection() = default;

// ---- members

std::span<const std::string_view> DataCollection::relationshipKeys() {
  // The order here is the order in which members() lists the objects.
  static constexpr std::string_view keys[] = {
      Keys::spectra,          Keys::chromatograms,          Keys::ionGroups,
      Keys::databaseSearchResults, Keys::sequences,         Keys::chromatogramGroups,
      Keys::normIonGroups,    Keys::markerFragmentGroups,   Keys::molecularMarkerGroups,
      Keys::molecularReferenceGroups, Keys::proteinGroups,  Keys::databaseSearchJoins,
      Keys::precursorListGroups, Keys::spectrumViews,       Keys::chromatogramMaps,
      Keys::chromatogramAlignments};
  return keys;
}

// Picks the relationship by comparing class names for equality, so an object of a subclass does
// not match a relationship to its base class. The first to-many match in the entity's order wins;
// nullptr means that the object cannot be a member.
const RelationshipDescription* DataCollection::relationshipTaking(const ManagedObject& object) const {
  const std::string& className = object.entity().managedObjectClassName();
  for (const RelationshipDescription* relationship : entity().relationships())
    if (relationship->isToMany() && relationship->destinationEntity().managedObjectClassName() == className)
      return relationship;
  return nullptr;
}

namespace {
void logRefused(const DataCollection& collection, const ManagedObject* object, std::string_view what) {
  logWarning(storedLogCategory,
             fmt::format("{}: {} {}", collection.objectID().uriRepresentation(),
                         object == nullptr ? std::string("no object")
                                           : fmt::format("an object of the class {}", object->entity().managedObjectClassName()),
                         what));
}
}  // namespace

// A null object, a class without a relationship and a refused insert are each logged and answered
// with false, leaving the flag untouched.
bool DataCollection::addObjectToDataCollection(ManagedObject* object) {
  const RelationshipDescription* relationship = object != nullptr ? relationshipTaking(*object) : nullptr;
  if (relationship == nullptr) {
    logRefused(*this, object, "cannot join a data collection");
    return false;
  }
  if (Expected<void> added = mutableSetValue(relationship->name()).insert(object); !added) {
    logRefused(*this, object, "cannot join the data collection: " + added.error().message());
    return false;
  }
  // Flags the created objects whichever relationship took the object. The library flag is set by
  // groupDidChange when a relationship of the library group changes.
  setRequiresDataObjectsRegeneration(true);
  return true;
}

bool DataCollection::removeObjectFromDataCollection(ManagedObject* object) {
  const RelationshipDescription* relationship = object != nullptr ? relationshipTaking(*object) : nullptr;
  if (relationship == nullptr) {
    logRefused(*this, object, "is no member of a data collection");
    return false;
  }
  if (Expected<void> removed = mutableSetValue(relationship->name()).erase(object); !removed) {
    logRefused(*this, object, "cannot leave the data collection: " + removed.error().message());
    return false;
  }
  // Marks the list stale without fetching; the removed object can stay in it until the next
  // refresh clears it.
  setRequiresDataObjectsRegeneration(true);
  return true;
}

// Compares pointers, so the same stored object taken from another context is not found.
bool DataCollection::isMemberOfDataCollection(const ManagedObject* object) const {
  const RelationshipDescription* relationship = object != nullptr ? relationshipTaking(*object) : nullptr;
  if (relationship == nullptr) return false;
  const std::vector<ManagedObject*> current = toManyValue<ManagedObject>(relationship->name());
  return std::find(current.begin(), current.end(), object) != current.end();
}

std::vector<ManagedObject*> DataCollection::members() const {
  std::vector<ManagedObject*> all;
  // The set drops an object reached through two relationships, while the vector keeps the order of
  // first appearance.
  std::unordered_set<ManagedObject*> seen;
  for (std::string_view key : relationshipKeys())
    for (ManagedObject* member : toManyValue<ManagedObject>(key))
      if (seen.insert(member).second) all.push_back(member);
  return all;
}

// ---- the object lists

// The lists live in memory only: their observers hear a change, and the collection is not marked
// changed for the store (which ManagedObject's change calls would do).
void DataCollection::announceListChange(bool before, std::string_view key) {
  // Calls come in pairs around a change of the list under the same key: true before it, false
  // after it.
  if (before) Observable::willChangeValueForKey(key);
  else Observable::didChangeValueForKey(key);
}

bool DataCollection::requiresLibraryObjectsRegeneration() const { return lists_->requiresLibraryRegeneration; }
void DataCollection::setRequiresLibraryObjectsRegeneration(bool value) { lists_->requiresLibraryRegeneration = value; }
bool DataCollection::requiresDataObjectsRegeneration() const { return lists_->requiresDataRegeneration; }
void DataCollection::setRequiresDataObjectsRegeneration(bool value) { lists_->requiresDataRegeneration = value; }
// Reads the sizes directly, so counting neither starts a fetch nor waits for one.
std::size_t DataCollection::numberOfDataObjects() const { return lists_->library.size() + lists_->created.size(); }

bool DataCollection::isListViewAttached() const { return lists_->listViewAttached; }
void DataCollection::setListViewAttached(bool attached) { lists_->listViewAttached = attached; }

// Reading a stale list starts its refresh. On a main queue context the refresh is posted and the
// caller gets the present contents, learning of the rest through change notices. In any other
// context the fetch runs and merges before the return.
const DataCollection::ObjectSet& DataCollection::libraryDataObjects() {
  const bool mainQueueContext = managedObjectContext() != nullptr &&
                                managedObjectContext()->concurrencyType() == ManagedObjectContext::ConcurrencyType::mainQueue;
  // A fault counts as stale even with the flag clear, since its relationships are yet to be read
  // from the store.
  if ((lists_->requiresLibraryRegeneration || isFault()) && !lists_->libraryRefreshPosted) {
    if (!mainQueueContext) {
      refreshLibraryObjects();
    } else {
      lists_->libraryRefreshPosted = true;
      // The block holds a bare this, so it may touch the collection only after the weak pointer
      // has locked. The posted mark is dropped before the refresh, so that a later read can post
      // again.
      MainQueue::shared().post([this, alive = std::weak_ptr<Lists>(lists_)] {
        std::shared_ptr<Lists> lists = alive.lock();
        if (!lists) return;
        lists->libraryRefreshPosted = false;
        refreshLibraryObjects();
      });
    }
  }
  return lists_->library;
}

// Refreshes within the call and not by a post. On a main queue context the list has then been
// cleared and background results are still to come, so the returned set can be partial.
const DataCollection::ObjectSet& DataCollection::createdDataObjects() {
  if (lists_->requiresDataRegeneration || isFault()) refreshDataObjects();
  return lists_->created;
}

// Replaces the whole list but leaves the regeneration flag alone: if it is still set, the next
// read fetches and replaces these objects again.
void DataCollection::setLibraryDataObjects(ObjectSet objects) {
  announceListChange(true, ListKeys::libraryDataObjects);
  lists_->library = std::move(objects);
  announceListChange(false, ListKeys::libraryDataObjects);
}

void DataCollection::setCreatedDataObjects(ObjectSet objects) {
  announceListChange(true, ListKeys::createdDataObjects);
  lists_->created = std::move(objects);
  announceListChange(false, ListKeys::createdDataObjects);
}

// Merges one slice and answers how many IDs it consumed, which tells the caller where the rest
// begins. IDs that yield no object count as consumed, so they are not offered again.
std::size_t DataCollection::mergeFetched(bool libraryList, std::span<const ManagedObjectID> ids,
                                         std::chrono::steady_clock::time_point deadline) {
  ManagedObjectContext* context = managedObjectContext();
  // Without a context all IDs are reported as taken; a smaller number would make the caller post
  // the rest anew to no use.
  if (context == nullptr || ids.empty()) return ids.size();
  constexpr std::size_t clockStride = 64;  // IDs merged between two looks at the clock
  const std::string_view key = libraryList ? ListKeys::libraryDataObjects : ListKeys::createdDataObjects;
  ObjectSet& list = libraryList ? lists_->library : lists_->created;
  // One pair of notices covers the whole slice, so observers are not called for each ID.
  announceListChange(true, key);
  std::size_t merged = 0;
  while (merged < ids.size()) {
    // A batch is merged before the clock is read, so each slice makes progress. With 150 IDs and a
    // deadline already past, 64 are merged, 64 is returned and 86 remain for the next slice.
    for (const std::size_t end = std::min(ids.size(), merged + clockStride); merged < end; ++merged)
      if (ManagedObject* object = context->objectWithID(ids[merged])) list.insert(object);
    if (std::chrono::steady_clock::now() >= deadline) break;
  }
  announceListChange(false, key);
  return merged;
}

namespace {
// The queue of the background fetches: the program's default queue for a main queue context; none
// (fetch at once) for any other context or without services.
OperationQueue* retrievalQueue(const ManagedObjectContext& context) {
  // A null result makes start fetch and merge in the context before it returns, so refreshes
  // outside the main queue are complete when they end.
  if (context.concurrencyType() != ManagedObjectContext::ConcurrencyType::mainQueue) return nullptr;
  std::optional<ProcessServices> services = ProcessServices::of(context);
  return services ? &services->defaultQueue() : nullptr;
}
}  // namespace

void DataCollection::refreshLibraryObjects() {
  // Cleared before the notices and fetches, so that an observer reading the list meanwhile does
  // not find the flag set, and a change that arrives during the fetch can set it again.
  lists_->requiresLibraryRegeneration = false;
  if (managedObjectContext() == nullptr) return;
  OperationQueue* queue = retrievalQueue(*managedObjectContext());
  announceListChange(true, ListKeys::libraryDataObjects);
  // Merging only inserts, so objects that have left the collection disappear through this clear.
  // Fetches that merge at once do so inside this pair of notices, and the pair from mergeFetched
  // nests in it.
  lists_->library.clear();
  for (const CollectionListRow& row : libraryObjectRows())
    CollectionObjectRetrieval::start(*this, row, queue, lists_,
                                     [this](std::span<const ManagedObjectID> ids, CollectionObjectRetrieval::Clock::time_point deadline) {
                                       return mergeFetched(true, ids, deadline);
                                     });
  announceListChange(false, ListKeys::libraryDataObjects);
}

// Takes the same steps as refreshLibraryObjects for the rows of created objects. Passing lists_ as
// the alive token is what permits the bare this in the merge lambda.
void DataCollection::refreshDataObjects() {
  lists_->requiresDataRegeneration = false;
  if (managedObjectContext() == nullptr) return;
  OperationQueue* queue = retrievalQueue(*managedObjectContext());
  announceListChange(true, ListKeys::createdDataObjects);
  lists_->created.clear();
  for (const CollectionListRow& row : dataObjectRows())
    CollectionObjectRetrieval::start(*this, row, queue, lists_,
                                     [this](std::span<const ManagedObjectID> ids, CollectionObjectRetrieval::Clock::time_point deadline) {
                                       return mergeFetched(false, ids, deadline);
                                     });
  announceListChange(false, ListKeys::createdDataObjects);
}

// Observes the two group keys that keysAffectingValueForKey expands into relationships. Both awake
// methods call it; willTurnIntoFault and prepareForDeletion cancel the observations.
void DataCollection::startObservingGroups() {
  libraryObservation_ = observe(std::string(ListKeys::libraryObjectsObservation), [this](const Change& change) {
    // Notices sent ahead of a change are skipped, since the relationship still has its old members
    // then and a refetch would miss the change.
    if (!change.isPrior) groupDidChange(true);
  });
  dataObservation_ = observe(std::string(ListKeys::dataObjectsObservation), [this](const Change& change) {
    if (!change.isPrior) groupDidChange(false);
  });
}

// The flag is set even when the refresh follows directly, because without a list view it is the
// only trace of the change.
void DataCollection::groupDidChange(bool libraryGroup) {
  if (libraryGroup) {
    lists_->requiresLibraryRegeneration = true;
    if (lists_->listViewAttached) refreshLibraryObjects();
  } else {
    lists_->requiresDataRegeneration = true;
    if (lists_->listViewAttached) refreshDataObjects();
  }
}

// ---- info text and panes

AttributedText DataCollection::infoText() const {
  const std::optional<ArchivedBytes> stored = info();
  if (!stored) return AttributedText();
  // Unreadable bytes give an empty text and a warning; the stored bytes are not overwritten by
  // reading.
  Expected<AttributedText> text = infoTextFromArchive(*stored);
  if (text) return *text;
  logWarning(storedLogCategory, fmt::format("{}: the info text cannot be read, an empty text is shown: {}",
                                            objectID().uriRepresentation(), text.error().message()));
  return AttributedText();
}

void DataCollection::setInfoText(const AttributedText& text) { setInfo(archivedInfoText(text)); }

void DataCollection::dataLibraryObjectsWillBeDeleted(const std::vector<ManagedObject*>& objects) {
  if (managedObjectContext() == nullptr) return;
  DataCollectionPanes::of(*managedObjectContext()).dataLibraryObjectsWillBeDeleted(*this, objects);
}

// ---- lifecycle

void DataCollection::awakeFromInsert() {
  lists_->requiresLibraryRegeneration = true;
  lists_->requiresDataRegeneration = true;
  // The heading is written for a new collection only; awakeFromFetch leaves the stored text as it
  // is.
  setInfoText(infoTextWithHeading(infoHeading));
  startObservingGroups();
}

void DataCollection::awakeFromFetch() {
  // The lists are fetched anew once the load has ended, not inside it.
  lists_->requiresLibraryRegeneration = true;
  lists_->requiresDataRegeneration = true;
  ManagedObjectContext* context = managedObjectContext();
  if (context != nullptr && context->concurrencyType() == ManagedObjectContext::ConcurrencyType::mainQueue) {
    MainQueue::shared().post([this, alive = std::weak_ptr<Lists>(lists_)] {
      // The expiry test has to come first, because isDeleted already uses this. The collection may
      // have been destroyed or deleted between the post and this block.
      if (alive.expired() || isDeleted()) return;
      refreshDataObjects();
      refreshLibraryObjects();
    });
  }
  startObservingGroups();
}

// Stops the group observations while the object is a fault; awakeFromFetch starts them again.
void DataCollection::willTurnIntoFault() {
  libraryObservation_.cancel();
  dataObservation_.cancel();
}

void DataCollection::didTurnIntoFault() {
  // The object is read from the store again on its next use: the lists follow.
  lists_->requiresLibraryRegeneration = true;
  // Nothing is fetched here: the flags leave that to the next read or to the refresh posted by
  // awakeFromFetch.
  lists_->requiresDataRegeneration = true;
}

void DataCollection::willSave() {
  // A collection being deleted has no use for archived panes, so they are not asked to write into
  // it.
  if (isDeleted() || managedObjectContext() == nullptr) return;
  DataCollectionPanes::of(*managedObjectContext()).collectionWillSave(*this);
}

void DataCollection::prepareForDeletion() {
  // Cancelled before the spectra are deleted, so that the resulting relationship changes do not
  // set off refetches for a collection that is going.
  libraryObservation_.cancel();
  dataObservation_.cancel();
  deleteSpectraThatGoWithCollection();
}

// A non-permanent spectrum was made for this collection's work; it goes with the collection unless
// another collection holds it or a spectrum view of elsewhere still shows it.
void DataCollection::deleteSpectraThatGoWithCollection() {
  ManagedObjectContext* context = managedObjectContext();
  if (context == nullptr) return;
  for (SpectrumSingle* spectrum : spectra()) {
    if (spectrum->isPermanent() || spectrum->isDeleted()) continue;
    const std::vector<DataCollection*> holders = spectrum->dataCollections();
    // A holder that is itself deleted does not count: a spectrum shared by two collections stays
    // when the first is deleted and goes with the second.
    const bool heldElsewhere = std::any_of(holders.begin(), holders.end(), [this](DataCollection* holder) {
      return holder != this && !holder->isDeleted();
    });
    const std::vector<SpectrumView*> views = spectrum->spectrumViews();
    // A live view that belongs to no collection differs from this one too, and so keeps the
    // spectrum.
    const bool shownElsewhere = std::any_of(views.begin(), views.end(), [this](SpectrumView* view) {
      return !view->isDeleted() && view->dataCollection() != this;
    });
    if (heldElsewhere || shownElsewhere) continue;
    // A refused deletion is logged and the loop goes on with the other spectra.
    if (Expected<void> deleted = context->deleteObject(spectrum); !deleted)
      logWarning(storedLogCategory, fmt::format("{}: a spectrum of the deleted collection stays: {}",
                                                objectID().uriRepresentation(), deleted.error().message()));
  }
}

}  // namespace tessivane

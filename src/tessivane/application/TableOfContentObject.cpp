// TableOfContentObject - a row of the library window's source list that is not a data collection.
#include "tessivane/application/TableOfContentObject.h"

#include <fmt/format.h>

#include <cstdint>
#include <utility>
#include <variant>

#include "platform/core/Log.h"
#include "platform/core/Value.h"
#include "platform/core/ResultIntent.h"
#include "platform/observe/NotificationCenter.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/OperationQueue.h"
#include "platform/ops/MainQueue.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/ManagedObjectModel.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "platform/store/PredicateEvaluation.h"
#include "platform/text/NumberFormatter.h"
#include "tessivane/application/LogCategory.h"
#include "tessivane/application/TableOfContentEntries.h"

namespace tessivane {

// Keeps the set of objects a source-list row displays and announces its changes to observers.
// Reading the set through displayedObjects() starts the fetches when the refresh flag is set.
// Their results join later, either as object IDs that a background reader hands to the main queue
// or through an asynchronous fetch in the main context. Library notices then adjust the set by way
// of addObjects and removeObjects. Work that can outlive the entry holds a weak reference to its
// Liveness record, and a failed lock tells it that the entry is gone.
struct TableOfContentObject::Liveness {
  TableOfContentObject* entry;
};

namespace {

constexpr std::string_view dataLibraryChanged = "dataLibraryChanged";

struct CodePoint {
  char32_t value;
  std::size_t length;  // bytes
};

// The code point at the start of text; a byte that starts no valid sequence counts as one character.
CodePoint codePointAt(std::string_view text) {
  // Plain char may be signed: without the conversion a lead byte such as 0xEF would be negative,
  // pass the test below 0x80 and be taken for ASCII.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  // Reads the first byte unchecked, so text must not be empty; the callers test that before each
  // call.
  const unsigned char lead = byte(0);
  // The high bits of the lead byte give the length: 0xEF >> 4 is 0xE, hence three bytes. A stray
  // continuation byte (0x80 to 0xBF) matches no pattern and gets length 1.
  const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
  if (length == 1 || length > text.size()) return {lead, 1};
  // The mask keeps the payload bits of the lead byte. For EF BF BC it is 0x7F >> 3 = 0x0F, leaving
  // 0xF; the next two bytes make it 0x3FF and then 0xFFFC.
  char32_t value = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    // A broken sequence uses up its lead byte only, so the caller's next step begins at the byte
    // that broke it.
    if ((byte(i) & 0xC0) != 0x80) return {lead, 1};
    value = (value << 6) | (byte(i) & 0x3F);
  }
  return {value, length};
}

// Letters and digits: ASCII ones, and beyond ASCII everything but the Latin-1 signs, general
// punctuation and the specials block (where the object replacement character stands).
bool isLetterOrDigit(char32_t c) {
  if (c < 0x80) return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  // 0xD7 and 0xF7 are the multiplication and division signs, which stand among the Latin-1
  // letters.
  if (c < 0xC0 || c == 0xD7 || c == 0xF7) return false;
  if (c >= 0x2000 && c <= 0x206F) return false;
  return !(c >= 0xFFF0 && c <= 0xFFFF);
}

bool isWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The result is a view into text; objectName copies it into a string before returning.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isWhiteSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isWhiteSpace(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

TableOfContentObject::TableOfContentObject(ManagedObjectContext& mainContext, MainQueue& mainQueue,
                                           const void* dataLibrary, OperationQueue* fetchQueue)
    : context_(mainContext),
      mainQueue_(mainQueue),
      dataLibrary_(dataLibrary),
      fetchQueue_(fetchQueue),
      liveness_(std::make_shared<Liveness>(Liveness{this})) {}

// Ends the observation before the members are destroyed. Tasks already posted find their weak
// reference expired once liveness_ has been released.
TableOfContentObject::~TableOfContentObject() { libraryChanges_.cancel(); }

std::string TableOfContentObject::identifier() const {
  std::string_view rest = name_;
  while (!rest.empty()) {
    const CodePoint c = codePointAt(rest);
    if (isLetterOrDigit(c.value)) return std::string(rest);
    rest.remove_prefix(c.length);
  }
  // The value derives from the entry's address, so it holds for the lifetime of this object only
  // and must not be stored.
  return fmt::format("{}", static_cast<long>(std::hash<const void*>{}(this)));
}

std::string TableOfContentObject::objectName() const {
  std::string_view rest = name_;
  // Steps by code points, not bytes: U+FFFC alone takes three bytes in UTF-8, so cutting three
  // bytes would remove the icon and leave the two spaces. A name of three characters or fewer
  // gives an empty result.
  for (int skipped = 0; skipped < 3 && !rest.empty(); ++skipped) rest.remove_prefix(codePointAt(rest).length);
  return std::string(trimmed(rest));
}

std::string TableOfContentObject::objectDescription() {
  // Counting reads the set and may thereby start a refresh, so the number can be that of the old
  // set until the results arrive.
  return fmt::format("{} {}", displayedObjects().size(), objectName());
}

std::string TableOfContentObject::shortObjectDescription() { return fmt::format("({})", displayedObjects().size()); }

std::vector<PropertyDescriptor> TableOfContentObject::propertiesDescription(const NumberFormatter& countFormatter) const {
  const std::weak_ptr<Liveness> weakEntry = liveness_;
  PropertyDescriptor name{std::any(this)};
  name.setPropertyName("Name: ");
  name.setAttributeContentGenerator([weakEntry]() -> std::any {
    const std::shared_ptr<Liveness> entry = weakEntry.lock();
    if (!entry) return {};
    return entry->entry->objectName();
  });

  const std::string shownName = objectName();
  PropertyDescriptor count{std::any(this)};
  // This label is fixed when the descriptors are made, whereas the generators read name and count
  // anew at each call.
  count.setPropertyName(fmt::format("No. of {}: ", shownName == objectStoreIdentifier ? "Objects" : shownName));
  // The generator outlives this call, so it owns a copy of the formatter; the caller's own keeps
  // its fraction digits.
  NumberFormatter wholeNumbers = countFormatter;
  wholeNumbers.setMaximumFractionDigits(0);
  count.setAttributeContentGenerator([weakEntry, wholeNumbers]() -> std::any {
    const std::shared_ptr<Liveness> entry = weakEntry.lock();
    if (!entry) return {};
    return wholeNumbers.stringFromNumber(static_cast<double>(entry->entry->displayedObjects().size()));
  });
  std::vector<PropertyDescriptor> descriptors;
  descriptors.push_back(std::move(name));
  descriptors.push_back(std::move(count));
  return descriptors;
}

void TableOfContentObject::setObjectsFetchRequests(std::vector<FetchRequest> requests) {
  // Cancelled before the requests are replaced: an empty list then leaves no observation behind,
  // and a new list never has two.
  libraryChanges_.cancel();
  fetchRequests_ = std::move(requests);
  if (!fetchRequests_.empty()) {
    // Posted on any thread: only the user info travels to the main queue, where the entry, if it
    // still lives, applies it.
    libraryChanges_ = NotificationCenter::defaultCenter().addObserver(
        std::string(dataLibraryChanged), dataLibrary_,
        [weakEntry = std::weak_ptr<Liveness>(liveness_), queue = &mainQueue_](const Notification& notification) {
          // The task carries its own copy of the user info, because the notification is only a
          // reference passed to this callback. The entry is locked inside the posted task, on the
          // queue where it is used.
          queue->post([weakEntry, userInfo = notification.userInfo] {
            if (const std::shared_ptr<Liveness> entry = weakEntry.lock()) entry->entry->updateDisplayedObjects(userInfo);
          });
        });
  }
  setNeedsToRefreshDisplayedObjects(true);
}

const TableOfContentObject::ObjectSet& TableOfContentObject::displayedObjects() {
  // Returns without waiting for the fetches. The reference is to the live set, which later merges
  // and notices change, so do not keep iterators into it across main queue tasks.
  if (needsToRefresh_) refreshDisplayedObjects();
  return displayed_;
}

void TableOfContentObject::setNeedsToRefreshDisplayedObjects(bool needsToRefresh) {
  if (needsToRefresh == needsToRefresh_) return;
  // Set before the announcement, so that an observer which reads the set in response finds the
  // flag and starts the fetch.
  needsToRefresh_ = needsToRefresh;
  // Clearing the flag is silent; refreshDisplayedObjects relies on that when it begins.
  if (!needsToRefresh) return;
  willChangeValueForKey(displayedObjectsKey);
  didChangeValueForKey(displayedObjectsKey);
}

void TableOfContentObject::refreshDisplayedObjects() {
  // Cleared first: observers read the set again when results are announced, and with the flag
  // still set each such read would start another refresh.
  setNeedsToRefreshDisplayedObjects(false);
  // A reader of the store sees what is saved: with unsaved changes the main context fetches.
  const bool inBackground = fetchQueue_ != nullptr && context_.sharedPersistentStoreCoordinator() &&
                            context_.parentContext() == nullptr && !context_.hasChanges();
  // One decision serves all requests of this refresh. A context with a parent fetches here too,
  // since a reader directly over the coordinator would miss what the parent has not saved.
  for (const FetchRequest& request : fetchRequests_) {
    if (inBackground) {
      fetchInBackground(request);
      continue;
    }
    context_.executeAsynchronousFetchRequest(
        request, [weakEntry = std::weak_ptr<Liveness>(liveness_)](Expected<FetchResult> result) {
          const std::shared_ptr<Liveness> entry = weakEntry.lock();
          if (!entry || !result) return;
          const ObjectList* objects = std::get_if<ObjectList>(&*result);
          // An empty result changes nothing and is therefore not announced.
          if (objects == nullptr || objects->empty()) return;
          TableOfContentObject& self = *entry->entry;
          self.willChangeValueForKey(displayedObjectsKey);
          // Results of several requests unite here, and an object already present is not added
          // twice. The announcement gives no kind and changingObjects() is not filled, so
          // observers have to read the whole set.
          self.displayed_.insert(objects->begin(), objects->end());
          self.didChangeValueForKey(displayedObjectsKey);
        });
  }
}

void TableOfContentObject::fetchInBackground(const FetchRequest& request) {
  FetchRequest forIDs = request;
  // Managed objects belong to the context that fetched them, so only their IDs cross to the main
  // queue. The entity name and predicate stay as in the request.
  forIDs.resultType = FetchRequest::ResultType::managedObjectID;
  forIDs.propertiesToFetch.clear();
  // The block captures values and the main queue's address but never this, because it runs on a
  // worker while the entry may be ending.
  auto work = std::make_shared<BlockOperation>([coordinator = context_.sharedPersistentStoreCoordinator(),
                                                request = std::move(forIDs), queue = &mainQueue_,
                                                weakEntry = std::weak_ptr<Liveness>(liveness_)] {
    // Only spares a useless fetch: the entry can still go right after this test, so
    // mergeFetchedIDs checks again on the main queue.
    if (weakEntry.expired()) return;
    ManagedObjectContext reader(ManagedObjectContext::ConcurrencyType::privateQueue);
    reader.setPersistentStoreCoordinator(coordinator);
    Expected<std::vector<ManagedObjectID>> found;
    // Blocks the worker until the fetch is done, which is why found can be captured by reference.
    Expected<void> ran = reader.performAndWait([&] { found = reader.executeFetchRequestForObjectIDs(request); });
    // Two things can fail, running the block and the fetch inside it; both end in found and share
    // the log line below.
    if (!ran) found = unexpected(ran.error());
    if (!found) {
      logWarning(applicationLogCategory,
                 fmt::format("The {} objects of a library entry cannot be listed: {}", request.entityName, found.error().message()));
      return;
    }
    if (found->empty()) return;
    // Shared, so that a slice that posts the remainder passes on a pointer instead of copying the
    // list.
    auto ids = std::make_shared<const std::vector<ManagedObjectID>>(std::move(*found));
    queue->post([weakEntry, ids] { mergeFetchedIDs(weakEntry, ids, 0); });
  });
  if (!fetchQueue_->addOperation(work))
    logWarning(applicationLogCategory, "A library entry cannot fetch its objects: the queue takes no work");
}

// Takes the found objects from start on, loaded and announced in chunks (what observers do with
// them counts as well), until the slice's time is spent, and posts the rest anew behind what
// arrived meanwhile.
void TableOfContentObject::mergeFetchedIDs(std::weak_ptr<Liveness> weakEntry,
                                           std::shared_ptr<const std::vector<ManagedObjectID>> ids, std::size_t start) {
  // The lock keeps the Liveness record alive, not the entry. When the entry goes, its own
  // reference goes with it, which is what the use count below detects.
  const std::shared_ptr<Liveness> entry = weakEntry.lock();
  if (!entry) return;
  TableOfContentObject& self = *entry->entry;
  constexpr std::size_t chunk = 128;
  const auto deadline = std::chrono::steady_clock::now() + mergeSliceBudget;
  bool merged = false;
  // The first chunk is taken whatever the clock says, so each slice advances and the reposting
  // comes to an end. The time is checked between chunks only, so a slice can overrun its budget by
  // one chunk.
  while (start < ids->size() && (!merged || std::chrono::steady_clock::now() < deadline)) {
    ObjectList objects;
    // Advances start itself, which is the position handed to the next slice. With 300 IDs the
    // chunks begin at 0, 128 and 256, the last one holding 44.
    for (const std::size_t end = std::min(ids->size(), start + chunk); start < end; ++start) {
      if (ManagedObject* object = self.context_.objectWithID((*ids)[start])) objects.push_back(object);
    }
    ignoreResult(self.context_.loadFaults(objects), "an object gone meanwhile stays a fault; the list reads it later");
    // Notices may have added some of these objects since the fetch; addObjects leaves those out.
    self.addObjects(ObjectSet(objects.begin(), objects.end()));
    merged = true;
    // An observer may have ended the entry: then this task holds the last reference to its liveness.
    if (entry.use_count() == 1) return;
  }
  if (start < ids->size()) self.mainQueue_.post([weakEntry, ids, start] { mergeFetchedIDs(weakEntry, ids, start); });
}

bool TableOfContentObject::isListedByARequest(const ManagedObjectID& id, const ManagedObjectModel& model) {
  ManagedObject* object = nullptr;
  for (const FetchRequest& request : fetchRequests_) {
    // The entity or one of its sub-entities, whatever the request says of sub-entities: a new
    // normalised ion group is listed with the ion groups.
    const EntityDescription* entity = model.entity(request.entityName);
    // Tested on the ID alone, so objects of foreign entities are never looked up in the context.
    if (entity == nullptr || !id.entity().isKindOfEntity(*entity)) continue;
    if (!request.predicate) return true;
    // Looked up once, when the first predicate needs it, and reused for the remaining requests.
    if (object == nullptr) object = context_.objectWithID(id);
    if (object == nullptr) return false;
    const Expected<bool> holds = evaluatePredicate(*request.predicate, *object);
    // A predicate that cannot be evaluated counts as not holding, and the next request is tried.
    if (holds && *holds) return true;
  }
  return false;
}

void TableOfContentObject::updateDisplayedObjects(const Value& userInfo) {
  const PersistentStoreCoordinator* coordinator = context_.persistentStoreCoordinator();
  // Without a coordinator no URI can be turned into an ID, and without requests no object belongs
  // to the entry.
  if (coordinator == nullptr || fetchRequests_.empty()) return;
  const auto objectsUnder = [&](std::string_view key, bool inserted) {
    ObjectSet objects;
    const Value* value = userInfo.find(key);
    if (value == nullptr) return objects;
    const Value::Array* uris = value->arrayValue();
    if (uris == nullptr) {
      logError(applicationLogCategory, fmt::format("\"{}\" of \"{}\" is no list of object URIs: ignored", key, dataLibraryChanged));
      return objects;
    }
    std::size_t unreadable = 0;
    for (const Value& uri : *uris) {
      const std::string* text = uri.stringValue();
      const std::optional<ManagedObjectID> id =
          text != nullptr ? coordinator->managedObjectIDForURIRepresentation(*text) : std::nullopt;
      if (!id) {
        // Counts only values that are not strings. A string that yields no ID is passed over
        // without a log line.
        unreadable += text == nullptr ? 1 : 0;
        continue;
      }
      if (!inserted) {
        // Only a displayed object can leave, so a lookup among the registered objects is enough
        // and none is created for a deletion.
        if (ManagedObject* object = context_.objectRegisteredForID(*id); object != nullptr && displayed_.contains(object))
          objects.insert(object);
        continue;
      }
      if (!isListedByARequest(*id, coordinator->managedObjectModel())) continue;
      if (ManagedObject* object = context_.objectWithID(*id)) objects.insert(object);
    }
    if (unreadable > 0)
      logError(applicationLogCategory,
               fmt::format("{} value(s) under \"{}\" of \"{}\" are no object URIs: ignored", unreadable, key, dataLibraryChanged));
    return objects;
  };
  const ObjectSet inserted = objectsUnder(insertedObjectIDsKey, true);
  const ObjectSet deleted = objectsUnder(deletedObjectIDsKey, false);
  if (!inserted.empty()) addObjects(inserted);
  if (!deleted.empty()) removeObjects(deleted);
}

void TableOfContentObject::addObjects(const ObjectSet& objects) {
  // Only objects not yet displayed are announced: with a and b shown, adding b and c announces c
  // alone, and adding b alone announces nothing.
  ObjectSet added;
  for (ManagedObject* object : objects) {
    if (!displayed_.contains(object)) added.insert(object);
  }
  if (added.empty()) return;
  // Filled before the first announcement and cleared after the second, so observers can read the
  // objects in both.
  changingObjects_ = std::move(added);
  willChangeValueForKey(displayedObjectsKey, ChangeKind::insertion);
  displayed_.insert(changingObjects_.begin(), changingObjects_.end());
  didChangeValueForKey(displayedObjectsKey, ChangeKind::insertion);
  changingObjects_.clear();
}

void TableOfContentObject::removeObjects(const ObjectSet& objects) {
  // Taken over unfiltered: the caller passes displayed objects only and no empty set.
  changingObjects_ = objects;
  willChangeValueForKey(displayedObjectsKey, ChangeKind::removal);
  for (ManagedObject* object : objects) displayed_.erase(object);
  didChangeValueForKey(displayedObjectsKey, ChangeKind::removal);
  changingObjects_.clear();
}

}  // namespace tessivane

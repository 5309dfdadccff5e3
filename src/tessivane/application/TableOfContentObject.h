// TableOfContentObject - a row of the library window's source list that is not a data collection:
// the LIBRARY and COLLECTIONS group rows and the five entries under LIBRARY. An entry knows the fetch
// requests that define its objects and keeps the set of objects it displays: fetched lazily, on the
// first read after its requests changed or a refresh was asked for, and from then on kept up to date
// by the increments that "dataLibraryChanged" announces.
//
// The name is the row's plain text; the object replacement character U+FFFC stands where the icon
// (iconName) is drawn, so that "\uFFFC  Spectra" reads "Spectra" as its object name.
//
// The first fetch runs on fetchQueue, off the main thread, while the main context holds no unsaved
// changes; the objects found join on the main queue in slices of bounded time (mergeSliceBudget).
// Without a queue, or with unsaved changes, it runs later on the main queue in the main context.
//
// Main thread only, over the main context. "dataLibraryChanged" may be posted from any thread: the
// increment is carried over to the main queue and applied there, once the entry still lives.
// Observers of "displayedObjects" hear each change (setting on a refresh, insertion and removal on
// an increment); changingObjects() names the objects of an insertion or removal while they hear it.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "foundations/PropertyDescriptor.h"
#include "platform/observe/Observable.h"
#include "platform/observe/Subscription.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectID.h"

namespace tessivane {

class MainQueue;
class ManagedObject;
class ManagedObjectContext;
class ManagedObjectModel;
class NumberFormatter;
class OperationQueue;
class Value;

class TableOfContentObject : public Observable {
public:
  using ObjectSet = std::unordered_set<ManagedObject*>;

  static constexpr std::string_view kindOfObject = "Library Collection";
  static constexpr std::string_view displayedObjectsKey = "displayedObjects";
  static constexpr std::string_view insertedObjectIDsKey = "insertedObjectIDs";
  static constexpr std::string_view deletedObjectIDsKey = "deletedObjectIDs";

  static constexpr std::chrono::milliseconds mergeSliceBudget{4};

  // An entry over mainContext whose requests follow the "dataLibraryChanged" notices of dataLibrary
  // (of every sender when null), applied through mainQueue; fetchQueue runs its fetches (none: the
  // main queue does).
  TableOfContentObject(ManagedObjectContext& mainContext, MainQueue& mainQueue, const void* dataLibrary,
                       OperationQueue* fetchQueue = nullptr);
  ~TableOfContentObject() override;
  TableOfContentObject(const TableOfContentObject&) = delete;
  TableOfContentObject& operator=(const TableOfContentObject&) = delete;

  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  const std::string& iconName() const { return iconName_; }
  void setIconName(std::string iconName) { iconName_ = std::move(iconName); }

  // The name from its first letter or digit on; the decimal form of the entry's hash when it holds none.
  std::string identifier() const;
  // The name from its fourth character on, white space trimmed at both ends.
  std::string objectName() const;
  // An entry keeps its name.
  void setObjectName(std::string_view /*name*/) {}
  std::string objectDescription();       // "12 Spectra"
  std::string shortObjectDescription();  // "(12)"
  // "Name: " and "No. of <objectName>: " ("Objects" for the Object Store) with the count formatted
  // by countFormatter without fraction digits. The generators hold the entry weakly: empty once it is gone.
  std::vector<PropertyDescriptor> propertiesDescription(const NumberFormatter& countFormatter) const;

  const std::vector<FetchRequest>& objectsFetchRequests() const { return fetchRequests_; }
  // Observes "dataLibraryChanged" while the requests are not empty, and asks for a refresh.
  void setObjectsFetchRequests(std::vector<FetchRequest> requests);

  // The displayed objects; starts the refresh first when one is needed (its results arrive later).
  const ObjectSet& displayedObjects();
  // The objects inserted or removed while observers hear that change; empty otherwise.
  const ObjectSet& changingObjects() const { return changingObjects_; }

  bool needsToRefreshDisplayedObjects() const { return needsToRefresh_; }
  // On a change to true, announces a change of "displayedObjects", so that lists read them again.
  void setNeedsToRefreshDisplayedObjects(bool needsToRefresh);
  // Runs each request later on the main queue and adds what it finds; never removes an object.
  void refreshDisplayedObjects();
  // Applies the URIs under "insertedObjectIDs" and "deletedObjectIDs" of a "dataLibraryChanged"
  // notice: an inserted object joins when it is of a request's entity (or one of its sub-entities)
  // and the request's predicate holds for it; a deleted one leaves. IDs of other stores, entities
  // and values that are not URIs are passed over (the latter with a log line).
  void updateDisplayedObjects(const Value& userInfo);

private:
  struct Liveness;

  void fetchInBackground(const FetchRequest& request);
  static void mergeFetchedIDs(std::weak_ptr<Liveness> weakEntry, std::shared_ptr<const std::vector<ManagedObjectID>> ids,
                              std::size_t start);
  void addObjects(const ObjectSet& objects);
  void removeObjects(const ObjectSet& objects);
  bool isListedByARequest(const ManagedObjectID& id, const ManagedObjectModel& model);

  ManagedObjectContext& context_;
  MainQueue& mainQueue_;
  const void* dataLibrary_;
  OperationQueue* fetchQueue_;
  std::string name_;
  std::string iconName_;
  std::vector<FetchRequest> fetchRequests_;
  ObjectSet displayed_;
  ObjectSet changingObjects_;
  bool needsToRefresh_ = false;
  // Tasks and generators hold this weakly: they do nothing once the entry is gone.
  std::shared_ptr<Liveness> liveness_;
  Subscription libraryChanges_;
};

}  // namespace tessivane

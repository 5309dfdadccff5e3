// CollectionObjectRetrieval - background fetches of the object lists of a data collection.
#include "stored/collections/CollectionObjectRetrieval.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/Predicate.h"
#include "stored/DataCollection.h"
#include "stored/LogCategory.h"

namespace tessivane {
namespace {

// Finds the IDs of the objects that a collection's relationships hold and hands them to a merge
// callback. Two tables say, per list, which entity, relationship, extra condition and properties
// to fetch. start chooses the way: a collection without changes is queried in the background
// through the inverse relationship, one with changes by its members, the unsaved ones at once in
// the collection's own context. Background results return to the main queue in slices of limited
// time, and the work stops once the weak alive token has expired.
const std::vector<CollectionListRow>& libraryRows() {
  static const std::vector<CollectionListRow> rows = {
      {"SpectrumSingle", true, "spectra",
       "chromatogramNative == nil AND precursorChromatogram == nil AND isPermanent == TRUE",
       {"spectrumName", "startX", "endX"}},
      {"Chromatogram", false, "chromatograms", "",
       {"chromatogramName", "duration", "numberOfSpectra", "numberOfFragmentSpectra", "parallelFragmentation"}},
      {"DatabaseSearchResult", false, "databaseSearchResults", "",
       {"databaseSearchResultName", "numberOfProteins", "numberOfPeptides"}},
      {"IonGroup", false, "ionGroups", "", {"ionGroupName", "numberOfIons"}},
  };
  return rows;
}

// Two rows carry a condition: marker fragment groups that belong to a precursor list group are
// left out, and so are joins marked destinedForDeletion. Comparing that flag with FALSE relies on
// the model, which makes it required with the default false.
const std::vector<CollectionListRow>& dataRows() {
  static const std::vector<CollectionListRow> rows = {
      {"NormIonGroup", false, "normIonGroups", "", {"ionGroupName", "numberOfIons"}},
      {"Sequence", false, "sequences", "", {"sequenceName", "value"}},
      {"MolecularReferenceGroup", false, "molecularReferenceGroups", "", {"name"}},
      {"ProteinGroup", false, "proteinGroups", "", {"name", "numberOfPeptides", "numberOfProteins"}},
      {"MarkerFragmentGroup", false, "markerFragmentGroups", "precursorListGroup == nil", {"name"}},
      {"MolecularMarkerGroup", false, "molecularMarkerGroups", "",
       {"name", "numberOfMarkers", "numberOfMarkerFragments", "numberOfMarkerSets"}},
      {"DatabaseSearchJoin", false, "databaseSearchJoins", "destinedForDeletion == FALSE",
       {"name", "numberOfProteins", "numberOfPeptides", "numberOfDatabaseSearches"}},
      {"ChromatogramGroup", false, "chromatogramGroups", "", {"chromatogramGroupName"}},
      {"PrecursorListGroup", false, "precursorListGroups", "", {"name"}},
  };
  return rows;
}

// How a fetch selects the members of the relationship: the members themselves ("SELF IN"), or,
// for a collection without unsaved changes, the stored rows whose inverse names the collection,
// which spares the main thread loading the members.
struct Membership {
  std::vector<ManagedObjectID> members;
  // Decides the form of the query: when set, the inverse is compared with this ID and members is
  // ignored; when not set, members is matched and the two inverse fields are ignored.
  std::optional<ManagedObjectID> collection;
  std::string inverse;
  bool inverseIsToMany = false;
};

// The membership AND the row's predicate, the membership first.
Expected<Predicate> rowPredicate(const CollectionListRow& row, Membership membership) {
  // The operator follows the inverse. Protein groups belong to one collection, so their inverse is
  // compared with "=="; joins are shared between collections, so theirs needs "CONTAINS".
  Expected<Predicate> selection =
      !membership.collection
          ? Predicate::withFormat("SELF IN %@", {std::move(membership.members)})
          : Predicate::withFormat(membership.inverse + (membership.inverseIsToMany ? " CONTAINS %@" : " == %@"),
                                  {*membership.collection});
  // One return for two cases: a selection that failed passes its error on, and a row without a
  // condition needs the membership alone.
  if (!selection || row.predicate.empty()) return selection;
  Expected<Predicate> condition = Predicate::withFormat(row.predicate);
  if (!condition) return condition;
  return Predicate::andPredicate({*selection, *condition});
}

// The request of row over the membership: object IDs and the listed properties, distinct.
Expected<FetchRequest> rowRequest(const CollectionListRow& row, Membership membership) {
  Expected<Predicate> predicate = rowPredicate(row, std::move(membership));
  if (!predicate) return unexpected(predicate.error());
  FetchRequest request;
  request.entityName = std::string(row.entityName);
  request.includesSubentities = row.includesSubentities;
  request.predicate = std::move(*predicate);
  request.resultType = FetchRequest::ResultType::dictionary;  // each row holds its own ID: distinct
  request.propertiesToFetch.push_back(PropertyToFetch::evaluatedObjectID());
  for (std::string_view property : row.propertiesToFetch)
    request.propertiesToFetch.push_back(PropertyToFetch::property(std::string(property)));
  return request;
}

// Must run on the queue of context: fetchInBackground calls it inside performAndWait, start calls
// it directly on the collection's context.
Expected<std::vector<ManagedObjectID>> fetchIDs(ManagedObjectContext& context, const CollectionListRow& row,
                                                Membership membership) {
  Expected<FetchRequest> request = rowRequest(row, std::move(membership));
  if (!request) return unexpected(request.error());
  Expected<std::vector<FetchedDictionary>> rows = context.executeFetchRequestForDictionaries(*request);
  if (!rows) return unexpected(rows.error());
  std::vector<ManagedObjectID> ids;
  ids.reserve(rows->size());
  for (const FetchedDictionary& fetched : *rows)
    if (const ManagedObjectID* id = fetched.objectID("objectID")) ids.push_back(*id);
  return ids;
}

// A failed fetch reaches neither merge nor the caller of start, so this warning is its only trace.
void logFailure(const std::string& collection, const CollectionListRow& row, const Error& error) {
  logWarning(storedLogCategory, fmt::format("{}: the {} objects of \"{}\" cannot be listed: {}", collection,
                                            row.entityName, row.relationship, error.message()));
}

// Hands the IDs from start on to merge in one main-queue task of bounded time, and posts the rest
// anew behind the tasks that arrived meanwhile; nothing once alive has gone.
void mergeOnMainQueue(std::shared_ptr<const std::vector<ManagedObjectID>> ids, std::size_t start,
                      std::weak_ptr<const void> alive, CollectionObjectRetrieval::Merge merge) {
  // Ends the chain of slices. It also means that a background fetch which finds nothing never
  // calls merge.
  if (start >= ids->size()) return;
  MainQueue::shared().post([ids = std::move(ids), start, alive = std::move(alive), merge = std::move(merge)]() mutable {
    // Checked anew in each slice, because the owner can go away while the next one waits in the
    // queue.
    if (alive.expired()) return;
    const auto deadline = CollectionObjectRetrieval::Clock::now() + CollectionObjectRetrieval::mergeSliceBudget;
    // merge answers how many IDs it took from the front of the span, and the next slice begins
    // behind them: of 1000 IDs with 400 taken, the next call sees the 600 from index 400 on.
    const std::size_t merged =
        merge(std::span<const ManagedObjectID>(ids->data() + start, ids->size() - start), deadline);
    // Advances by at least one even when merge took none, since the chain would otherwise post
    // itself forever; the ID passed over is not offered again.
    mergeOnMainQueue(std::move(ids), start + std::max<std::size_t>(merged, 1), std::move(alive), std::move(merge));
  });
}

// The fetch of stored rows on a read context of the store, on queue; its IDs merge on the main queue.
void fetchInBackground(std::shared_ptr<PersistentStoreCoordinator> coordinator, const CollectionListRow& row,
                       Membership membership, std::string collectionName, OperationQueue& queue,
                       std::weak_ptr<const void> alive, CollectionObjectRetrieval::Merge merge) {
  // The closure outlives this call, so it holds copies of row and the name and owns the rest.
  auto work = std::make_shared<BlockOperation>([coordinator = std::move(coordinator), row, membership = std::move(membership),
                                                collectionName, alive = std::move(alive), merge = std::move(merge)]() mutable {
    if (alive.expired()) return;
    // This context sits directly on the coordinator and sees saved rows only, which is why start
    // keeps unsaved members out of this path.
    ManagedObjectContext reader(ManagedObjectContext::ConcurrencyType::privateQueue);
    reader.setPersistentStoreCoordinator(coordinator);
    Expected<std::vector<ManagedObjectID>> found;
    // Waiting here keeps found and reader, both locals, alive while the block uses them.
    Expected<void> ran = reader.performAndWait([&] { found = fetchIDs(reader, row, std::move(membership)); });
    // If the block did not run, found still holds its initial empty list, which would pass for a
    // collection without members; the error replaces it.
    if (!ran) found = unexpected(ran.error());
    if (!found) {
      logFailure(collectionName, row, found.error());
      return;
    }
    mergeOnMainQueue(std::make_shared<const std::vector<ManagedObjectID>>(std::move(*found)), 0, std::move(alive),
                     std::move(merge));
  });
  if (!queue.addOperation(work))
    logWarning(storedLogCategory, collectionName + ": the object lists cannot be fetched: the queue takes no work");
}

}  // namespace

// The spans stay valid for the whole run of the program, since they look into static tables that
// are not changed after they are built.
std::span<const CollectionListRow> libraryObjectRows() { return libraryRows(); }
std::span<const CollectionListRow> dataObjectRows() { return dataRows(); }

// Call it on the queue of the collection's context. merge may run before this returns, for members
// fetched here, and later on the main queue, possibly several times. A collection without context,
// or a row whose relationship is unknown or to-one, does nothing.
void CollectionObjectRetrieval::start(DataCollection& collection, const CollectionListRow& row, OperationQueue* queue,
                                      std::weak_ptr<const void> alive, Merge merge) {
  ManagedObjectContext* context = collection.managedObjectContext();
  const RelationshipDescription* relationship = collection.entity().relationship(row.relationship);
  if (context == nullptr || relationship == nullptr || !relationship->isToMany()) return;
  // Taken as text now, so that the background work can name the collection in its log lines
  // without touching the object.
  const std::string collectionName = collection.objectID().uriRepresentation();
  std::shared_ptr<PersistentStoreCoordinator> coordinator = context->sharedPersistentStoreCoordinator();
  // A context with a parent is kept out of the background: changes it sees in the parent may not
  // be in the store yet.
  const bool background = queue != nullptr && coordinator && context->parentContext() == nullptr;

  // A stored collection without unsaved changes has in the store what the context has.
  if (background && !collection.hasChanges()) {
    Membership stored{.members = {},
                      .collection = collection.objectID(),
                      .inverse = relationship->inverseName(),
                      .inverseIsToMany = relationship->inverseRelationship().isToMany()};
    fetchInBackground(std::move(coordinator), row, std::move(stored), collectionName, *queue, std::move(alive),
                      std::move(merge));
    return;
  }
  Expected<PropertyValue> value = collection.valueForKey(row.relationship);
  const ObjectList* members = value ? std::get_if<ObjectList>(&*value) : nullptr;
  if (members == nullptr || members->empty()) return;
  Membership stored;
  Membership unsaved;
  // Inserted members have no row in the store until they are saved. Of five members with two
  // inserted, those two are fetched here and the other three can go to the background.
  for (ManagedObject* member : *members)
    (member->isInserted() ? unsaved : stored).members.push_back(member->objectID());
  auto fetchHere = [&](Membership membership) {
    Expected<std::vector<ManagedObjectID>> found = fetchIDs(*context, row, std::move(membership));
    // With the latest possible deadline merge has no time limit, so it is given the whole list
    // once and its count is not used.
    if (found) merge(*found, CollectionObjectRetrieval::Clock::time_point::max());
    else logFailure(collectionName, row, found.error());
  };
  if (!unsaved.members.empty()) fetchHere(std::move(unsaved));
  if (stored.members.empty()) return;
  if (!background) {
    fetchHere(std::move(stored));
    return;
  }
  // fetchHere refers to this same merge, so moving it away has to come after the last call of
  // fetchHere.
  fetchInBackground(std::move(coordinator), row, std::move(stored), collectionName, *queue, std::move(alive),
                    std::move(merge));
}

}  // namespace tessivane

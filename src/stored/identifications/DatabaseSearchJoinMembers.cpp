// DatabaseSearchJoin - joining and unjoining search results, and removing joined objects.
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include <fmt/format.h>

#include "foundations/BatchDeletion.h"
#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/MainQueue.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/DatabaseSearchJoin.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/IonVolumeGroup.h"
#include "stored/LogCategory.h"
#include "stored/PeptideIDJoined.h"
#include "stored/ProteinIDJoined.h"
#include "stored/identifications/IdentificationIdentity.h"
#include "stored/identifications/PeptideIonVolumes.h"
#include "stored/identifications/SearchResultJoining.h"

namespace tessivane {
namespace {

// The join and a result as the work scheduled for them finds them later: by their IDs in the
// join's context, which may be gone by then, as may either object.
struct JoinWorkObjects {
  // A plain pointer that does not keep the context alive; use it only after contextLifetime has
  // been checked.
  ManagedObjectContext* context;
  std::weak_ptr<const void> contextLifetime;
  ManagedObjectID joinID;
  ManagedObjectID resultID;

  // The context is initialised first because contextLifetime is taken from it. The join must be in
  // a context, which both callers check before they build this.
  JoinWorkObjects(DatabaseSearchJoin& join, const DatabaseSearchResult& result)
      : context(join.managedObjectContext()),
        contextLifetime(context->lifetime()),
        joinID(join.objectID()),
        resultID(result.objectID()) {}

  template <typename T>
  T* find(const ManagedObjectID& id) const {
    Expected<ManagedObject*> object = context->existingObjectWithID(id);
    // Null stands for three cases: the lookup failed, the object is marked deleted, or it is not a
    // T.
    if (!object || (*object)->isDeleted()) return nullptr;
    return dynamic_cast<T*>(*object);
  }

  // Both objects, or nothing (logged) when either or the context is gone.
  std::pair<DatabaseSearchJoin*, DatabaseSearchResult*> resolve(std::string_view work) const {
    // This has to come before the lookups, which go through the plain context pointer. This exit
    // writes no log line.
    if (contextLifetime.expired()) return {nullptr, nullptr};
    auto* join = find<DatabaseSearchJoin>(joinID);
    auto* result = find<DatabaseSearchResult>(resultID);
    if (join == nullptr || result == nullptr) {
      // One ID is logged even when both objects are gone, and then it is the join's.
      logWarning(storedLogCategory, fmt::format("A search result was not {}: {} no longer exists in the group's store.",
                                                work, join == nullptr ? joinID.uriRepresentation() : resultID.uriRepresentation()));
      return {nullptr, nullptr};
    }
    return {join, result};
  }
};

void addToMainQueue(std::shared_ptr<Operation> operation) {
  ignoreResult(MainQueue::shared().addOperation(std::move(operation)),
               "the main queue refuses operations only while the process ends");
}

// ---- unjoining

// The joined objects that leave the join with a result, and the joined proteins that lose some of
// their joined peptides.
struct UnjoinedObjects {
  std::vector<ProteinIDJoined*> proteins;
  std::vector<PeptideIDJoined*> peptides;
  // These stay in the join, but their quantities rested partly on peptides that leave, so unjoin
  // calculates them again.
  std::vector<ProteinIDJoined*> proteinsLosingPeptides;
};

std::vector<ProteinID*> proteinsOfOtherMembers(const DatabaseSearchJoin& join, const DatabaseSearchResult& result) {
  std::vector<ProteinID*> proteins;
  for (DatabaseSearchResult* member : join.databaseSearchResults()) {
    // Members are compared by address, so the result is left out even though it still belongs to
    // the join at this point.
    if (member == &result) continue;
    std::vector<ProteinID*> memberProteins = member->proteinID();
    proteins.insert(proteins.end(), memberProteins.begin(), memberProteins.end());
  }
  return proteins;
}

// A protein of the result that no other member holds takes its joined protein along; otherwise
// each of its peptides that none of the other members' identical proteins holds takes the
// identical joined peptide of the joined protein identical to it (no other joined protein's).
UnjoinedObjects objectsLeavingWith(const DatabaseSearchJoin& join, const DatabaseSearchResult& result) {
  // Both indexes are built once, so each protein of the result costs a few lookups instead of a
  // scan over all members.
  const ProteinIdentityIndex otherProteins(proteinsOfOtherMembers(join, result));
  const ProteinIdentityIndex joinedProteins(join.proteinIDsJoined());
  // Holds proteins and peptides alike and lets each object enter the leaving lists once, even when
  // several proteins of the result lead to the same joined one.
  std::unordered_set<ManagedObject*> marked;
  UnjoinedObjects leaving;
  for (ProteinID* protein : result.proteinID()) {
    // The index hands back the base type. The cast down holds because this index was filled from
    // joined proteins alone.
    auto* joinedProtein = static_cast<ProteinIDJoined*>(joinedProteins.firstIdenticalTo(*protein));
    if (joinedProtein == nullptr) continue;
    const std::vector<ProteinID*> identical = otherProteins.allIdenticalTo(*protein);
    // No other member supports this protein, so it leaves whole; its peptides are gathered in the
    // last loop.
    if (identical.empty()) {
      if (marked.insert(joinedProtein).second) leaving.proteins.push_back(joinedProtein);
      continue;
    }
    // With peptides A and B under this protein, and A alone under the identical protein of another
    // member, the joined B leaves and the joined A stays. The peptides of all identical proteins
    // are pooled, so support from one member is enough.
    PeptideIdentityIndex otherPeptides;
    for (ProteinID* other : identical)
      for (PeptideID* peptide : other->peptideID()) otherPeptides.add(peptide);
    const PeptideIdentityIndex joinedPeptides(joinedProtein->peptideIDsJoined());
    for (PeptideID* peptide : protein->peptideID()) {
      if (otherPeptides.holdsIdenticalTo(*peptide)) continue;
      auto* joinedPeptide = static_cast<PeptideIDJoined*>(joinedPeptides.firstIdenticalTo(*peptide));
      if (joinedPeptide != nullptr && marked.insert(joinedPeptide).second) leaving.peptides.push_back(joinedPeptide);
    }
  }
  // This waits until every protein of the result has been handled, because only then does marked
  // tell which owners leave themselves. Those are skipped, as they need no new quantities.
  std::unordered_set<ProteinIDJoined*> losing;
  for (PeptideIDJoined* peptide : leaving.peptides) {
    ProteinIDJoined* owner = peptide->proteinIDJoined();
    if (owner != nullptr && !marked.contains(owner) && losing.insert(owner).second) leaving.proteinsLosingPeptides.push_back(owner);
  }
  // Peptides of leaving proteins are listed explicitly, so that their ion volumes and the peptides
  // themselves are removed by the same steps as the others. Peptides marked earlier are not listed
  // twice.
  for (ProteinIDJoined* protein : leaving.proteins)
    for (PeptideIDJoined* peptide : protein->peptideIDsJoined())
      if (marked.insert(peptide).second) leaving.peptides.push_back(peptide);
  return leaving;
}

void removeIonVolumesOf(DatabaseSearchJoin& join, const std::vector<PeptideIDJoined*>& peptides) {
  std::vector<ManagedObjectID> ids;
  ids.reserve(peptides.size());
  for (const PeptideIDJoined* peptide : peptides) ids.push_back(peptide->objectID());
  // Volumes are matched by peptide ID in each ion volume group of the join. The IDs are read from
  // the objects, so this must run before the peptides are deleted.
  for (IonVolumeGroup* group : join.ionVolumeGroups()) removePeptideIonVolumes(*group, ids);
}

// One batch delete; when it fails, the objects it left are deleted one by one through the context.
template <typename T>
void deleteJoinedObjects(ManagedObjectContext& context, const std::vector<T*>& objects, std::string_view entityName) {
  if (objects.empty()) return;
  std::vector<ManagedObjectID> ids;
  ids.reserve(objects.size());
  for (const T* object : objects) ids.push_back(object->objectID());
  BatchDeletionResult deleted = batchDeleteObjectsWithIDs(context, std::move(ids));
  if (deleted.succeeded()) return;
  logError(storedLogCategory, fmt::format("An error occurred trying to batch delete {}. Reason: {}", entityName,
                                          deleted.error->description()));
  // A failed batch may still have deleted some objects. The set keeps their IDs as URI text, so
  // that the loop below passes over them and tries only the rest.
  std::unordered_set<std::string> gone;
  for (const ManagedObjectID& id : deleted.deletedObjectIDs) gone.insert(id.uriRepresentation());
  for (T* object : objects) {
    if (object->isDeleted() || gone.contains(object->objectID().uriRepresentation())) continue;
    if (Expected<void> removed = context.deleteObject(object); !removed)
      logError(storedLogCategory, fmt::format("A {} could not be deleted: {}", entityName, removed.error().description()));
  }
}

void unjoin(DatabaseSearchJoin& join, DatabaseSearchResult& result) {
  ManagedObjectContext& context = *join.managedObjectContext();
  // Nothing in the join is changed unless the pending edits could be saved first; after a failed
  // save the result remains a member.
  if (Expected<void> saved = context.save(); !saved) {
    logError(storedLogCategory, fmt::format("Error when trying to remove a search result from a group. The store "
                                            "could not be saved. Reason: {}",
                                            saved.error().description()));
    return;
  }
  // A second removal of the same result, queued before the first one ran, ends here without
  // effect.
  if (!join.mutableDatabaseSearchResults().contains(&result)) return;
  // Collected before anything is deleted or erased, so the recalculation at the end works on the
  // chromatograms that were linked at the start.
  const std::vector<Chromatogram*> chromatograms = join.allLinkedChromatograms();
  // The sets are worked out while all joined objects still exist. From here the order is ion
  // volumes, peptides, proteins and then the membership itself.
  UnjoinedObjects leaving = objectsLeavingWith(join, result);
  removeIonVolumesOf(join, leaving.peptides);
  deleteJoinedObjects(context, leaving.peptides, "PeptideIDJoined");
  deleteJoinedObjects(context, leaving.proteins, "ProteinIDJoined");
  ignoreResult(context.processPendingChanges(), "the deletions' rules run again with the save below");
  if (Expected<void> removed = join.mutableDatabaseSearchResults().erase(&result); !removed)
    logError(storedLogCategory, "A search result could not leave its group: " + removed.error().description());
  join.refreshMembersCount();
  // Quantities come last, when the leaving peptides are gone and can no longer contribute. Each
  // protein is calculated once per chromatogram, so 3 proteins and 2 chromatograms make 6 calls.
  for (ProteinIDJoined* protein : leaving.proteinsLosingPeptides)
    for (Chromatogram* chromatogram : chromatograms) protein->calculateQuantityForChromatogram(chromatogram);
  ignoreResult(context.save(), "the group is saved again with the next save of its context");
}

}  // namespace

void DatabaseSearchJoin::addDatabaseSearchResultsToJoinWithCompletionHandler(
    const std::vector<DatabaseSearchResult*>& results, const JoinCompletion& completion) {
  // The completion goes along with every result, so three results that can be queued call it three
  // times, not once at the end.
  for (DatabaseSearchResult* result : results) addDatabaseSearchResultToJoinWithCompletionHandler(result, completion);
}

void DatabaseSearchJoin::addDatabaseSearchResultToJoinWithCompletionHandler(DatabaseSearchResult* result,
                                                                            JoinCompletion completion) {
  // Nothing is queued in this case, so the completion is not called either.
  if (result == nullptr || managedObjectContext() == nullptr) return;
  // The block captures IDs instead of the two pointers, because either object may be gone by the
  // time the main queue runs it.
  auto work = std::make_shared<BlockOperation>([objects = JoinWorkObjects(*this, *result)] {
    auto [join, result] = objects.resolve("joined");
    if (join != nullptr) SearchResultJoining(*join).joinResult(*result);
  });
  std::shared_ptr<BlockOperation> finish;
  // The completion is a separate operation that waits for the work. It reports the end of the
  // attempt and not its success: it also runs when the join or the result could no longer be
  // found.
  if (completion) {
    finish = std::make_shared<BlockOperation>(std::move(completion));
    // The dependency is set before either operation is queued, so the completion cannot overtake
    // the work.
    ignoreResult(finish->addDependency(work), "an operation not yet added cannot have finished, so the dependency holds");
  }
  addToMainQueue(work);
  if (finish) addToMainQueue(finish);
}

void DatabaseSearchJoin::removeDatabaseSearchResultsFromJoin(const std::vector<DatabaseSearchResult*>& results) {
  for (DatabaseSearchResult* result : results) removeDatabaseSearchResultFromJoin(result);
}

void DatabaseSearchJoin::removeDatabaseSearchResultFromJoin(DatabaseSearchResult* result) {
  if (result == nullptr || managedObjectContext() == nullptr) return;
  // Each result gets its own block and its own saves, so one that cannot be removed does not hold
  // back the others.
  managedObjectContext()->perform([objects = JoinWorkObjects(*this, *result)] {
    auto [join, result] = objects.resolve("removed from its group");
    if (join != nullptr) unjoin(*join, *result);
  });
}

void DatabaseSearchJoin::removeJoinedProteins(const std::vector<ProteinIDJoined*>& proteins) {
  if (proteins.empty()) return;
  // With a list that is not empty, the join must be in a context; it is not checked here.
  ManagedObjectContext& context = *managedObjectContext();
  for (ProteinIDJoined* protein : proteins) {
    // Null entries, deleted proteins and proteins of another join are passed over without a log
    // line.
    if (protein == nullptr || protein->isDeleted() || protein->databaseSearchJoin() != this) continue;
    if (Expected<void> deleted = context.deleteObject(protein); !deleted)
      logError(storedLogCategory, "A joined protein could not be deleted: " + deleted.error().description());
  }
  ignoreResult(context.processPendingChanges(), "the deletions' rules run again with the next save");
  refreshMembersCount();
}

void DatabaseSearchJoin::removeJoinedPeptides(const std::vector<PeptideIDJoined*>& peptides) {
  if (peptides.empty()) return;
  ManagedObjectContext& context = *managedObjectContext();
  // Read before the first deletion, so that the subtraction at the end does not count a deleted
  // peptide twice.
  const std::int64_t before = numberOfPeptides();
  std::int64_t removed = 0;
  for (PeptideIDJoined* peptide : peptides) {
    if (peptide == nullptr || peptide->isDeleted() || peptide->databaseSearchJoin() != this) continue;
    if (Expected<void> deleted = context.deleteObject(peptide); !deleted) {
      logError(storedLogCategory, "A joined peptide could not be deleted: " + deleted.error().description());
      continue;
    }
    ++removed;
  }
  ignoreResult(context.processPendingChanges(), "the deletions' rules run again with the next save");
  // Only deletions that succeeded are subtracted: with 120 peptides before and 5 given, one of
  // them from another join, the new count is 116. The protein count is left alone.
  setNumberOfPeptides(before - removed);
}

ProteinIDJoined* DatabaseSearchJoin::addProteinIDJoinedWithIdentityTest(ProteinID* protein, bool identityTest) {
  return SearchResultJoining(*this).addProtein(protein, identityTest);
}

PeptideIDJoined* DatabaseSearchJoin::addPeptideIDJoinedToProteinIDJoinedWithIdentityTest(PeptideID* peptide,
                                                                                       ProteinIDJoined* joinedProtein,
                                                                                       bool identityTest) {
  return SearchResultJoining(*this).addPeptide(peptide, joinedProtein, identityTest);
}

}  // namespace tessivane

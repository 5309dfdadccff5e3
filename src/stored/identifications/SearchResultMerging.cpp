// SearchResultMerging - merging database search results into one target result.
#include "stored/identifications/SearchResultMerging.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include <fmt/format.h>

#include "foundations/ErrorSupport.h"
#include "platform/core/Log.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/LogCategory.h"
#include "stored/PeptideID.h"
#include "stored/ProteinID.h"
#include "stored/identifications/IdentificationIdentity.h"

namespace tessivane {
namespace {

constexpr std::string_view mergeFailureText = "Error while merging database search results.";

// Collects what goes wrong while the merge goes on.
class MergeFailures {
public:
  // Errors stay in the order in which they occurred, which decides the code that outcome()
  // reports.
  void add(Error error) { errors_.push_back(std::move(error)); }
  void addIfFailed(const Expected<void>& step) {
    if (!step) add(step.error());
  }
  // Folds the collected errors into one that carries the code of the first. The check for an empty
  // list must come first, since front() needs an element.
  Expected<void> outcome() const {
    if (errors_.empty()) return {};
    return unexpected(*customErrorFromErrorsCodeErrorMessage(errors_, errors_.front().code(), std::string(mergeFailureText)));
  }

private:
  std::vector<Error> errors_;
};

// Keeps the order of first appearance and drops null entries, repeats and the excluded object.
// With A, B, A and the target given, the result is A, B. Repeats are recognised by the URI form of
// the ID, so two pointers to the same stored object count as one.
std::vector<ManagedObjectID> distinctIDs(std::span<DatabaseSearchResult* const> objects, const ManagedObjectID& excluded) {
  std::vector<ManagedObjectID> ids;
  std::unordered_set<std::string> seen;
  for (const DatabaseSearchResult* object : objects) {
    if (object == nullptr || object->objectID() == excluded) continue;
    if (seen.insert(object->objectID().uriRepresentation()).second) ids.push_back(object->objectID());
  }
  return ids;
}

// Resolves an ID and checks the class of what it finds, so an object of another class becomes an
// invalid argument error instead of a null pointer for the caller.
template <typename T>
Expected<T*> fetchByID(ManagedObjectContext& context, const ManagedObjectID& id) {
  Expected<ManagedObject*> object = context.existingObjectWithID(id);
  if (!object) return unexpected(object.error());
  T* typed = dynamic_cast<T*>(*object);
  if (typed == nullptr) return unexpected(Error::invalidArgument(fmt::format("{} is not a {}", id.uriRepresentation(), T::entityName)));
  return typed;
}

// Hands over the source protein itself when the source will be deleted, otherwise a copy of it. A
// failed copy is recorded and leaves the target without this protein, while the merge goes on.
void addWholeProtein(DatabaseSearchResult& target, ProteinID& source, bool withDeletion, MergeFailures& failures) {
  ProteinID* added = &source;
  if (!withDeletion) {
    Expected<ProteinID*> copy = source.objectStoreCopy();
    if (!copy) {
      failures.add(copy.error());
      return;
    }
    added = *copy;
  }
  added->setDatabaseSearchResult(&target);
  // Peptides hold their own link to a search result, apart from the protein's, so both have to be
  // set to the target.
  for (PeptideID* peptide : added->peptideID()) peptide->setDatabaseSearchResult(&target);
}

// The full reason goes to the log, while the returned error keeps the domain and code of the
// failed save with a shorter text.
Expected<void> saveAfterSource(ManagedObjectContext& context) {
  Expected<void> saved = context.save();
  if (saved) return {};
  const std::string message = "The store could not be saved. Reason: " + saved.error().description();
  logError(storedLogCategory, fmt::format("{}\n\t{}", mergeFailureText, message));
  return unexpected(customErrorWithDomainCodeErrorMessage(saved.error(), saved.error().domain(), saved.error().code(),
                                                          "The store could not be saved."));
}

void mergeSource(DatabaseSearchResult& target, const ManagedObjectID& sourceID, bool withDeletion,
                 MergeFailures& failures) {
  ManagedObjectContext& context = *target.managedObjectContext();
  Expected<DatabaseSearchResult*> source = fetchByID<DatabaseSearchResult>(context, sourceID);
  if (!source) {
    failures.add(source.error());
    return;
  }
  // Built anew for each source, so proteins that an earlier source brought into the target are
  // candidates for a match with the next one.
  const ProteinIdentityIndex targetProteins(target.proteinID());
  // The IDs are gathered before anything is changed, because moving a protein to the target alters
  // the relationship that this loop reads.
  std::vector<ManagedObjectID> proteinIDs;
  for (const ProteinID* protein : (*source)->proteinID()) proteinIDs.push_back(protein->objectID());
  for (const ManagedObjectID& proteinID : proteinIDs) {
    Expected<ProteinID*> protein = fetchByID<ProteinID>(context, proteinID);
    if (!protein) {
      failures.add(protein.error());
      continue;
    }
    if (ProteinID* identical = targetProteins.firstIdenticalTo(**protein))
      failures.addIfFailed(importProteinID(*identical, *protein, withDeletion));
    else
      addWholeProtein(target, **protein, withDeletion, failures);
  }
  // Comes after the protein loop, which still needs the source's objects. The save is attempted
  // even when this step failed, and both outcomes are collected.
  failures.addIfFailed(withDeletion ? context.deleteObject(*source) : context.refreshObject(*source));
  failures.addIfFailed(saveAfterSource(context));
}

}  // namespace

// Sources are reduced to IDs up front and each is fetched only when its turn comes, so no source
// pointer has to outlive the deletions and saves of earlier turns. No sources at all count as
// success, even for a target without a context.
Expected<void> importDatabaseSearchResults(DatabaseSearchResult& target, std::span<DatabaseSearchResult* const> sources,
                                           bool withDeletion) {
  if (sources.empty()) return {};
  if (target.managedObjectContext() == nullptr)
    return unexpected(Error::invalidArgument("the target of a merge of search results belongs to no context"));
  MergeFailures failures;
  for (const ManagedObjectID& sourceID : distinctIDs(sources, target.objectID()))
    mergeSource(target, sourceID, withDeletion, failures);
  return failures.outcome();
}

// Stops at the first failure, unlike the loop over proteins in mergeSource, and leaves the changes
// made so far unsaved in the context. If the target holds peptides P1 and P2 and the source P2 and
// P3, only P3 is moved or copied; P2 stays with the source.
Expected<void> importProteinID(ProteinID& target, ProteinID* source, bool withDeletion) {
  // Without the check for identity, every peptide would match itself and a merge with deletion
  // would then delete the target.
  if (source == nullptr || source == &target) return {};
  ManagedObjectContext& context = *source->managedObjectContext();
  const PeptideIdentityIndex targetPeptides(target.peptideID());
  std::vector<ManagedObjectID> peptideIDs;
  for (const PeptideID* peptide : source->peptideID()) peptideIDs.push_back(peptide->objectID());
  for (const ManagedObjectID& peptideID : peptideIDs) {
    Expected<PeptideID*> peptide = fetchByID<PeptideID>(context, peptideID);
    if (!peptide) return unexpected(peptide.error());
    if (targetPeptides.holdsIdenticalTo(**peptide)) continue;
    PeptideID* added = *peptide;
    if (withDeletion) {
      // A peptide can belong to several proteins, so only its link to this source is taken away
      // and others remain. This must precede the deletion of the source, which takes along
      // peptides that belong to it alone.
      if (Expected<void> removed = added->mutableProteinID().erase(source); !removed) return removed;
    } else {
      Expected<PeptideID*> copy = added->objectStoreCopy();
      if (!copy) return unexpected(copy.error());
      added = *copy;
    }
    if (Expected<void> inserted = added->mutableProteinID().insert(&target); !inserted) return inserted;
    added->setDatabaseSearchResult(target.databaseSearchResult());
  }
  if (withDeletion) return context.deleteObject(source);
  return {};
}

}  // namespace tessivane

// SearchResultMerging - merging database search results into one target result.
#include "stored/identifications/SearchResultMerging.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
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

namespace tessivane {
namespace {

constexpr std::string_view mergeFailureText = "Error while merging database search results.";

using MatchValue = std::optional<std::string>;

// The target values that a source value matches: an absent one only an absent one, an empty one
// an absent or an empty one, any other value only itself.
std::vector<MatchValue> targetValuesMatching(const MatchValue& sourceValue) {
  if (!sourceValue) return {std::nullopt};
  if (sourceValue->empty()) return {std::nullopt, std::string()};
  return {sourceValue};
}

using ProteinMatchKey = std::pair<MatchValue, MatchValue>;

ProteinMatchKey proteinMatchKey(const ProteinID& protein) {
  return {protein.proteinAccession(), protein.proteinIDName()};
}

// The proteins of a result by their accession and name; the first of equal keys answers.
class ProteinMatchIndex {
public:
  explicit ProteinMatchIndex(const std::vector<ProteinID*>& proteins) {
    for (ProteinID* protein : proteins) proteins_.try_emplace(proteinMatchKey(*protein), protein);
  }

  ProteinID* identicalTo(const ProteinID& source) const {
    const ProteinMatchKey key = proteinMatchKey(source);
    for (const MatchValue& accession : targetValuesMatching(key.first)) {
      for (const MatchValue& name : targetValuesMatching(key.second)) {
        auto found = proteins_.find(ProteinMatchKey{accession, name});
        if (found != proteins_.end()) return found->second;
      }
    }
    return nullptr;
  }

private:
  std::map<ProteinMatchKey, ProteinID*> proteins_;
};

using PeptideMatchKey = std::tuple<MatchValue, MatchValue, std::int32_t>;

PeptideMatchKey peptideMatchKey(const PeptideID& peptide) {
  return {peptide.sequence(), peptide.variableModification(), peptide.charge().value_or(0)};
}

// The peptides of a protein by sequence, modification and charge.
class PeptideMatchIndex {
public:
  explicit PeptideMatchIndex(const std::vector<PeptideID*>& peptides) {
    for (const PeptideID* peptide : peptides) keys_.insert(peptideMatchKey(*peptide));
  }

  bool holdsIdenticalTo(const PeptideID& source) const {
    const auto& [sequence, modification, charge] = peptideMatchKey(source);
    for (const MatchValue& targetSequence : targetValuesMatching(sequence)) {
      for (const MatchValue& targetModification : targetValuesMatching(modification))
        if (keys_.contains(PeptideMatchKey{targetSequence, targetModification, charge})) return true;
    }
    return false;
  }

private:
  std::set<PeptideMatchKey> keys_;
};

// Collects what goes wrong while the merge goes on.
class MergeFailures {
public:
  void add(Error error) { errors_.push_back(std::move(error)); }
  void addIfFailed(const Expected<void>& step) {
    if (!step) add(step.error());
  }
  Expected<void> outcome() const {
    if (errors_.empty()) return {};
    return unexpected(*customErrorFromErrorsCodeErrorMessage(errors_, errors_.front().code(), std::string(mergeFailureText)));
  }

private:
  std::vector<Error> errors_;
};

std::vector<ManagedObjectID> distinctIDs(std::span<DatabaseSearchResult* const> objects, const ManagedObjectID& excluded) {
  std::vector<ManagedObjectID> ids;
  std::unordered_set<std::string> seen;
  for (const DatabaseSearchResult* object : objects) {
    if (object == nullptr || object->objectID() == excluded) continue;
    if (seen.insert(object->objectID().uriRepresentation()).second) ids.push_back(object->objectID());
  }
  return ids;
}

template <typename T>
Expected<T*> fetchByID(ManagedObjectContext& context, const ManagedObjectID& id) {
  Expected<ManagedObject*> object = context.existingObjectWithID(id);
  if (!object) return unexpected(object.error());
  T* typed = dynamic_cast<T*>(*object);
  if (typed == nullptr) return unexpected(Error::invalidArgument(fmt::format("{} is not a {}", id.uriRepresentation(), T::entityName)));
  return typed;
}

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
  for (PeptideID* peptide : added->peptideID()) peptide->setDatabaseSearchResult(&target);
}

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
  const ProteinMatchIndex targetProteins(target.proteinID());
  std::vector<ManagedObjectID> proteinIDs;
  for (const ProteinID* protein : (*source)->proteinID()) proteinIDs.push_back(protein->objectID());
  for (const ManagedObjectID& proteinID : proteinIDs) {
    Expected<ProteinID*> protein = fetchByID<ProteinID>(context, proteinID);
    if (!protein) {
      failures.add(protein.error());
      continue;
    }
    if (ProteinID* identical = targetProteins.identicalTo(**protein))
      failures.addIfFailed(importProteinID(*identical, *protein, withDeletion));
    else
      addWholeProtein(target, **protein, withDeletion, failures);
  }
  failures.addIfFailed(withDeletion ? context.deleteObject(*source) : context.refreshObject(*source));
  failures.addIfFailed(saveAfterSource(context));
}

}  // namespace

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

Expected<void> importProteinID(ProteinID& target, ProteinID* source, bool withDeletion) {
  if (source == nullptr || source == &target) return {};
  ManagedObjectContext& context = *source->managedObjectContext();
  const PeptideMatchIndex targetPeptides(target.peptideID());
  std::vector<ManagedObjectID> peptideIDs;
  for (const PeptideID* peptide : source->peptideID()) peptideIDs.push_back(peptide->objectID());
  for (const ManagedObjectID& peptideID : peptideIDs) {
    Expected<PeptideID*> peptide = fetchByID<PeptideID>(context, peptideID);
    if (!peptide) return unexpected(peptide.error());
    if (targetPeptides.holdsIdenticalTo(**peptide)) continue;
    PeptideID* added = *peptide;
    if (withDeletion) {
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

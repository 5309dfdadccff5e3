// SearchResultJoining - the joining of search results' identifications into a database search join.
#include "stored/identifications/SearchResultJoining.h"

#include <string_view>

#include <fmt/format.h>

#include "foundations/AttributesCopyDelete.h"
#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/Predicate.h"
#include "stored/DatabaseSearchJoin.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/FragmentSpectrum.h"
#include "stored/IonVolumeGroup.h"
#include "stored/LogCategory.h"
#include "stored/PeptideID.h"
#include "stored/PeptideIDJoined.h"
#include "stored/ProteinID.h"
#include "stored/ProteinIDJoined.h"
#include "stored/identifications/PeptideIonVolumes.h"

namespace tessivane {
namespace {

// Copies the proteins and peptides of search results into joined objects under one database search
// join. joinResult walks the result's proteins, addProtein finds an identical joined protein or
// inserts one, and addPeptide does the same below it, with spectra and ion volumes carried along
// on insertion. The identity indexes are built on first use and shared by these steps, so each
// insertion must also enter its object into an index that already exists. Failures are logged and
// the joining goes on with what could be made. The context is not saved here; that is left to the
// caller.
void logJoinFailure(std::string_view what, const Error& error) {
  logError(storedLogCategory, fmt::format("Error when trying to join a search result: {} Reason: {}", what,
                                          error.description()));
}

FetchRequest identificationsOf(std::string_view entityName, std::string_view key, ManagedObject& owner) {
  return FetchRequest{.entityName = std::string(entityName),
                      .predicate = Predicate::keyPath(key, PredicateOperator::equalTo, &owner)};
}

}  // namespace

void SearchResultJoining::joinResult(DatabaseSearchResult& result) {
  RelationshipSet members = join_.mutableDatabaseSearchResults();
  // A second call for the same result must end here, since it would otherwise raise the counts and
  // could insert its identifications again.
  if (members.contains(&result)) return;
  loadIdentificationsOf(result);
  // The test is decided once, before the walk. Into an empty join, three proteins go in as three
  // joined ones without comparison, even if two are identical. A later result with two proteins,
  // one of them identical to a joined one, adds just one more.
  const bool identityTest = !join_.proteinIDsJoined().empty();
  for (ProteinID* protein : result.proteinID()) addProtein(protein, identityTest);
  if (Expected<void> added = members.insert(&result); !added) logJoinFailure("The result could not be added.", added.error());
  join_.refreshMembersCount();
}

// Brings the identifications that joining walks into the context with one fetch each.
void SearchResultJoining::loadIdentificationsOf(DatabaseSearchResult& result) {
  ManagedObjectContext& context = *join_.managedObjectContext();
  const FetchRequest requests[] = {
      identificationsOf(PeptideID::entityName, PeptideID::Keys::databaseSearchResult, result),
      identificationsOf(ProteinID::entityName, ProteinID::Keys::databaseSearchResult, result),
      identificationsOf("PeptideIDJoined", PeptideIDJoined::Keys::databaseSearchJoin, join_),
      identificationsOf("ProteinIDJoined", ProteinIDJoined::Keys::databaseSearchJoin, join_),
  };
  for (const FetchRequest& request : requests)
    ignoreResult(context.executeFetchRequest(request), "the fetch only loads what the walk reaches anyway");
}

ProteinIDJoined* SearchResultJoining::addProtein(ProteinID* protein, bool identityTest) {
  if (protein == nullptr) return nullptr;
  ProteinIDJoined* target = nullptr;
  // The downcast holds because the index is filled from joined proteins only, in joinedProteins
  // and in insertJoinedProtein.
  if (identityTest) target = static_cast<ProteinIDJoined*>(joinedProteins().firstIdenticalTo(*protein));
  if (target == nullptr) target = insertJoinedProtein(*protein);
  if (target == nullptr) return nullptr;
  // Decided before the first peptide is added: a new joined protein takes the peptides without
  // comparison, while one that already holds some has each of them tested, also against those
  // added earlier in this loop.
  const bool peptideIdentityTest = !target->peptideIDsJoined().empty();
  for (PeptideID* peptide : protein->peptideID()) addPeptide(peptide, target, peptideIdentityTest);
  return target;
}

PeptideIDJoined* SearchResultJoining::addPeptide(PeptideID* peptide, ProteinIDJoined* joinedProtein, bool identityTest) {
  if (peptide == nullptr || joinedProtein == nullptr) return nullptr;
  // An empty return also means that an identical peptide is already there, so it is no sign of
  // failure. Nothing of the skipped peptide is merged into the existing one.
  if (identityTest && joinedPeptidesOf(*joinedProtein).holdsIdenticalTo(*peptide)) return nullptr;
  return insertJoinedPeptide(*peptide, *joinedProtein);
}

ProteinIdentityIndex& SearchResultJoining::joinedProteins() {
  if (!joinedProteins_) joinedProteins_.emplace(join_.proteinIDsJoined());
  return *joinedProteins_;
}

PeptideIdentityIndex& SearchResultJoining::joinedPeptidesOf(ProteinIDJoined& joinedProtein) {
  auto found = joinedPeptides_.find(&joinedProtein);
  // The index is built from the protein's peptides at its first test. The returned reference stays
  // valid when more proteins get an index, as an unordered_map does not move its elements on a
  // rehash.
  if (found == joinedPeptides_.end())
    found = joinedPeptides_.emplace(&joinedProtein, PeptideIdentityIndex(joinedProtein.peptideIDsJoined())).first;
  return found->second;
}

ProteinIDJoined* SearchResultJoining::insertJoinedProtein(ProteinID& protein) {
  Expected<ProteinIDJoined*> inserted =
      join_.managedObjectContext()->insertNewObject<ProteinIDJoined>("ProteinIDJoined");
  if (!inserted) {
    logJoinFailure("A joined protein could not be made.", inserted.error());
    return nullptr;
  }
  ProteinIDJoined& joined = **inserted;
  joined.setDatabaseSearchJoin(&join_);
  // A count that was never stored is taken as 0, so the first insertion sets it to 1.
  join_.setNumberOfProteins(join_.storedNumberOfProteins().value_or(0) + 1);
  if (Expected<void> copied = copyInheritedAttributes(joined, protein); !copied)
    logJoinFailure("The attributes of a protein could not be copied.", copied.error());
  // The protein is indexed after its attributes are copied, as the index compares by them. If
  // there is no index yet, the one built later from the join will include this protein.
  if (joinedProteins_) joinedProteins_->add(&joined);
  return &joined;
}

PeptideIDJoined* SearchResultJoining::insertJoinedPeptide(PeptideID& peptide, ProteinIDJoined& joinedProtein) {
  Expected<PeptideIDJoined*> inserted =
      join_.managedObjectContext()->insertNewObject<PeptideIDJoined>("PeptideIDJoined");
  if (!inserted) {
    logJoinFailure("A joined peptide could not be made.", inserted.error());
    return nullptr;
  }
  PeptideIDJoined& joined = **inserted;
  joined.setProteinIDJoined(&joinedProtein);
  DatabaseSearchResult* result = peptide.databaseSearchResult();
  // The raw file name comes from the peptide's search result. SearchJoinLinks.cpp selects the
  // joined peptides of a chromatogram by it, so a peptide without a result is not found there.
  joined.setRawFileName(result != nullptr ? result->rawFileName() : std::nullopt);
  joined.setDatabaseSearchJoin(&join_);
  join_.setNumberOfPeptides(join_.storedNumberOfPeptides().value_or(0) + 1);
  if (Expected<void> copied = copyInheritedAttributes(joined, peptide); !copied)
    logJoinFailure("The attributes of a peptide could not be copied.", copied.error());
  joined.setReferencePeptide(peptide.referencePeptide());
  RelationshipSet spectra = joined.mutableFragmentSpectrum();
  for (FragmentSpectrum* spectrum : peptide.fragmentSpectrum())
    if (Expected<void> added = spectra.insert(spectrum); !added)
      logJoinFailure("A fragment spectrum could not be related.", added.error());
  copyIonVolumes(peptide, joined);
  // Only an existing index is updated; a later one reads this peptide from the protein's
  // relationship, which was set above.
  if (auto index = joinedPeptides_.find(&joinedProtein); index != joinedPeptides_.end()) index->second.add(&joined);
  return &joined;
}

// The peptide's ion volumes in its result's groups, as volumes of the joined peptide in the join's
// groups of the same chromatograms. Object IDs are permanent from the insert on.
void SearchResultJoining::copyIonVolumes(PeptideID& peptide, PeptideIDJoined& joinedPeptide) {
  DatabaseSearchResult* result = peptide.databaseSearchResult();
  if (result == nullptr) return;
  const ManagedObjectID copyID = joinedPeptide.objectID();
  for (IonVolumeGroup* group : result->ionVolumeGroups()) {
    // The join's group for a chromatogram is reused: when two results both have volumes in one
    // chromatogram, the first peptide copied makes the group and the later ones add to it.
    IonVolumeGroup* joinGroup = join_.ionVolumeGroupForChromatogram(group->chromatogram());
    if (joinGroup == nullptr) {
      Expected<IonVolumeGroup*> inserted = join_.managedObjectContext()->insertNewObject<IonVolumeGroup>("IonVolumeGroup");
      if (!inserted) {
        logJoinFailure("An ion volume group could not be made.", inserted.error());
        // The remaining groups of this peptide are skipped, while volumes already copied stay.
        return;
      }
      joinGroup = *inserted;
      // Both relationships are needed for ionVolumeGroupForChromatogram to find this group for the
      // next peptide; without them each peptide would get a group of its own.
      joinGroup->setChromatogram(group->chromatogram());
      joinGroup->setDatabaseSearchJoin(&join_);
    }
    copyPeptideIonVolume(*group, *joinGroup, peptide.objectID(), copyID);
  }
}

}  // namespace tessivane

// DatabaseSearchJoin - undoing its quantification: the quantities of its chromatograms and its
// links to them, one chromatogram, its chromatogram group or all.
#include <algorithm>
#include <optional>
#include <string>

#include <fmt/core.h>

#include "foundations/ErrorSupport.h"
#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/store/FetchRequest.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/DatabaseSearchJoin.h"
#include "stored/ErrorCodes.h"
#include "stored/IonVolumeGroup.h"
#include "stored/LogCategory.h"
#include "stored/PeptideIDJoined.h"
#include "stored/ProteinIDJoined.h"
#include "stored/identifications/ContainerIonVolumes.h"

namespace tessivane {
namespace {

// The joined peptides of join found in the raw file; none for no or an empty name. The name is a
// value of the fetch, never part of its text.
std::vector<PeptideIDJoined*> joinedPeptidesOfRawFile(DatabaseSearchJoin& join,
                                                      const std::optional<std::string>& rawFileName) {
  // Without a name there is nothing to match, and the optional is dereferenced below. The early
  // return also keeps peptides that have no raw file name themselves out of the result.
  if (!rawFileName || rawFileName->empty()) return {};
  const FetchRequest request{
      .entityName = "PeptideIDJoined",
      .predicate = Predicate::andPredicate(
          {Predicate::keyPath("databaseSearchJoin", PredicateOperator::equalTo, static_cast<ManagedObject*>(&join)),
           Predicate::keyPath("rawFileName", PredicateOperator::equalTo, *rawFileName)})};
  Expected<ObjectList> fetched = join.managedObjectContext()->executeFetchRequest(request);
  // To the caller a failed fetch looks like a raw file without peptides; only the log tells the
  // two apart.
  if (!fetched) {
    logError(storedLogCategory,
             fmt::format("The joined peptides of the raw file \"{}\" could not be fetched: {}", *rawFileName,
                         fetched.error().description()));
    return {};
  }
  std::vector<PeptideIDJoined*> peptides;
  for (ManagedObject* object : *fetched)
    if (auto* peptide = dynamic_cast<PeptideIDJoined*>(object)) peptides.push_back(peptide);
  return peptides;
}

}  // namespace

std::vector<Chromatogram*> DatabaseSearchJoin::allIonVolumeChromatograms() const {
  return chromatogramsOfIonVolumeGroups(ionVolumeGroups());
}

void DatabaseSearchJoin::removeQuantitiesForChromatogram(Chromatogram* chromatogram) {
  if (chromatogram == nullptr) return;
  // A chromatogram without a volume group still has its protein quantities removed below, so the
  // two steps do not depend on each other.
  if (IonVolumeGroup* group = ionVolumeGroupForChromatogram(chromatogram))
    deleteIonVolumeGroups(*managedObjectContext(), {group});
  for (ProteinIDJoined* protein : proteinIDsJoined()) removeOwnProteinQuantity(*protein, *chromatogram);
}

// Deletes the join's ion volume groups and then the protein quantities of the chromatograms they
// belonged to. Neither the context nor the peptides' correlations are touched by a call here:
// saving is left to the caller.
void DatabaseSearchJoin::removeQuantifications() {
  const std::vector<IonVolumeGroup*> groups = ionVolumeGroups();
  // The chromatograms are read from the groups, so they must be collected before the groups are
  // deleted; afterwards nothing would tell which protein quantities have to go.
  const std::vector<Chromatogram*> chromatograms = chromatogramsOfIonVolumeGroups(groups);
  deleteIonVolumeGroups(*managedObjectContext(), groups);
  for (ProteinIDJoined* protein : proteinIDsJoined())
    for (Chromatogram* chromatogram : chromatograms) protein->removeQuantitiesForChromatogram(chromatogram);
}

// Gives false for no chromatogram, an error when the save fails and true otherwise, also when
// there was nothing to unlink. Peptides are matched through the chromatogram's raw file name,
// since a join gathers peptides of several results.
Expected<bool> DatabaseSearchJoin::unlinkFromChromatogram(Chromatogram* chromatogram) {
  if (chromatogram == nullptr) return false;
  ManagedObjectContext& context = *managedObjectContext();
  IonVolumeGroup* volumes = ionVolumeGroupForChromatogram(chromatogram);
  std::vector<ProteinIDJoined*> proteins;
  for (PeptideIDJoined* peptide : joinedPeptidesOfRawFile(*this, chromatogram->rawFileName())) {
    clearCorrelationOfPeptide(*peptide);
    ProteinIDJoined* protein = peptide->proteinIDJoined();
    // Each protein is kept once, so that it is recalculated once however many of its peptides were
    // cleared: three peptides from two proteins give two recalculations.
    if (protein != nullptr && std::ranges::find(proteins, protein) == proteins.end()) proteins.push_back(protein);
  }
  if (volumes != nullptr) deleteIonVolumeGroups(context, {volumes});
  // The deletions have to take effect on the relationships before the proteins are recalculated,
  // or the calculation could still meet the volumes just deleted.
  ignoreResult(context.processPendingChanges(), "the deletions' rules run again with the save below");
  // The quantities are recalculated only after the peptides are cleared and the volumes deleted,
  // so that they reflect the unlinked state.
  for (ProteinIDJoined* protein : proteins) protein->calculateQuantityForChromatogram(chromatogram);
  if (Expected<void> saved =
          saveAfterUnlinking(context, StoredErrorCodes::code("searchJoinChromatogramUnlinkNotSaved"),
                             "Error after unlinking peptides from their fragment spectra. The store could not be saved");
      !saved)
    return unexpected(saved.error());
  return true;
}

Expected<void> DatabaseSearchJoin::unlinkFromChromatogramGroup() {
  return unlinkContainerFromChromatogramGroup(
      *this, proteinIDsJoined(),
      {StoredErrorCodes::code("searchChromatogramGroupUnlinkNotSaved"),
       "Error when unlinking chromatograms. Could not save the store after unlining a database search group from its "
       "chromatograms."});
}

Expected<void> DatabaseSearchJoin::unlinkFromAllChromatograms() {
  // Protein quantities of a chromatogram whose volumes are gone would outlive what they were made
  // of: those of every chromatogram with volumes now go, the group's members' included.
  const std::vector<Chromatogram*> chromatograms = allIonVolumeChromatograms();
  // The list of chromatograms is taken before this call because the volumes it is read from go
  // during the unlinking. The second step holds it by reference, so it must run before the call
  // returns.
  return unlinkContainerFromAllChromatograms(
      *this,
      [this] {
        // Here the join's peptides are cleared whatever their raw file, unlike in
        // unlinkFromChromatogram, which clears those of one file.
        for (PeptideIDJoined* peptide : peptideIDsJoined()) clearCorrelationOfPeptide(*peptide);
      },
      [this, &chromatograms] {
        for (ProteinIDJoined* protein : proteinIDsJoined())
          for (Chromatogram* chromatogram : chromatograms) protein->removeQuantitiesForChromatogram(chromatogram);
      },
      {StoredErrorCodes::code("searchFragmentSpectraUnlinkNotSaved"),
       "Error when unlinking fragment spectra. Could not save the store after unlining peptides from their fragment "
       "spectra."});
}

}  // namespace tessivane

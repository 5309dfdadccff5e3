/*
 * Reads the chromatograms and the ion sort values of four kinds of stored container, told apart by
 * dynamic_cast. chromatograms gathers from the container itself and from its chromatogram group,
 * while ionSortValue looks up one ion by its ID and accepts it only if its type goes with the
 * container's. Whatever fails a test gives an empty list or no value, not an error.
 */
#include "tessivane/windows/panels/IsotopeIonContainer.h"

#include <algorithm>

#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/DatabaseSearchJoin.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/MolecularMarker.h"
#include "stored/MolecularMarkerGroup.h"
#include "stored/Peptide.h"
#include "stored/PeptideID.h"
#include "stored/ProteinGroup.h"
#include "tessivane/windows/panels/rules/IsotopeIonSorting.h"

namespace tessivane {
namespace {

// Drops null and deleted chromatograms and those already in the list. The search is linear and the
// first occurrence keeps its place.
void addOnce(std::vector<Chromatogram*>& chromatograms, Chromatogram* chromatogram) {
  if (chromatogram == nullptr || chromatogram->isDeleted()) return;
  if (std::find(chromatograms.begin(), chromatograms.end(), chromatogram) == chromatograms.end())
    chromatograms.push_back(chromatogram);
}

void addGroup(std::vector<Chromatogram*>& chromatograms, const ChromatogramGroup* group) {
  // A container without a group simply adds nothing.
  if (group == nullptr) return;
  for (Chromatogram* chromatogram : group->chromatograms()) addOnce(chromatograms, chromatogram);
}

// An unset m/z or charge goes in as 0. By the rule (m/z - 1) x charge, an ion of m/z 501 with
// charge 2 sorts by 1000.
std::optional<double> sortValue(std::optional<double> mz, std::optional<std::int32_t> charge) {
  return IsotopeIonSorting::sortValue(mz.value_or(0.0), charge.value_or(0));
}

}  // namespace

bool IsotopeIonContainer::isIonContainer(const ManagedObject* container) {
  // A dynamic_cast of a null pointer gives null, so a null container answers false.
  return dynamic_cast<const MolecularMarkerGroup*>(container) != nullptr ||
         dynamic_cast<const DatabaseSearchResult*>(container) != nullptr ||
         dynamic_cast<const DatabaseSearchJoin*>(container) != nullptr ||
         dynamic_cast<const ProteinGroup*>(container) != nullptr;
}

std::vector<Chromatogram*> IsotopeIonContainer::chromatograms(const ManagedObject* container) {
  std::vector<Chromatogram*> found;
  if (const auto* markers = dynamic_cast<const MolecularMarkerGroup*>(container)) {
    for (Chromatogram* chromatogram : markers->chromatograms()) addOnce(found, chromatogram);
  } else if (const auto* result = dynamic_cast<const DatabaseSearchResult*>(container)) {
    addOnce(found, result->chromatogram());
    // The group may hold the result's own chromatogram too; addOnce then keeps the one added
    // above.
    addGroup(found, result->chromatogramGroup());
  } else if (const auto* proteins = dynamic_cast<const ProteinGroup*>(container)) {
    addOnce(found, proteins->chromatogram());
    addGroup(found, proteins->chromatogramGroup());
  } else if (const auto* join = dynamic_cast<const DatabaseSearchJoin*>(container)) {
    // A search group gives the chromatograms of its group first, then the own chromatogram of each
    // member. The members' chromatogram groups are not read.
    addGroup(found, join->chromatogramGroup());
    for (const DatabaseSearchResult* member : join->databaseSearchResults())
      if (member != nullptr) addOnce(found, member->chromatogram());
  }
  return found;
}

std::optional<double> IsotopeIonContainer::ionSortValue(const ManagedObject* container, ManagedObjectContext& context,
                                                        const ManagedObjectID& ionID) {
  // The ID may name an ion deleted since the rows were made: such an ion sorts as a missing one.
  Expected<ManagedObject*> fetched = context.existingObjectWithID(ionID);
  if (!fetched || *fetched == nullptr || (*fetched)->isDeleted()) return std::nullopt;
  ManagedObject* ion = *fetched;
  if (dynamic_cast<const MolecularMarkerGroup*>(container) != nullptr) {
    // An ion of another type, say a Peptide under a marker group, matches no branch and falls
    // through to the empty value at the end.
    if (const auto* marker = dynamic_cast<const MolecularMarker*>(ion)) return sortValue(marker->mzValue(), marker->charge());
  } else if (dynamic_cast<const DatabaseSearchResult*>(container) != nullptr ||
             dynamic_cast<const DatabaseSearchJoin*>(container) != nullptr) {
    // Search results and search groups share this branch, as the ions of both are PeptideID
    // objects.
    if (const auto* identification = dynamic_cast<const PeptideID*>(ion))
      return sortValue(identification->mz(), identification->charge());
  } else if (dynamic_cast<const ProteinGroup*>(container) != nullptr) {
    if (auto* peptide = dynamic_cast<Peptide*>(ion)) return sortValue(peptide->mzValue(), peptide->chargeState());
  }
  return std::nullopt;
}

}  // namespace tessivane

// MolecularMarkerGroup - its counts, quantities per chromatogram, copies and protein groups.
#include <algorithm>
#include <unordered_map>

#include <fmt/format.h>

#include "foundations/Sorting.h"
#include "platform/core/Log.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramSpectrum.h"
#include "stored/IonVolumeGroup.h"
#include "stored/LogCategory.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/MarkerSet.h"
#include "stored/MolecularMarker.h"
#include "stored/MolecularMarkerGroup.h"
#include "stored/Peptide.h"
#include "stored/Protein.h"
#include "stored/ProteinGroup.h"
#include "stored/identifications/StoredCopies.h"

namespace tessivane {
namespace {

// Keeps a marker group's stored counts in step with its markers and sets, finds and deletes its
// quantities by chromatogram, and builds two larger objects from it: a copy of the group and a
// protein group. Both builders insert the top object first and fill it afterwards; when a later
// step fails, they pass the unfinished object to discardUnsavedCopy and return the error. While
// copying, a map from source marker to copied marker is shared by all sets, whereas the protein
// builder shares running counters between its proteins. The sorted lists are ordered by object ID
// on a vector taken by value, so the order of the relations themselves stays as it is.
template <typename T>
std::vector<T*> sortedByObjectID(std::vector<T*> objects) {
  std::ranges::sort(objects, [](const T* a, const T* b) { return compareObjectID(*a, *b) < 0; });
  return objects;
}

}  // namespace

// Recounts from the relations themselves, so it has to run again after markers, their fragments or
// sets have changed.
void MolecularMarkerGroup::refreshMembersCount() {
  const std::vector<MolecularMarker*> markers = molecularMarkers();
  std::int64_t fragments = 0;
  for (const MolecularMarker* marker : markers) fragments += marker->numberOfFragmentIons();
  // Unchanged counts are not written again, so that reading a count of 0 does not change the group.
  auto setCount = [this](std::string_view key, std::int64_t count) {
    // An empty optional compares unequal to every number, so a count that has no value yet is
    // written even if it is 0, while a stored 3 is left alone when the new count is also 3.
    if (primitiveValue<std::optional<std::int64_t>>(key) != count) setPrimitiveValue(key, std::optional<std::int64_t>(count));
  };
  setCount(Keys::numberOfMarkers, static_cast<std::int64_t>(markers.size()));
  setCount(Keys::numberOfMarkerFragments, fragments);
  setCount(Keys::numberOfMarkerSets, static_cast<std::int64_t>(markerSets().size()));
}

// Walks from each marker through its fragment group to the ion volume groups and adds up their set
// sizes. Markers without a fragment group add nothing, and deleted groups are passed over: groups
// of 3 and 4 volumes, the second one deleted, give 3.
std::int64_t MolecularMarkerGroup::numberOfFragmentIonVolumes() const {
  std::int64_t count = 0;
  for (const MolecularMarker* marker : molecularMarkers())
    if (MarkerFragmentGroup* fragments = marker->markerFragmentGroup())
      for (const IonVolumeGroup* volumes : fragments->ionVolumeGroups())
        if (!volumes->isDeleted()) count += static_cast<std::int64_t>(volumes->ionVolumeSet().size());
  return count;
}

std::vector<MolecularMarker*> MolecularMarkerGroup::sortedMolecularMarkers() const {
  return sortedByObjectID(molecularMarkers());
}

std::vector<MarkerSet*> MolecularMarkerGroup::sortedMarkerSets() const { return sortedByObjectID(markerSets()); }

// Quantities

IonVolumeGroup* MolecularMarkerGroup::ionVolumeGroupForChromatogram(const Chromatogram* chromatogram) const {
  if (chromatogram == nullptr) return nullptr;
  // Chromatograms are compared by object ID rather than by address, so another instance of the
  // same stored chromatogram finds the group too.
  const ManagedObjectID wanted = chromatogram->objectID();
  for (IonVolumeGroup* group : ionVolumeGroups()) {
    // A deleted group can still be listed in the relation; skipping it keeps removed quantities
    // from being found again.
    if (group == nullptr || group->isDeleted()) continue;
    Chromatogram* own = group->chromatogram();
    // The first match wins, so a second group for the same chromatogram would not be reached.
    if (own != nullptr && own->objectID() == wanted) return group;
  }
  return nullptr;
}

std::optional<std::vector<ChromatogramSpectrum*>> MolecularMarkerGroup::correlationSpectraForChromatogram(
    const Chromatogram* chromatogram) const {
  // No chromatogram gives nullopt, while a chromatogram without matching spectra gives an empty
  // vector; callers can tell the two apart. The match below is by pointer, so the argument must be
  // the very object the spectra refer to.
  if (chromatogram == nullptr) return std::nullopt;
  std::vector<ChromatogramSpectrum*> spectra;
  for (const MolecularMarker* marker : molecularMarkers())
    for (ChromatogramSpectrum* spectrum : marker->correlationChromSpectra())
      if (spectrum->chromatogram() == chromatogram) spectra.push_back(spectrum);
  return spectra;
}

void MolecularMarkerGroup::removeQuantitiesForChromatogram(const Chromatogram* chromatogram) {
  // The lookup also covers a null chromatogram, which ends here as "nothing to remove". A failed
  // deletion is only logged, so the caller does not learn of it.
  IonVolumeGroup* group = ionVolumeGroupForChromatogram(chromatogram);
  if (group == nullptr) return;
  if (Expected<void> deleted = group->managedObjectContext()->deleteObject(group); !deleted)
    logError(storedLogCategory, fmt::format("The marker quantities of {} could not be deleted: {}",
                                            objectID().uriRepresentation(), deleted.error().message()));
}

// Copies

// A marker that belongs to several sets is copied once; its copy joins the copy of each set.
Expected<MolecularMarkerGroup*> MolecularMarkerGroup::objectStoreCopy() {
  Expected<MolecularMarkerGroup*> copy = attributesCopyOf(*this);
  if (!copy) return unexpected(copy.error());
  (*copy)->setName(name().value_or(std::string()) + " copy");
  // Maps each source marker to its copy for the length of this call, so that a marker reached
  // through several sets, and again through the group, leads to one copy.
  std::unordered_map<const MolecularMarker*, MolecularMarker*> copies;
  auto copyOfMarker = [&](MolecularMarker* marker) -> Expected<MolecularMarker*> {
    if (auto known = copies.find(marker); known != copies.end()) return known->second;
    Expected<MolecularMarker*> copied = marker->objectStoreCopy();
    if (!copied) return copied;
    copies.emplace(marker, *copied);
    // Joining the new group happens here, right after the copy is made, so each copy is inserted
    // into the group once, however many sets use it.
    if (Expected<void> joined = (*copy)->mutableMolecularMarkers().insert(*copied); !joined)
      return unexpected(joined.error());
    return copied;
  };
  auto failed = [&](const Error& error) -> Expected<MolecularMarkerGroup*> {
    discardUnsavedCopy(**copy);
    return unexpected(error);
  };
  // Sets come first. With markers A, B and C and the sets {A, B} and {B}, this loop creates copies
  // of A and B and puts the copy of B into both copied sets.
  for (MarkerSet* set : markerSets()) {
    Expected<MarkerSet*> copiedSet = attributesCopyOf(*set);
    if (!copiedSet) return failed(copiedSet.error());
    if (Expected<void> joined = (*copy)->mutableMarkerSets().insert(*copiedSet); !joined) return failed(joined.error());
    for (MolecularMarker* marker : set->molecularMarkers()) {
      Expected<MolecularMarker*> copied = copyOfMarker(marker);
      if (!copied) return failed(copied.error());
      if (Expected<void> joined = (*copiedSet)->mutableMolecularMarkers().insert(*copied); !joined)
        return failed(joined.error());
    }
  }
  // Markers already copied through a set come straight from the map here; the others, such as C in
  // the example above, get their copy now and end up in the group without a set.
  for (MolecularMarker* marker : molecularMarkers())
    if (Expected<MolecularMarker*> copied = copyOfMarker(marker); !copied) return failed(copied.error());
  return *copy;
}

// Protein groups

namespace {

// Passed by reference from protein to protein, so ID numbers run on from 0 across the whole
// protein group and the totals are complete once the last protein is made.
struct ProteinGroupCounters {
  std::int64_t nextIdNumber = 0;
  std::int64_t proteins = 0;
  std::int64_t peptides = 0;
};

// Adds one protein with one peptide per marker. On an error it returns at once and leaves what it
// has inserted so far; createProteinGroup then discards the protein group.
Expected<void> addProteinOfMarkers(ProteinGroup& proteinGroup, std::optional<std::string> name,
                                   std::optional<std::string> info, const std::vector<MolecularMarker*>& markers,
                                   ProteinGroupCounters& counters) {
  ManagedObjectContext& context = *proteinGroup.managedObjectContext();
  Expected<Protein*> protein = context.insertNewObject<Protein>("Protein");
  if (!protein) return unexpected(protein.error());
  if (!name || name->empty()) name = "Protein Name";
  (*protein)->setName(std::move(name));
  (*protein)->setInfo(std::move(info));
  (*protein)->setIdNumber(counters.nextIdNumber++);
  (*protein)->setProteinGroup(&proteinGroup);
  ++counters.proteins;
  for (const MolecularMarker* marker : markers) {
    Expected<Peptide*> peptide = context.insertNewObject<Peptide>("Peptide");
    if (!peptide) return unexpected(peptide.error());
    (*peptide)->setSequence(marker->sequence());
    (*peptide)->setElutionTime(marker->elutionTime());
    (*peptide)->setElutionTimeMeasured(marker->elutionTimeMeasured());
    // A missing time counts as 0. If the given time is 0 and the measured one is not, the measured
    // time takes its place: nothing given and 32.5 measured yields 32.5, but 30 given and 32.5
    // measured stays 30.
    const float given = static_cast<float>(marker->elutionTime().value_or(0.0));
    const float measured = static_cast<float>(marker->elutionTimeMeasured().value_or(0.0));
    if (given == 0.0f && measured != 0.0f) (*peptide)->setElutionTime(marker->elutionTimeMeasured());
    (*peptide)->setChargeState(marker->charge());
    if (Expected<void> added = (*protein)->mutablePeptides().insert(*peptide); !added) return added;
  }
  // Counts peptides, not distinct markers: a marker in two sets becomes a peptide in both
  // proteins, so sets of 3 and 2 markers that share one give 5.
  counters.peptides += static_cast<std::int64_t>(markers.size());
  return {};
}

}  // namespace

Expected<ProteinGroup*> MolecularMarkerGroup::createProteinGroup() {
  Expected<ProteinGroup*> proteinGroup = managedObjectContext()->insertNewObject<ProteinGroup>("ProteinGroup");
  if (!proteinGroup) return unexpected(proteinGroup.error());
  const std::string groupName = name().value_or(std::string());
  (*proteinGroup)->setName(groupName.empty() ? std::string("ProteinGroup") : groupName);
  ProteinGroupCounters counters;
  auto failed = [&](const Error& error) -> Expected<ProteinGroup*> {
    discardUnsavedCopy(**proteinGroup);
    return unexpected(error);
  };
  // Every set becomes a protein, even an empty one, which then has no peptides.
  for (MarkerSet* set : markerSets())
    if (Expected<void> made = addProteinOfMarkers(**proteinGroup, set->name(), set->info(), set->molecularMarkers(),
                                                  counters);
        !made)
      return failed(made.error());
  // Markers outside any set are gathered into one extra protein named after the group, so that
  // none is lost; without such markers no extra protein is made.
  std::vector<MolecularMarker*> setless;
  for (MolecularMarker* marker : molecularMarkers())
    if (marker->markerSets().empty()) setless.push_back(marker);
  if (!setless.empty())
    if (Expected<void> made = addProteinOfMarkers(**proteinGroup, name(), "Molecular Marker Group generated protein",
                                                  setless, counters);
        !made)
      return failed(made.error());
  (*proteinGroup)->setNumberOfProteins(counters.proteins);
  (*proteinGroup)->setNumberOfPeptides(counters.peptides);
  return *proteinGroup;
}

std::span<const std::string_view> MolecularMarkerGroup::keysAffectingValueForKey(std::string_view key) const {
  // The arrays are static because the returned span only points at them and must stay valid after
  // the return.
  static constexpr std::string_view members[] = {Keys::molecularMarkers, Keys::markerSets};
  static constexpr std::string_view groupName[] = {Keys::name};
  if (key == "objectDescription" || key == "shortObjectDescription") return members;
  if (key == "objectName") return groupName;
  return StoredObject::keysAffectingValueForKey(key);
}

}  // namespace tessivane

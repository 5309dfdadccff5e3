// MolecularMarker - its quantities, isotope ratios and the precursor selection that best covers
// its fragments.
#include <fmt/format.h>

#include <algorithm>

#include "platform/settings/UserDefaults.h"
#include "stored/Chromatogram.h"
#include "stored/IonVolumeGroup.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/MolecularMarker.h"
#include "stored/MolecularMarkerGroup.h"
#include "stored/MolecularReferenceGroup.h"
#include "stored/extraction/ChromatogramIsotopeRatios.h"
#include "stored/groups/IonVolume.h"
#include "stored/identifications/PeptideIonVolumes.h"
#include "stored/quantification/ChromatogramPrecursorLookup.h"
#include "stored/quantification/FragmentCoveringPrecursors.h"

namespace tessivane {

// Reads and writes a marker's quantity in a chromatogram, takes its isotope ratios there and picks
// the precursor selection that covers most of its fragments. MS quantities are reached through the
// marker's group, which holds one ion volume group per chromatogram looked up; a marker without a
// group therefore has no such volume. Reading either uses that volume or averages the volumes of
// the marker's fragments, depending on a user setting. The isotope and precursor parts do not use
// stored quantities but start from the marker's m/z.
std::shared_ptr<IonVolume> MolecularMarker::ionVolumeFor(const Chromatogram* chromatogram,
                                                         const std::optional<ManagedObjectID>& referenceObjectID) const {
  MolecularMarkerGroup* group = molecularMarkerGroup();
  if (chromatogram == nullptr || group == nullptr) return nullptr;
  return peptideIonVolume(group->ionVolumeGroupForChromatogram(chromatogram), objectID(), referenceObjectID);
}

std::optional<double> MolecularMarker::quantityForChromatogram(
    const Chromatogram* chromatogram, const std::optional<ManagedObjectID>& referenceObjectID) const {
  if (chromatogram == nullptr) return std::nullopt;
  // The setting decides the source on each call, so the same marker can give another value once it
  // is switched. Past this point a missing or unacceptable quantity is 0; nullopt is kept for a
  // missing chromatogram.
  if (UserDefaults::standard().boolForKey(quantificationByMSKey)) {
    std::shared_ptr<IonVolume> volume = ionVolumeFor(chromatogram, referenceObjectID);
    if (!volume || !volume->acceptableQuality().value_or(false)) return 0.0;
    return volume->value().value_or(0.0);
  }
  // The fragment volumes are looked up without a reference, so a request for a reference has no
  // value in this mode.
  if (referenceObjectID) return 0.0;
  MarkerFragmentGroup* fragments = markerFragmentGroup();
  if (fragments == nullptr) return 0.0;
  double sum = 0;
  std::int64_t counted = 0;
  for (const std::shared_ptr<MarkerFragment>& fragment : fragments->fragmentList()) {
    std::shared_ptr<IonVolume> volume = fragment->ionVolumeFor(chromatogram);
    if (!volume || !volume->acceptableQuality().value_or(false)) continue;
    const double value = volume->value().value_or(0.0);
    // Zero and negative values stay out of both the sum and the count: 100, 0 and 300 average to
    // 200, not 133.
    if (value <= 0) continue;
    sum += value;
    ++counted;
  }
  return counted > 0 ? sum / static_cast<double>(counted) : 0.0;
}

Expected<std::shared_ptr<IonVolume>> MolecularMarker::setIonVolumeValueWithTypeOfQuantificationInChromatogram(
    std::optional<double> value, std::uint64_t typeOfQuantification, Chromatogram& chromatogram,
    const std::optional<ManagedObjectID>& referenceObjectID) {
  MolecularMarkerGroup* group = molecularMarkerGroup();
  PeptideQuantityTarget target{.peptide = *this, .chromatogram = chromatogram, .group = nullptr, .joinContainer = {},
                               .quantificationInfo = {}};
  // Without a marker group the target keeps a null group and an empty joinContainer.
  if (group != nullptr) {
    target.group = group->ionVolumeGroupForChromatogram(&chromatogram);
    target.joinContainer = [group](IonVolumeGroup& volumes) { volumes.setMolecularMarkerGroup(group); };
  }
  // Being a callback, this computes the correlation time only when it is called. It holds the
  // marker and the chromatogram by reference, so it must not outlive them. Without a time the
  // dictionary is empty, and the m/z is left out as well.
  target.quantificationInfo = [this, &chromatogram]() {
    std::optional<double> time = correlationBasedTimeInChromatogram(&chromatogram);
    if (!time) return ArchiveValue::Dictionary{};
    return ArchiveValue::Dictionary{{"mz", ArchiveValue(mz())}, {"retentionTime", ArchiveValue(*time)}};
  };
  return storePeptideIonVolume(target, value, typeOfQuantification, referenceObjectID);
}

// Isotope ratios

std::int64_t MolecularMarker::chargeForIsotopes() const {
  const std::int32_t stored = charge().value_or(0);
  // A missing or zero charge becomes 1, so the isotope calculation never receives a charge of 0.
  return stored == 0 ? 1 : stored;
}

std::vector<double> MolecularMarker::isotopeRatiosAtTimeInChromatogram(
    std::optional<double> time, Chromatogram* chromatogram, const MolecularReferenceGroup* referenceGroup) const {
  if (!time || chromatogram == nullptr) return {};
  const std::int64_t z = chargeForIsotopes();
  // With a reference group the start moves by its delta for this sequence and charge: 500.0 with a
  // delta of 4.0 starts at 504.0.
  double firstIsotope = mzValue().value_or(0.0);
  if (referenceGroup != nullptr)
    firstIsotope += referenceGroup->deltaMZForPeptideSequenceCharge(sequence().value_or(std::string()), z);
  return isotopeRatiosWithFirstIsotopeAtWithChargeStateAtTime(*chromatogram, firstIsotope, z, time);
}

// Precursor selection

PrecursorSelection* MolecularMarker::precursorSelectionWithOptimalFragmentCoverageIn(
    const Chromatogram& chromatogram) const {
  // An unset flag counts as false, and then there is no selection at all, not even the closest
  // one.
  if (!chromatogram.parallelFragmentation().value_or(false)) return nullptr;
  const double markerMZ = mzValue().value_or(0.0);
  // Pairs each selection with the number of fragments it covers, in the order first met; that
  // order settles ties below.
  std::vector<std::pair<PrecursorSelection*, std::int64_t>> candidates;
  if (MarkerFragmentGroup* fragments = markerFragmentGroup()) {
    FragmentCoveringPrecursors selections(chromatogram);
    for (const std::shared_ptr<MarkerFragment>& fragment : fragments->fragmentList()) {
      PrecursorSelection* covering = selections.closestTo(markerMZ, fragment->mzValue());
      if (covering == nullptr) continue;
      auto known = std::ranges::find(candidates, covering, &std::pair<PrecursorSelection*, std::int64_t>::first);
      if (known != candidates.end()) ++known->second;
      else candidates.emplace_back(covering, 1);
    }
  }
  // Reached when there is no fragment group or no fragment has a covering selection; the marker's
  // m/z alone then decides.
  if (candidates.empty()) return closestPrecursorTo(chromatogram, markerMZ);
  auto best = candidates.begin();
  // The strict comparison keeps the earlier selection on a tie. Fragments covered by A, B, B, A
  // give 2 each and A wins; one more for B makes it 3 to 2 and B wins.
  for (auto candidate = candidates.begin(); candidate != candidates.end(); ++candidate)
    if (candidate->second > best->second) best = candidate;
  return best->first;
}

}  // namespace tessivane

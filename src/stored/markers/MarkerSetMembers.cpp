// MarkerSet - its quantities, detection scores and types per chromatogram, descriptions and copy.
#include <algorithm>
#include <functional>

#include <fmt/format.h>

#include "platform/text/NumberFormatter.h"
#include "platform/text/TabSeparatedField.h"
#include "stored/Chromatogram.h"
#include "stored/MarkerSet.h"
#include "stored/MolecularMarker.h"
#include "stored/MolecularReferenceGroup.h"
#include "stored/StoredObjectXML.h"
#include "stored/identifications/ProteinQuantityDictionary.h"
#include "stored/identifications/StoredCopies.h"

namespace tessivane {
namespace {

// The markers' quantities that exist and are greater than 0.
std::vector<double> positiveMarkerQuantities(const MarkerSet& set, const Chromatogram& chromatogram,
                                             const MolecularReferenceGroup* referenceGroup) {
  // Without a reference group the optional stays empty, and the markers are asked for their
  // quantity without a reference.
  std::optional<ManagedObjectID> reference;
  if (referenceGroup != nullptr) reference = referenceGroup->objectID();
  std::vector<double> quantities;
  for (const MolecularMarker* marker : set.molecularMarkers())
    if (std::optional<double> quantity = marker->quantityForChromatogram(&chromatogram, reference); quantity && *quantity > 0)
      quantities.push_back(*quantity);
  return quantities;
}

// An empty list gives 0, which also keeps the division below from dividing by zero.
double meanOfMarkerQuantities(const std::vector<double>& quantities) {
  if (quantities.empty()) return 0;
  double sum = 0;
  for (double quantity : quantities) sum += quantity;
  return sum / static_cast<double>(quantities.size());
}

}  // namespace

// Types outside the three detected ones, including unknown numbers, read as "none". The text rows
// of single markers use these words too, so changing one changes both exports.
std::string_view MarkerSet::detectionTypeWord(int type) {
  switch (type) {
    case detectedGood: return "good";
    case detectedLikely: return "likely";
    case detectedUnlikely: return "unlikely";
    default: return "none";
  }
}

// Quantities

double MarkerSet::quantityForChromatogram(const Chromatogram* chromatogram,
                                          const MolecularReferenceGroup* referenceGroup) const {
  // A missing chromatogram counts as a quantity of 0, so callers get a number in every case and
  // cannot tell it from a set without positive quantities.
  if (chromatogram == nullptr) return 0;
  if (proteinQuantityByNormalizedPeptideSum())
    return sumOfAllMarkerQuantitiesNormalizedToNumberOfMarkersForChromatogram(chromatogram, referenceGroup);
  return averageOfTopThreeMarkersForChromatogram(chromatogram, referenceGroup);
}

// The divisor is the number of markers with a positive quantity, not the size of the set:
// quantities 4, 2, 0 and one missing give (4 + 2) / 2 = 3.
double MarkerSet::sumOfAllMarkerQuantitiesNormalizedToNumberOfMarkersForChromatogram(
    const Chromatogram* chromatogram, const MolecularReferenceGroup* referenceGroup) const {
  if (chromatogram == nullptr) return 0;
  return meanOfMarkerQuantities(positiveMarkerQuantities(*this, *chromatogram, referenceGroup));
}

// Uses the same positive quantities as the normalised sum but keeps only the largest three: 10, 6,
// 5 and 1 give (10 + 6 + 5) / 3 = 7. With fewer than three, the mean is taken over those there
// are.
double MarkerSet::averageOfTopThreeMarkersForChromatogram(const Chromatogram* chromatogram,
                                                          const MolecularReferenceGroup* referenceGroup) const {
  if (chromatogram == nullptr) return 0;
  std::vector<double> quantities = positiveMarkerQuantities(*this, *chromatogram, referenceGroup);
  // The descending order is what makes the cut to three below keep the largest values.
  std::ranges::sort(quantities, std::greater<>());
  if (quantities.size() > 3) quantities.resize(3);
  return meanOfMarkerQuantities(quantities);
}

// Averages over every marker of the set, so undetected markers pull the score down, unlike in the
// quantities, where they are left out. Scores of 100, 50 and 0 give 50.
double MarkerSet::detectionScoreInChromatogram(const Chromatogram* chromatogram) const {
  if (chromatogram == nullptr) return 0;
  const std::vector<MolecularMarker*> markers = molecularMarkers();
  if (markers.empty()) return 0;
  double sum = 0;
  for (const MolecularMarker* marker : markers) sum += marker->detectionScoreInChromatogram(chromatogram);
  return sum / static_cast<double>(markers.size());
}

// Derives the set's type from the types of its markers, not from the averaged score. Two markers
// that are good or likely make the set good, however many others are undetected; a single one, or
// only unlikely ones, make it unlikely. The result is never likely.
int MarkerSet::detectionTypeInChromatogram(const Chromatogram* chromatogram) const {
  if (chromatogram == nullptr) return detectedNone;
  int detected = 0;
  bool anyDetected = false;
  for (const MolecularMarker* marker : molecularMarkers()) {
    const int type = marker->detectionTypeInChromatogram(chromatogram);
    // Counts the firm detections only, while the flag below also takes in the unlikely ones, which
    // can lift a set above none but not to good.
    if (type == detectedGood || type == detectedLikely) ++detected;
    if (type == detectedGood || type == detectedLikely || type == detectedUnlikely) anyDetected = true;
  }
  if (detected >= 2) return detectedGood;
  return anyDetected ? detectedUnlikely : detectedNone;
}

// Descriptions

XMLElement MarkerSet::xmlDescription() const {
  XMLElement element = namespacedElement(*this, "MarkerSet");
  addValueElement(element, "name", name());
  addValueElement(element, "info", info());
  addNumberElement(element, "numberOfMolecularMarkers", std::optional<std::int64_t>(numberOfMarkers()));
  // Each marker writes its own description, so a marker that belongs to several sets is repeated
  // under each of them.
  for (const MolecularMarker* marker : molecularMarkers()) appendMemberElement(element, marker->xmlDescription());
  return element;
}

std::vector<std::string> MarkerSet::dtdDescription() {
  return {"<!ELEMENT MarkerSet (name, info,numberOfMolecularMarkers, MolecularMarker*)*>",
          "<!ELEMENT name (#PCDATA)*>", "<!ELEMENT info (#PCDATA)*>",
          "<!ELEMENT numberOfMolecularMarkers (#PCDATA)*>"};
}

std::string MarkerSet::descriptionAsTextWithSortedChromatograms(const std::vector<Chromatogram*>& chromatograms,
                                                                const NumberFormatter& quantityFormatter) const {
  // The row starts with a tab, which leaves an empty first column. Name and info go through
  // tabSeparatedField because they are free text, while the numbers are added as they are.
  std::string row = fmt::format("\t{}\t{}\t{}", tabSeparatedField(name().value_or(std::string())),
                                tabSeparatedField(info().value_or(std::string())), numberOfMarkers());
  for (const Chromatogram* chromatogram : chromatograms) {
    row += '\t';
    row += quantityFormatter.stringFromNumber(quantityForChromatogram(chromatogram));
    // The field for the quantity relative to the reference group exists only for chromatograms
    // that have such a group. A chromatogram therefore takes three fields or two, and a heading
    // line has to make the same distinction to stay aligned.
    if (const MolecularReferenceGroup* references = chromatogram != nullptr ? chromatogram->molecularReferenceGroup() : nullptr) {
      row += '\t';
      row += quantityFormatter.stringFromNumber(quantityForChromatogram(chromatogram, references));
    }
    row += '\t';
    row += detectionTypeWord(detectionTypeInChromatogram(chromatogram));
  }
  return row;
}

// Copy

Expected<MarkerSet*> MarkerSet::objectStoreCopy() {
  // Copies the attributes first and then fills the new set with copies of the markers, so the copy
  // shares no marker with this set.
  Expected<MarkerSet*> copy = attributesCopyOf(*this);
  if (!copy) return unexpected(copy.error());
  for (MolecularMarker* marker : molecularMarkers()) {
    Expected<MolecularMarker*> copied = marker->objectStoreCopy();
    // Joins both failures, that of copying the marker and that of inserting it, into one result,
    // so that the clean-up below is written once.
    Expected<void> added = copied ? (*copy)->mutableMolecularMarkers().insert(*copied) : unexpected(copied.error());
    if (!added) {
      discardUnsavedCopy(**copy);
      // A marker copy that was made but could not be inserted does not belong to the set's copy
      // and has to be discarded separately.
      if (copied) discardUnsavedCopy(**copied);
      return unexpected(added.error());
    }
  }
  return *copy;
}

}  // namespace tessivane

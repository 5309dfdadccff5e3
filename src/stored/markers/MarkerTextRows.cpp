// MarkerTextRows - the parts that markers and marker fragments give the lines of a marker group's
// text export. Every field is led by a tab; a value that is missing leaves its field empty.
#include <algorithm>

#include "platform/text/NumberFormatter.h"
#include "platform/text/TabSeparatedField.h"
#include "stored/Chromatogram.h"
#include "stored/MarkerSet.h"
#include "stored/MolecularMarker.h"
#include "stored/MolecularReferenceGroup.h"
#include "stored/groups/IonVolume.h"

namespace tessivane {
namespace {

// The tab goes before the text, so an empty text still takes up its column and the following
// fields keep their places.
void appendField(std::string& row, std::string_view text) {
  row += '\t';
  row += tabSeparatedField(text);
}

// Separates a missing value from a real 0: the first gives an empty field, the second a formatted
// number.
std::string formattedOrEmpty(const NumberFormatter& formatter, std::optional<double> value) {
  return value ? formatter.stringFromNumber(*value) : std::string();
}

// The marker's sets by name, with their positions (from 1) in the group's sorted sets; a set that
// is not among them is left out.
void appendMarkerSetFields(std::string& row, std::vector<MarkerSet*> sets, const std::vector<MarkerSet*>& sortedSets) {
  // The sets arrive by value, so sorting them leaves the caller's order alone. Sets without a name
  // sort as empty text and come first; sets of equal name keep their order.
  std::ranges::stable_sort(sets, {}, [](const MarkerSet* set) { return set->name().value_or(std::string()); });
  std::string positions;
  std::string names;
  for (const MarkerSet* set : sets) {
    auto found = std::ranges::find(sortedSets, set);
    if (found == sortedSets.end()) continue;
    // Only the positions are tested, since they are never empty after the first set kept, whereas
    // a name may be. Both lists thus get the same number of separators and their entries
    // correspond.
    if (!positions.empty()) {
      positions += ", ";
      names += ", ";
    }
    // The distance from the beginning counts from 0, so a set at index 2 is written as 3.
    positions += std::to_string(found - sortedSets.begin() + 1);
    names += set->name().value_or(std::string());
  }
  appendField(row, positions);
  appendField(row, names);
}

}  // namespace

// Builds six fixed fields and two for the marker sets, followed by a block for each chromatogram
// in the order given. Lines of one export match column by column only if they all get the same
// chromatograms in the same order.
std::string MolecularMarker::descriptionAsTextWithSortedChromatograms(const std::vector<Chromatogram*>& chromatograms,
                                                                      const std::vector<MarkerSet*>& sortedMarkerSets,
                                                                      const NumberFormatter& mzFormatter,
                                                                      const NumberFormatter& timeFormatter,
                                                                      const NumberFormatter& quantityFormatter) const {
  std::string row;
  appendField(row, name().value_or(std::string()));
  appendField(row, formattedOrEmpty(mzFormatter, mzValue()));
  // The retention time always yields a number, so a marker without any elution time shows a
  // formatted 0 here, while a missing m/z leaves its field empty.
  appendField(row, timeFormatter.stringFromNumber(retentionTime()));
  appendField(row, info().value_or(std::string()));
  appendField(row, std::to_string(numberOfFragmentIons()));
  appendMarkerSetFields(row, markerSets(), sortedMarkerSets);
  for (const Chromatogram* chromatogram : chromatograms) {
    appendField(row, formattedOrEmpty(quantityFormatter, quantityForChromatogram(chromatogram)));
    // Adds a field only for chromatograms with a reference group, which makes the block four
    // fields wide instead of three, as in the rows of the marker sets, where the time is not
    // written.
    if (const MolecularReferenceGroup* references =
            chromatogram != nullptr ? chromatogram->molecularReferenceGroup() : nullptr)
      appendField(row,
                  formattedOrEmpty(quantityFormatter, quantityForChromatogram(chromatogram, references->objectID())));
    appendField(row, formattedOrEmpty(timeFormatter, correlationBasedTimeInChromatogram(chromatogram)));
    appendField(row, MarkerSet::detectionTypeWord(detectionTypeInChromatogram(chromatogram)));
  }
  return row;
}

// Gives the m/z and then two fields per chromatogram, the quantity and the correlation. There is
// no field for a reference group or a time, so these lines are narrower than those of the markers.
std::string MarkerFragment::descriptionAsTextWithSortedChromatograms(const std::vector<Chromatogram*>& chromatograms,
                                                                     const NumberFormatter& mzFormatter,
                                                                     const NumberFormatter& quantityFormatter) const {
  std::string row;
  appendField(row, mzFormatter.stringFromNumber(mzValue()));
  for (const Chromatogram* chromatogram : chromatograms) {
    std::shared_ptr<IonVolume> volume = ionVolumeFor(chromatogram);
    // A fragment without an ion volume and a volume without a value both leave the field empty.
    appendField(row, formattedOrEmpty(quantityFormatter, volume ? volume->value() : std::nullopt));
    // A fragment is either correlated with its marker or not, so only the two outer words of the
    // detection types occur.
    appendField(row, isCorrelatedWithMarkerIn(chromatogram) ? "good" : "none");
  }
  return row;
}

}  // namespace tessivane

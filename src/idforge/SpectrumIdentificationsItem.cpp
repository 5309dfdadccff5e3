// SpectrumIdentificationsItem - a top-ranked spectrum identification item of an mzIdentML file.
#include "idforge/SpectrumIdentificationsItem.h"

#include "idforge/IdforgeErrors.h"
#include "idforge/LogCategory.h"
#include "idforge/MZIdentCvTerm.h"
#include "idforge/MZIdentMeasures.h"
#include "idforge/MZIdentValues.h"
#include "platform/core/Log.h"
#include "platform/xml/XMLAttributes.h"
#include "platform/xml/XMLParser.h"

namespace tessivane {
namespace {

constexpr std::string_view mismatchedPeakCounts =
    "Error when reading in fragment peaks. The number of fragment m/z values does not correspond to the number of "
    "intensity values.";

}  // namespace

// Reader and measures are kept as pointers and not owned: both must outlive this item.
SpectrumIdentificationsItem::SpectrumIdentificationsItem(XMLParserHandler& searchResultReader,
                                                         const MZIdentMeasures& measures, std::string peptideReference)
    : peptideReference(std::move(peptideReference)), searchResultReader_(&searchResultReader), measures_(&measures) {}

void SpectrumIdentificationsItem::startElement(XMLParser&, std::string_view name, const XMLAttributes& attributes) {
  if (name == "FragmentArray") return readFragmentArray(attributes);
  if (name != "cvParam") return;
  // Points to the score that the term names, and stays null for other terms. A value that is
  // missing or no number leaves the score as it was.
  std::optional<double>* field = nullptr;
  if (MZIdentCvTerms::mascotScore.isNamedBy(attributes)) field = &mascotScore;
  else if (MZIdentCvTerms::mascotExpectationValue.isNamedBy(attributes)) field = &mascotExpectationValue;
  if (field == nullptr) return;
  if (std::optional<double> value = MZIdentValues::doubleValue(attributes.find("value"))) *field = value;
}

// Until its own end tag the item receives the parser's events; then it hands them back to the
// reader. End tags of elements inside it change nothing.
void SpectrumIdentificationsItem::endElement(XMLParser& parser, std::string_view name) {
  if (name == "SpectrumIdentificationItem") parser.setHandler(*searchResultReader_);
}

// An array without a measure, with an unknown one or without values is passed over. Peaks are
// built in two steps: the m/z array appends them, and the intensity array that follows fills them
// in.
void SpectrumIdentificationsItem::readFragmentArray(const XMLAttributes& attributes) {
  std::optional<std::string_view> measure = attributes.find("measure_ref");
  if (!measure) return;
  MZIdentMeasures::Kind kind = measures_->kindOf(*measure);
  if (kind == MZIdentMeasures::Kind::none) return;
  std::optional<std::string_view> values = attributes.find("values");
  if (!values) return;
  std::vector<double> numbers = MZIdentValues::listOfDoubles(*values);
  if (kind == MZIdentMeasures::Kind::mz) {
    for (double mz : numbers) fragmentPeaks.push_back({mz, 0.0});
    // Remembers how many peaks at the end of the list still wait for their intensities.
    numberOfOpenFragmentPeakValues = numbers.size();
    return;
  }
  addIntensities(numbers);
}

// With 5 peaks of which the last 3 are open, three intensities go to the peaks 2, 3 and 4. Any
// other count drops those 3 and keeps the first 2.
void SpectrumIdentificationsItem::addIntensities(const std::vector<double>& intensities) {
  std::size_t open = numberOfOpenFragmentPeakValues;
  // Cleared on both ways out, so that a further intensity array cannot change or drop peaks that
  // are already complete.
  numberOfOpenFragmentPeakValues = 0;
  if (intensities.size() == open) {
    std::size_t first = fragmentPeaks.size() - open;
    for (std::size_t index = 0; index < open; ++index) fragmentPeaks[first + index].intensity = intensities[index];
    return;
  }
  logWarning(idforgeLogCategory, mismatchedPeakCounts);
  // Peaks without a matching intensity would be wrong data, so the whole open group goes; earlier
  // groups stay.
  fragmentPeaks.resize(fragmentPeaks.size() - open);
}

}  // namespace tessivane

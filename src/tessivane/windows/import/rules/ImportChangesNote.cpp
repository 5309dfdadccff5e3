// ImportChangesNote - what the import will change of a file, told before it starts.
#include "tessivane/windows/import/rules/ImportChangesNote.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

#include "foundations/protocols/MassDataFileDictionary.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "tessivane/windows/import/rules/SpectrumDescriptionCheck.h"

namespace tessivane {
namespace {

using Keys = MassDataFileDictionary;

// Works out from a file's row and its optional description what the import will alter. ofRow picks
// the kinds of spectra by the data type, addSpectra settles on one outcome for each kind, and
// Phrases gathers a cell and a sentence for it, joined at the end into the short and the long
// text. The figure for centroids comes with the description; where that has none for a kind,
// addSpectra has largestCentroidMovePPM sample the standard grid.
constexpr double lowestShownMZ = 100.0;
constexpr double highestShownMZ = 2000.0;
constexpr int gridSamples = 40;

bool saysYes(const Value::Dictionary& row, std::string_view key) { return SpectrumDescriptionCheck::saysYes(row, key); }

// A missing entry or a value that gives no integer counts as 0, so a caller testing for more than
// 0 adds no phrase.
std::int64_t rowCount(const Value::Dictionary& row, std::string_view key) {
  auto found = row.find(key);
  return found != row.end() ? found->second.integerValue().value_or(0) : 0;
}

// Both lists grow only through add, so they stay equally long and in the same order, and the first
// phrase added opens both texts.
struct Phrases {
  std::vector<std::string> cells;
  std::vector<std::string> sentences;
  void add(std::string cell, std::string sentence) {
    cells.push_back(std::move(cell));
    sentences.push_back(std::move(sentence));
  }
};

// The phrases of one kind of spectra (what names them in a sentence and in the cell).
void addSpectra(Phrases& phrases, std::string_view spectra, std::string_view cellName, bool centroided,
                const std::optional<ImportChangesNote::Description>& description,
                std::optional<double> ImportChangesNote::Description::*move) {
  // Tested before the description, since profile spectra get the same phrase with or without one.
  if (!centroided) {
    phrases.add(fmt::format("{}profile resampled", cellName),
                fmt::format("{} are profile spectra: they are resampled onto an m/z grid fitted to the spacing of "
                            "their points, which move by up to half a spacing; points closer than that share one.",
                            spectra));
    return;
  }
  if (!description) {
    phrases.add(fmt::format("{}centroided, no description", cellName),
                fmt::format("{} are centroided: a spectrum description file is needed.", spectra));
    return;
  }
  // The member pointer selects the MS or the fragment figure, so one function serves both kinds.
  std::optional<double> largest = (*description).*move;
  std::string source = fmt::format("\"{}\"", description->name);
  if (!largest) {
    largest = ImportChangesNote::largestCentroidMovePPM(SpectrumModel());
    source = fmt::format("the standard grid (\"{}\" has no model for them)", description->name);
  }
  if (*largest <= ImportChangesNote::keptWithinPPM) {
    phrases.add(fmt::format("{}centroids kept within 1 ppm", cellName),
                fmt::format("{} are centroided: with {} every centroid is kept within 1 ppm of its m/z, on a point "
                            "of its own.",
                            spectra, source));
    return;
  }
  phrases.add(fmt::format("{}centroids moved up to {:.3g} ppm", cellName, *largest),
              fmt::format("{} are centroided: {} puts them on its m/z grid, which moves them by up to {:.3g} ppm; "
                          "centroids closer than a grid step share one point.",
                          spectra, source, *largest));
}

}  // namespace

// Takes half the local grid step relative to the m/z, the move of a centroid midway between two
// points, and keeps the largest over the samples. A constant step of 0.01 gives 0.01 / 2 / 100 *
// 1e6 = 50 ppm at m/z 100 but 2.5 ppm at 2000, so there the low end decides.
double ImportChangesNote::largestCentroidMovePPM(const SpectrumModel& model) {
  SpectrumModel grid = model;
  if (grid.xAxisModelCoefficients().empty()) {
    const SpectrumModel standard = SpectrumModel::standardSpectrumModel();
    grid.setXAxisModelCoefficients({standard.c0(), standard.c1()});
    // The selectors must go with the coefficients just copied. If one is refused, the infinite
    // result cannot pass for a move within 1 ppm.
    if (!grid.setXForIndexSelector(standard.xForIndexSelector()) ||
        !grid.setIndexForXSelector(standard.indexForXSelector()))
      return HUGE_VAL;
  }
  double largest = 0.0;
  for (int k = 0; k <= gridSamples; ++k) {
    // Samples stand at equal ratios, not equal distances: k = 0 gives 100, k = 20 about 447 and k
    // = 40 gives 2000, so both ends are included.
    const double x = lowestShownMZ * std::pow(highestShownMZ / lowestShownMZ, static_cast<double>(k) / gridSamples);
    const auto index = static_cast<std::int64_t>(grid.indexForX(x));
    const double step = grid.xForIndex(index + 1) - grid.xForIndex(index);
    largest = std::max(largest, step / 2.0 / x * 1e6);
  }
  // Two centroids on one grid point are kept apart by a move to a neighbouring one where that
  // stays within 1 ppm: on a grid of steps below 1 ppm every centroid stays within it.
  return 2.0 * largest <= keptWithinPPM ? keptWithinPPM : largest;
}

ImportChangesNote ImportChangesNote::ofRow(const Value::Dictionary& row, const std::optional<Description>& description) {
  auto typeEntry = row.find(Keys::typeOfData);
  // A missing entry and a value that is no string both become an empty type, so the comparisons
  // below need no null check.
  const std::string* typeText = typeEntry != row.end() ? typeEntry->second.stringValue() : nullptr;
  const std::string_view type = typeText != nullptr ? std::string_view(*typeText) : std::string_view();
  Phrases phrases;
  if (type == Keys::mzIntensityPairs) {
    addSpectra(phrases, "Its peaks", "", saysYes(row, Keys::isMSCentroided), description,
               &Description::msLargestMovePPM);
  } else if (type == Keys::mzML || type == Keys::mzXML || type == Keys::mzData) {
    // The two kinds are judged by separate flags, so one file can have profile MS spectra and
    // centroided fragment spectra. A flag that is missing or not yes counts as profile.
    addSpectra(phrases, "The MS spectra", "MS: ", saysYes(row, Keys::isMSCentroided), description,
               &Description::msLargestMovePPM);
    addSpectra(phrases, "The fragment spectra", "MS/MS: ", saysYes(row, Keys::isMSMSCentroided), description,
               &Description::fragmentLargestMovePPM);
    if (rowCount(row, Keys::spectraAboveLevelTwo) > 0)
      phrases.add("MS3 and beyond left out", "Spectra of MS level 3 or more are left out.");
    if (rowCount(row, Keys::spectraOfUnknownTime) > 0)
      phrases.add("times unknown",
                  "The file gives retention times as unknown (-1 s): those spectra are stored at time 0.");
  } else {
    // Any other type of data gets a note with both texts empty.
    return {};
  }
  return {fmt::format("{}", fmt::join(phrases.cells, "; ")), fmt::format("{}", fmt::join(phrases.sentences, "\n"))};
}

}  // namespace tessivane

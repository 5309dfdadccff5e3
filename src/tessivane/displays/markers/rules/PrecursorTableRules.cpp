/*
 * Decides which fragment spectra pass a filter record, and converts that record to and from its
 * archived form. passingRows asks passes for each snapshot; passes branches on the filter's kind,
 * and the two kinds that sum intensities both end in ySumBetween, which needs points in ascending
 * x. The windows for the marker fragment filter have to be made beforehand with markerWindows. The
 * functions keep no state and read only what they are handed. A new filter kind has to be added to
 * passes, needsPoints and both archive functions.
 */
#include "tessivane/displays/markers/rules/PrecursorTableRules.h"

#include <algorithm>
#include <cmath>

namespace tessivane {
namespace PrecursorTableRules {
namespace {

// These words are written into archives, so changing one makes records stored with the old word
// read back as no filter.
constexpr std::string_view identifiedKind = "identified";
constexpr std::string_view intensityKind = "intensity";
constexpr std::string_view precursorSelectionKind = "precursorSelection";

}  // namespace

FragmentSpectrumFilter intensityFilter(std::optional<double> threshold, std::int64_t quality) {
  if (!threshold || *threshold == 0.0) return {};
  FragmentSpectrumFilter filter = FragmentSpectrumFilter::of(FragmentSpectrumFilter::Kind::intensity);
  filter.threshold = *threshold;
  filter.quality = quality;
  return filter;
}

double ySumBetween(std::span<const XYPoint> points, double lo, double hi) {
  // Reversed bounds are accepted and put in order, so a caller for whom they mean an empty range
  // must test for that itself.
  if (lo > hi) std::swap(lo, hi);
  // The binary search finds the first point at or above lo, so points at exactly lo or hi both
  // count.
  auto first =
      std::lower_bound(points.begin(), points.end(), lo, [](const XYPoint& point, double x) { return point.x < x; });
  double sum = 0.0;
  for (auto point = first; point != points.end() && point->x <= hi; ++point) sum += point->y;
  return sum;
}

bool intensityBeyondPrecursorIsSmallerThan(const SpectrumSnapshot& spectrum, double threshold) {
  if (spectrum.precursorMZs.size() != 1) return false;
  const double from = spectrum.precursorMZs.front() + precursorMZMargin;
  // Without a stated end the last point serves as the end; without points the range shrinks to
  // from alone and sums to 0.
  const double to = spectrum.endX.value_or(spectrum.points.empty() ? from : spectrum.points.back().x);
  // A spectrum that ends before the range starts has a sum of 0. With a precursor at 500 and an
  // end at 480, from is 502, and ySumBetween would swap the bounds and add up the peaks from 480
  // to 502 instead.
  if (to < from) return 0.0 < threshold;
  return ySumBetween(spectrum.points, from, to) < threshold;
}

std::vector<MarkerWindow> markerWindows(std::span<const double> markerMZs, std::span<const double> peakWidths) {
  std::vector<MarkerWindow> windows;
  windows.reserve(markerMZs.size());
  for (std::size_t index = 0; index < markerMZs.size(); ++index) {
    // peakWidths may be shorter than markerMZs; the markers beyond its end get the fallback width.
    const double width = index < peakWidths.size() ? peakWidths[index] : 0.0;
    // A width of 0.4 at m/z 500 gives a half width of 0.1 and the window 499.9 to 500.1. An
    // infinite width also takes the fallback, which gives 499.95 to 500.05.
    const double half = std::isfinite(width) && width > 0.0 ? markerWindowFraction * width : fallbackMarkerHalfWidth;
    windows.push_back({markerMZs[index] - half, markerMZs[index] + half});
  }
  return windows;
}

bool holdsAllMarkerFragments(std::span<const XYPoint> points, std::span<const MarkerWindow> windows) {
  double total = 0.0;
  for (const MarkerWindow& window : windows) {
    const double sum = ySumBetween(points, window.lo, window.hi);
    // One missing marker ion is enough to reject the spectrum, so the remaining windows are not
    // summed.
    if (sum < markerMinimumSum) return false;
    total += sum;
  }
  // Without windows the loop never runs and the total stays 0, so an empty marker group matches no
  // spectrum.
  return total > 0.0;
}

// A kind left out here may be evaluated on snapshots whose points were not filled, and its sums
// would then be 0.
bool needsPoints(const FragmentSpectrumFilter& filter) {
  return filter.kind == FragmentSpectrumFilter::Kind::intensity ||
         filter.kind == FragmentSpectrumFilter::Kind::markerFragments;
}

bool passes(const FragmentSpectrumFilter& filter, const SpectrumSnapshot& spectrum,
            std::span<const MarkerWindow> windows) {
  using Kind = FragmentSpectrumFilter::Kind;
  switch (filter.kind) {
    case Kind::none:
      return true;
    case Kind::identified:
      return spectrum.identifications > 0;
    case Kind::intensity: {
      const bool smaller = intensityBeyondPrecursorIsSmallerThan(spectrum, filter.threshold);
      // The test is false for a spectrum with no or several precursor selections, so such a
      // spectrum passes with quality 1 and fails with any other quality.
      return filter.quality == 1 ? !smaller : smaller;
    }
    case Kind::precursorSelection:
      return std::find(spectrum.precursorURIs.begin(), spectrum.precursorURIs.end(), filter.uri) !=
             spectrum.precursorURIs.end();
    case Kind::markerFragments:
      return holdsAllMarkerFragments(spectrum.points, windows);
  }
  return true;
}

std::vector<std::size_t> passingRows(const FragmentSpectrumFilter& filter, std::span<const SpectrumSnapshot> spectra,
                                     std::span<const MarkerWindow> windows) {
  std::vector<std::size_t> rows;
  for (std::size_t index = 0; index < spectra.size(); ++index)
    if (passes(filter, spectra[index], windows)) rows.push_back(index);
  return rows;
}

std::optional<std::size_t> nearestIndex(std::span<const double> mzs, double mz) {
  std::optional<std::size_t> nearest;
  double distance = 0.0;
  for (std::size_t index = 0; index < mzs.size(); ++index) {
    const double here = std::abs(mzs[index] - mz);
    // The first value is taken whatever its distance; after that only a strictly smaller distance
    // wins, so 501 between 500 and 502 gives index 0.
    if (!nearest || here < distance) {
      nearest = index;
      distance = here;
    }
  }
  return nearest;
}

double lowestPrecursorMZ(std::span<const double> precursorMZs) {
  // min_element returns the end iterator for an empty span, which must not be dereferenced.
  if (precursorMZs.empty()) return 0.0;
  return *std::min_element(precursorMZs.begin(), precursorMZs.end());
}

std::optional<Value::Dictionary> archivedFilter(const FragmentSpectrumFilter& filter) {
  using Kind = FragmentSpectrumFilter::Kind;
  switch (filter.kind) {
    case Kind::none:
    case Kind::markerFragments:
      return std::nullopt;
    case Kind::identified:
      return Value::Dictionary{{std::string(kindKey), Value(identifiedKind)}};
    case Kind::intensity:
      return Value::Dictionary{{std::string(kindKey), Value(intensityKind)},
                               {std::string(thresholdKey), Value(filter.threshold)},
                               {std::string(qualityKey), Value(filter.quality)}};
    case Kind::precursorSelection:
      return Value::Dictionary{{std::string(kindKey), Value(precursorSelectionKind)},
                               {std::string(selectionURIKey), Value(filter.uri)}};
  }
  return std::nullopt;
}

// Reads the kind first and then only the values that kind needs; a missing value or one of the
// wrong type gives no filter, with quality as the one exception.
FragmentSpectrumFilter filterFromArchive(const Value& archived) {
  const Value* kindValue = archived.find(kindKey);
  const std::string* kind = kindValue != nullptr ? kindValue->stringValue() : nullptr;
  if (kind == nullptr) return {};
  if (*kind == identifiedKind) return FragmentSpectrumFilter::identified();
  if (*kind == intensityKind) {
    const Value* threshold = archived.find(thresholdKey);
    const Value* quality = archived.find(qualityKey);
    if (threshold == nullptr || !threshold->doubleValue()) return {};
    // A missing or unreadable quality becomes 0, which keeps the spectra below the threshold.
    const std::int64_t qualityValue = quality != nullptr ? quality->integerValue().value_or(0) : 0;
    // Going through intensityFilter applies the rule for typed thresholds here too, so an archived
    // threshold of 0 reads back as no filter.
    return intensityFilter(threshold->doubleValue(), qualityValue);
  }
  if (*kind == precursorSelectionKind) {
    const Value* uri = archived.find(selectionURIKey);
    if (uri == nullptr || uri->stringValue() == nullptr || uri->stringValue()->empty()) return {};
    return FragmentSpectrumFilter::precursorSelection(*uri->stringValue());
  }
  return {};
}

}  // namespace PrecursorTableRules
}  // namespace tessivane

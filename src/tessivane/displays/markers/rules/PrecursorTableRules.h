// PrecursorTableRules - what the precursor table of a run decides without the GUI: the filter of
// its fragment spectra as a typed record, evaluated on plain copies of the spectra (so that long
// runs can be filtered away from the main thread), the record's archive, the nearest precursor
// selection to a typed m/z, and the order of the rows by their lowest precursor m/z.
//
// A filter is stored and dragged as this record, never as code or as a predicate text: a record of
// an unknown kind reads back as no filter. The marker fragment filter is never archived (its group
// is dropped on the pane afresh).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "numerics/XYPoint.h"
#include "platform/core/Value.h"

namespace tessivane {

namespace PrecursorTableRules {

inline constexpr double precursorMZMargin = 2.0;         // the intensity is summed from m/z + 2.0 on
inline constexpr double markerWindowFraction = 0.25;     // of the peak width, either side of a marker ion
inline constexpr double markerMinimumSum = 1.0;          // a marker ion summing less is missing
inline constexpr double fallbackMarkerHalfWidth = 0.05;  // where the model tells no peak width

struct FragmentSpectrumFilter {
  enum class Kind { none, identified, intensity, precursorSelection, markerFragments };
  Kind kind = Kind::none;
  double threshold = 0.0;    // intensity
  std::int64_t quality = 0;  // intensity: 1 keeps equal or larger, anything else smaller
  std::string uri;           // precursorSelection: the selection's; markerFragments: the group's

  static FragmentSpectrumFilter identified() { return of(Kind::identified); }
  static FragmentSpectrumFilter precursorSelection(std::string selectionURI) {
    return of(Kind::precursorSelection, std::move(selectionURI));
  }
  static FragmentSpectrumFilter markerFragments(std::string groupURI) {
    return of(Kind::markerFragments, std::move(groupURI));
  }
  static FragmentSpectrumFilter of(Kind kind, std::string uri = {}) {
    FragmentSpectrumFilter filter;
    filter.kind = kind;
    filter.uri = std::move(uri);
    return filter;
  }
  bool isNone() const { return kind == Kind::none; }
  friend bool operator==(const FragmentSpectrumFilter&, const FragmentSpectrumFilter&) = default;
};

// The intensity filter of a typed threshold: none for an absent threshold or 0 (NaN filters).
FragmentSpectrumFilter intensityFilter(std::optional<double> threshold, std::int64_t quality);

// What a filter needs of one fragment spectrum, copied on the main thread.
struct SpectrumSnapshot {
  std::vector<double> precursorMZs;        // of its precursor selections
  std::vector<std::string> precursorURIs;  // in the same order
  std::size_t identifications = 0;
  std::vector<XYPoint> points;  // ascending x; filled only when the filter sums intensities
  std::optional<double> endX;
};

// Sum of the intensities of points (ascending x) with lo <= x <= hi.
double ySumBetween(std::span<const XYPoint> points, double lo, double hi);

// Exactly one precursor selection and the sum from its m/z + 2.0 to the spectrum's end below
// threshold; false with no or several selections.
bool intensityBeyondPrecursorIsSmallerThan(const SpectrumSnapshot& spectrum, double threshold);

// The m/z window of one marker fragment ion.
struct MarkerWindow {
  double lo = 0.0;
  double hi = 0.0;
};
// m ± 0.25·w for each marker m/z with its model's peak width w; m ± 0.05 where w is missing, not
// positive or not a number.
std::vector<MarkerWindow> markerWindows(std::span<const double> markerMZs, std::span<const double> peakWidths);
// Every window sums to 1.0 or more (and the total is above 0).
bool holdsAllMarkerFragments(std::span<const XYPoint> points, std::span<const MarkerWindow> windows);

// Whether spectrum passes filter; windows are the marker fragment filter's.
bool passes(const FragmentSpectrumFilter& filter, const SpectrumSnapshot& spectrum,
            std::span<const MarkerWindow> windows = {});
// The indexes of the spectra that pass, ascending.
std::vector<std::size_t> passingRows(const FragmentSpectrumFilter& filter, std::span<const SpectrumSnapshot> spectra,
                                     std::span<const MarkerWindow> windows = {});
// Whether the filter reads the spectra's points.
bool needsPoints(const FragmentSpectrumFilter& filter);

// The index of the m/z nearest to mz (the first of equals); none without m/z values.
std::optional<std::size_t> nearestIndex(std::span<const double> mzs, double mz);

// The lowest precursor m/z of a row (0 without precursor selection): the key the rows sort by.
double lowestPrecursorMZ(std::span<const double> precursorMZs);

// ---- The record's archive
inline constexpr std::string_view kindKey = "kind";
inline constexpr std::string_view thresholdKey = "threshold";
inline constexpr std::string_view qualityKey = "quality";
inline constexpr std::string_view selectionURIKey = "precursorSelectionURI";

// The archived form; none for no filter and for the marker fragment filter.
std::optional<Value::Dictionary> archivedFilter(const FragmentSpectrumFilter& filter);
// The record of an archived form; no filter for an unknown kind or missing values.
FragmentSpectrumFilter filterFromArchive(const Value& archived);

}  // namespace PrecursorTableRules
}  // namespace tessivane

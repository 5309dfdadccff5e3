// PrecursorCandidateSearch - the intact ions of an MS1 spectrum that may have produced a fragment
// trace of a run recorded with parallel fragmentation: the centroids of the spectrum inside the
// precursor selection window whose own traces elute together with the fragment, each with the
// distance between the two elution profiles.
//
// The spectrum is read through SpectrumAccess, so a stored spectrum and a summed spectrum held in
// memory are searched alike; the run is read through PrecursorCandidateRun. Nothing is stored.
// Used on the thread of the run's context.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "numerics/XYPoint.h"
#include "platform/core/Error.h"
#include "stored/spectra/SpectrumSinglePointQueries.h"

namespace tessivane {

class Chromatogram;
class ChromatogramPeakModel;
class PrecursorSelection;
class SpectrumAccess;
struct TracePeak;

// An intact ion whose elution matches the fragment's: its m/z and centroided intensity in the
// spectrum, and the distance of its elution profile from the fragment's: the mean absolute
// difference, in percent, of both profiles scaled to unit area (0 for the same shape).
struct PrecursorCandidate {
  double xValue = 0;
  double yValue = 0;
  double curveDistance = 0;
  friend bool operator==(const PrecursorCandidate&, const PrecursorCandidate&) = default;
};

// The precursor selection's window: mz - lowerOffset to mz + upperOffset.
struct PrecursorSelectionWindow {
  static constexpr double defaultOffset = 0.1;

  std::optional<double> mz;
  std::optional<double> lowerOffset;
  std::optional<double> upperOffset;

  double lowerBound() const { return mz.value_or(0.0) - lowerOffset.value_or(defaultOffset); }
  double upperBound() const { return mz.value_or(0.0) + upperOffset.value_or(defaultOffset); }
};
PrecursorSelectionWindow selectionWindowOf(const PrecursorSelection& selection);

// What the search reads of the run: whether it was recorded with parallel fragmentation, its
// chromatographic peak model (may be null) and the MS1 traces of several m/z ranges over a time
// range (one trace per range, one point per spectrum, in time order).
struct PrecursorCandidateRun {
  using TraceExtraction =
      std::function<std::vector<std::vector<XYPoint>>(std::span<const XBounds> mzRanges, double time1, double time2)>;

  bool parallelFragmentation = false;
  std::shared_ptr<const ChromatogramPeakModel> peakModel;
  TraceExtraction trace;
};
// The stored run as the search reads it; valid while the run is.
PrecursorCandidateRun precursorCandidateRunOf(Chromatogram& run);

// The tolerance of the match of the peaks' top times: a fifth of the candidate peak's width, but
// not less than 0.166 minutes.
inline constexpr double smallestPeakCentroidTolerance = 0.166;
double peakCentroidTolerance(double candidatePeakWidth);

// The fragment points [lower, upper) over which the profiles are compared: from half the rise of
// the peak (first point to maximum) before its first point to half that rise before its end, so
// both ends move towards earlier points. Empty or inverted when the maximum lies far behind the
// peak's points.
struct FragmentComparisonRange {
  std::int64_t lower = 0;
  std::int64_t upper = 0;
  std::int64_t size() const { return upper - lower; }
  friend bool operator==(const FragmentComparisonRange&, const FragmentComparisonRange&) = default;
};
FragmentComparisonRange fragmentComparisonRange(const TracePeak& fragmentPeak, std::size_t numberOfPoints);
// The traces are read over the fragment peak and this many of its widths on each side.
inline constexpr double traceWindowPeakWidths = 3.0;

// The candidates in the order of the spectrum's centroids, possibly none. Nothing is searched
// without trace points or without parallel fragmentation. A candidate is kept when its trace
// maximum reaches the threshold (no threshold keeps all), its peak is at least as intense as the
// fragment's, the tops of both peaks lie within the tolerance, and both profiles have intensity
// over the range compared. The only error is the centroiding's, passed on unchanged.
[[nodiscard]] Expected<std::vector<PrecursorCandidate>> precursorCandidatesInSelectionWindow(
    const SpectrumAccess& spectrum, const PrecursorCandidateRun& run, std::span<const XYPoint> fragmentTrace,
    const PrecursorSelectionWindow& selection, std::optional<double> intensityThreshold);

}  // namespace tessivane

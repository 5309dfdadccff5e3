// MarkerExtractionRules - where the marker characterisation extracts a marker's traces: the time
// window around the marker's retention time, the m/z range of the marker or of a fragment, the
// precursor selection each marker's fragments are read from, and how a selection's markers are cut
// into slices. Plain arithmetic on numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "foundations/Interval.h"
#include "numerics/XYPoint.h"
#include "platform/core/Value.h"

namespace tessivane {

class SpectrumModel;

// Half the m/z range taken around a marker, or a fragment, whose m/z the spectrum model cannot place.
inline constexpr double markerDefaultMZHalfWidth = 0.05;
inline constexpr double fragmentDefaultMZHalfWidth = 0.1;

// The window of a marker chromatogram in a run of timeSpan (start, length): width long from
// max(start, retentionTime - width / 2), at most as long as the run; the whole run for a retention
// time or a width of 0 (or a width that is no finite number). Not clipped at the run's end.
Interval markerChromatogramTimeWindow(Interval timeSpan, double retentionTime, double width);

struct FragmentTimeWindow {
  Interval window;
  // The retention time lies outside the run: this and every later extraction of the run uses the
  // whole run.
  bool wholeRunFromNowOn = false;
};

// The window of a marker's fragment chromatograms: the whole run (and wholeRunFromNowOn) for a
// retention time before the run's start or after its end; width long from
// max(start, retentionTime - width / 2), cut at the run's end, for a retention time and a width
// other than 0; else the whole run.
FragmentTimeWindow fragmentChromatogramTimeWindow(Interval timeSpan, double retentionTime, double width);

// The m/z range (lower bound, width) of a peak centred at mz: the model's peak extension there, or
// mz +- defaultHalfWidth when there is no model or it gives no extension of positive width.
Interval mzRangeAroundCentroid(const SpectrumModel* model, double mz, double defaultHalfWidth);

// For markers in ascending m/z, the position of the precursor selection (of precursorMZs, ascending)
// each is read from: the nearest, of two equally near the lower, found by a cursor that only moves
// forward. Empty without precursors.
std::vector<std::size_t> nearestPrecursorPositions(std::span<const double> precursorMZs,
                                                   std::span<const double> markerMZs);

// The size of the slices the n markers of one precursor selection are cut into on processors:
// n / processors when that is at least minimum, else min(n, minimum). At least 1.
std::size_t fragmentSliceSize(std::size_t n, std::int64_t processors, std::size_t minimum);

// Point data as bytes: (x, y) doubles in native order, 16 bytes a point; and back (a trailing
// partial point is dropped).
Data pointDataBytes(std::span<const XYPoint> points);
std::vector<XYPoint> pointsOfPointDataBytes(std::span<const std::uint8_t> bytes);

}  // namespace tessivane

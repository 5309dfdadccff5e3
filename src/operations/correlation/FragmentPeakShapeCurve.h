// FragmentPeakShapeCurve - the single elution profile of the fragment peaks that coincide at a
// correlation time point: each peak laid on the common time axis of the fragment chromatograms,
// scaled to 100 at its apex, its points at or below 1.5 times the fragment's noise left out, the
// peaks averaged; then, when the precursor's run has a chromatographic peak model, the model fitted
// to the average replaces its intensities. The apex of the average becomes the time point's time.
//
// Only the lookup of the peak model touches the store, on the queue of the thread's context.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "numerics/IndexRange.h"
#include "numerics/XYPoint.h"

namespace tessivane {

class ChromatogramPeakModel;
class ManagedObjectContext;
class NoiseLevel;
struct ChromatographicFragmentPeak;
struct CorrelationTimePoint;
struct FragmentCharacteristics;

struct FragmentPeakShapeCurve {
  std::vector<XYPoint> points;  // time, intensity
  std::size_t apexIndex = 0;
  double apexTime = 0;
};

// A point counts when its intensity exceeds this many times the fragment's noise at its time.
inline constexpr double fragmentCurveNoiseFactor = 1.5;
inline constexpr double fragmentCurveApexHeight = 100.0;

// The curve of the time point's peaks over the common axis (index i at startX + deltaX i; endX is
// not used), the run's peak model read in context, and the time point's time set to its apex.
// Nothing, and the time left alone, without peaks, without a context, or when the peaks cover no
// axis index.
std::optional<FragmentPeakShapeCurve> fragmentPeakShapeCurve(ManagedObjectContext* context,
                                                             CorrelationTimePoint& timePoint, double startX,
                                                             double endX, double deltaX);

// The curve over axis indexes rangeStart + j (j < curve.size()): its times, the averaged peaks, the
// apex (the first of equal maxima, index 0 when nothing is above 0) and, with a model, the model's
// intensities. Answers the apex index and sets its time in apexTime.
std::size_t fillFragmentPeakShapeCurve(std::span<XYPoint> curve, double startX, double deltaX, std::size_t rangeStart,
                                       std::span<const ChromatographicFragmentPeak> peaks,
                                       const ChromatogramPeakModel* peakModel, double& apexTime);

// Adds the points of the peak (location, length of peakRange) of the fragment's chromatogram,
// scaled to 100 at apexIndex, to the curve from offset on; points outside the chromatogram or the
// curve are left out, and a peak whose apex is 0 adds nothing.
void addFragmentPeakToCurve(const FragmentCharacteristics& fragment, std::size_t apexIndex, IndexRange peakRange,
                            std::size_t offset, std::span<XYPoint> curve);

}  // namespace tessivane

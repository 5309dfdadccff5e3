// CoincidencePeakModel - what the counting of coinciding fragment peak starts asks of a
// chromatogram's peak model: where the peak near a point lies, how wide peaks are expected at a
// time, and the width of a peak measured in a stretch of points.
//
// The counting sees the model through this narrow view only, so that its cases can be tested with
// peaks placed exactly; so does the location of fragment peaks at a correlation time point
// (FragmentPeaksAtTimePoint), which asks only where the peak near a point lies. of(model) gives the
// view of a chromatogram's ChromatogramPeakModel. A view is used by one thread at a time.
#pragma once

#include <cstddef>
#include <memory>
#include <span>

#include "numerics/IndexRange.h"
#include "numerics/XYPoint.h"
#include "numerics/peaks/PeakWidthMeasurement.h"
#include "platform/core/Error.h"

namespace tessivane {

class ChromatogramPeakModel;

class CoincidencePeakModel {
public:
  virtual ~CoincidencePeakModel() = default;

  // The index of the maximum of the peak near startIndex in points, or notFound; writes the
  // peak's index range (location, length) into peakIndexRange. No peak-shape matching.
  virtual std::size_t localizePeak(std::span<const XYPoint> points, std::size_t startIndex,
                                   IndexRange& peakIndexRange) const = 0;
  // The expected peak width at time, in time units.
  virtual double peakWidthEstimationAtTime(double time) const = 0;
  // The peak's maximum and its extent at heightRatio of its height, measured in points near position.
  [[nodiscard]] virtual Expected<PeakWidthMeasurement> measurePeakWidth(std::span<const XYPoint> points,
                                                                        double position, double heightRatio) const = 0;

  // The view of model, which must outlive it.
  static std::unique_ptr<CoincidencePeakModel> of(const ChromatogramPeakModel& model);
};

}  // namespace tessivane

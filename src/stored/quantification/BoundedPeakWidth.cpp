/*
 * Gives the peak width expected at a time in a run, replacing missing or very small estimates with
 * a fixed width.
 */
#include "stored/quantification/BoundedPeakWidth.h"

#include <memory>

#include "numerics/peaks/ChromatogramPeakModel.h"
#include "stored/Chromatogram.h"

namespace tessivane {
namespace {
constexpr double smallestUsablePeakWidth = 0.01;
constexpr double substitutePeakWidth = 0.5;
}  // namespace

double boundedChromatographicPeakWidth(Chromatogram& run, double time) {
  const std::shared_ptr<ChromatogramPeakModel> model = run.chromatographicPeakModel();
  const double width = model ? model->peakWidthEstimationAtTime(time) : 0.0;
  // An estimate of exactly 0.01 gives 0.5, and so does NaN, which fails the comparison.
  return width > smallestUsablePeakWidth ? width : substitutePeakWidth;
}

}  // namespace tessivane

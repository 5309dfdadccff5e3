#include "stored/quantification/FragmentPeakWindows.h"

#include <memory>

#include "numerics/peaks/ChromatogramPeakModel.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "stored/Chromatogram.h"

namespace tessivane {

namespace {
constexpr double smallestUsablePeakWidth = 0.01;
constexpr double substitutePeakWidth = 0.5;
}  // namespace

Interval fragmentPeakMzWindow(const Chromatogram& run, double mz) {
  const std::shared_ptr<SpectrumModel> model = run.fragmentSpectrumModel();
  const double width = model ? model->peakWidthAtX(mz) : 0.0;
  return {mz - 0.7 * width, 1.4 * width};
}

double fragmentPeakChromatographicWidth(Chromatogram& run, double time) {
  const std::shared_ptr<ChromatogramPeakModel> model = run.chromatographicPeakModel();
  const double width = model ? model->peakWidthEstimationAtTime(time) : 0.0;
  return width > smallestUsablePeakWidth ? width : substitutePeakWidth;
}

}  // namespace tessivane

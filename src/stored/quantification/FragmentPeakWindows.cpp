/*
 * Sizes the m/z window of a fragment peak by the peak width that the run's fragment spectrum model
 * gives there.
 */
#include "stored/quantification/FragmentPeakWindows.h"

#include <memory>

#include "numerics/spectrum/SpectrumModel.h"
#include "stored/Chromatogram.h"

namespace tessivane {

Interval fragmentPeakMzWindow(const Chromatogram& run, double mz) {
  const std::shared_ptr<const SpectrumModel> model = run.fragmentSpectrumModel();
  const double width = model ? model->peakWidthAtX(mz) : 0.0;
  // A width of 0.01 at 500 gives a start of 499.993 and a width of 0.014, so the end is 500.007.
  return {mz - 0.7 * width, 1.4 * width};
}

}  // namespace tessivane

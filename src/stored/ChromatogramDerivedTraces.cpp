// Chromatogram - traces and placeholder spectra derived from a run and stored like spectra.
#include <vector>

#include "numerics/spectrum/SpectrumModel.h"
#include "stored/Chromatogram.h"
#include "stored/SpectrumSingle.h"

namespace tessivane {
namespace {

// Four points from x0 to the end of the reference spectra (any one of them; 100 below 1).
std::vector<XYPoint> flatSpectrumPoints(const std::shared_ptr<SpectrumModel>& model,
                                        const std::vector<SpectrumSingle*>& reference) {
  // The trace is 1 at both ends and 0.001 between, with the inner points 1% after the start and
  // 0.1% before the end. For x0 = 100 and x1 = 1100, w is 1000 and the x values are 100, 110, 1099
  // and 1100.
  const double x0 = model ? model->xForIndex(0) : 0.0;
  double x1 = reference.empty() ? 0.0 : reference.front()->endX().value_or(0.0);
  if (x1 < 1.0) x1 = 100.0;
  const double w = x1 - x0;
  return {{x0, 1.0}, {x0 + 0.01 * w, 0.001}, {x1 - 0.001 * w, 0.001}, {x1, 1.0}};
}

}  // namespace

std::vector<XYPoint> Chromatogram::nullChromatogramData() const {
  // A run of zero length is widened to 1 so that the four points keep distinct x values. A span
  // from 0 to 60 gives 0, 0.06, 59.94 and 60.
  const Interval span = timeSpan();
  const double start = span.location;
  const double length = span.length == 0 ? 1.0 : span.length;
  return {{start, 1e-10}, {start + 0.001 * length, 0.0}, {start + 0.999 * length, 0.0}, {start + length, 1e-10}};
}

Chromatogram::NullChromatogramDataPoints Chromatogram::nullChromatogramDataPoints() const {
  NullChromatogramDataPoints points;
  for (const XYPoint& point : nullChromatogramData()) {
    points.xValues.push_back(point.x);
    points.yValues.push_back(point.y);
  }
  return points;
}

std::vector<XYPoint> Chromatogram::nullSpectrumDataPoints() const {
  std::vector<SpectrumSingle*> reference = spectrum();
  // With fewer than three spectra the fragment spectra supply the end of the x range. The start
  // still comes from this kind's own model.
  if (reference.size() < 3) reference = fragmentSpectrum();
  return flatSpectrumPoints(spectrumModel(), reference);
}

std::vector<XYPoint> Chromatogram::nullFragmentSpectrumDataPoints() const {
  std::vector<SpectrumSingle*> reference = fragmentSpectrum();
  if (reference.size() < 3) reference = spectrum();
  return flatSpectrumPoints(fragmentSpectrumModel(), reference);
}

void Chromatogram::refreshMembersCount() {
  // The counts are stored copies, so they follow the relationships only when this is called.
  setNumberOfSpectra(static_cast<std::int64_t>(spectrum().size()));
  setNumberOfFragmentSpectra(static_cast<std::int64_t>(fragmentSpectrum().size()));
}

}  // namespace tessivane

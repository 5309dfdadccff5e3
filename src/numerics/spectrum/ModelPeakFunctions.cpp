// ModelPeakFunctions - the model m/z peak, its slope and its shape model function.
#include "numerics/spectrum/ModelPeakFunctions.h"

#include <algorithm>
#include <cmath>

#include "numerics/Avx2Clones.h"
#include "numerics/LogCategory.h"
#include "numerics/NumericalError.h"
#include "platform/core/Log.h"

namespace tessivane {
namespace {

// The spline segment k of the grid holding u and the weights A (of node k) and B (of node k + 1).
struct SplineSegment {
  // At most n - 2 for n samples, so that node k + 1 exists too.
  std::size_t k = 0;
  // Falls from 1 at node k to 0 at node k + 1, while b rises to match; the two sum to 1.
  double a = 0.0;
  double b = 0.0;
};

// Returns false, with segment untouched, when u lies off the grid or the samples cannot form a
// segment. For startX -2, deltaX 0.5 and u -0.8, the position is floor(2.4) = 2, between the nodes
// at -1 and -0.5, with a = 0.3 / 0.5 = 0.6 and b = 0.4.
bool findSegment(const EigenPeakSamples& eigenPeak, double u, SplineSegment& segment) {
  // The spline reads both arrays at k + 1, so the shorter one sets the limit.
  const std::size_t n = std::min(eigenPeak.values.size(), eigenPeak.secondDerivatives.size());
  if (n < 2 || eigenPeak.deltaX == 0.0) return false;
  const double position = std::floor((u - eigenPeak.startX) / eigenPeak.deltaX);
  // The negated comparison also refuses NaN. The test has to precede the cast, because converting
  // a double outside the integer's range is undefined. The last node counts as outside: with five
  // samples its position is 4, above the limit of 3.
  if (!(position >= 0.0) || position > static_cast<double>(n - 2)) return false;
  segment.k = static_cast<std::size_t>(position);
  segment.a = (eigenPeak.startX + static_cast<double>(segment.k + 1) * eigenPeak.deltaX - u) / eigenPeak.deltaX;
  segment.b = 1.0 - segment.a;
  return true;
}

// Also refuses NaN. Each refused call writes a log entry, so a bad width inside a loop is logged
// once per value.
bool isUsableWidth(double width) {
  if (width > 0.0) return true;
  logError(numericsLogCategory,
           nrErrorWithMessage("Error in calculating the model peak intensity value. The peak width of the peak must "
                              "be larger than zero.")
               .message());
  return false;
}

// Linear interpolation plus a cubic correction that vanishes at both nodes, so samples are met
// exactly there. With a = 0.6, b = 0.4, samples 2 and 4, second derivatives 1 and deltaX 0.5, it
// is 2.8 + (-0.384 - 0.336) * 0.25 / 6 = 2.77.
double splineValue(const EigenPeakSamples& eigenPeak, const SplineSegment& s) {
  const auto& ya = eigenPeak.values;
  const auto& y2a = eigenPeak.secondDerivatives;
  return s.a * ya[s.k] + s.b * ya[s.k + 1] +
         ((s.a * s.a * s.a - s.a) * y2a[s.k] + (s.b * s.b * s.b - s.b) * y2a[s.k + 1]) * eigenPeak.deltaX *
             eigenPeak.deltaX / 6.0;
}

// The slope in u.
double splineSlope(const EigenPeakSamples& eigenPeak, const SplineSegment& s) {
  const auto& ya = eigenPeak.values;
  const auto& y2a = eigenPeak.secondDerivatives;
  const double h = eigenPeak.deltaX;
  // The derivative of splineValue term by term, with a changing by -1 / h and b by 1 / h per unit
  // of u. A change to one of the two functions needs the matching change in the other, or the
  // fit's derivatives no longer belong to its values.
  return (ya[s.k + 1] - ya[s.k]) / h - (3.0 * s.a * s.a - 1.0) / 6.0 * h * y2a[s.k] +
         (3.0 * s.b * s.b - 1.0) / 6.0 * h * y2a[s.k + 1];
}

}  // namespace

double modelPeakIntensity(const EigenPeakSamples& eigenPeak, double x0, double width, double x) {
  if (!isUsableWidth(width)) return 0.0;
  SplineSegment s;
  if (!findSegment(eigenPeak, (x - x0) / width, s)) return 0.0;
  return splineValue(eigenPeak, s);
}

// The division and rounding steps of every value side by side (vector lanes where the processor
// has them), then each spline segment; the same operations in the same order as for one value.
TESSIVANE_AVX2_CLONES void modelPeakIntensities(const EigenPeakSamples& eigenPeak,
                                                                            double x0, double width,
                                                                            std::span<double> values) {
  const std::size_t n = std::min(eigenPeak.values.size(), eigenPeak.secondDerivatives.size());
  // These inputs have no usable segment, so each value goes through the single-value function,
  // which gives 0 and reports a bad width just as separate calls would.
  if (!(width > 0.0) || n < 2 || eigenPeak.deltaX == 0.0) {
    for (double& value : values) value = modelPeakIntensity(eigenPeak, x0, width, value);
    return;
  }
  const double startX = eigenPeak.startX;
  const double deltaX = eigenPeak.deltaX;
  // Fixed arrays on the stack hold the intermediate results, so a span of any length needs no
  // allocation.
  constexpr std::size_t chunk = 64;
  double positions[chunk];
  double weights[chunk];
  for (std::size_t begin = 0; begin < values.size(); begin += chunk) {
    const std::size_t count = std::min(chunk, values.size() - begin);
    double* x = values.data() + begin;
    for (std::size_t i = 0; i < count; ++i) {
      const double u = (x[i] - x0) / width;
      const double position = std::floor((u - startX) / deltaX);
      positions[i] = position;
      // The same expression as in findSegment, with k + 1 formed in floating point. Both have to
      // stay in step, or the two functions would give different values for the same x.
      weights[i] = (startX + (position + 1.0) * deltaX - u) / deltaX;
    }
    // The range test waits until this loop, which keeps the one above free of branches and integer
    // conversions. Overwriting x[i] is harmless now, as the whole chunk has been read.
    for (std::size_t i = 0; i < count; ++i) {
      if (!(positions[i] >= 0.0) || positions[i] > static_cast<double>(n - 2)) {
        x[i] = 0.0;
        continue;
      }
      const SplineSegment s{static_cast<std::size_t>(positions[i]), weights[i], 1.0 - weights[i]};
      x[i] = splineValue(eigenPeak, s);
    }
  }
}

double modelPeakSlope(const EigenPeakSamples& eigenPeak, double x0, double width, double x) {
  if (!isUsableWidth(width)) return 0.0;
  SplineSegment s;
  if (!findSegment(eigenPeak, (x - x0) / width, s)) return 0.0;
  // The spline's slope is per unit of u, and u changes by 1 / width per unit of x: a slope of 3 at
  // width 0.02 becomes 150.
  return splineSlope(eigenPeak, s) / width;
}

// The spans only view the peak model's arrays, which must outlive the result. A missing array or a
// count not above 0 leaves them empty, and findSegment then finds no segment.
EigenPeakSamples eigenPeakOf(const PeakModel& peakModel) {
  const auto count = static_cast<std::size_t>(peakModel.eigenPeakCount > 0 ? peakModel.eigenPeakCount : 0);
  EigenPeakSamples samples;
  if (peakModel.eigenPeakValues && peakModel.eigenPeakSecondDerivatives) {
    samples.values = {peakModel.eigenPeakValues, count};
    samples.secondDerivatives = {peakModel.eigenPeakSecondDerivatives, count};
  }
  samples.startX = peakModel.startX;
  samples.deltaX = peakModel.deltaX;
  return samples;
}

void peakShapeModelFunction(double x, const double* a, double* y, double* dyda, std::int64_t na, PeakModel peakModel) {
  if (na != 3)
    logError(numericsLogCategory,
             nrErrorWithMessage("Error in calculating the peak shape fit. There are precisely three "
                                "parameters to fit, the peak intensity, the background and the shift "
                                "of the x-axis maximum. ")
                 .message());
  if (na < 3) return;
  // Value and slope share one spline segment: this runs for every point of every fit step.
  const EigenPeakSamples eigenPeak = eigenPeakOf(peakModel);
  double f = 0.0;
  double slope = 0.0;
  SplineSegment s;
  // The width is tested first, so a zero width never reaches the division. Adding a[3] to the
  // centre moves the maximum to centerX + a[3].
  if (isUsableWidth(peakModel.width) && findSegment(eigenPeak, (x - a[3] - peakModel.centerX) / peakModel.width, s)) {
    f = splineValue(eigenPeak, s);
    slope = splineSlope(eigenPeak, s) / peakModel.width;
  }
  *y = std::fabs(a[2]) + a[1] * f;
  // Off the grid f and slope are still 0, so such a point bears only on the background. Element 0
  // of dyda is not written.
  dyda[1] = f;
  // The derivative of |a2|, taken as 1 at zero, where the absolute value has none.
  dyda[2] = a[2] >= 0.0 ? 1.0 : -1.0;
  // Negative because a larger shift moves the peak to the right, which lowers the value on its
  // rising side: intensity 1000 and slope 5 give -5000.
  dyda[3] = -a[1] * slope;
}

}  // namespace tessivane

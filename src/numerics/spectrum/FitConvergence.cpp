// FitConvergence - runs the Levenberg-Marquardt steps of one fit until its chi-square settles.
#include "numerics/spectrum/FitConvergence.h"

#include <cmath>

#include "numerics/FloatLimits.h"

namespace tessivane {
namespace {

// Drives a caller-supplied step until chi-square stops changing, a step fails or the limit is
// reached. Both public functions share one loop and differ only in the outcome type. Convergence
// is signalled through the fit's lambda: the loop sets it to 0, makes one more step and then
// returns.
constexpr int maximumSteps = 100;

bool isSmallChange(double chiSquare, double previousChiSquare) {
  const double change = std::fabs(chiSquare - previousChiSquare);
  // A fall from 2000 to 1999 is small, about 0.0005 of the value; one from 5 to 4.9 is not, at
  // about 0.02.
  return change < 0.01 || change / chiSquare < 0.001;
}

// The loop shared by both kinds of step; Outcome is Expected<void> or MarquardtOutcome.
template <typename Outcome, typename Step>
Outcome runSteps(MarquardtFit& fit, ConvergenceControl control, const Step& step) {
  fit.lambda = -1.0;
  double previousLambda = largestFloat;
  double previousChiSquare = largestFloat;
  int smallChanges = 0;
  for (int calls = 0; calls < maximumSteps; ++calls) {
    if (Outcome stepped = step(fit); !stepped) return stepped;
    if (fit.lambda == 0.0) return {};
    if (fit.lambda < previousLambda) {
      const bool small = isSmallChange(fit.chiSquare, previousChiSquare);
      if (control == ConvergenceControl::singleStep) {
        if (small)
          fit.lambda = 0.0;
        else
          previousChiSquare = fit.chiSquare;
      } else if (!small) {
        previousChiSquare = fit.chiSquare;
        smallChanges = 0;
      } else {
        // The second small change in a row ends the fit. Both are measured against the last
        // chi-square that changed notably, so slow drift adds up.
        if (smallChanges > 0) fit.lambda = 0.0;
        ++smallChanges;
      }
    }
    previousLambda = fit.lambda;
  }
  // Reaching the step limit gives the same outcome as convergence.
  return {};
}

}  // namespace

Expected<void> runControlledFit(MarquardtFit& fit, ConvergenceControl control, const MarquardtStep& step) {
  return runSteps<Expected<void>>(fit, control, step);
}

MarquardtOutcome runQuietControlledFit(MarquardtFit& fit, ConvergenceControl control, const QuietMarquardtStep& step) {
  return runSteps<MarquardtOutcome>(fit, control, step);
}

}  // namespace tessivane

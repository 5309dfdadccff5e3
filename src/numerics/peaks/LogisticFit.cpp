// LogisticFit - the staged least-squares fit of a logistic rise.
#include "numerics/peaks/LogisticFit.h"

#include <algorithm>
#include <cmath>

#include "numerics/FloatLimits.h"
#include "numerics/MarquardtFit.h"
#include "numerics/NumericalError.h"
#include "numerics/TextDump.h"
#include "platform/core/ResultIntent.h"

namespace tessivane {
namespace {

// Fits a logistic rise to points by repeated Levenberg-Marquardt steps. Starting values are read
// off the data, then a stage with all three coefficients free is run; if it fails, the growth rate
// and location are fitted first and the amplitude afterwards. The stages share one MarquardtFit,
// so setStage must reset coefficients and variability flags before each run, and the result is
// whatever the last stage left in it.
constexpr double startGrowthRate = 4.0;
constexpr int maximumLogisticSteps = 100;

// The assumed error is 2 % of the value but at least 1: y = 1000 gives 20, while everything up to
// y = 50 gives 1. The floor keeps small, zero or negative values from getting a vanishing or
// negative deviation.
double logisticFitDeviation(double y) {
  const double deviation = static_cast<float>(std::max(1.0, 0.02 * y));
  return std::isnan(deviation) ? 1.0 : deviation;
}

// Averages the later half, where the rise should have levelled off. With 300 points that is
// indices 150 to 249; with 301 the limit is 250.5, so 101 values enter.
double amplitudeEstimate(std::span<const double> y) {
  const std::size_t n = y.size();
  double sum = 0.0;
  std::size_t count = 0;
  for (std::size_t i = n / 2; i < n && static_cast<double>(i) < static_cast<double>(n) / 2.0 + 100.0; ++i) {
    sum += y[i];
    ++count;
  }
  return count > 0 ? sum / static_cast<double>(count) : 1000.0;
}

// When no value lies above half the amplitude, as with all zeros, the x a third of the way in is
// used. x must not be empty and must be at least as long as y.
double locationEstimate(std::span<const double> x, std::span<const double> y, double amplitude) {
  for (std::size_t i = 0; i < y.size(); ++i)
    if (y[i] > amplitude / 2.0) return x[i];
  return x[x.size() / 3];
}

void setStage(MarquardtFit& fit, double amplitude, double growthRate, double location, bool fitsAmplitude,
              bool fitsRest) {
  fit.fitCoefficients = {amplitude, growthRate, location};
  fit.coefficientVariability = {fitsAmplitude ? 1 : 0, fitsRest ? 1 : 0, fitsRest ? 1 : 0};
}

LogisticModel modelOf(const MarquardtFit& fit) {
  return {fit.fitCoefficients[0], fit.fitCoefficients[1], fit.fitCoefficients[2]};
}

void saveForInspection(const MarquardtFit& fit, const LogisticModel& model) {
  std::vector<double> modelled;
  for (double x : fit.xValues)
    modelled.push_back(model.amplitude / (1.0 + std::exp(-model.growthRate * (x - model.location))));
  ignoreResult(saveDataWithX(fit.xValues, fit.yValues, "dataToModel", "temp"),
               "a dump for inspection: the fit goes on without it");
  ignoreResult(saveDataWithX(fit.xValues, modelled, "modelledData", "temp"),
               "a dump for inspection: the fit goes on without it");
}

// The coefficients the last stage left, saved for inspection when asked.
LogisticModel finished(const MarquardtFit& fit, bool saveModelledData) {
  const LogisticModel model = modelOf(fit);
  if (saveModelledData) saveForInspection(fit, model);
  return model;
}

}  // namespace

// One stage: steps until two small improvements of chi-square since the last large one, an error,
// or 100 steps.
Expected<void> logisticFitStage(MarquardtFit& fit) {
  // Each stage starts with a negative lambda, so it does not carry on with the value the previous
  // stage ended on.
  fit.lambda = -1.0;
  double previousLambda = largestFloat;
  double previousChiSquare = largestFloat;
  int smallChanges = 0;
  for (int step = 0; step < maximumLogisticSteps; ++step) {
    if (Expected<void> stepped = fitDataToFunction(fit, logisticFitFunction); !stepped) return stepped;
    if (fit.lambda == 0.0) return {};
    // Only a step that lowered lambda is judged; the others neither count as small changes nor
    // reset the count.
    if (fit.lambda < previousLambda) {
      const double change = std::fabs(fit.chiSquare - previousChiSquare);
      // The change is measured from the last large improvement, so slow progress adds up. Going
      // from 100 to 99.95 is small, but 99.88 after that differs from 100 by 0.12, more than 0.1
      // %, and resets the count.
      if (change < 0.01 || change / fit.chiSquare < 0.001) {
        // Setting lambda to 0 does not end the loop at once: the next pass calls the step once
        // more with it and then returns.
        if (smallChanges > 0) fit.lambda = 0.0;
        ++smallChanges;
      } else {
        smallChanges = 0;
        previousChiSquare = fit.chiSquare;
      }
    }
    previousLambda = fit.lambda;
  }
  return {};
}

void logisticFitFunction(double x, const double* a, double* y, double* dyda, std::int64_t na) {
  if (na != 3) return;
  const double e = std::exp(-a[2] * (x - a[3]));
  const double denominator = 1.0 + e;
  *y = a[1] / denominator;
  dyda[1] = 1.0 / denominator;
  dyda[2] = (x - a[3]) * a[1] * e / (denominator * denominator);
  dyda[3] = -a[1] * a[2] * e / (denominator * denominator);
}

Expected<LogisticModel> modelViaLogisticFunction(std::span<const double> x, std::span<const double> y,
                                                 bool saveModelledData) {
  return modelViaLogisticFunction(x, y, saveModelledData, logisticFitStage);
}

Expected<LogisticModel> modelViaLogisticFunction(std::span<const double> x, std::span<const double> y,
                                                 bool saveModelledData, const LogisticFitStage& runStage) {
  const std::size_t n = std::min(x.size(), y.size());
  if (n == 0) return unexpected(nrErrorWithMessage("No points to model by a logistic function."));
  Expected<MarquardtFit> allocated = MarquardtFit::allocate(3);
  if (!allocated) return unexpected(allocated.error());
  MarquardtFit& fit = *allocated;
  fit.xValues.assign(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(n));
  fit.yValues.assign(y.begin(), y.begin() + static_cast<std::ptrdiff_t>(n));
  for (double value : fit.yValues) fit.yStandardDeviation.push_back(logisticFitDeviation(value));
  const double amplitude = amplitudeEstimate(fit.yValues);
  const double location = locationEstimate(fit.xValues, fit.yValues, amplitude);
  setStage(fit, amplitude, startGrowthRate, location, true, true);
  if (runStage(fit)) return finished(fit, saveModelledData);
  // The error of the free stage is dropped, and this stage restarts from the estimates, not from
  // the coefficients the failed stage left behind.
  setStage(fit, amplitude, startGrowthRate, location, false, true);
  if (Expected<void> stage = runStage(fit); !stage) return unexpected(stage.error());
  const LogisticModel held = modelOf(fit);
  // Growth rate and location come from the second stage and stay fixed; the amplitude starts again
  // at its estimate and is the only one to vary.
  setStage(fit, amplitude, held.growthRate, held.location, true, false);
  if (Expected<void> stage = runStage(fit); !stage) return unexpected(stage.error());
  return finished(fit, saveModelledData);
}

}  // namespace tessivane

// PeakShapeFitContext - fit runs of the chromatographic peak function.
#include "numerics/peaks/PeakShapeFitContext.h"

#include <cmath>
#include <limits>

#include "numerics/peaks/ChromatographicPeakFunction.h"

namespace tessivane {
namespace {

// Runs a least-squares fit of the four peak coefficients and judges the result. Making a context
// fills the fit storage; setVariability then picks the free coefficients, runPeakShapeFit steps
// until the run ends, and evaluatePeakShapeFit reads the step count, error and chi-square the run
// left behind. That order matters, since a new context holds all four coefficients fixed. A
// rejected run puts the start record back, so another run can follow on the same context.
constexpr double maximumRmsResidual = 30.0;
constexpr double smallRelativeChange = 0.001;
constexpr int smallChangesToConverge = 2;

// The NaN test comes first because std::max(NaN, 1.0) would hand back NaN. A y of 5000 gets 50; a
// y of 40, zero or below gets the floor of 1, so the deviation stays above zero.
double peakShapeFitDeviation(double y) {
  if (std::isnan(y)) return 1.0;
  return std::max(0.01 * y, 1.0);
}

bool isLargeEnough(const MarquardtFit& fit) {
  return fit.dimension() >= PeakShapeFitContext::numberOfCoefficients;
}

}  // namespace

Expected<PeakShapeFitContext> PeakShapeFitContext::makePeakShapeFitContext(std::span<const double> xValues,
                                                                           std::span<const double> yValues,
                                                                           const ChromPeakModelParameters& start,
                                                                           MarquardtFit* workObjects) {
  PeakShapeFitContext context(workObjects != nullptr && isLargeEnough(*workObjects) ? workObjects : nullptr);
  // Work objects that are too small count as none: the pointer was dropped above, and the context
  // owns new storage, which fit() then prefers.
  if (context.borrowed_ == nullptr) {
    Expected<MarquardtFit> allocated = MarquardtFit::allocate(numberOfCoefficients);
    if (!allocated) return unexpected(allocated.error());
    context.ownFit_ = std::move(*allocated);
  }
  MarquardtFit& fit = context.fit();
  fit.xValues.assign(xValues.begin(), xValues.end());
  fit.yValues.assign(yValues.begin(), yValues.end());
  fit.yStandardDeviation.resize(yValues.size());
  for (std::size_t i = 0; i < yValues.size(); ++i) fit.yStandardDeviation[i] = peakShapeFitDeviation(yValues[i]);
  fit.fitCoefficients.assign(numberOfCoefficients, 0.0);
  fit.coefficientVariability.assign(numberOfCoefficients, 0);
  fit.chiSquare = 0.0;
  fit.bestChiSquare = 0.0;
  context.writeCoefficients(start);
  return context;
}

void PeakShapeFitContext::setVariability(const std::array<bool, 4>& fitted) {
  for (std::size_t i = 0; i < fitted.size(); ++i) fit().coefficientVariability[i] = fitted[i] ? 1 : 0;
}

void PeakShapeFitContext::writeCoefficients(const ChromPeakModelParameters& parameters) {
  std::vector<double>& coefficients = fit().fitCoefficients;
  coefficients[0] = parameters.tau;
  coefficients[1] = parameters.sigma;
  coefficients[2] = parameters.center;
  coefficients[3] = parameters.amplitude;
}

std::optional<ChromPeakModelParameters> PeakShapeFitContext::coefficientsRecord() const {
  const std::vector<double>& c = fit().fitCoefficients;
  if (std::isnan(c[0]) || std::isnan(c[1]) || std::isnan(c[2]) || std::isnan(c[3])) return std::nullopt;
  // The record's members run center, sigma, amplitude, tau, so the indices differ from the
  // coefficient order. valid stays false until evaluatePeakShapeFit accepts the run.
  return ChromPeakModelParameters{c[2], c[1], c[3], c[0], false};
}

void PeakShapeFitContext::runPeakShapeFit() {
  MarquardtFit& fit = this->fit();
  fit.lambda = -1.0;
  stepError_.reset();
  stepsMade_ = 0;
  // The greatest double lets the first step pass the lambda test, so that its chi-square becomes
  // the first reference.
  previousChiSquare_ = std::numeric_limits<double>::max();
  previousLambda_ = std::numeric_limits<double>::max();
  smallImprovementCount_ = 0;
  while (stepsMade_ < maximumSteps) {
    Expected<void> step = fitDataToFunction(fit, chromatographicPeakFitFunction);
    ++stepsMade_;
    if (!step) {
      stepError_ = step.error();
      return;
    }
    if (isRunFinished()) return;
  }
}

// A run converges after the step that follows chi-square per point below 1, or after three
// accepted steps in a row that change chi-square per point by less than 0.1 %.
bool PeakShapeFitContext::isRunFinished() {
  MarquardtFit& fit = this->fit();
  if (fit.lambda == 0.0) return true;
  // A lambda below the previous one marks an accepted step. Other steps touch neither the
  // reference chi-square nor the count, so they do not interrupt a row of small changes.
  if (fit.lambda < previousLambda_) {
    const double count = static_cast<double>(fit.xValues.size());
    const double q = fit.chiSquare / count;
    if (q < 1.0) {
      // Setting lambda to 0 does not end the run yet: one more step is made with it, and the test
      // at the top of this method ends the run afterwards.
      fit.lambda = 0.0;
    } else if (std::fabs(q - previousChiSquare_ / count) / q < smallRelativeChange) {
      if (++smallImprovementCount_ > smallChangesToConverge) fit.lambda = 0.0;
    } else {
      smallImprovementCount_ = 0;
    }
    previousChiSquare_ = fit.chiSquare;
  }
  previousLambda_ = fit.lambda;
  return false;
}

PeakShapeFitEvaluation PeakShapeFitContext::evaluatePeakShapeFit(const ChromPeakModelParameters& start) {
  const MarquardtFit& fit = this->fit();
  const double rmsResidual = std::sqrt(fit.chiSquare / static_cast<double>(fit.xValues.size()));
  const std::optional<ChromPeakModelParameters> record = coefficientsRecord();
  // With 50 points a chi-square of 45000 gives a residual of exactly 30, which still passes. A run
  // whose closing step is its 100th is rejected.
  const bool accepted =
      !stepError_ && !(rmsResidual > maximumRmsResidual) && stepsMade_ < maximumSteps && record.has_value();
  if (!accepted) {
    writeCoefficients(start);
    ChromPeakModelParameters rejected = start;
    rejected.valid = false;
    return {rejected, false};
  }
  ChromPeakModelParameters fitted = *record;
  fitted.valid = true;
  return {fitted, true};
}

}  // namespace tessivane

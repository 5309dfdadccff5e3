// PeakShapeFitContext - the Levenberg-Marquardt fit of the chromatographic peak function to
// resampled points: data, weights and coefficients in a fit storage (the caller's work objects or
// its own), runs of steps with their convergence test, and the test that accepts a run.
//
// Belongs to one modelling on one thread. Coefficients in the order tau, sigma, center, amplitude.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "foundations/ChromPeakModelParameters.h"
#include "numerics/MarquardtFit.h"
#include "platform/core/Error.h"

namespace tessivane {

struct PeakShapeFitEvaluation {
  ChromPeakModelParameters parameters;  // the fitted record, or the start record when not accepted
  bool accepted = false;
};

class PeakShapeFitContext {
public:
  static constexpr std::int64_t numberOfCoefficients = 4;
  static constexpr int maximumSteps = 100;

  // Copies the points into the fit storage, gives each y the standard deviation max(1 % of y, 1)
  // (1 for NaN) and writes the start record into the coefficients. workObjects, when given and
  // large enough for four coefficients, serves as the storage and keeps the data afterwards;
  // otherwise the context allocates its own. Fails only when storage cannot be allocated.
  [[nodiscard]] static Expected<PeakShapeFitContext> makePeakShapeFitContext(std::span<const double> xValues,
                                                                             std::span<const double> yValues,
                                                                             const ChromPeakModelParameters& start,
                                                                             MarquardtFit* workObjects);

  // Which coefficients the next run fits (tau, sigma, center, amplitude).
  void setVariability(const std::array<bool, 4>& fitted);

  // Steps until the run converges, a step fails or 100 steps are made.
  void runPeakShapeFit();

  // Accepts a run without error, of fewer than 100 steps, with an RMS residual of at most 30
  // standard deviations and no NaN coefficient; otherwise puts start back into the coefficients.
  PeakShapeFitEvaluation evaluatePeakShapeFit(const ChromPeakModelParameters& start);

  // The record in the four coefficients; nullopt when one of them is NaN.
  std::optional<ChromPeakModelParameters> coefficientsRecord() const;

  int stepsMade() const { return stepsMade_; }

private:
  explicit PeakShapeFitContext(MarquardtFit* borrowed) : borrowed_(borrowed) {}

  MarquardtFit& fit() { return ownFit_ ? *ownFit_ : *borrowed_; }
  const MarquardtFit& fit() const { return ownFit_ ? *ownFit_ : *borrowed_; }
  void writeCoefficients(const ChromPeakModelParameters& parameters);
  // Updates the convergence bookkeeping after a step; true when the run ends.
  bool isRunFinished();

  std::optional<MarquardtFit> ownFit_;
  MarquardtFit* borrowed_ = nullptr;

  // Run state.
  std::optional<Error> stepError_;
  int stepsMade_ = 0;
  double previousChiSquare_ = 0.0;
  double previousLambda_ = 0.0;
  int smallImprovementCount_ = 0;
};

}  // namespace tessivane

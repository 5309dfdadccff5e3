// MarquardtFit - one Levenberg-Marquardt step of a nonlinear least-squares fit, with the data,
// coefficients and work storage that the steps of a fit share.
//
// A fit is a series of steps on one MarquardtFit: the first with lambda < 0, then as many as the
// caller's convergence test wants, and a last one with lambda = 0 that leaves the covariance and
// curvature matrices. Between the steps only the caller's convergence bookkeeping may change
// lambda; data, flags and storage stay as they are. A MarquardtFit belongs to one thread at a time
// and may serve one fit after the other (each starting with a negative lambda), so that a worker
// fitting many peaks allocates its storage once.
#pragma once

#include <cstdint>
#include <expected>
#include <vector>

#include "numerics/NumericMatrix.h"
#include "numerics/NumericVector.h"
#include "numerics/PeakModel.h"
#include "platform/core/Error.h"

namespace tessivane {

// A model y(x; a) with its derivatives: stores y at x into *y and dy/da[k] into dyda[k] for
// k = 1 ... na. Both a and dyda are 1-based.
using ModelFunction = void (*)(double x, const double* a, double* y, double* dyda, std::int64_t na);

// The same with the peak-shape description of the fit.
using ShapeModelFunction = void (*)(double x, const double* a, double* y, double* dyda, std::int64_t na,
                                    PeakModel peakModel);

struct MarquardtFit {
  // Storage for fits of up to numberOfCoefficients coefficients, all zero and the data empty.
  [[nodiscard]] static Expected<MarquardtFit> allocate(std::int64_t numberOfCoefficients);

  // The data (filled by the caller, equal counts): x, y and the standard deviation of each y.
  std::vector<double> xValues;
  std::vector<double> yValues;
  std::vector<double> yStandardDeviation;

  // a (0-based): start values in, best values out; the count is the number of coefficients ma.
  std::vector<double> fitCoefficients;
  // ia: nonzero for each fitted coefficient, zero for one held at its value.
  std::vector<std::int64_t> coefficientVariability;

  NumericMatrix covariance;     // [1, ma]^2; after the final step the covariance matrix
  NumericMatrix alpha;          // [1, ma]^2; curvature of the last accepted step
  double chiSquare = 0.0;       // of the last trial (after a rejected one: the best so far)
  double lambda = -1.0;         // damping: negative starts a fit, 0 asks for the final step
  NumericVector trialCoefficients;  // atry [1, ma]
  NumericVector beta;               // gradient of the last accepted step [1, ma]
  NumericVector increments;         // da [1, ma]
  NumericMatrix rightHandSide;      // oneda [1, ma] x [1, 1]
  double bestChiSquare = 0.0;       // ochisq
  NumericVector derivatives;        // dyda [1, ma], scratch of one evaluation

  std::int64_t dimension() const { return trialCoefficients.highIndex(); }
  std::int64_t numberOfFittedCoefficients() const;
};

// Why a step failed: storage or data that do not fit together, or a singular curvature matrix.
enum class MarquardtFailure { storageMismatch, singularMatrix };
// A step's outcome without the text of an Error, for fits that are tried on many peaks and fail
// often: building no message, such a step allocates nothing.
using MarquardtOutcome = std::expected<void, MarquardtFailure>;

// The error a failed step stands for, read from the fit as the step left it (a singular step: its
// partly reduced covariance block).
Error marquardtFailureError(const MarquardtFit& fit, MarquardtFailure failure);

// One step with a model function. Errors: storage or data that do not fit together, and a singular
// curvature matrix (the gaussj error); then the coefficients, lambda, alpha, beta and the best
// chi-square are as before the step.
[[nodiscard]] Expected<void> fitDataToFunction(MarquardtFit& fit, ModelFunction model);

// The same with a shape model function and its peak description, passed to every evaluation.
[[nodiscard]] Expected<void> fitDataToShape(MarquardtFit& fit, ShapeModelFunction model, const PeakModel& peakModel);
[[nodiscard]] MarquardtOutcome stepFitDataToShape(MarquardtFit& fit, ShapeModelFunction model,
                                                  const PeakModel& peakModel);

// A sum of Gaussians a[i] exp(-((x - a[i+1]) / a[i+2])^2) over the triples i = 1, 4, 7, ... that
// fit in na; each falls to 1/e one width from its centre. A ModelFunction.
void sumOfGaussians(double x, const double* a, double* y, double* dyda, std::int64_t na);

}  // namespace tessivane

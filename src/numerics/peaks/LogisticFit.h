// LogisticFit - least-squares fit of y = A / (1 + e^(-k (x - x0))) to points, in up to three
// stages when the free fit fails.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "platform/core/Error.h"

namespace tessivane {

struct MarquardtFit;

struct LogisticModel {
  double amplitude = 0.0;   // A
  double growthRate = 0.0;  // k
  double location = 0.0;    // x0, where y reaches A/2
};

// The logistic function with its partial derivatives by a[1] = A, a[2] = k, a[3] = x0 (1-based);
// writes nothing unless na is 3. A ModelFunction of the Levenberg-Marquardt step.
void logisticFitFunction(double x, const double* a, double* y, double* dyda, std::int64_t na);

// Fits all three coefficients from estimates (A: mean of the hundred points from the middle on;
// x0: first x above A/2). When that stage fails: k and x0 with A held, then A with k and x0 held.
// A stage that does not converge in 100 steps keeps its last coefficients. Errors: no points, the
// storage, and a failing second or third stage. With saveModelledData the points and the modelled
// values are dumped as "dataToModel" and "modelledData" in the data folder's "temp".
[[nodiscard]] Expected<LogisticModel> modelViaLogisticFunction(std::span<const double> x, std::span<const double> y,
                                                               bool saveModelledData = false);

// One stage of the fit: improves fit's coefficients marked variable, from those it is given; an
// error ends the stage.
using LogisticFitStage = std::function<Expected<void>(MarquardtFit& fit)>;
// The Levenberg-Marquardt iteration that modelViaLogisticFunction runs in each stage.
[[nodiscard]] Expected<void> logisticFitStage(MarquardtFit& fit);
// The staged fit with another stage iteration (for tests of the order of the stages).
[[nodiscard]] Expected<LogisticModel> modelViaLogisticFunction(std::span<const double> x, std::span<const double> y,
                                                               bool saveModelledData, const LogisticFitStage& stage);

}  // namespace tessivane

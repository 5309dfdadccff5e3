// FitConvergence - runs the Levenberg-Marquardt steps of one fit until its chi-square settles.
//
// The first step starts the fit (lambda -1); after each accepted step the change of chi-square
// against the last recorded one is small below 0.01 absolute or 0.001 relative. Single-step
// control asks for the final step at the first small change; two-step control at the second small
// change in a row. A step with lambda 0 ends the fit, and so do 100 steps.
#pragma once

#include <functional>

#include "numerics/MarquardtFit.h"
#include "platform/core/Error.h"

namespace tessivane {

enum class ConvergenceControl { singleStep, twoStep };

// One step on the fit, e.g. fitDataToShape with the caller's model function.
using MarquardtStep = std::function<Expected<void>(MarquardtFit&)>;

// Runs the fit from the coefficients, flags and data the caller set. A step's error ends the fit
// with that error.
[[nodiscard]] Expected<void> runControlledFit(MarquardtFit& fit, ConvergenceControl control, const MarquardtStep& step);

// The same with steps that report failure without an Error (stepFitDataToShape).
using QuietMarquardtStep = std::function<MarquardtOutcome(MarquardtFit&)>;
[[nodiscard]] MarquardtOutcome runQuietControlledFit(MarquardtFit& fit, ConvergenceControl control,
                                                     const QuietMarquardtStep& step);

}  // namespace tessivane

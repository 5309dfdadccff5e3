// ElutionStartEstimate - the retention time at which the total ion current of a run begins to
// rise: the rise is bracketed with interval medians and modelled twice by a logistic function.
#pragma once

#include <functional>
#include <span>

#include "numerics/peaks/LogisticFit.h"
#include "numerics/peaks/PeakModelChromatogram.h"
#include "platform/core/Error.h"

namespace tessivane {

// The time at which the logistic model of the rise reaches a quarter of its amplitude, never
// before the first spectrum; a time after the last spectrum counts as undetermined and gives the
// first time. No spectra: 0; one or two: the first time. The error of the first
// (bracketing) fit is answered; a failed second fit falls back to the first time. rows in ascending
// time; a row that lacks a value is skipped and leaves a zero slot at the end of the series, which
// the interval medians then see (stored spectra always have both values).
[[nodiscard]] Expected<double> determineElutionStartTime(std::span<const SpectrumTimeAndIntensitySum> rows);

// The logistic fit of the points (x, y) that the estimate makes twice: first of the bracketed
// interval medians, then of the medians of the rise.
using LogisticFitter = std::function<Expected<LogisticModel>(std::span<const double> x, std::span<const double> y)>;
// The estimate with another fit (for tests of how it reads the fits' answers).
[[nodiscard]] Expected<double> determineElutionStartTime(std::span<const SpectrumTimeAndIntensitySum> rows,
                                                         const LogisticFitter& fit);

}  // namespace tessivane

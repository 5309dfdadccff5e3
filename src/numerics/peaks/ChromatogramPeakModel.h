// ChromatogramPeakModel - the shape of the chromatographic peaks of one chromatogram: expected
// width over retention time, the modelled peak as a function with its extent, area and outline,
// peak-shape modelling and model-free width measurement, start of elution, peak localisation, and
// the characterisation of the separation that fills the width table.
//
// Every chromatogram has one, shared by the threads that use it. The model looks its chromatogram
// up anew at each use through the context it was made with (a worker's model carries the worker's
// context), so it is used where that context may be used. The width table is guarded; everything
// else is read-only after construction, and the setters are for the owner before sharing. Work
// objects (MarquardtFit) belong to one thread each.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "foundations/ChromPeakModelParameters.h"
#include "foundations/Interval.h"
#include "numerics/IndexRange.h"
#include "numerics/MarquardtFit.h"
#include "numerics/XYPoint.h"
#include "numerics/peaks/ChromatographicPeakFunction.h"
#include "numerics/peaks/ChromatographicPeakWidthTable.h"
#include "numerics/peaks/PeakModelChromatogram.h"
#include "numerics/peaks/PeakWidthMeasurement.h"
#include "numerics/peaks/SeparationCharacterizationWait.h"
#include "platform/core/Error.h"

namespace tessivane {

class ChromatogramContext;
class Operation;

class ChromatogramPeakModel {
public:
  static constexpr double pe = peakFunctionPe;
  static constexpr double a1 = peakFunctionA1;
  static constexpr double a2 = peakFunctionA2;
  static constexpr double a3 = peakFunctionA3;

  ChromatogramPeakModel(std::shared_ptr<ChromatogramContext> managedObjectContext, std::string chromatogramID,
                        ChromatographicPeakWidthTable peakWidthParameters);

  const std::shared_ptr<ChromatogramContext>& managedObjectContext() const { return managedObjectContext_; }
  void setManagedObjectContext(std::shared_ptr<ChromatogramContext> context);
  const std::string& chromatogramID() const { return chromatogramID_; }
  void setChromatogramID(std::string chromatogramID);

  // The width table; an empty one is first replaced by the table of the chromatogram's spectrum
  // model (a non-empty table stays as it was read).
  std::shared_ptr<const ChromatographicPeakWidthTable> peakWidthParameters() const;
  void setPeakWidthParameters(ChromatographicPeakWidthTable table);

  // The chromatogram looked up in the model's context; null when it no longer exists or there is
  // no context.
  std::shared_ptr<PeakModelChromatogram> chromatogram() const;

  // --- Peak shape ---
  static double peakShapeValueForXAndCurveParameters(double x, const ChromPeakModelParameters& parameters) {
    return peakShapeValue(x, parameters);
  }
  // The retention times over which the modelled peak stays above ratio times its height (ratio
  // from 0.05 to below 1, else 0.9), on the chromatogram's time grid (at least 1/120 minute): at
  // least one step on each side, at most 10 minutes long.
  Interval peakExtensionForParametersAtPeakHeightRatio(const ChromPeakModelParameters& parameters, double ratio) const;
  Interval peakExtensionForParameters(const ChromPeakModelParameters& parameters) const;
  // The peak's area over its extension at 0.05 by the trapezoidal rule, rounded to a whole number.
  double integrateModeledPeakShapeWithParameters(const ChromPeakModelParameters& parameters) const;
  // The outline of the modelled peak down to the time axis as a polyline in (time, intensity);
  // empty for no parameters or an extension shorter than two steps.
  std::vector<XYPoint> peakShapePathForParameters(const std::optional<ChromPeakModelParameters>& parameters) const;
  // The expected peak width (minutes) at a time: from the width table, else measured in the
  // chromatogram; 0.2 when neither gives a positive width. A missing table is logged once per
  // model (until a table is set): a worker's operation asks its model for every peak.
  double peakWidthEstimationAtTime(double time) const;

  // --- Fitting support --- Work objects for fits of n coefficients; n < 1 is the error
  // "Tessivane_Error" 92. Released when the MarquardtFit is destroyed.
  [[nodiscard]] static Expected<MarquardtFit> allocateWorkObjectsForFittingFunctionWithNumberOfFunctionCoefficients(
      std::int64_t numberOfCoefficients);
  [[nodiscard]] static Expected<MarquardtFit> allocateWorkObjectsForFittingFunction();

  // --- Separation and start of elution ---
  // Asks the chromatogram to characterise its separation, waits for the answer (queue-aware,
  // looking at importOperation every poll interval) and stores the reply's width table in the
  // chromatogram's spectrum model. A cancelled import operation stops the wait at once; after the
  // time limit the characterisation is cancelled and the wait is an error. Failures, wrapped as
  // "XPC_rawforge_Error" 27 (separationNotCharacterized), are added to importOperation's errors
  // (when given) and answered.
  [[nodiscard]] Expected<void> characterizeChromatographicSeparationForImportOperation(
      Operation* importOperation, PeakModelChromatogram::ProgressUpdater forwardProgress = {},
      const SeparationCharacterizationWait& wait = {}) const;
  // The error 27 of a chromatogram whose separation could not be characterised for reason. The
  // chromatogram is kept all the same, so it is worded as a remark on it, not as a failure.
  static Error separationNotCharacterized(const Error& reason, std::string_view chromatogramName);

  // The start of elution in minutes (0 without a chromatogram or spectra).
  [[nodiscard]] Expected<double> determineElutionStartTime() const;

  // --- Localisation ---
  // The index of the peak maximum near startIndex in points (ascending time), or notFound; writes
  // the peak's index range ((startIndex, 0) when nothing is found). With peakMatching the peak is
  // modelled and its extension at 0.1 of its height gives the range. workObjects (or nullptr) are
  // overwritten.
  std::size_t localizePeakInChromatogramCloseToIndexUsingPeakMatchingWorkObjectsPeakIndexRange(
      std::span<const XYPoint> points, std::size_t startIndex, bool peakMatching, MarquardtFit* workObjects,
      IndexRange& peakIndexRange) const;
  static bool isPeakBasedOnEnvironmentChecksInChromatogramPeakMaxIndexPeakIndexRange(std::span<const XYPoint> points,
                                                                                     std::size_t peakMaxIndex,
                                                                                     IndexRange peakIndexRange);

  // --- Peak-shape modelling and width measurement ---
  // The modelled parameters, or nullopt after logging the failure ("Tessivane_Error" 103).
  // fixedPeakMax is accepted and not used.
  std::optional<ChromPeakModelParameters> modelPeakShapeForXValuesAndYValuesWithFixedPeakMaxWorkObjects(
      std::span<const double> xValues, std::span<const double> yValues, std::optional<XYPoint> fixedPeakMax,
      MarquardtFit* workObjects) const;
  [[nodiscard]] Expected<ChromPeakModelParameters> executePeakShapModellingWithXValuesYValuesFixedPeakMaxWorkObjects(
      std::span<const double> xValues, std::span<const double> yValues, std::optional<XYPoint> fixedPeakMax,
      MarquardtFit* workObjects) const;
  [[nodiscard]] Expected<PeakWidthMeasurement> measurePeakWidthInAtFor(std::span<const XYPoint> points, double position,
                                                                       double heightRatio) const;
  [[nodiscard]] Expected<PeakWidthMeasurement> measurePeakWidthWithXDataYDataAtFor(std::span<const double> x,
                                                                                   std::span<const double> y,
                                                                                   double position,
                                                                                   double heightRatio) const;
  // The width at half height of the strongest m/z signal of the spectrum at time, measured in its
  // extracted ion chromatogram of up to 30 minutes; nullopt when it cannot be measured.
  std::optional<double> measureChromatographicPeakWidthInAt(const PeakModelChromatogram& chromatogram,
                                                            double time) const;
  // The same measurement in two halves, for callers that read the traces of several times in one
  // pass over the run: the m/z and time window of the trace (nullopt when the spectrum at time has
  // no signal to follow), then the width in the trace read there.
  struct PeakWidthTraceWindow {
    Interval mz;
    Interval times;
  };
  std::optional<PeakWidthTraceWindow> chromatographicPeakWidthTraceWindowAt(const PeakModelChromatogram& chromatogram,
                                                                            double time) const;
  std::optional<double> chromatographicPeakWidthInTraceAt(std::span<const XYPoint> trace, double time) const;
  ChromPeakModelParameters measurePeakShapeParametersWithXDataYDataAt(std::span<const double> x,
                                                                      std::span<const double> y, double time) const;

private:
  // The chromatogram's smallest time step; 0 when unknown, not positive or not finite.
  double chromatogramDeltaTime() const;
  std::int64_t stepsAboveThreshold(const ChromPeakModelParameters& parameters, double step, double threshold,
                                   bool leading) const;

  std::shared_ptr<ChromatogramContext> managedObjectContext_;
  std::string chromatogramID_;
  mutable std::mutex peakWidthParametersMutex_;
  mutable std::shared_ptr<const ChromatographicPeakWidthTable> peakWidthParameters_;
  mutable std::atomic<bool> missingWidthsLogged_{false};
};

}  // namespace tessivane

// PeakModelChromatogram - what the chromatographic peak model reads and asks of the chromatogram
// whose peaks it models.
//
// Implemented by the stored chromatogram, in memory by tests. Every member runs on the thread
// where the chromatogram's context may be used, except that the characterisation's callbacks are
// called from the operation that characterises.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundations/Interval.h"
#include "numerics/XYPoint.h"
#include "numerics/peaks/ChromatographicPeakWidthTable.h"
#include "platform/core/Error.h"
#include "platform/core/Value.h"

namespace tessivane {

class Operation;
class PeakModelSpectrum;
class SpectrumModel;

// One spectrum acquired in the chromatogram: its retention time ("startX2", minutes) and its
// summed intensity ("ySum"); either may be missing.
struct SpectrumTimeAndIntensitySum {
  std::optional<double> startX2;
  std::optional<double> ySum;
};

class PeakModelChromatogram {
public:
  // Receives each progress dictionary of the characterisation (keys such as
  // "maximumIndicatorValue").
  using ProgressUpdater = std::function<void(const Value& progress)>;
  // Receives the peak-width table, nothing (nullopt), or the error that ended the characterisation.
  using CharacterizationReply = std::function<void(const Expected<std::optional<ChromatographicPeakWidthTable>>&)>;

  virtual ~PeakModelChromatogram() = default;

  // The chromatogram's name; nullopt when not set.
  virtual std::optional<std::string> chromatogramName() const = 0;

  // The smallest time step between successive spectra, minutes; nullopt (or 0) when unknown.
  virtual std::optional<double> deltaTimeMin() const = 0;

  // The chromatogram's spectrum model of its MS1 spectra (holding the peak-width table); null when
  // it has none.
  // The model is shared and never changed: a change is made on a copy, handed back below.
  virtual std::shared_ptr<const SpectrumModel> spectrumModel() const = 0;

  // Makes model (a changed copy of the spectrum model) the chromatogram's spectrum model and
  // archives it; the context is not saved.
  virtual void saveChangedSpectrumModel(std::shared_ptr<const SpectrumModel> model) = 0;

  // Starts the characterisation of the chromatographic separation as an operation on the
  // application's default queue and answers that operation at once (null when the queue refused
  // it), or the error why no characterisation can be made here. The reply is called once from the
  // operation, before it finishes, unless the operation is cancelled first.
  virtual Expected<std::shared_ptr<Operation>> characterizeChromatographicSeparationWithProgressUpdaterAndReply(
      ProgressUpdater progressUpdater, CharacterizationReply reply) = 0;

  // The spectrum recorded at or next to the retention time; null when the chromatogram has none.
  virtual std::shared_ptr<PeakModelSpectrum> spectrumAtTimePoint(double time) const = 0;

  // location 0, length = the chromatogram's duration in minutes.
  virtual Interval timeSpan() const = 0;

  // The extracted ion chromatogram between two m/z values and two retention times (either order):
  // one (retention time, intensity sum) point for every samplingSteps-th spectrum (0 taken as 1),
  // in time order.
  virtual std::vector<XYPoint> chromatogramPointsFromXToXBetweenTimeAndTimeWithSamplingSteps(
      double x1, double x2, double time1, double time2, std::size_t samplingSteps) const = 0;

  // Retention time and intensity sum of every spectrum acquired in the chromatogram (those whose
  // "chromatogramNative" it is), distinct, in ascending time.
  virtual std::vector<SpectrumTimeAndIntensitySum> nativeSpectrumTimesAndIntensitySums() const = 0;
};

}  // namespace tessivane

// StoredPeakModelChromatogram - a stored chromatogram as its chromatographic peak model reads it.
//
// Used on the queue of the chromatogram's context; valid while the chromatogram is (until its
// context is reset or destroyed). The spectra it answers are valid while their stored spectrum is.
//
// The characterisation of the separation is the registered one (RunOperationRegistry); without
// one it answers no operation.
#pragma once

#include "numerics/peaks/PeakModelChromatogram.h"

namespace tessivane {

class Chromatogram;

class StoredPeakModelChromatogram final : public PeakModelChromatogram {
public:
  explicit StoredPeakModelChromatogram(Chromatogram& chromatogram) : chromatogram_(chromatogram) {}

  std::optional<std::string> chromatogramName() const override;
  std::optional<double> deltaTimeMin() const override;
  std::shared_ptr<const SpectrumModel> spectrumModel() const override;
  void saveChangedSpectrumModel(std::shared_ptr<const SpectrumModel> model) override;
  Expected<std::shared_ptr<Operation>> characterizeChromatographicSeparationWithProgressUpdaterAndReply(
      ProgressUpdater progressUpdater, CharacterizationReply reply) override;
  std::shared_ptr<PeakModelSpectrum> spectrumAtTimePoint(double time) const override;
  Interval timeSpan() const override;
  std::vector<XYPoint> chromatogramPointsFromXToXBetweenTimeAndTimeWithSamplingSteps(
      double x1, double x2, double time1, double time2, std::size_t samplingSteps) const override;
  std::vector<SpectrumTimeAndIntensitySum> nativeSpectrumTimesAndIntensitySums() const override;

private:
  Chromatogram& chromatogram_;
};

}  // namespace tessivane

// Spectrum - an MS1 spectrum of a chromatogram with its acquisition time and its place in time order.
//
// A spectrum acquired by a run belongs to it as chromatogramNative; copies and partial spectra of
// it are attached as chromatogramDerived. Either way the run's MS1 spectrum model describes it.
// An acquired spectrum keeps its data points file when it is deleted (the file goes with the
// run's data folder); a derived one loses its file once the deletion is saved.
//
// Objects belong to their context and are used on its thread only; only the queued file copy of
// attributesCopyUsingRelativeDataPath runs elsewhere, on paths fixed before it is queued.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/Interval.h"
#include "stored/SpectrumSingle.h"
#include "stored/quantification/ChromatographicPeakMatch.h"

namespace tessivane {

class OperationQueue;

class Spectrum : public SpectrumSingle {
public:
  struct Keys : SpectrumSingle::Keys {
    static constexpr std::string_view startX2 = "startX2";
    static constexpr std::string_view endX2 = "endX2";
    static constexpr std::string_view formerSpectrum = "formerSpectrum";
    static constexpr std::string_view nextSpectrum = "nextSpectrum";
  };
  // The derived key that follows chromatogramNative and chromatogramDerived.
  static constexpr std::string_view chromatogramKey = "chromatogram";
  static constexpr std::string_view entityName = "Spectrum";

  using SpectrumSingle::SpectrumSingle;

  static FetchRequest fetchRequest();

  std::optional<double> startX2() const;
  void setStartX2(std::optional<double> value);
  std::optional<double> endX2() const;
  void setEndX2(std::optional<double> value);

  Spectrum* formerSpectrum() const;
  void setFormerSpectrum(Spectrum* value);
  Spectrum* nextSpectrum() const;
  void setNextSpectrum(Spectrum* value);

  // chromatogramNative, else chromatogramDerived; observers of "chromatogram" hear changes of both.
  Chromatogram* chromatogram() const override;
  // The middle of the acquisition time (minutes).
  double time() const;
  // (startX2, endX2 - startX2).
  Interval timeRange() const;
  // The chromatogram's MS1 model, else the spectrum's own. A chromatogram's model without an x axis
  // has no grid to read points on: the spectrum's own model then comes first (its writer keeps the
  // axis it fitted to the points there).
  std::shared_ptr<const SpectrumModel> describingSpectrumModel() const override;
  // With a chromatogram, its MS1 spectra characterise the peak shape together; without one this
  // spectrum alone does.
  [[nodiscard]] Expected<void> analyzePeaks() override;
  // Everything is accepted while the context is importing; otherwise the store's kinds apply.
  [[nodiscard]] Expected<void> validateValue(std::string_view key, const PropertyValue& value) const override;

  // The partial spectrum of the range; with a chromatogram it is attached to it (chromatogramDerived)
  // and described by its model (when that has an x axis) instead of a model of its own.
  [[nodiscard]] Expected<SpectrumSingle*> partialSpectrumFromXToX(double a, double b);
  // A copy attached to the same chromatogram (chromatogramDerived), not permanent, with a copy of
  // the data points file under a free derived path. A file that cannot be copied is logged
  // ("Failure to store a spectrum during copy. Reason: ...") and leaves the copy without points.
  [[nodiscard]] Expected<SpectrumSingle*> objectStoreCopy() override;
  // A copy with the spectrum's attributes and no chromatogram, whose data points file is copied to
  // relativeDataPath: on saveOperationQueue when given (the copy is answered at once), else before
  // answering.
  // A new object of this entity with this spectrum's stored attributes and " copy" after its name;
  // its data points file is the caller's to provide.
  [[nodiscard]] Expected<Spectrum*> attributesCopyWithName();
  [[nodiscard]] Expected<Spectrum*> attributesCopyUsingRelativeDataPathSaveOperationQueue(
      std::string_view relativeDataPath, OperationQueue* saveOperationQueue);

  // ---- Chromatographic peak match (quantification/SpectrumPeakMatch.cpp) ----------------------
  // For a run with parallel fragmentation: how well the trace of each centroid's peak window over
  // the time span of reference ((time, intensity) in ascending time) matches reference, best match
  // first. nullopt for an empty reference, a spectrum without run or a run without parallel
  // fragmentation; the centroiding's error. Traces come from the run's MS1 spectra.
  virtual ChromatographicPeakMatchAnswer chromatographicPeakMatchValueForData(std::span<const XYPoint> reference);
  // ---- end of chromatographic peak match --------------------------------------------------------

  std::string descriptiveName() const override;
  std::string objectDescription() const override;
  std::string shortObjectDescription() const override;
  std::vector<PropertyDescriptor> propertiesDescription() override;

protected:
  std::span<const std::string_view> keysAffectingValueForKey(std::string_view key) const override;
};

}  // namespace tessivane

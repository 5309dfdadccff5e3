// ChromatogramSpectrum - a chromatogram trace stored as a spectrum over time.
//
// Its x axis is time in minutes on a grid of the run's smallest time step; startX2 and endX2 hold
// the selected m/z range, or the markers of a total ion (+3.4028234663852886e38) or base peak
// (-3.4028234663852886e38) trace. Objects belong to their context and are used on its queue.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/DataPoint.h"
#include "foundations/Interval.h"
#include "stored/Spectrum.h"

namespace tessivane {

class MolecularMarker;
class PrecursorSelection;

class ChromatogramSpectrum : public Spectrum {
public:
  struct Keys : Spectrum::Keys {
    static constexpr std::string_view selectionInfo = "selectionInfo";
    static constexpr std::string_view isFragmentChromatogram = "isFragmentChromatogram";
    static constexpr std::string_view deltaXMin = "deltaXMin";
    static constexpr std::string_view molecularMarker = "molecularMarker";
    static constexpr std::string_view precursorSelection = "precursorSelection";
  };
  using Spectrum::Spectrum;

  std::optional<std::string> selectionInfo() const;
  void setSelectionInfo(std::optional<std::string> value);
  std::optional<bool> isFragmentChromatogram() const override;
  void setIsFragmentChromatogram(std::optional<bool> value);
  std::optional<double> deltaXMin() const;
  void setDeltaXMin(std::optional<double> value);

  MolecularMarker* molecularMarker() const;
  void setMolecularMarker(MolecularMarker* value);
  PrecursorSelection* precursorSelection() const;
  void setPrecursorSelection(PrecursorSelection* value);
  // ---- a trace over time (ChromatogramSpectrum.cpp) ----------------------------------------------
  static constexpr double totalIonMarker = 3.4028234663852886e38;
  static constexpr double basePeakMarker = -3.4028234663852886e38;

  // The trace's own model; else, with a chromatogram, the run's time grid (timeGridModelOfRun). A
  // read keeps nothing: the writers below store the grid as the own model.
  std::shared_ptr<const SpectrumModel> describingSpectrumModel() const override;
  // describingSpectrumModel, else a default model.
  std::shared_ptr<const SpectrumModel> spectrumModel() const override;
  // A linear time grid from 10 minutes before the run's first spectrum (not below 0) in steps of
  // the run's deltaTimeMin, made now; nullptr without a chromatogram.
  std::shared_ptr<const SpectrumModel> timeGridModelOfRun() const;
  TypeOfSpectrum typeOfSpectrum() const override;

  // Writers that keep zero-intensity points and write now; for no points the trace's placeholder
  // points are stored.
  [[nodiscard]] Expected<void> importDataPointsToRelativeFilePath(std::span<const DataPoint> dataPoints,
                                                                  std::string_view relativeFilePath) override;
  [[nodiscard]] Expected<void> importPointsWithXValuesYValuesToRelativeFilePath(
      std::span<const double> xValues, std::span<const double> yValues, std::string_view relativeFilePath) override;
  // False (nothing written) for no points.
  [[nodiscard]] Expected<bool> importDataPointsDataToRelativeFilePath(std::span<const XYPoint> points,
                                                                      std::string_view relativeFilePath) override;

  // The larger of deltaXMin and the model's uncertainty (0 when the model has no axis).
  double xUncertaintyAtX(double x) const override;
  // A flat trace from the run's first start to the end of its last linked spectrum (0 to 1 without).
  std::vector<XYPoint> nullSpectrumDataPoints() const override;
  // A trace has no m/z peaks to characterise.
  [[nodiscard]] Expected<void> analyzePeaks() override { return {}; }

  std::string kindOfObject() const override { return "Chromatogram Spectrum"; }
  std::string objectDescription() const override;
  std::string shortObjectDescription() const override;
  std::string descriptiveName() const override;
  std::vector<PropertyDescriptor> propertiesDescription() override;
  // The precursor selection's description, or "".
  std::string precursorSelectionDescription() const;
  // (startX2, endX2 - startX2) and (startX, endX - startX).
  Interval mzRange() const;
  Interval timeRange() const;
  // Sets the run's time grid as the own model when the trace has none: points are written on it
  // and read back on it, whatever the run's grid becomes.
  void keepTimeGridOfWrittenPoints();
  // ---- end of a trace over time ------------------------------------------------------------------
};

}  // namespace tessivane

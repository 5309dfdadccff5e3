// SpectrumModel - the m/z model of the spectra of one chromatogram (or of one spectrum): the eigen
// peak (the normalised peak shape in units of the peak width), the peak width function, and the
// m/z grid that maps a data point's integer grid index to its m/z and back.
//
// Threading: a model has no lock and no lazily made state. Every derived value (the peak width
// function, the eigen peak's extension and centroid, the mass calibration) is made when the state
// it derives from is set, so any number of threads may call the const members of a model at once
// while no thread changes it. Fits write only into the caller's FitWorkObjects.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/Interval.h"
#include "numerics/IndexRange.h"
#include "numerics/Splines.h"
#include "numerics/XYPoint.h"
#include "numerics/XYValues.h"
#include "numerics/spectrum/CentroidedModelPeak.h"
#include "numerics/spectrum/FitWorkObjects.h"
#include "numerics/spectrum/MassCalibration.h"
#include "numerics/spectrum/ModelPeakFunctions.h"
#include "numerics/spectrum/PeakDescription.h"
#include "numerics/spectrum/PeakShapeFit.h"
#include "numerics/spectrum/PeakWidthFunction.h"
#include "numerics/spectrum/XAxisFunctions.h"
#include "numerics/spectrum/XSpacingStructure.h"
#include "platform/core/Error.h"
#include "platform/core/Value.h"

namespace tessivane {

class GridXTable;
class KeyedArchiver;
class KeyedUnarchiver;
class ReportSink;
class SpectrumAccess;
class UserDefaults;

// The user default that widens every model peak, and its registered value.
inline constexpr std::string_view mzPeakWideningFactorKey = "mzPeakWideningFactor";
inline constexpr double defaultMzPeakWideningFactor = 1.0;

// Registers the spectrum model's user defaults with their default values.
void registerSpectrumModelDefaults(UserDefaults& defaults);

// The kind of spectrum whose axis is modelled: chromatogram traces get a plain linear time axis.
enum class TypeOfSpectrum { massSpectrum, chromatogramTrace };

class SpectrumModel {
public:
  // All coefficients 0, the linear axis functions, no peak description, no width function.
  SpectrumModel();

  // The standard Gauss peak shape on the axis x = 0.01 i. When the shape cannot be made, error 95
  // is presented through sink (the process's report sink without one) and the model is answered all the same.
  static SpectrumModel standardSpectrumModel(ReportSink* sink = nullptr);
  // The standard peak shape on a grid that keeps centroids where they were measured: a generic
  // axis whose neighbouring grid points lie at most centroidGridRelativeSpacing of their m/z apart
  // from m/z 1 up, so that a centroid on its nearest grid point moves by at most half of that;
  // grid index 0 lies at centroidGridStart. The grid is stored with the model, unlike the standard
  // one.
  static SpectrumModel centroidedSpectrumModel(ReportSink* sink = nullptr);
  static constexpr double centroidGridRelativeSpacing = 1e-6;
  static constexpr double centroidGridStart = 0.5;

  // --- m/z grid -------------------------------------------------------------------------------
  double c0() const { return coefficients_.c0; }
  double c1() const { return coefficients_.c1; }
  double c2() const { return coefficients_.c2; }
  const XAxisCoefficients& axisCoefficients() const { return coefficients_; }

  const std::vector<double>& xAxisModelCoefficients() const { return xAxisModelCoefficients_; }
  // Data that differ from the current data are stored, clear the calibrated coefficients and fill
  // the fields c0, c1, c2 from their first values.
  void setXAxisModelCoefficients(std::vector<double> coefficients);
  // The calibrated coefficients, or the uncalibrated ones when there are none.
  const std::vector<double>& calibratedXAxisModelCoefficients() const;
  void setCalibratedXAxisModelCoefficients(std::vector<double> coefficients);

  const std::string& xForIndexSelector() const { return xForIndexSelector_; }
  const std::string& indexForXSelector() const { return indexForXSelector_; }
  // Puts the named function of the fixed axis function table in effect (the index-to-x name also
  // sets typeOfXAxis). A name outside the table is an error and changes nothing.
  [[nodiscard]] Expected<void> setXForIndexSelector(std::string_view name);
  [[nodiscard]] Expected<void> setIndexForXSelector(std::string_view name);
  XForIndexFunction xForIndexFunction() const { return xForIndex_; }
  IndexForXFunction indexForXFunction() const { return indexForX_; }
  std::int64_t typeOfXAxis() const { return typeOfXAxis_; }
  void setTypeOfXAxis(std::int64_t type) { typeOfXAxis_ = type; }

  // The axis functions in effect.
  double xForIndex(std::int64_t index) const { return xForIndex_(coefficients_, index); }
  std::uint64_t indexForX(double x) const { return indexForX_(coefficients_, x); }
  double xForIndex_linear(std::int64_t index) const { return tessivane::xForIndex_linear(coefficients_, index); }
  double xForIndex_quadratic(std::int64_t index) const { return tessivane::xForIndex_quadratic(coefficients_, index); }
  double xForIndex_generic(std::int64_t index) const { return tessivane::xForIndex_generic(coefficients_, index); }
  std::uint64_t indexForX_linear(double x) const { return tessivane::indexForX_linear(coefficients_, x); }
  std::uint64_t indexForX_quadratic(double x) const { return tessivane::indexForX_quadratic(coefficients_, x); }
  std::uint64_t indexForX_generic(double x) const { return tessivane::indexForX_generic(coefficients_, x); }

  // The m/z distance from x to the next grid point.
  double xUncertaintyAtX(double x) const;

  // --- peak shape and width -------------------------------------------------------------------
  const PeakDescription& peakDescription() const { return peakDescription_; }
  // Replaces the description, rebuilds the width function from it and the eigen peak's extension
  // and centroid.
  void setPeakDescription(PeakDescription description);
  const std::optional<PeakWidthFunction>& peakWidthCalculation() const { return peakWidthCalculation_; }
  void setPeakWidthCalculation(std::optional<PeakWidthFunction> function) {
    peakWidthCalculation_ = std::move(function);
  }
  static std::optional<PeakWidthFunction> peakWidthCalculationBlockFromID(const PeakDescription& description);

  // The chromatographic peak-width table of the chromatogram; the model only keeps and archives it.
  const SplineData& chromatographicPeakWidthParameters() const { return chromatographicPeakWidthParameters_; }
  void setChromatographicPeakWidthParameters(SplineData table) {
    chromatographicPeakWidthParameters_ = std::move(table);
  }

  // The calibration of this model's axis.
  MassCalibration& massCalibration();
  const MassCalibration& massCalibration() const { return massCalibration_; }

  // Gauss shape on numberOfPoints points from min(a, b) to max(a, b) with constant width 0.1.
  // A spline error is answered and changes nothing.
  [[nodiscard]] Expected<void> takeGaussFormAsPeakShape(double startX, double endX, std::int64_t numberOfPoints);

  // --- model peaks ----------------------------------------------------------------------------
  // max(2 xUncertaintyAtX(x), width function(x)) times the "mzPeakWideningFactor" default.
  double peakWidthAtX(double x) const;
  // In units of the peak width around the maximum; nullopt without an eigen peak. The threshold is
  // clamped to [0, 0.99].
  std::optional<Interval> eigenPeakExtensionForThreshold(double threshold) const;
  std::optional<Interval> peakExtensionWithMaximumAtX(double x, double threshold) const;
  std::optional<Interval> peakExtensionWithMaximumAtX(double x) const;  // threshold 0.1
  std::optional<Interval> peakExtensionWithCentroidAtX(double x, double threshold) const;
  std::optional<Interval> peakExtensionWithCentroidAtX(double x) const;
  // The whole eigen peak scaled to the width at x; (0, 0) without an eigen peak.
  Interval completeModelPeakExtensionWithMaximumAtX(double x) const;
  // (centroid u, sum of |y|) of the eigen peak; (0, 0) without one.
  XYPoint centroidEigenPeak() const { return centroid_; }
  double centroidedXForModelPeakMaximumAtX(double x) const;
  // The model peak whose centroid lies at point.x, on the grid, scaled to sum to point.y; nullopt
  // without an eigen peak. The x of the grid indexes that gridX (when given) covers are read from it.
  std::optional<CentroidedModelPeak> modelPeakForCentroidedDataPoint(XYPoint point,
                                                                     const GridXTable* gridX = nullptr) const;
  // The eigen peak as spline samples for the model peak functions.
  EigenPeakSamples eigenPeakSamples() const;
  // The current "mzPeakWideningFactor", read in single precision.
  static float mzPeakWideningFactor();

  // --- axis determination ---------------------------------------------------------------------
  // For a model without coefficients: a linear time axis for traces, the axis determination of
  // x and y for mass spectra.
  void modelXAxisForXValues(std::span<const double> x, std::span<const double> y, TypeOfSpectrum type);
  // Decides the axis kind and coefficients from the spacing of the m/z values of the spectra
  // (one x and one y array each) and anchors grid index 0 ten below the smallest m/z (not below 0
  // on a linear or quadratic axis, nor below 1 on a generic one).
  [[nodiscard]] Expected<void> determineXAxisFunctionPrototype(std::span<const std::vector<double>> xData,
                                                               std::span<const std::vector<double>> yData);
  // nullopt without x arrays.
  static std::optional<XSpacingStructure> extractXDataStructure(std::span<const std::vector<double>> xData,
                                                                std::span<const std::vector<double>> yData);
  static std::optional<XSpacingStructure> extractXValueStructure(std::span<const std::vector<XYPoint>> spectra);

  // --- archive --------------------------------------------------------------------------------
  // Writes the "SM..." keys (and the peak-width table and calibration) at the archiver's level.
  void encodeWithCoder(KeyedArchiver& archiver) const;
  [[nodiscard]] static Expected<SpectrumModel> initWithCoder(KeyedUnarchiver& unarchiver);
  // An archive holding only this model's keys, and the model read back from one.
  Data archivedData() const;
  [[nodiscard]] static Expected<SpectrumModel> modelWithArchivedData(std::span<const std::uint8_t> bytes);

  // --- fits -----------------------------------------------------------------------------------
  // Fits the model peak (intensity, background, shift) to the points of one peak and answers it
  // at the x of gridData[range]. background is the start background in and the fitted one out.
  // Without workObjects the fit allocates its own. Errors: no eigen peak (180), no point of
  // non-zero intensity (92), allocation and fit errors.
  [[nodiscard]] Expected<PeakShapeFit> peakShapeFittedToData(std::span<const XYPoint> data,
                                                             std::span<const XYPoint> gridData, IndexRange range,
                                                             std::optional<double>& background,
                                                             FitWorkObjects* workObjects) const;
  // The same fit into the caller's work objects, failing without building an Error: for centroiding,
  // which tries a fit at many points and sees many fail. Allocates nothing once the work objects
  // have held a peak of this size.
  [[nodiscard]] std::expected<PeakShapeFitSummary, PeakShapeFitFailure> fitPeakShapeIntoWorkObjects(
      std::span<const XYPoint> data, std::span<const XYPoint> gridData, IndexRange range,
      std::optional<double>& background, FitWorkObjects& workObjects) const;
  // The full width at one twentieth of the height of a Gaussian fitted to the points; nullopt for
  // fewer than three points or a failed fit.
  static std::optional<float> peakFitAgainstGaussCurve(std::span<const double> x, std::span<const double> y,
                                                       double peakMaximumX, double peakMaximumY,
                                                       double fullWidthAtHalfHeight);
  static std::vector<XYPoint> boxSmoothingOfSpectrumData(std::span<const XYPoint> points, std::uint64_t boxWidth);

  // --- characterisation -----------------------------------------------------------------------
  // Averages at least five isolated peaks of the spectra into the eigen peak and fits the width
  // function to their widths; with fewer the Gauss form is taken.
  [[nodiscard]] Expected<void> characterizePeakShapeOfSpectra(std::span<const SpectrumAccess* const> spectra);
  // The width description for widths at ascending m/z values; nullopt when none can be made.
  static std::optional<PeakWidthCalculatorID> errorTolerantPeakWidthFunctionDetermination(
      std::span<const double> x, std::span<const double> widths);
  static XYValues reduceYVarianceOfXFloats(std::span<const double> x, std::span<const double> y,
                                           std::int64_t numberOfIntervals);
  static std::optional<PeakWidthCalculatorID> averageFunction(std::span<const double> x, std::span<const double> y);
  static std::optional<PeakWidthCalculatorID> straightLineFunction(std::span<const double> x,
                                                                   std::span<const double> y);

  // --- diagnostics ----------------------------------------------------------------------------
  // Text dumps into the folder "temp" of the application data folder; each answers the file
  // written, or nothing (the dump logs why).
  std::optional<std::filesystem::path> saveEigenPeakAsAsciiToFileName(std::string_view fileName) const;
  // Twenty points from 'from' on, (0, 0) alone without a width function.
  std::optional<std::filesystem::path> savePeakWidthFunctionFromXToXToFileName(double from, double to,
                                                                               std::string_view fileName) const;
  std::optional<std::filesystem::path> saveXUncertaintyFromXToXToFileName(double from, double to,
                                                                          std::string_view fileName) const;
  // The model peaks of the points summed per grid index, in ascending grid order.
  std::optional<std::filesystem::path> saveModelPeaksForCentroidedDataPointsToFileName(std::span<const XYPoint> points,
                                                                                       std::string_view fileName) const;
  // "eigenPeak.txt", "peakWidthFunction.txt", "xUncertaintyFunction.txt" and "modeledPeaks.txt".
  void saveCompleteModelTest() const;

private:
  void setAxisFields(std::span<const double> coefficients);
  void putLinearAxisInEffect();
  void putDefaultLinearAxisInEffect();
  [[nodiscard]] Expected<void> setAxisFunctions(std::string_view xForIndexName, std::string_view indexForXName);
  // Puts grid index 0 at belowData, or at the lowest m/z the axis kind takes above it.
  void reanchorAxis(double belowData);
  [[nodiscard]] Expected<void> fitTimeOfFlightAxis(const XSpacingStructure& spacing, double x0);
  void updateEigenPeakCaches();
  std::optional<Interval> extensionAroundMaximum(double x, const std::optional<Interval>& eigenExtension) const;

  XAxisCoefficients coefficients_;
  XForIndexFunction xForIndex_;
  IndexForXFunction indexForX_;
  std::vector<double> xAxisModelCoefficients_;
  std::vector<double> xAxisModelCoefficientsCalibrated_;
  std::string xForIndexSelector_;
  std::string indexForXSelector_;
  std::int64_t typeOfXAxis_ = 0;
  PeakDescription peakDescription_;
  std::optional<PeakWidthFunction> peakWidthCalculation_;
  std::optional<Interval> eigenPeakExtension_;  // at the threshold 0.1
  XYPoint centroid_;
  SplineData chromatographicPeakWidthParameters_;
  MassCalibration massCalibration_;
};

}  // namespace tessivane

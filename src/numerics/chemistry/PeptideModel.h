// PeptideModel - the isotope cluster of a peptide ion in one spectrum: relative isotope
// intensities as a function of mass (optionally shifted by heavy-oxygen labelling), the m/z
// extension of a cluster, the model pattern on the spectrum's m/z grid and the borders of its
// isotope peaks, and the first isotope in measured data.
//
// Masses are neutral masses in Da; m/z = M / z + p with the proton mass p. A model keeps no
// state between calls: threads may share one while each passes its own fit work objects.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "foundations/Interval.h"
#include "numerics/XYPoint.h"
#include "numerics/chemistry/IsotopePattern.h"
#include "numerics/chemistry/IsotopePeakExtension.h"
#include "platform/core/Error.h"

namespace tessivane {

class GridXTable;
class SpectrumAccess;
class SpectrumModel;
struct FitWorkObjects;
struct PeakShapeFit;

class PeptideModel {
public:
  static constexpr double protonMass = 1.007276466812;
  // The m/z step between isotopes of charge 1 in the modelled pattern.
  static constexpr double isotopeSpacing = 1.008664916;

  using IsotopeRatios = std::array<double, 7>;
  using LabelledIsotopeRatios = std::array<double, 9>;

  // The standard spectrum model and the null spectrum.
  PeptideModel();
  PeptideModel(std::shared_ptr<const SpectrumModel> spectrumModel, std::shared_ptr<const SpectrumAccess> spectrum);

  const std::shared_ptr<const SpectrumModel>& spectrumModel() const { return spectrumModel_; }
  void setSpectrumModel(std::shared_ptr<const SpectrumModel> model) { spectrumModel_ = std::move(model); }
  // Grid x values are read from table where it covers their index: the axis function's own values,
  // without a power each on a generic axis. Without a table the axis function gives them all.
  void setGridXTable(std::shared_ptr<const GridXTable> table) { gridX_ = std::move(table); }
  const std::shared_ptr<const SpectrumAccess>& spectrum() const { return spectrum_; }
  void setSpectrum(std::shared_ptr<const SpectrumAccess> spectrum) { spectrum_ = std::move(spectrum); }

  // Isotopes 0 to 6, scaled so that the most intense has 1.
  static IsotopeRatios relativeIsotopeRatiosForMass(double mass);
  // Isotopes 0 to 8 of a peptide whose degree (clamped to [0, 1]) of both carboxyl oxygens is 18O.
  static LabelledIsotopeRatios relativeIsotopeRatiosForMassDegreeOf18OLabel(double mass, double degree);
  static double centerOfMassForFirstIsotopeAt(double mass);
  static double firstIsotopeForCenterOfMassAt(double centerOfMass);
  // From the most intense isotope on, the number of isotopes above threshold; 0 for a mass not
  // above 0 or a negative threshold.
  static std::int64_t numberOfIsotopesForPeptideMassAtIntensityRatioThreshold(double mass, double threshold);

  // The m/z range of a cluster from the left border of its first isotope above threshold to the
  // right border of its last; nothing without a spectrum model, for a charge below 1 or when the
  // last isotope's peak has no extension.
  std::optional<Interval> isotopeExtensionWithFirstIsotopeAtXForChargeStateAndThreshold(double x, std::int64_t charge,
                                                                                        double threshold) const;
  // The same for a cluster whose most intense isotope peaks at x.
  std::optional<Interval> isotopeExtensionEstimateWithPeakMaximumAtXForChargeStateAndThreshold(
      double x, std::int64_t charge, double threshold) const;
  // The index of the first isotope's maximum in profile points, found from the peak maximum at
  // index; index itself when it cannot be found.
  std::size_t firstIsotopeIndexOfDataWithPeakAtMaximumForChargeState(std::span<const XYPoint> data, std::size_t index,
                                                                     std::int64_t charge) const;

  // The pattern of the isotopes above isotopeThreshold, cut where it falls below borderThreshold;
  // empty without a spectrum model or when fewer than three points remain. A charge below 1 is
  // error 91; spline errors are answered.
  [[nodiscard]] Expected<IsotopePattern> modelIsotopeShapeAtFirstIsotope(double firstIsotopeMZ, std::int64_t charge,
                                                                         double isotopeThreshold,
                                                                         double borderThreshold) const;
  [[nodiscard]] Expected<IsotopePattern> modelIsotopeShapeAtFirstIsotopeDegreeOf18OLabel(
      double firstIsotopeMZ, std::int64_t charge, double degree, double isotopeThreshold,
      double borderThreshold) const;

  // The borders of each isotope peak above isotopeThreshold where it falls to peakThreshold of its
  // maximum; maxIsotopeInterval (when given) receives those of the most intense isotope. No mass
  // or a charge below 1 is error 91, a pattern without values error 90.
  [[nodiscard]] Expected<std::vector<IsotopePeakExtension>> isotopePeakExtensionsForPeptideMass(
      std::optional<double> mass, std::int64_t charge, double peakThreshold, double isotopeThreshold,
      Interval* maxIsotopeInterval) const;
  [[nodiscard]] Expected<std::vector<IsotopePeakExtension>> isotopePeakExtensionsForPeptideMassDegreeOf18OLabel(
      std::optional<double> mass, std::int64_t charge, double degree, double peakThreshold, double isotopeThreshold,
      Interval* maxIsotopeInterval) const;

  // --- charge states and the isotope shape fit ---------------------------------------------------
  // The isotope distance that means "no match".
  static constexpr double noMatch = 3.4028234663852886e38;

  // How profile clusters are compared for a peak of the given width: the charges 1 to
  // maximumCharge - 1 are tried, by mean absolute difference (smallest wins) when the peaks are
  // wide against the isotope spacing, else by normalised overlap (largest wins).
  struct ProfileComparison {
    std::int64_t maximumCharge = 6;
    bool meanMode = false;
    friend bool operator==(const ProfileComparison&, const ProfileComparison&) = default;
  };
  static ProfileComparison profileComparisonForPeakWidth(double width);

  // The charge of the ion whose most intense peak has its maximum at point `index` of profile
  // data (nothing when no charge scored), and its first isotope's m/z through firstIsotope. Hands
  // over to the centroided determination for a centroided spectrum. An index beyond the points is
  // error 91; an error of a model pattern is answered.
  [[nodiscard]] Expected<std::optional<std::int64_t>> chargeStateOfPeakWithMaximumAtIndexOfSpectrumData(
      std::size_t index, std::span<const XYPoint> data, double& firstIsotope, FitWorkObjects& workObjects) const;
  // The same for centroided points, comparing sticks by the isotope distance; without a spectrum
  // or with an index beyond the points error 91.
  [[nodiscard]] Expected<std::optional<std::int64_t>> chargeStateOfCentroidedPeakWithMaximumAtIndexOfCentroidedSpectrumData(
      std::size_t index, std::span<const XYPoint> data, double& firstIsotope, FitWorkObjects& workObjects) const;
  // How far the sticks of data lie from the scaled model isotopes of charge at first isotope x;
  // noMatch when the second (for charges of 3 and more also the third) isotope is not observed.
  double isotopeDistanceForChargeStateFirstIsotopeMZWithCentroidedPeakData(std::int64_t charge, double x,
                                                                            std::span<const XYPoint> data,
                                                                            FitWorkObjects& workObjects) const;
  // Fits the model pattern (intensity and m/z shift) to profile points sorted by m/z. Nothing when
  // the pattern has no values; errors of the pattern and of the fit are answered. The m/z range is
  // not used. The modelled points stay in the work objects' peakShapeData as well.
  [[nodiscard]] Expected<std::optional<PeakShapeFit>> isotopeShapeWithFirstIsotopeAtAndChargeStateFittedToData(
      double firstIsotopeMZ, std::int64_t charge, std::span<const XYPoint> data, Interval mzRange,
      FitWorkObjects& workObjects) const;

private:
  // The points of data whose m/z lies in range, searched through the spectrum's index range from
  // hint. The index range starts at the point before the range and ends before its last point;
  // both are settled here by their m/z.
  std::vector<XYPoint> pointsWithinRange(std::span<const XYPoint> data, Interval range, std::size_t hint) const;
  [[nodiscard]] Expected<std::optional<double>> profileScoreOfCharge(std::int64_t charge, double x,
                                                                     std::span<const XYPoint> data,
                                                                     double uncertainty, std::int64_t halfLagRange,
                                                                     bool meanMode, double& firstIsotope) const;
  struct GridIntensities {
    std::size_t first = 0;  // the grid index of y's first value
    std::vector<double> y;
  };
  GridIntensities isotopePeaksOnGrid(double firstIsotopeMZ, std::int64_t charge, std::span<const double> ratios,
                                     double isotopeThreshold, IsotopePattern& pattern) const;
  static std::optional<std::pair<std::size_t, std::size_t>> patternBorders(std::span<const double> values,
                                                                            double borderThreshold);
  // The model pattern's points as linear interpolation sees them (see the definition).
  [[nodiscard]] Expected<std::vector<XYPoint>> linearPatternPoints(double firstIsotopeMZ, std::int64_t charge,
                                                                   double isotopeThreshold,
                                                                   double borderThreshold) const;
  [[nodiscard]] Expected<IsotopePattern> patternFromRatios(double firstIsotopeMZ, std::int64_t charge,
                                                           std::span<const double> ratios, double isotopeThreshold,
                                                           double borderThreshold) const;
  [[nodiscard]] Expected<std::vector<IsotopePeakExtension>> extensionsOfPattern(const Expected<IsotopePattern>& pattern,
                                                                                double firstIsotopeMZ,
                                                                                std::int64_t charge,
                                                                                double peakThreshold,
                                                                                double isotopeThreshold,
                                                                                Interval* maxIsotopeInterval) const;

  double gridX(std::uint64_t index) const;

  std::shared_ptr<const SpectrumModel> spectrumModel_;
  std::shared_ptr<const SpectrumAccess> spectrum_;
  std::shared_ptr<const GridXTable> gridX_;
};

}  // namespace tessivane

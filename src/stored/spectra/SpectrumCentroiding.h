// SpectrumCentroiding - turns the profile points of an m/z range of a spectrum into one point per
// peak (centroid m/z, intensity area): by integration of the points of each peak for narrow peaks,
// by fitting the model peak shape with a background for wide, overlapping ones.
//
// Peaks are visited from the most intense point downwards through one co-sorted intensity and
// index array; the points of a centroided peak are blanked (integration) or reduced by the fitted
// peak (fitting) in a private copy of the range's points. Lists are rescaled so that they carry
// the total intensity of the range. Reads the spectrum through its points, peak extensions, grid
// step and model on the caller's thread; the work objects belong to that thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "numerics/IndexRange.h"
#include "numerics/XYPoint.h"
#include "platform/core/Error.h"
#include "stored/spectra/CentroidingWorkObjects.h"

namespace tessivane {

class SpectrumAccess;
class SpectrumModel;

// The user defaults of the smallest modelled intensity that a fitted peak must exceed, for MS1
// spectra and for fragment spectra.
inline constexpr std::string_view centroidedPeakIntensityThresholdForMSKey = "centroidedPeakIntensityThresholdForMS";
inline constexpr std::string_view centroidedPeakIntensityThresholdForMSMSKey =
    "centroidedPeakIntensityThresholdForMSMS";

// One peak centroided by integration and the indexes of the points it used.
struct IntegratedPeak {
  XYPoint centroidedPeak;
  IndexRange blankedOutPeakIndexRange;
};

// The manual centroid over a peak's points above the background.
struct ManualCentroid {
  std::optional<XYPoint> centroidedPeak;
  float background = 0.0f;
  // Set when the index lies within the peak's range.
  std::optional<std::int64_t> numberOfPointsUsed;
};

class SpectrumCentroiding {
public:
  // fitIntensityThreshold: the modelled intensity that a fitted peak must exceed to keep its area.
  // Requires: spectrum outlives the centroiding.
  SpectrumCentroiding(const SpectrumAccess& spectrum, float fitIntensityThreshold)
      : spectrum_(spectrum), fitIntensityThreshold_(fitIntensityThreshold) {}

  // The registered threshold default of the spectrum's kind.
  static float fitIntensityThresholdFromDefaults(bool isFragmentSpectrum);

  // By integration when the peak width at the middle of the bounds is below 0.333333 / 1.1, else by
  // fitting. nullopt when the spectrum gives no peak extension there; the fitting list's error.
  [[nodiscard]] Expected<std::optional<std::vector<XYPoint>>> centroidedDataPointsFromXToX(
      double x1, double x2, const CentroidingConditions& conditions, CentroidingWorkObjects& workObjects) const;
  std::vector<XYPoint> centroidedDataPointsByIntegrationFromXToX(double x1, double x2,
                                                                 const CentroidingConditions& conditions,
                                                                 CentroidingWorkObjects& workObjects) const;
  // Error: peak-fit work objects that could not be allocated.
  [[nodiscard]] Expected<std::vector<XYPoint>> centroidedDataPointsByPeakfittingFromXToX(
      double x1, double x2, const CentroidingConditions& conditions, CentroidingWorkObjects& workObjects) const;

  // The peak whose maximum is data[index], summed over its extension and its falling flanks.
  std::optional<IntegratedPeak> centroidPeakByIntegrationAtIndexOfSpectrumData(std::size_t index,
                                                                               std::span<const XYPoint> data) const;
  // Fits the model peak at data[index] and takes it off the fit range's points in data.
  std::optional<FittedPeak> centroidPeakByPeakFittingAtIndexOfSpectrumData(std::size_t index, std::span<XYPoint> data,
                                                                           PeakFittingWorkObjects& workObjects) const;
  // The centroid of the points of peakRange above the background estimated around data[index]; sets
  // those points to that background.
  ManualCentroid manuallyCentroidPeakAtIndexOfSpectrumData(std::size_t index, std::span<XYPoint> data,
                                                           IndexRange peakRange,
                                                           PeakFittingWorkObjects& workObjects) const;
  // The mean of the (at most five) lowest intensities of the range, at least 1.0; 1.0 for a range
  // that starts at or after the last point.
  static double backgroundEstimationForIndexRangeOfData(IndexRange range, std::span<const XYPoint> data,
                                                        std::vector<double>& yValuesForBackground);

private:
  // What one pass of the peak-fitting list works with.
  struct PeakFittingPass {
    const CentroidingConditions& conditions;
    CentroidingWorkObjects& workObjects;
    PeakFittingWorkObjects& fitting;
  };

  // Fits the peaks of points from the most intense down; answers whether the desired number is
  // reached. Later passes fit only above the background levels that the first pass recorded.
  bool fitPeaksOfPass(std::span<XYPoint> points, const PeakFittingPass& pass, bool firstPass) const;
  std::vector<XYPoint> centroidsOfCentroidedSpectrum(double lo, double hi,
                                                     const CentroidingConditions& conditions) const;
  std::vector<XYPoint> widenedRangePoints(double lo, double hi) const;
  double peakWidthAtX(double x) const;
  std::shared_ptr<const SpectrumModel> model() const;

  const SpectrumAccess& spectrum_;
  float fitIntensityThreshold_;
};

}  // namespace tessivane

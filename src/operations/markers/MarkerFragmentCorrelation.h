// MarkerFragmentCorrelation - decides at which peak of a marker's chromatogram in a run the marker
// elutes: the peak at which the largest number of its fragment chromatograms show a peak of their
// own that coincides with it.
//
// The coincidence profile counts, at each point of the marker trace with intensity, the fragment
// traces above 1.0 there; its level is the largest count that two adjacent points reach. Marker
// peaks are localised from the points at that level (lower levels only while none is found at
// all) and accepted when at least level-many fragments pass the fragment peak test. Of several
// accepted peaks, the one the MS1 spectrum confirms wins, else the one with the largest summed
// fragment intensity (the earlier on ties).
//
// Works on copies of the traces and the peak model of the run resolved by the caller; one instance
// per thread (the work objects of the fragment tests are its own).
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "numerics/IndexRange.h"
#include "numerics/MarquardtFit.h"
#include "numerics/XYPoint.h"
#include "platform/core/Uuid.h"
#include "operations/markers/AcceptedMarkerPeak.h"

namespace tessivane {

class ChromatogramPeakModel;

// One fragment of the marker with a trace in the run.
struct MarkerFragmentTrace {
  Uuid fragmentID;
  double fragmentMZ = 0;
  std::vector<XYPoint> points;
};

// The time chosen for a marker and the fragments that support it, with their own peak times.
struct MarkerFragmentCorrelationResult {
  double markerTime = 0;
  AcceptedMarkerPeak peak;
  std::vector<std::pair<Uuid, double>> fragmentTimes;
};

class MarkerFragmentCorrelation {
public:
  // Whether the MS1 spectrum at a marker peak's maximum time confirms the marker's m/z there.
  using MS1Confirmation = std::function<bool(double time)>;

  static constexpr double fragmentPresenceIntensity = 1.0;
  static constexpr double fragmentMinimumIntensity = 2.0;

  MarkerFragmentCorrelation(const ChromatogramPeakModel* peakModel, bool useEnvironmentChecks)
      : peakModel_(peakModel), useEnvironmentChecks_(useEnvironmentChecks) {}

  // The decision for one marker; none when the marker trace has no point, there is no fragment
  // trace, no level is reached or no peak is accepted. confirmation may be empty (no
  // confirmation).
  std::optional<MarkerFragmentCorrelationResult> bestFragmentCorrelation(std::span<const XYPoint> marker,
                                                                         std::span<const MarkerFragmentTrace> fragments,
                                                                         const MS1Confirmation& confirmation);

  // The coincidence profile of the marker trace: the number of fragment traces above 1.0 at each
  // point with intensity, the marker's own intensity elsewhere.
  static std::vector<double> coincidenceProfile(std::span<const XYPoint> marker,
                                                std::span<const MarkerFragmentTrace> fragments);
  // The level: the largest count two adjacent points reach; each pass pushes a point that reaches
  // the level alone down by one, so the profile comes back changed. 0 for no level.
  static std::size_t coincidenceLevel(std::vector<double>& profile);

  // The index of the fragment trace's peak that supports the marker peak (maximum and index range
  // in the marker trace), or notFound.
  std::size_t fragmentPeakIndex(std::span<const XYPoint> fragment, std::span<const XYPoint> marker,
                                std::size_t markerPeakMaxIndex, IndexRange markerPeakRange);

private:
  struct MarkerPeakCandidate {
    AcceptedMarkerPeak peak;
    std::size_t correlationMapIndex = 0;
  };

  std::vector<MarkerPeakCandidate> markerPeakCandidates(std::span<const XYPoint> marker,
                                                        std::span<const double> profile, std::size_t level) const;
  std::vector<AcceptedMarkerPeak> acceptedMarkerPeaks(std::span<const XYPoint> marker,
                                                      std::span<const MarkerFragmentTrace> fragments,
                                                      std::vector<double>& profile, std::size_t level);
  static double summedFragmentIntensity(std::span<const MarkerFragmentTrace> fragments, double time);

  const ChromatogramPeakModel* peakModel_ = nullptr;
  bool useEnvironmentChecks_ = true;
  MarquardtFit workObjects_;
};

}  // namespace tessivane

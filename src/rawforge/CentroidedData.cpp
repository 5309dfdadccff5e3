// CentroidedData - centroided or profile, by the spacing of the points.
#include "rawforge/CentroidedData.h"

#include <algorithm>

namespace tessivane {
namespace {

// Sorts the m/z values of the nonzero points, adds up the points in evenly spaced runs and
// compares their share with one half. A list of spectra is judged by the median of its shares,
// after spectra that yield no share are left out.
constexpr double centroidedBelowShare = 0.5;

// Two points at the same m/z give a gap of 0, which agrees with nothing and so ends a run.
bool gapsAgree(double a, double b) {
  return a > 0 && b > 0 && std::max(a, b) <= (1 + CentroidedData::gapAgreement) * std::min(a, b);
}

}  // namespace

std::optional<double> CentroidedData::shareInRegularRuns(std::span<const double> mz,
                                                         std::span<const double> intensity) {
  std::vector<double> x;
  for (std::size_t i = 0; i < std::min(mz.size(), intensity.size()); ++i)
    if (intensity[i] != 0) x.push_back(mz[i]);
  if (x.size() < leastTellingPoints) return std::nullopt;
  std::ranges::sort(x);
  // A run of k agreeing gap pairs covers k + 2 points.
  std::size_t inRuns = 0;
  std::size_t agreeing = 0;
  // The last index has no gap to its right, so it never agrees; that pass closes a run reaching
  // the final point.
  for (std::size_t i = 1; i + 1 <= x.size(); ++i) {
    const bool agrees = i + 1 < x.size() && gapsAgree(x[i] - x[i - 1], x[i + 1] - x[i]);
    if (agrees) {
      ++agreeing;
      continue;
    }
    if (agreeing + 2 >= leastRunPoints) inRuns += agreeing + 2;
    agreeing = 0;
  }
  // Neighbouring runs share the point where the step changes: 0, 1, 2, 3, 4, 6, 8, 10, 12 gives
  // two runs of 5, so 10 for 9 points, hence the cap at 1.
  return std::min(1.0, static_cast<double>(inRuns) / static_cast<double>(x.size()));
}

std::optional<bool> CentroidedData::looksCentroided(std::span<const double> mz, std::span<const double> intensity) {
  std::optional<double> share = shareInRegularRuns(mz, intensity);
  if (!share) return std::nullopt;
  return *share < centroidedBelowShare;
}

std::optional<bool> CentroidedData::looksCentroided(std::span<const SpectrumSample> spectra) {
  std::vector<double> shares;
  for (const SpectrumSample& spectrum : spectra) {
    if (!spectrum.xValues) continue;
    if (std::optional<double> share = shareInRegularRuns(*spectrum.xValues, spectrum.yValues)) shares.push_back(*share);
  }
  if (shares.empty()) return std::nullopt;
  // With an even number of shares this is the upper of the two middle ones: 0.2 and 0.8 give 0.8,
  // so profile.
  const auto middle = shares.begin() + static_cast<std::ptrdiff_t>(shares.size() / 2);
  std::ranges::nth_element(shares, middle);
  return *middle < centroidedBelowShare;
}

}  // namespace tessivane

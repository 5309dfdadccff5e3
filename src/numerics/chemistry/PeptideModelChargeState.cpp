// PeptideModel - charge state determination in profile and centroided spectra, and the isotope
// distance of centroided clusters.
#include <algorithm>
#include <cmath>

#include "numerics/ErrorCodes.h"
#include "numerics/Minimization.h"
#include "numerics/chemistry/IsotopeFitFunctions.h"
#include "numerics/chemistry/PeptideModel.h"
#include "numerics/chemistry/ProfileLagScores.h"
#include "numerics/spectrum/FitWorkObjects.h"
#include "numerics/spectrum/SpectrumAccess.h"
#include "numerics/spectrum/SpectrumModel.h"

namespace tessivane {
namespace {

constexpr double scoreOfNoPointsAtCharge1 = 3.0625411197467597e38;
constexpr double largestProfileGrid = 1e6;  // grid points over a cluster or lags over a peak

Error centroidedChargeStateError() {
  return Error("Tessivane_Error", NumericsErrorCodes::code("chargeStateNotDetermined"),
               "Failure to determine the charge state of a centroided peak.");
}

Error profileIndexError(std::size_t index, std::size_t count) {
  return Error("Tessivane_Error", NumericsErrorCodes::code("chargeStateNotDetermined"),
               "Failure to determine the charge state of a peak: its index " + std::to_string(index) +
                   " lies beyond the " + std::to_string(count) + " points of the spectrum.");
}

// The points of a series with a zero point added at lo when the series does not reach down to it
// and at hi when it does not reach up to it.
class SeriesInWindow {
public:
  SeriesInWindow(std::span<const XYPoint> series, double lo, double hi)
      : series_(series), lo_(lo), hi_(hi), before_(series.empty() || series.front().x > lo ? 1 : 0),
        after_(series.empty() || series.back().x < hi ? 1 : 0) {}
  std::size_t size() const { return before_ + series_.size() + after_; }
  // The index of the first point whose x is not below x.
  std::size_t firstAtOrAbove(double x) const {
    if (before_ == 1 && !(lo_ < x)) return 0;
    const auto found = std::ranges::lower_bound(series_, x, {}, &XYPoint::x);
    const std::size_t index = before_ + static_cast<std::size_t>(found - series_.begin());
    return found == series_.end() && after_ == 1 && hi_ < x ? index + 1 : index;
  }
  XYPoint operator[](std::size_t i) const {
    if (i < before_) return {lo_, 0.0};
    if (i - before_ < series_.size()) return series_[i - before_];
    return {hi_, 0.0};
  }

private:
  std::span<const XYPoint> series_;
  double lo_;
  double hi_;
  std::size_t before_;
  std::size_t after_;
};

// Linear interpolation of the series (x ascending) at each grid value lo + j u, scaled so that the
// largest value is 10 (unless it is not above 0); a series that does not reach an end of the
// window gets a point of value 0 there.
std::vector<double> resampledToTen(std::span<const XYPoint> points, double lo, double hi, double step,
                                   std::size_t count) {
  const SeriesInWindow series(points, lo, hi);
  std::vector<double> values(count, 0.0);
  if (count == 0) return values;
  // The first grid value is lo: the points below it are passed at once.
  std::size_t right = series.firstAtOrAbove(lo);
  auto valueAt = [&](double x) {
    if (right == 0) {
      const XYPoint first = series[0];
      return first.x == x ? first.y : 0.0;
    }
    const XYPoint a = series[right - 1];
    const XYPoint b = series[right];
    if (b.x == a.x) return b.y;
    // On a level stretch the interpolation adds exactly +0 (flat runs of zeros are common here);
    // the division is left out there.
    const bool level = b.y == a.y && std::isfinite(a.y) && std::isfinite(a.x) && std::isfinite(b.x);
    return level ? a.y + 0.0 : a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x);
  };
  // The largest value as the first of the largest, compared in grid order; the values not reached
  // stay 0.
  double maximum = 0.0;
  for (std::size_t j = 0; j < count; ++j) {
    const double x = lo + static_cast<double>(j) * step;
    while (right < series.size() && series[right].x < x) ++right;
    if (right == series.size()) {
      if (j == 0 || maximum < 0.0) maximum = 0.0;
      break;
    }
    const double value = valueAt(x);
    values[j] = value;
    maximum = j == 0 || maximum < value ? value : maximum;
  }
  if (!(maximum > 0.0)) return values;
  const double scale = 10.0 / maximum;
  for (double& value : values) value *= scale;
  return values;
}

}  // namespace

// Profile spectra

PeptideModel::ProfileComparison PeptideModel::profileComparisonForPeakWidth(double width) {
  const double ratio = std::round(2.0 / width);
  const std::int64_t maximumCharge =
      std::isfinite(ratio) ? std::clamp<std::int64_t>(static_cast<std::int64_t>(std::min(ratio, 7.0)), 4, 6) : 6;
  return {maximumCharge, width > 1.0 / static_cast<double>(maximumCharge - 1)};
}

Expected<std::optional<std::int64_t>> PeptideModel::chargeStateOfPeakWithMaximumAtIndexOfSpectrumData(
    std::size_t index, std::span<const XYPoint> data, double& firstIsotope, FitWorkObjects& workObjects) const {
  if (spectrum_ && spectrum_->centroided())
    return chargeStateOfCentroidedPeakWithMaximumAtIndexOfCentroidedSpectrumData(index, data, firstIsotope, workObjects);
  if (index >= data.size() || !spectrum_) return unexpected(profileIndexError(index, data.size()));
  const double x = data[index].x;
  const double uncertainty = spectrum_->xUncertaintyAtX(x);
  std::optional<Interval> peak = spectrum_->peakExtensionWithMaximumAtX(x);
  const double width = peak ? peak->length : 0.0;
  const auto [maximumCharge, meanMode] = profileComparisonForPeakWidth(width);
  // No lag grid (and so no charge) at a step that is 0, not a number or far too fine for the peak.
  const double lagSteps = std::ceil(width / uncertainty);
  if (!(uncertainty > 0.0) || !(lagSteps <= largestProfileGrid)) return std::optional<std::int64_t>();
  const auto halfLagRange = static_cast<std::int64_t>(lagSteps) / 2;

  std::optional<std::int64_t> charge;
  double bestScore = meanMode ? noMatch : 0.0;
  firstIsotope = 0.0;
  for (std::int64_t z = 1; z < maximumCharge; ++z) {
    double candidateFirstIsotope = 0.0;
    Expected<std::optional<double>> score =
        profileScoreOfCharge(z, x, data, uncertainty, halfLagRange, meanMode, candidateFirstIsotope);
    if (!score) return unexpected(score.error());
    if (!*score) continue;
    const bool better = meanMode ? **score < bestScore : **score > bestScore;
    if (!better) continue;
    charge = z;
    bestScore = **score;
    firstIsotope = candidateFirstIsotope;
  }
  return charge;
}

// The best lag score of one charge, or nothing when its pattern or cluster cannot be made.
Expected<std::optional<double>> PeptideModel::profileScoreOfCharge(std::int64_t charge, double x,
                                                                   std::span<const XYPoint> data, double uncertainty,
                                                                   std::int64_t halfLagRange, bool meanMode,
                                                                   double& firstIsotope) const {
  Expected<std::vector<XYPoint>> pattern = linearPatternPoints(x, charge, 0.02, 0.1);
  if (!pattern) return unexpected(pattern.error());
  std::optional<Interval> cluster = isotopeExtensionWithFirstIsotopeAtXForChargeStateAndThreshold(x, charge, 0.1);
  if (pattern->empty() || !cluster || !(uncertainty > 0.0)) return std::optional<double>();
  const double z = static_cast<double>(charge);
  const double offset = x - std::ranges::max_element(*pattern, {}, &XYPoint::y)->x;
  const double lo = cluster->location + offset - 2.0 / z;
  const double hi = cluster->end() + offset;
  const double gridCount = std::ceil((hi - lo) / uncertainty);
  if (!(gridCount >= 1.0) || gridCount > largestProfileGrid) return std::optional<double>();
  const auto count = static_cast<std::size_t>(gridCount);

  for (XYPoint& point : *pattern) point.x += offset;
  const std::vector<double> measured = resampledToTen(data, lo, hi, uncertainty, count);
  const std::vector<double> modelled = resampledToTen(*pattern, lo, hi, uncertainty, count);

  // Three ranges of lags: around the model's place and one isotope step (or one lag range) to
  // either side.
  const auto spacing = static_cast<std::int64_t>(1.0 / (z * uncertainty));
  const std::int64_t step = halfLagRange > spacing - halfLagRange ? 2 * halfLagRange : spacing;
  std::vector<std::int64_t> lags;
  for (std::int64_t c = -1; c <= 1; ++c)
    for (std::int64_t lag = c * step - halfLagRange; lag < c * step + halfLagRange; ++lag) lags.push_back(lag);
  const std::vector<double> scores = profileLagScores(measured, modelled, lags, meanMode);
  std::optional<double> best;
  std::int64_t bestLag = 0;
  for (std::size_t i = 0; i < scores.size(); ++i) {
    if (best && !(meanMode ? scores[i] < *best : scores[i] > *best)) continue;
    best = scores[i];
    bestLag = lags[i];
  }
  if (!best) return std::optional<double>();
  firstIsotope = x + offset + static_cast<double>(bestLag) * uncertainty;
  return best;
}

// Centroided spectra

Expected<std::optional<std::int64_t>> PeptideModel::chargeStateOfCentroidedPeakWithMaximumAtIndexOfCentroidedSpectrumData(
    std::size_t index, std::span<const XYPoint> data, double& firstIsotope, FitWorkObjects& workObjects) const {
  if (spectrum_ && !spectrum_->centroided())
    return chargeStateOfPeakWithMaximumAtIndexOfSpectrumData(index, data, firstIsotope, workObjects);
  if (!spectrum_ || index >= data.size()) return unexpected(centroidedChargeStateError());
  firstIsotope = data[index].x;
  double best = noMatch;
  std::optional<std::int64_t> charge;
  for (std::int64_t z = 1; z <= 4; ++z) {
    const std::size_t first = firstIsotopeIndexOfDataWithPeakAtMaximumForChargeState(data, index, z);
    const double firstX = data[std::min(first, data.size() - 1)].x;
    double score = noMatch;
    if (std::optional<Interval> cluster = isotopeExtensionWithFirstIsotopeAtXForChargeStateAndThreshold(firstX, z, 0.1)) {
      const Interval range{cluster->location, std::max(cluster->length, 1.5 / static_cast<double>(z))};
      const std::vector<XYPoint> clusterPoints = pointsWithinRange(data, range, index);
      if (clusterPoints.empty())
        score = z == 1 ? scoreOfNoPointsAtCharge1 : noMatch;
      else
        score = isotopeDistanceForChargeStateFirstIsotopeMZWithCentroidedPeakData(z, firstX, clusterPoints, workObjects);
    }
    if (best > score) {
      firstIsotope = firstX;
      best = score;
      charge = z;
    }
  }
  return charge;
}

double PeptideModel::isotopeDistanceForChargeStateFirstIsotopeMZWithCentroidedPeakData(std::int64_t charge, double x,
                                                                                        std::span<const XYPoint> data,
                                                                                        FitWorkObjects& workObjects) const {
  if (!spectrumModel_ || !spectrumModel_->peakDescription().hasEigenPeak() || !spectrum_ || charge < 1) return noMatch;
  const double z = static_cast<double>(charge);
  const IsotopeRatios ratios = relativeIsotopeRatiosForMass((x - protonMass) * z);
  std::size_t isotopes = 2;
  while (isotopes < ratios.size() && !(ratios[isotopes] < 0.25)) ++isotopes;
  std::vector<double>& buffer = workObjects.fit.yValues;
  if (buffer.size() < 2 * isotopes) buffer.resize(2 * isotopes);
  std::copy(ratios.begin(), ratios.begin() + static_cast<std::ptrdiff_t>(isotopes), buffer.begin());

  const double tolerance = std::max(3.0 * spectrumModel_->xUncertaintyAtX(x), spectrumModel_->peakWidthAtX(x) / 1.33);
  std::vector<double> sticks(isotopes);
  for (std::size_t k = 0; k < isotopes; ++k) {
    sticks[k] = x + static_cast<double>(k) / z;
    double observed = 0.0;
    const std::size_t closest = spectrum_->indexOfClosestPointToXOfData(sticks[k], data);
    if (closest != notFound) {
      const std::vector<XYPoint> near = pointsWithinRange(data, {sticks[k] - tolerance, 2.0 * tolerance}, closest);
      for (const XYPoint& point : near) observed = std::max(observed, point.y);
    }
    buffer[isotopes + k] = observed;
  }
  if (!(buffer[isotopes + 1] > 0.0)) return noMatch;
  if (charge >= 3 && isotopes >= 3 && !(buffer[isotopes + 2] > 0.0)) return noMatch;

  double observedSum = 0.0;
  double ratioSum = 0.0;
  for (std::size_t k = 0; k < isotopes; ++k) {
    observedSum += buffer[isotopes + k];
    ratioSum += buffer[k];
  }
  const double start = observedSum / ratioSum;
  Expected<FunctionMinimum> minimum =
      minimumOfFunction(isotopeScaleDeviation, isotopeScaleDeviationSlope, 0.0, 2.0 * start, start, 0.05,
                        std::span<const double>(buffer.data(), 2 * isotopes));
  if (!minimum) return noMatch;
  const double scale = minimum->x;

  // Observed and modelled intensity summed in bins of width 2t along the cluster.
  std::size_t point = 0;
  while (point < data.size() && data[point].x < sticks[0] - tolerance) ++point;
  std::size_t stick = 0;
  double sum = 0.0;
  for (double edge = sticks[0] + tolerance; edge <= sticks[isotopes - 1] + tolerance; edge += 2.0 * tolerance) {
    double observed = 0.0;
    for (; point < data.size() && data[point].x < edge; ++point) observed += data[point].y;
    double modelled = 0.0;
    for (; stick < isotopes && sticks[stick] < edge; ++stick) modelled += scale * ratios[stick];
    sum += (observed - modelled) * (observed - modelled);
  }
  return std::sqrt(sum);
}

}  // namespace tessivane

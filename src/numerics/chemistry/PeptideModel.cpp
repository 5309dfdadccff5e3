// PeptideModel - the isotope cluster of a peptide ion in one spectrum.
#include "numerics/chemistry/PeptideModel.h"

#include <algorithm>
#include <cmath>

#include "numerics/ErrorCodes.h"
#include "numerics/Search.h"
#include "numerics/Splines.h"
#include "numerics/chemistry/NullSpectrum.h"
#include "numerics/spectrum/GridXTable.h"
#include "numerics/spectrum/SpectrumModel.h"

namespace tessivane {
namespace {

// Models the isotope cluster of a peptide ion from its m/z and charge, and measures where its
// peaks begin and end. Polynomials turn the neutral mass into relative isotope ratios;
// isotopePeaksOnGrid sums one model peak per isotope on the spectrum model's grid,
// patternFromRatios adds the spline and trims the ends, and extensionsOfPattern walks the result
// to find the peak borders. The cluster extension methods build no pattern and ask the spectrum
// model for the outer peaks. The pattern builders answer a missing spectrum model with an empty
// result, but a charge below 1 with an error.
Error insufficientInformationError() {
  return Error("Tessivane_Error", NumericsErrorCodes::code("chargeStateNotDetermined"),
               "Error in spectral modelling. Peptide isotope modelling was attempted without sufficient information "
               "about the peptides m/z value or charge state.");
}

// Used by extensionsOfPattern for an empty pattern, which the pattern builders themselves return
// as a success.
Error noDistributionError() {
  return Error("Tessivane_Error", NumericsErrorCodes::code("isotopeDistributionNotModelled"),
               "Error in spectral modelling. The isotopic distribution of a peptide could not be modelled.");
}

// Coefficients run from the constant term upwards: {1, 2, 3} at x = 2 gives 1 + 4 + 12 = 17.
double polynomial(std::initializer_list<double> coefficients, double x) {
  double value = 0.0;
  double power = 1.0;
  for (double coefficient : coefficients) {
    value += coefficient * power;
    power *= x;
  }
  return value;
}

// The m/z of isotope `isotope` (1 Da steps) of a neutral mass at a charge.
double mzOfIsotope(double mass, std::size_t isotope, double charge) {
  return (mass + static_cast<double>(isotope)) / charge + PeptideModel::protonMass;
}

double neutralMass(double mz, double charge) { return (mz - PeptideModel::protonMass) * charge; }

// The point where the line through (x0, y0) and (x1, y1) reaches level; x0 when the two are level.
double crossing(double x0, double y0, double x1, double y1, double level) {
  if (y1 == y0) return x0;
  // Linear interpolation that works in either direction of x: from (500.0, 0.2) to (500.1, 0.6),
  // level 0.5 is reached at 500.075.
  return x0 + (level - y0) * (x1 - x0) / (y1 - y0);
}

// Walks from `from` towards `to` in fifths of the grid step, sampling the pattern's spline, to
// the m/z where it reaches level.
double refinedBorder(const IsotopePattern& pattern, std::size_t from, std::size_t to, double level) {
  // The walk starts at the outer, lower point and climbs towards the peak. The step is negative
  // for a right border, where `to` lies at the smaller m/z.
  const double step = (pattern.xValues[to] - pattern.xValues[from]) / 5.0;
  double previousX = pattern.xValues[from];
  double previousY = pattern.yValues[from];
  for (int n = 1; n <= 5; ++n) {
    const double x = pattern.xValues[from] + n * step;
    const double y = splineInterpolationWithFloatXValues(pattern.xValues, pattern.yValues, pattern.y2Values, x);
    // The border lies between the previous sample and this one, so a straight line over a fifth of
    // a grid step places it.
    if (y >= level) return crossing(previousX, previousY, x, y, level);
    previousX = x;
    previousY = y;
  }
  // No sample reached the level; the last one, at the m/z of `to`, is the answer.
  return previousX;
}

// Walks down from the peak to the first grid point not above the level, then refines between that
// point and its right neighbour. A point exactly at the level, or the start of the pattern while
// still above it, is returned as it stands.
double leftBorder(const IsotopePattern& pattern, std::size_t peak, double level) {
  std::size_t i = peak;
  while (i > 0 && pattern.yValues[i] > level) --i;
  if (pattern.yValues[i] >= level || i + 1 == pattern.yValues.size()) return pattern.xValues[i];
  return refinedBorder(pattern, i, i + 1, level);
}

// Mirror image of leftBorder: the walk goes up in m/z and the refinement comes back towards the
// peak. It needs a non-empty pattern, since `last` would wrap around otherwise.
double rightBorder(const IsotopePattern& pattern, std::size_t peak, double level) {
  const std::size_t last = pattern.yValues.size() - 1;
  std::size_t i = peak;
  while (i < last && pattern.yValues[i] > level) ++i;
  if (pattern.yValues[i] >= level || i == 0) return pattern.xValues[i];
  return refinedBorder(pattern, i, i - 1, level);
}

// The index must be valid; a neighbour beyond either end is left out.
double neighbourhoodMaximum(std::span<const double> values, std::size_t index) {
  double maximum = values[index];
  if (index > 0) maximum = std::max(maximum, values[index - 1]);
  if (index + 1 < values.size()) maximum = std::max(maximum, values[index + 1]);
  return maximum;
}

}  // namespace

PeptideModel::PeptideModel() : PeptideModel(nullptr, std::make_shared<const NullSpectrum>()) {
  // The delegated constructor has already set the spectrum, so its model can be taken over here
  // and the two belong together.
  spectrumModel_ = spectrum_->spectrumModel();
}

PeptideModel::PeptideModel(std::shared_ptr<const SpectrumModel> spectrumModel,
                           std::shared_ptr<const SpectrumAccess> spectrum)
    : spectrumModel_(std::move(spectrumModel)), spectrum_(std::move(spectrum)) {}

double PeptideModel::gridX(std::uint64_t index) const {
  // The table is optional and may cover just part of the grid; other indices are computed by the
  // spectrum model, which must exist. Both callers check that first.
  return gridX_ && gridX_->covers(index) ? gridX_->x(index) : spectrumModel_->xForIndex(static_cast<std::int64_t>(index));
}

// Ratios

PeptideModel::IsotopeRatios PeptideModel::relativeIsotopeRatiosForMass(double mass) {
  IsotopeRatios ratios{
      100.0,
      polynomial({0.24529, 0.05537, 2.2258e-7, -2.6995e-11}, mass),
      polynomial({-0.90047, 0.0092767, 1.3075e-5, 7.4558e-10, -7.2997e-14}, mass),
      polynomial({-0.13086, 0.00033083, 3.5775e-6, 2.7187e-9, 3.1493e-14}, mass),
      polynomial({1.2684, -0.0039698, 3.9289e-6, -3.7472e-10, 5.578e-13}, mass),
      polynomial({5.9828, -0.015645, 1.3778e-5, -5.101e-9, 1.0151e-12}, mass),
      polynomial({6.9697, -0.01854, 1.6635e-5, -6.3324e-9, 9.9814e-13}, mass),
  };
  // The polynomials can fall below zero: at mass 1000 the last one gives about -0.27 and becomes
  // 0. The first entry stays 100, so the division below never meets a zero maximum. At that mass
  // the results start 1, 0.56, 0.22, 0.07.
  for (double& ratio : ratios) ratio = std::max(ratio, 0.0);
  const double largest = *std::ranges::max_element(ratios);
  for (double& ratio : ratios) ratio /= largest;
  return ratios;
}

PeptideModel::LabelledIsotopeRatios PeptideModel::relativeIsotopeRatiosForMassDegreeOf18OLabel(double mass,
                                                                                                double degree) {
  const double d = std::clamp(degree, 0.0, 1.0);
  const IsotopeRatios plain = relativeIsotopeRatiosForMass(mass);
  LabelledIsotopeRatios ratios{};
  std::ranges::copy(plain, ratios.begin());
  // The share d of the pattern moves up by two isotopes and the rest stays. Running downwards
  // keeps ratios[k - 2] unmodified until it is read. At mass 1000 and degree 0.5, isotope 2
  // becomes 0.5 * 1 + 0.5 * 0.22 = 0.61 and isotope 0 becomes 0.5, so isotope 2 is then the
  // largest.
  for (std::size_t k = 8; k >= 2; --k) ratios[k] = ratios[k - 2] * d + ratios[k] * (1.0 - d);
  // The two lowest isotopes have nothing two places below them to receive, so they just lose their
  // labelled share.
  ratios[0] *= 1.0 - d;
  ratios[1] *= 1.0 - d;
  const double largest = std::max(std::max(ratios[0], 0.0), *std::max_element(ratios.begin() + 1, ratios.end()));
  for (double& ratio : ratios) ratio /= largest;
  return ratios;
}

double PeptideModel::centerOfMassForFirstIsotopeAt(double mass) {
  const IsotopeRatios ratios = relativeIsotopeRatiosForMass(mass);
  double weighted = 0.0;
  double sum = 0.0;
  for (std::size_t k = 0; k < ratios.size(); ++k) {
    weighted += (mass + static_cast<double>(k)) * ratios[k];
    sum += ratios[k];
  }
  // The sum is at least 1 because the largest ratio is 1. Mass 1000 gives a centre of about
  // 1000.67.
  return weighted / sum;
}

double PeptideModel::firstIsotopeForCenterOfMassAt(double centerOfMass) {
  // Approximate inverse of centerOfMassForFirstIsotopeAt: a centre of 1000.675 gives about
  // 1000.06.
  return polynomial({-0.53124, 1.0007, -1.1685e-6, 4.5845e-10, -8.1479e-14, 5.4511e-18}, centerOfMass);
}

std::int64_t PeptideModel::numberOfIsotopesForPeptideMassAtIntensityRatioThreshold(double mass, double threshold) {
  if (mass <= 0.0 || threshold < 0.0) return 0;
  const IsotopeRatios ratios = relativeIsotopeRatiosForMass(mass);
  // The first loop skips the rise of the pattern, so a weak first isotope does not end the count;
  // the second runs on to the first isotope at or below the threshold. The result includes the
  // skipped isotopes. At mass 1000 and threshold 0.1 the ratios 1, 0.56 and 0.22 pass and 0.07
  // stops, giving 3.
  std::size_t k = 0;
  while (k < ratios.size() && ratios[k] < 0.98) ++k;
  while (k < ratios.size() && ratios[k] > threshold) ++k;
  return static_cast<std::int64_t>(k);
}

// Cluster extensions

std::optional<Interval> PeptideModel::isotopeExtensionWithFirstIsotopeAtXForChargeStateAndThreshold(
    double x, std::int64_t charge, double threshold) const {
  if (!spectrumModel_ || charge < 1) return std::nullopt;
  const double z = static_cast<double>(charge);
  const double mass = neutralMass(x, z);
  const IsotopeRatios ratios = relativeIsotopeRatiosForMass(mass);
  auto above = [&](double ratio) { return ratio > threshold; };
  auto first = std::ranges::find_if(ratios, above);
  double firstX = 0.0;
  double lastX = 0.0;
  if (first != ratios.end()) {
    const auto last = std::find_if(ratios.rbegin(), ratios.rend(), above);
    firstX = mzOfIsotope(mass, static_cast<std::size_t>(first - ratios.begin()), z);
    // Converts a reverse position into an index: among seven ratios, a reverse offset of 4 is
    // isotope 7 - 4 - 1 = 2.
    lastX = mzOfIsotope(mass, static_cast<std::size_t>(ratios.rend() - last - 1), z);
  }
  std::optional<Interval> lower = spectrumModel_->peakExtensionWithMaximumAtX(firstX, threshold);
  std::optional<Interval> upper = spectrumModel_->peakExtensionWithMaximumAtX(lastX, threshold);
  // The upper border is required, while a missing lower one is replaced by 0. Interval holds a
  // length, hence the subtraction of the start.
  if (!upper) return std::nullopt;
  const double low = lower ? lower->location : 0.0;
  return Interval{low, upper->end() - low};
}

std::optional<Interval> PeptideModel::isotopeExtensionEstimateWithPeakMaximumAtXForChargeStateAndThreshold(
    double x, std::int64_t charge, double threshold) const {
  if (charge < 1) return std::nullopt;
  const double z = static_cast<double>(charge);
  const IsotopeRatios ratios = relativeIsotopeRatiosForMass(neutralMass(x, z));
  double firstX = x;
  if (ratios[1] > ratios[0]) {
    // Climbs to the first local maximum, taken to be the isotope at x, and steps back from it. The
    // limit of 6 keeps k + 1 inside the seven ratios. Near mass 2000 isotope 1 is the highest, so
    // at charge 2 the first isotope is placed 0.5 below x.
    std::size_t k = 0;
    while (k < 6 && ratios[k + 1] > ratios[k]) ++k;
    firstX = x - static_cast<double>(k) / z;
  }
  return isotopeExtensionWithFirstIsotopeAtXForChargeStateAndThreshold(firstX, charge, threshold);
}

std::size_t PeptideModel::firstIsotopeIndexOfDataWithPeakAtMaximumForChargeState(std::span<const XYPoint> data,
                                                                                  std::size_t index,
                                                                                  std::int64_t charge) const {
  // Each step that cannot be carried out falls back to the index passed in. The data must be
  // ascending in x, since they are searched by bisection.
  if (index >= data.size() || !spectrum_ || !spectrumModel_) return index;
  std::optional<Interval> cluster =
      isotopeExtensionEstimateWithPeakMaximumAtXForChargeStateAndThreshold(data[index].x, charge, 0.1);
  if (!cluster) return index;
  double weighted = 0.0;
  double intensity = 0.0;
  // The estimated cluster is widened by 0.5 on both sides before its intensity-weighted mean m/z
  // is taken.
  for (const XYPoint& point : pointsWithinRange(data, Interval{cluster->location - 0.5, cluster->length + 1.0}, index)) {
    weighted += point.x * point.y;
    intensity += point.y;
  }
  const double center = intensity != 0.0 ? weighted / intensity : 0.0;
  const double z = static_cast<double>(charge);
  // The mean is a centre of mass, so it is converted to a neutral mass, corrected to the first
  // isotope, and brought back to m/z at the same charge.
  const double firstX = firstIsotopeForCenterOfMassAt(neutralMass(center, z)) / z + protonMass;
  std::optional<Interval> firstPeak = spectrumModel_->peakExtensionWithMaximumAtX(firstX, 0.2);
  if (!firstPeak) return index;
  std::size_t start = 0;
  if (firstPeak->location > data.front().x) {
    // The starting index splits the data, and just the side that holds the left border is
    // searched. When the border lies at or before the first point, start remains 0 and no search
    // is made.
    const IndexRange searched = data[index].x > firstPeak->location ? IndexRange{0, index}
                                                                    : IndexRange{index, data.size() - index};
    start = spectrum_->bisectioningSpectralDataSearchingXValueInPointIndexRange(data, firstPeak->location, searched);
  }
  std::size_t best = start;
  for (std::size_t i = start + 1; i < data.size() && data[i].x < firstPeak->end(); ++i) {
    // The strict comparison keeps the earliest of equally high points.
    if (data[i].y > data[best].y) best = i;
  }
  return best;
}

std::vector<XYPoint> PeptideModel::pointsWithinRange(std::span<const XYPoint> data, Interval range,
                                                    std::size_t hint) const {
  const IndexRange found = spectrum_->indexRangeForXRangeOfDataIndexHint(range, data, hint);
  if (found.location == notFound || found.location >= data.size()) return {};
  // One point beyond the found range is examined as well, and the exact test below decides which
  // points belong; both limits are inclusive.
  const std::size_t end = std::min(data.size(), found.location + found.length + 1);
  std::vector<XYPoint> points;
  for (std::size_t i = found.location; i < end; ++i)
    if (data[i].x >= range.location && data[i].x <= range.end()) points.push_back(data[i]);
  return points;
}

// Model patterns

Expected<IsotopePattern> PeptideModel::modelIsotopeShapeAtFirstIsotope(double firstIsotopeMZ, std::int64_t charge,
                                                                       double isotopeThreshold,
                                                                       double borderThreshold) const {
  const IsotopeRatios ratios = relativeIsotopeRatiosForMass(neutralMass(firstIsotopeMZ, static_cast<double>(charge)));
  return patternFromRatios(firstIsotopeMZ, charge, ratios, isotopeThreshold, borderThreshold);
}

Expected<IsotopePattern> PeptideModel::modelIsotopeShapeAtFirstIsotopeDegreeOf18OLabel(double firstIsotopeMZ,
                                                                                       std::int64_t charge,
                                                                                       double degree,
                                                                                       double isotopeThreshold,
                                                                                       double borderThreshold) const {
  const LabelledIsotopeRatios ratios =
      relativeIsotopeRatiosForMassDegreeOf18OLabel(neutralMass(firstIsotopeMZ, static_cast<double>(charge)), degree);
  return patternFromRatios(firstIsotopeMZ, charge, ratios, isotopeThreshold, borderThreshold);
}

// The model peaks of the isotopes above isotopeThreshold summed on the spectrum model's grid and
// scaled to a maximum of 1; the isotopes taken go into pattern. Empty y when no peak could be made.
PeptideModel::GridIntensities PeptideModel::isotopePeaksOnGrid(double firstIsotopeMZ, std::int64_t charge,
                                                               std::span<const double> ratios,
                                                               double isotopeThreshold,
                                                               IsotopePattern& pattern) const {
  const double z = static_cast<double>(charge);
  std::vector<CentroidedModelPeak> peaks;
  for (std::size_t k = 0; k < ratios.size(); ++k) {
    if (!(ratios[k] > isotopeThreshold)) continue;
    const double x = firstIsotopeMZ + static_cast<double>(k) * isotopeSpacing / z;
    std::optional<CentroidedModelPeak> peak =
        spectrumModel_->modelPeakForCentroidedDataPoint({x, 100.0 * ratios[k]}, gridX_.get());
    if (!peak || peak->yValues.empty()) continue;
    peaks.push_back(std::move(*peak));
    // Both lists grow together, and just for isotopes that yielded a peak, so equal positions in
    // them describe the same isotope.
    pattern.relativeIsotopeIntensities.push_back(ratios[k]);
    pattern.isotopeNumbers.push_back(k);
  }
  if (peaks.empty()) return {};

  // The peaks were added in order of rising m/z, so the first and last give the grid range. Values
  // of other peaks outside it are dropped by the check below.
  const std::size_t first = peaks.front().xIndexRange.location;
  const std::size_t end = peaks.back().xIndexRange.location + peaks.back().xIndexRange.length;
  if (end <= first) return {};
  std::vector<double> y(end - first, 0.0);
  for (const CentroidedModelPeak& peak : peaks) {
    for (std::size_t i = 0; i < peak.yValues.size(); ++i) {
      const std::size_t grid = peak.xIndexRange.location + i;
      // Overlapping peaks add up here, so the maximum can be found just after this loop.
      if (grid >= first && grid < end) y[grid - first] += peak.yValues[i];
    }
  }
  const double maximum = *std::ranges::max_element(y);
  if (maximum > 0.0)
    for (double& value : y) value /= maximum;
  return {first, std::move(y)};
}

// The range of values from the point before the first that reaches the border threshold to the
// point after the last; nothing when none reaches it or fewer than three points remain.
std::optional<std::pair<std::size_t, std::size_t>> PeptideModel::patternBorders(std::span<const double> values,
                                                                               double borderThreshold) {
  auto reaches = [&](double value) { return value >= borderThreshold; };
  auto firstReaching = std::ranges::find_if(values, reaches);
  if (firstReaching == values.end()) return std::nullopt;
  const auto lastReaching = std::find_if(values.rbegin(), values.rend(), reaches);
  std::size_t lo = static_cast<std::size_t>(firstReaching - values.begin());
  std::size_t hi = static_cast<std::size_t>(values.rend() - lastReaching - 1);
  // One point outside the threshold is kept on each side where it exists, so the flank can be
  // followed below it. For 0, 0.05, 0.2, 1, 0.3, 0.05, 0 and threshold 0.1 the range 2 to 4
  // becomes 1 to 5.
  if (lo > 0) --lo;
  if (hi + 1 < values.size()) ++hi;
  if (hi - lo + 1 < 3) return std::nullopt;
  return std::pair{lo, hi};
}

Expected<IsotopePattern> PeptideModel::patternFromRatios(double firstIsotopeMZ, std::int64_t charge,
                                                         std::span<const double> ratios, double isotopeThreshold,
                                                         double borderThreshold) const {
  // The missing model is tested before the charge, so without a model even charge 0 gives an empty
  // pattern and no error.
  if (!spectrumModel_) return IsotopePattern{};
  if (charge < 1) return unexpected(insufficientInformationError());
  IsotopePattern pattern;
  GridIntensities grid = isotopePeaksOnGrid(firstIsotopeMZ, charge, ratios, isotopeThreshold, pattern);
  if (grid.y.empty()) return IsotopePattern{};
  std::vector<double> x(grid.y.size());
  for (std::size_t j = 0; j < x.size(); ++j)
    x[j] = gridX(grid.first + j);

  Expected<SplineData> checked = checkDataForSplineInterpolationFloatX(x, grid.y);
  if (!checked) return unexpected(checked.error());
  // The second derivatives are computed over the whole grid range before it is trimmed, so the
  // kept part follows the same curve as the untrimmed pattern.
  Expected<std::vector<double>> secondDerivatives = splineWithFloatXValues(checked->xValues, checked->yValues, 0.0, 0.0);
  if (!secondDerivatives) return unexpected(secondDerivatives.error());

  // The borders are taken from the checked data because the slices are cut from those arrays; the
  // same limits for x, y and second derivatives keep them equally long.
  const std::optional<std::pair<std::size_t, std::size_t>> borders = patternBorders(checked->yValues, borderThreshold);
  if (!borders) return IsotopePattern{};
  const auto [lo, hi] = *borders;
  auto slice = [&](const std::vector<double>& all) {
    return std::vector<double>(all.begin() + static_cast<std::ptrdiff_t>(lo),
                               all.begin() + static_cast<std::ptrdiff_t>(hi + 1));
  };
  pattern.xValues = slice(checked->xValues);
  pattern.yValues = slice(checked->yValues);
  pattern.y2Values = slice(*secondDerivatives);
  pattern.mzFirstIsotope = static_cast<float>(firstIsotopeMZ);
  return pattern;
}

// On a grid of strictly increasing m/z the spline data are the points themselves, and linear
// interpolation between two zero points gives zero wherever the points in between lie. So the
// points of the pattern that matter for linear resampling are those of non-zero intensity and the
// ends of each run of zeros, and only their m/z is computed (each grid m/z costs a power). A grid
// that is not strictly increasing and finite at those points takes the whole pattern.
Expected<std::vector<XYPoint>> PeptideModel::linearPatternPoints(double firstIsotopeMZ, std::int64_t charge,
                                                                 double isotopeThreshold,
                                                                 double borderThreshold) const {
  if (!spectrumModel_) return std::vector<XYPoint>{};
  if (charge < 1) return unexpected(insufficientInformationError());
  const IsotopeRatios ratios = relativeIsotopeRatiosForMass(neutralMass(firstIsotopeMZ, static_cast<double>(charge)));
  IsotopePattern isotopes;
  const GridIntensities grid = isotopePeaksOnGrid(firstIsotopeMZ, charge, ratios, isotopeThreshold, isotopes);
  const std::vector<double>& y = grid.y;
  if (y.empty()) return std::vector<XYPoint>{};
  const bool finite = std::ranges::all_of(y, [](double value) { return std::isfinite(value); });
  const std::optional<std::pair<std::size_t, std::size_t>> borders = patternBorders(y, borderThreshold);
  if (finite && borders) {
    const auto [lo, hi] = *borders;
    std::vector<XYPoint> points;
    bool increasing = true;
    for (std::size_t j = lo; j <= hi && increasing; ++j) {
      // The tests for lo and hi come first, so y[j - 1] and y[j + 1] stay within the range. For
      // 0.2, 0, 0, 0, 0.5 the middle zero is left out and the other four points are kept.
      const bool kept = y[j] != 0.0 || j == lo || j == hi || y[j - 1] != 0.0 || y[j + 1] != 0.0;
      if (!kept) continue;
      const double x = gridX(grid.first + j);
      increasing = std::isfinite(x) && (points.empty() || x > points.back().x);
      points.push_back({x, y[j]});
    }
    if (increasing) return points;
  }
  // Reached when a value is not finite, no borders were found or the grid did not rise; points
  // gathered so far are discarded and the checked spline data decide.
  Expected<IsotopePattern> pattern = patternFromRatios(firstIsotopeMZ, charge, ratios, isotopeThreshold, borderThreshold);
  if (!pattern) return unexpected(pattern.error());
  std::vector<XYPoint> points(pattern->xValues.size());
  for (std::size_t i = 0; i < points.size(); ++i) points[i] = {pattern->xValues[i], pattern->yValues[i]};
  return points;
}

// Isotope peak borders

Expected<std::vector<IsotopePeakExtension>> PeptideModel::isotopePeakExtensionsForPeptideMass(
    std::optional<double> mass, std::int64_t charge, double peakThreshold, double isotopeThreshold,
    Interval* maxIsotopeInterval) const {
  // This check precedes the division by the charge below.
  if (!mass || charge < 1) return unexpected(insufficientInformationError());
  const double threshold = std::clamp(isotopeThreshold, 0.0, 1.0);
  const double firstX = *mass / static_cast<double>(charge) + protonMass;
  return extensionsOfPattern(modelIsotopeShapeAtFirstIsotope(firstX, charge, threshold, 0.1), firstX, charge,
                             peakThreshold, threshold, maxIsotopeInterval);
}

Expected<std::vector<IsotopePeakExtension>> PeptideModel::isotopePeakExtensionsForPeptideMassDegreeOf18OLabel(
    std::optional<double> mass, std::int64_t charge, double degree, double peakThreshold, double isotopeThreshold,
    Interval* maxIsotopeInterval) const {
  if (!mass || charge < 1) return unexpected(insufficientInformationError());
  const double threshold = std::clamp(isotopeThreshold, 0.0, 1.0);
  const double firstX = *mass / static_cast<double>(charge) + protonMass;
  return extensionsOfPattern(modelIsotopeShapeAtFirstIsotopeDegreeOf18OLabel(firstX, charge, degree, threshold, 0.1),
                             firstX, charge, peakThreshold, threshold, maxIsotopeInterval);
}

Expected<std::vector<IsotopePeakExtension>> PeptideModel::extensionsOfPattern(const Expected<IsotopePattern>& pattern,
                                                                              double firstIsotopeMZ,
                                                                              std::int64_t charge,
                                                                              double peakThreshold,
                                                                              double isotopeThreshold,
                                                                              Interval* maxIsotopeInterval) const {
  if (!pattern) return unexpected(pattern.error());
  if (pattern->empty()) return unexpected(noDistributionError());
  const std::vector<double>& intensities = pattern->relativeIsotopeIntensities;
  std::vector<std::size_t> isotopes;  // positions in the pattern's list
  for (std::size_t k = 0; k < intensities.size(); ++k)
    if (intensities[k] > isotopeThreshold) isotopes.push_back(k);
  if (isotopes.empty()) return std::vector<IsotopePeakExtension>{};
  // This is a position in the pattern's list, as k is below, not an isotope number; the two differ
  // once an isotope has been left out.
  const std::size_t mostIntense = maxIndexOfCGFloatArray(intensities);
  const double level = std::clamp(peakThreshold, 0.0, 1.0);

  std::vector<IsotopePeakExtension> extensions;
  std::size_t searchFrom = 0;
  for (std::size_t k : isotopes) {
    // The isotope's own number places it: the list leaves out isotopes below the threshold.
    const double isotope = static_cast<double>(pattern->isotopeNumbers[k]);
    const double x = firstIsotopeMZ + isotope * isotopeSpacing / static_cast<double>(charge);
    const std::size_t j =
        bisectioningFloatData(pattern->xValues, x, IndexRange{searchFrom, pattern->xValues.size() - searchFrom});
    // Isotope numbers rise through the list and so do their m/z, so the next search can begin at
    // the present position.
    searchFrom = j;
    // The level is relative to this isotope's own height. Taking the neighbours into account
    // covers a grid point just beside the apex: with heights 0.7 and 0.8 and a threshold of 0.5
    // the level is 0.4.
    const double peakLevel = level * neighbourhoodMaximum(pattern->yValues, j);
    const double left = leftBorder(*pattern, j, peakLevel);
    const double right = rightBorder(*pattern, j, peakLevel);
    extensions.push_back({Interval{left, right - left}, intensities[k]});
    // The caller's interval is written for the most intense isotope alone and stays untouched when
    // an error is returned.
    if (maxIsotopeInterval != nullptr && k == mostIntense) *maxIsotopeInterval = extensions.back().mzInterval;
  }
  return extensions;
}

}  // namespace tessivane

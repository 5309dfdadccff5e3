// NoiseLevel - the background intensity table of a chromatographic trace.
#include "stored/runs/NoiseLevel.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "numerics/FourierTransform.h"

namespace tessivane {
namespace {

// Estimates a background level from a trace, answers lookups by time and converts the table to and
// from its encoded form. An estimate unpacks the bytes, derives a window length from the time
// step, reduces each window to one level and smooths the levels before replacing the table. The
// table is the only state, and lookups search it by bisection, so its times must ascend.
struct TracePoint {
  double time;
  double intensity;
};

std::vector<TracePoint> unpackTrace(std::span<const std::uint8_t> trace) {
  std::vector<TracePoint> points(trace.size() / NoiseLevel::bytesPerPoint);
  for (std::size_t i = 0; i < points.size(); ++i) {
    const std::uint8_t* point = trace.data() + i * NoiseLevel::bytesPerPoint;
    // The bytes are copied out because a byte span need not be aligned for doubles. They are read
    // in the machine's own byte order.
    std::memcpy(&points[i].time, point, sizeof(double));
    std::memcpy(&points[i].intensity, point + sizeof(double), sizeof(double));
  }
  return points;
}

// The number of points in one window; nullopt when the time step allows no window of two points.
std::optional<std::size_t> windowSize(const std::vector<TracePoint>& points) {
  // Reads the first two points, so the caller must have checked that there are two. Only this step
  // is measured; the rest of the trace is taken to have the same spacing.
  double step = points[1].time - points[0].time;
  if (!std::isfinite(step) || step <= 0.0) return std::nullopt;
  double size = std::ceil(NoiseLevel::windowMinutes / step);
  // The size is compared as a double before the cast, because a tiny step can give a quotient too
  // large for an integer. A step of 0.25 minutes gives 60 points, a step of 4 gives 4, and a short
  // trace becomes one window.
  std::size_t window = size >= static_cast<double>(points.size()) ? points.size() : static_cast<std::size_t>(size);
  if (window < 2) return std::nullopt;
  return window;
}

// What remains of the window's intensities when only the constant term and the highest frequency
// of its mirror-padded transform are kept: the mean of the padded values at the even positions.
double lowestFrequencyLevel(std::span<const TracePoint> window) {
  std::vector<double> values;
  values.reserve(window.size());
  for (const TracePoint& point : window) values.push_back(point.intensity);
  fourierTranformWithEquidistantXAndCGFloatYValues(values);
  // The first two slots hold the two terms to be kept; everything after them is cleared before
  // transforming back.
  std::fill(values.begin() + 2, values.end(), 0.0);
  reverseFourierTranformWithEquidistantXAndCGFloatYValues(values);
  // With only those two terms left, the values alternate between two levels, and the first one is
  // the level of the even positions. Padded values 4, 2, 8, 2 have mean 4 and alternating part 2,
  // giving 6, the mean of 4 and 8.
  return values.front();
}

std::vector<NoiseLevel::Entry> windowLevels(const std::vector<TracePoint>& points, std::size_t window) {
  std::vector<NoiseLevel::Entry> levels;
  // Windows do not overlap, and the last may be shorter. Ten points with a window of 4 start at 0,
  // 4 and 8 and are represented by the times of points 2, 6 and 9.
  for (std::size_t start = 0; start < points.size(); start += window) {
    std::size_t end = std::min(start + window, points.size());
    std::span<const TracePoint> part(points.data() + start, end - start);
    levels.push_back({points[start + (end - start) / 2].time, lowestFrequencyLevel(part)});
  }
  return levels;
}

// Entry 0 as it is; entry i the mean of the unsmoothed entries i - 1 and i.
std::vector<NoiseLevel::Entry> twoPointRunningMean(const std::vector<NoiseLevel::Entry>& levels) {
  std::vector<NoiseLevel::Entry> smoothed(levels);
  // Reads from the unsmoothed list, since averaging in place would carry earlier means forward.
  // Intensities 10, 20, 40 become 10, 15, 30; times are averaged too, so each level stays centred
  // on the data it covers.
  for (std::size_t i = 1; i < levels.size(); ++i)
    smoothed[i] = {(levels[i - 1].time + levels[i].time) / 2.0, (levels[i - 1].intensity + levels[i].intensity) / 2.0};
  return smoothed;
}

Expected<std::vector<double>> numberArray(const Value& encoded, std::string_view key) {
  const Value* entry = encoded.find(key);
  if (entry == nullptr)
    return unexpected(Error::malformedInput(fmt::format("Noise level: the key \"{}\" is missing", key)));
  const Value::Array* array = entry->arrayValue();
  if (array == nullptr)
    return unexpected(Error::malformedInput(fmt::format("Noise level: \"{}\" is not an array", key)));
  std::vector<double> numbers;
  numbers.reserve(array->size());
  for (std::size_t i = 0; i < array->size(); ++i) {
    std::optional<double> number = (*array)[i].doubleValue();
    if (!number)
      return unexpected(Error::malformedInput(fmt::format("Noise level: \"{}\"[{}] is not a number", key, i)));
    numbers.push_back(*number);
  }
  return numbers;
}

}  // namespace

void NoiseLevel::estimateFrom(std::span<const std::uint8_t> trace) {
  std::vector<TracePoint> points = unpackTrace(trace);
  // Must come before the window size, which reads the second point.
  if (points.size() < 2) return;
  std::optional<std::size_t> window = windowSize(points);
  if (!window) return;
  // The table is assigned only here, after both checks, so an unusable trace leaves the previous
  // estimate in place.
  noiseLevels_ = twoPointRunningMean(windowLevels(points, *window));
}

double NoiseLevel::intensityAtTime(double time) const {
  if (noiseLevels_.empty()) return 0.0;
  if (noiseLevels_.size() == 1) return noiseLevels_.front().intensity;
  if (time < noiseLevels_.front().time) return noiseLevels_.front().intensity;
  if (time > noiseLevels_.back().time) return noiseLevels_.back().intensity;
  std::size_t low = 0;
  std::size_t high = noiseLevels_.size() - 1;
  // Bisection keeps time between the entries at low and high and stops when they are neighbours.
  // For times 0, 10, 20, 30 and time 25, low moves to 1 and then 2, and the result is interpolated
  // between 20 and 30.
  for (std::size_t middle = (low + high) / 2; middle != low; middle = (low + high) / 2) {
    if (noiseLevels_[middle].time > time)
      high = middle;
    else
      low = middle;
  }
  const Entry& below = noiseLevels_[low];
  const Entry& above = noiseLevels_[high];
  // Neighbours with equal times would otherwise cause a division by zero.
  if (above.time == below.time) return below.intensity;
  return below.intensity + (time - below.time) * (above.intensity - below.intensity) / (above.time - below.time);
}

Value NoiseLevel::encoded() const {
  Value::Array times;
  Value::Array intensities;
  for (const Entry& entry : noiseLevels_) {
    times.emplace_back(entry.time);
    intensities.emplace_back(entry.intensity);
  }
  return Value::Dictionary{{std::string(timesKey), std::move(times)},
                           {std::string(intensitiesKey), std::move(intensities)}};
}

// Stops at the first error, checking the times before the intensities. Entries are paired by index
// and kept in their stored order, without sorting.
Expected<NoiseLevel> NoiseLevel::decoded(const Value& value) {
  if (value.dictionaryValue() == nullptr)
    return unexpected(Error::malformedInput("Noise level: the encoded value is not a dictionary"));
  Expected<std::vector<double>> times = numberArray(value, timesKey);
  if (!times) return unexpected(times.error());
  Expected<std::vector<double>> intensities = numberArray(value, intensitiesKey);
  if (!intensities) return unexpected(intensities.error());
  NoiseLevel level;
  if (times->size() != intensities->size()) return level;
  for (std::size_t i = 0; i < times->size(); ++i) level.noiseLevels_.push_back({(*times)[i], (*intensities)[i]});
  return level;
}

}  // namespace tessivane

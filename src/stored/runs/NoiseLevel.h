// NoiseLevel - the time-dependent background intensity of a chromatographic trace: a table of
// (time, intensity) pairs estimated once from the trace and read by linear interpolation.
//
// A value: copies are independent. Times are retention times in minutes, intensities in the units
// of the trace. Its encoded form is the dictionary {"times": [...], "intensities": [...]}, which
// the values that hold a noise level embed in their own JSON.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/core/Error.h"
#include "platform/core/Value.h"

namespace tessivane {

class NoiseLevel {
public:
  struct Entry {
    double time = 0.0;
    double intensity = 0.0;
    friend bool operator==(const Entry&, const Entry&) = default;
  };

  static constexpr std::string_view timesKey = "times";
  static constexpr std::string_view intensitiesKey = "intensities";
  // The length of trace that one entry of the table describes.
  static constexpr double windowMinutes = 15.0;
  static constexpr std::size_t bytesPerPoint = 2 * sizeof(double);

  // The table, in ascending time when made by estimateFrom.
  const std::vector<Entry>& noiseLevels() const { return noiseLevels_; }
  void setNoiseLevels(std::vector<Entry> noiseLevels) { noiseLevels_ = std::move(noiseLevels); }

  // Replaces the table with an estimate from a trace given as packed (time, intensity) pairs of
  // doubles (16 bytes a point; a shorter rest is ignored) at equal time spacing, ascending. The
  // trace is cut into windows of 15 minutes, each represented at its middle point by the mean of
  // its mirror-padded intensities at the even positions (its lowest frequencies), and the list is
  // smoothed with a two-point running mean. The table stays unchanged for fewer than two points,
  // a time step (first two points) that is not a positive finite number, or a step of 15 minutes
  // or more.
  void estimateFrom(std::span<const std::uint8_t> trace);

  // The noise intensity at time: 0 for an empty table, the first (last) intensity before (after)
  // the table, else linearly interpolated between the neighbouring entries.
  double intensityAtTime(double time) const;

  // {"times": [...], "intensities": [...]}, in table order.
  Value encoded() const;
  // Reads the encoded form; arrays of different lengths give an empty table. A value that is no
  // dictionary, a missing key, or an entry that is no array of numbers is an error.
  [[nodiscard]] static Expected<NoiseLevel> decoded(const Value& value);

  friend bool operator==(const NoiseLevel&, const NoiseLevel&) = default;

private:
  std::vector<Entry> noiseLevels_;
};

}  // namespace tessivane

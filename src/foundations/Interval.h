// Interval - a stretch of an axis: it starts at location and ends at location + length.
#pragma once

namespace tessivane {

struct Interval {
  double location = 0;
  double length = 0;

  double end() const { return location + length; }
  friend bool operator==(const Interval&, const Interval&) = default;
};

}  // namespace tessivane

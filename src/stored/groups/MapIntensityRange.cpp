// MapIntensityRange - the intensity range of a map's cells.
#include "stored/groups/MapIntensityRange.h"

#include <algorithm>
#include <limits>


namespace tessivane {
MapIntensityRange mapIntensityRange(std::span<const float> cells) {
  constexpr float noData = std::numeric_limits<float>::lowest();
  float maximum = 0;
  float minimum = std::numeric_limits<float>::max();
  bool anyData = false;
  for (float value : cells) {
    if (value == noData) continue;
    anyData = true;
    maximum = std::max(maximum, value);
    minimum = std::min(minimum, value);
  }
  // Cells that all lack data give the range of a map without values (never an inverted one).
  if (!anyData) minimum = maximum = 0;
  if (maximum == minimum) maximum = minimum + 1;
  return MapIntensityRange{std::max(0.0f, minimum), std::max(1.0f, maximum)};
}

}  // namespace tessivane

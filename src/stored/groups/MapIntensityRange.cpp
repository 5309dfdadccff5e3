// MapIntensityRange - the intensity range of a map's cells.
#include "stored/groups/MapIntensityRange.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace tessivane {
namespace {

// The range of count cells, cellAt(i) giving the i-th.
template <typename CellAt>
MapIntensityRange intensityRangeOf(std::size_t count, CellAt cellAt) {
  constexpr float noData = std::numeric_limits<float>::lowest();
  float maximum = 0;
  float minimum = std::numeric_limits<float>::max();
  bool anyData = false;
  for (std::size_t i = 0; i < count; ++i) {
    const float value = cellAt(i);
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

}  // namespace

MapIntensityRange mapIntensityRange(std::span<const float> cells) {
  return intensityRangeOf(cells.size(), [cells](std::size_t i) { return cells[i]; });
}

MapIntensityRange mapIntensityRangeOfStoredCells(std::span<const std::uint8_t> cellBytes) {
  return intensityRangeOf(cellBytes.size() / sizeof(float), [cellBytes](std::size_t i) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, cellBytes.data() + i * sizeof(float), sizeof(float));
    if constexpr (std::endian::native == std::endian::big) bits = std::byteswap(bits);
    return std::bit_cast<float>(bits);
  });
}

}  // namespace tessivane

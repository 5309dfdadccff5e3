// MapDataBlock - the layout of a map's intensities.
#include "operations/MapDataBlock.h"

namespace tessivane {

std::vector<float> emptyMapBlock(MapSize size) {
  const std::size_t stride = mapRowStride(size.width);
  std::vector<float> block(stride * static_cast<std::size_t>(size.height), 0.0f);
  for (std::size_t row = 0; row < size.height; ++row) block[row * stride + stride - 1] = endOfRowMarker;
  return block;
}

}  // namespace tessivane

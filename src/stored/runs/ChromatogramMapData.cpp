// ChromatogramMapData - the stored form of a run's intensity map.
#include "stored/runs/ChromatogramMapData.h"

#include <memory>

#include "platform/archive/RecordPacking.h"

namespace tessivane {

ChromatogramMapDataDictionary ChromatogramMapData::dictionary() const {
  Data cellBytes;
  cellBytes.reserve(cells.size() * sizeof(float));
  for (float cell : cells) appendFloat32(cellBytes, cell);
  return ChromatogramMapDataDictionary{std::make_shared<const Data>(std::move(cellBytes)), mapSize, xyRange};
}

ChromatogramMapData ChromatogramMapData::fromDictionary(const ChromatogramMapDataDictionary& dictionary) {
  ChromatogramMapData data;
  data.xyRange = dictionary.xyRange.value_or(MapRect{});
  data.mapSize = dictionary.mapSize.value_or(MapSize{});
  if (!dictionary.mapData) return data;
  RecordReader reader(*dictionary.mapData);
  std::size_t count = dictionary.mapData->size() / sizeof(float);
  data.cells.reserve(count);
  for (std::size_t i = 0; i < count; ++i) data.cells.push_back(reader.readFloat32().value_or(0.0f));
  return data;
}

}  // namespace tessivane

// ChromatogramMapData - the stored form of a run's intensity map.
#include "stored/runs/ChromatogramMapData.h"

#include <bit>
#include <cstring>

#include "platform/archive/RecordPacking.h"

namespace tessivane {

std::shared_ptr<const Data> storedCellBytes(std::span<const float> cells) {
  Data bytes;
  // A little-endian host already holds the floats in stored order, so their bytes are copied
  // whole; other hosts write them one by one.
  if constexpr (std::endian::native == std::endian::little) {
    const auto* first = reinterpret_cast<const std::uint8_t*>(cells.data());
    bytes.assign(first, first + cells.size_bytes());
  } else {
    bytes.reserve(cells.size_bytes());
    for (float cell : cells) appendFloat32(bytes, cell);
  }
  return std::make_shared<const Data>(std::move(bytes));
}

std::vector<float> cellsOfStoredBytes(std::span<const std::uint8_t> bytes) {
  // The division drops a partial float at the end: 10 bytes give 2 cells.
  const std::size_t count = bytes.size() / sizeof(float);
  std::vector<float> cells;
  if constexpr (std::endian::native == std::endian::little) {
    cells.resize(count);
    // Copying bytes puts no alignment demand on the source, and the test keeps null pointers of
    // empty ranges away from memcpy.
    if (count > 0) std::memcpy(cells.data(), bytes.data(), count * sizeof(float));
  } else {
    RecordReader reader(bytes);
    cells.reserve(count);
    // An unreadable float becomes 0, so the number of cells stays count.
    for (std::size_t i = 0; i < count; ++i) cells.push_back(reader.readFloat32().value_or(0.0f));
  }
  return cells;
}

ChromatogramMapDataDictionary ChromatogramMapData::dictionary() const {
  return ChromatogramMapDataDictionary{storedCellBytes(cells), mapSize, xyRange};
}

ChromatogramMapData ChromatogramMapData::fromDictionary(const ChromatogramMapDataDictionary& dictionary) {
  ChromatogramMapData data;
  data.xyRange = dictionary.xyRange.value_or(MapRect{});
  data.mapSize = dictionary.mapSize.value_or(MapSize{});
  // The number of cells is not compared with mapSize here.
  if (dictionary.mapData) data.cells = cellsOfStoredBytes(*dictionary.mapData);
  return data;
}

}  // namespace tessivane

// ChromatogramMapData - the archived form of a run's intensity map.
#include "stored/runs/ChromatogramMapData.h"

#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/RecordPacking.h"

namespace tessivane {

Data ChromatogramMapData::archivedData() const {
  Data cellBytes;
  cellBytes.reserve(cells.size() * sizeof(float));
  for (float cell : cells) appendFloat32(cellBytes, cell);
  Data sizeBytes;
  appendUInt32(sizeBytes, static_cast<std::uint32_t>(mapSize.width));
  appendUInt32(sizeBytes, static_cast<std::uint32_t>(mapSize.height));
  Data rangeBytes;
  for (double value : {xyRange.x, xyRange.y, xyRange.width, xyRange.height})
    appendFloat32(rangeBytes, static_cast<float>(value));
  KeyedArchiver archiver;
  archiver.encodeData("mapData", cellBytes);
  archiver.encodeData("mapSize", sizeBytes);
  archiver.encodeData("xyRange", rangeBytes);
  return archiver.encodedData();
}

}  // namespace tessivane

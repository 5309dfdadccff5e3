// MapIntensityRange - the intensity range of a map's cells, and the cells read back from a map's
// archived data.
#pragma once

#include <optional>
#include <span>

#include "platform/core/Error.h"
#include "stored/ArchivedBytes.h"
#include "stored/runs/ChromatogramMapData.h"

namespace tessivane {

// The lowest float marks a cell without data. With no cell holding data the range is 0 to 1; a
// single intensity v gives v to max(1, v + 1); the minimum is never below 0 and the maximum never
// below 1.
struct MapIntensityRange {
  float intensityMin = 0;
  float intensityMax = 1;
  friend bool operator==(const MapIntensityRange&, const MapIntensityRange&) = default;
};
MapIntensityRange mapIntensityRange(std::span<const float> cells);

// The map data of an archive written by ChromatogramMapData::archivedData(); missing entries read
// as empty. Empty bytes are no map data (nullopt); an archive that cannot be read is an error.
[[nodiscard]] Expected<std::optional<ChromatogramMapData>> chromatogramMapDataFromArchive(const ArchivedBytes& archive);

}  // namespace tessivane

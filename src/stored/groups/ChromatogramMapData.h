// ChromatogramMapData - the data of a chromatogram map: its cells' intensities ("mapData", single
// precision, the lowest float marking a cell without data), its size in cells ("mapSize") and the
// time/m-z rectangle it covers ("xyRange"); archived with 32-bit sizes and single-precision ranges.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "platform/core/Error.h"
#include "platform/core/Value.h"
#include "stored/ArchivedBytes.h"

namespace tessivane {

struct MapSize {
  std::uint64_t columnNumber = 0;
  std::uint64_t rowNumber = 0;
  friend bool operator==(const MapSize&, const MapSize&) = default;
};

struct MapRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  friend bool operator==(const MapRect&, const MapRect&) = default;
};

struct ChromatogramMapData {
  static constexpr std::string_view mapDataKey = "mapData";
  static constexpr std::string_view mapSizeKey = "mapSize";
  static constexpr std::string_view xyRangeKey = "xyRange";

  std::optional<Data> mapData{};
  std::optional<MapSize> mapSize{};  // only the low 32 bits of each count are archived
  std::optional<MapRect> xyRange{};  // archived in single precision

  ArchivedBytes archived() const;
  // Empty bytes are no map data (nullopt); an archive that cannot be read is an error.
  [[nodiscard]] static Expected<std::optional<ChromatogramMapData>> fromArchive(const ArchivedBytes& archive);

  friend bool operator==(const ChromatogramMapData&, const ChromatogramMapData&) = default;
};

// The intensity range of a map's cells (single-precision values; the lowest float marks a cell
// without data). With no cell holding data the range is 0 to 1; a single intensity v gives v to
// max(1, v + 1); the minimum is never below 0 and the maximum never below 1.
struct MapIntensityRange {
  float intensityMin = 0;
  float intensityMax = 1;
  friend bool operator==(const MapIntensityRange&, const MapIntensityRange&) = default;
};
MapIntensityRange mapIntensityRange(std::span<const std::uint8_t> cells);

}  // namespace tessivane

// ChromatogramMapDataTransformer - stores the data of a chromatogram map: the cells as bytes, the
// map's size and the rectangle it covers.
//
// The stored form is a keyed archive with up to three entries, each present only when the value has
// it: "mapData" (the cell bytes, unchanged), "mapSize" (8 bytes: columns, then rows, as unsigned
// 32-bit little-endian integers; only the low 32 bits of each count are kept) and "xyRange" (16
// bytes: origin x, origin y, width and height as 32-bit little-endian floats). Every program
// registers it under its name before its store opens (tessivaneModel does). Thread-safe: the last
// large maps decoded are kept with their archives, so that the same archive read again (a run read
// by one context after another) is not decoded again.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "foundations/MapGeometry.h"
#include "platform/archive/ValueTransformer.h"
#include "platform/core/Value.h"

namespace tessivane {

// The in-memory value: the entries the map has. The cell bytes (megabytes for a full-size map) are
// shared and never changed, so that a copy of the value (every context that reads the run takes
// one) costs no copy of the cells; a changed map is a new value.
struct ChromatogramMapDataDictionary {
  std::shared_ptr<const Data> mapData;
  std::optional<MapSize> mapSize;
  std::optional<MapRect> xyRange;
  friend bool operator==(const ChromatogramMapDataDictionary& a, const ChromatogramMapDataDictionary& b) {
    const bool sameCells = a.mapData == b.mapData || (a.mapData && b.mapData && *a.mapData == *b.mapData);
    return sameCells && a.mapSize == b.mapSize && a.xyRange == b.xyRange;
  }
};

class ChromatogramMapDataTransformer : public ValueTransformer {
public:
  static constexpr std::string_view name = "ChromatogramMapDataTransformer";

  // Registers one instance under name with the shared registry; calling it again changes nothing.
  static void registerShared();

  // The archive of a dictionary.
  static Data archivedData(const ChromatogramMapDataDictionary& dictionary);
  // The dictionary of an archive; none for empty bytes. An archive that cannot be read gives an empty
  // dictionary, and an entry of the wrong size is left out (both logged): a damaged map is drawn
  // again, never a reason to refuse the object that holds it.
  static std::optional<ChromatogramMapDataDictionary> dictionaryWithArchivedData(std::span<const std::uint8_t> bytes);

  // A ChromatogramMapDataDictionary into its archive; a value of another type is an error.
  Expected<Data> transformedValue(const std::any& value) const override;
  // An archive into a ChromatogramMapDataDictionary; empty bytes give nothing (an empty std::any).
  Expected<std::any> reverseTransformedValue(std::span<const std::uint8_t> bytes) const override;
};

}  // namespace tessivane

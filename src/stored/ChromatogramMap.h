// ChromatogramMap - a stored two-dimensional intensity map of a chromatogram or a chromatogram group.
//
// Typed accessors over the model description (TessivaneModel); objects belong to their context.
#pragma once

#include <optional>
#include <string_view>

#include "stored/ArchivedBytes.h"
#include "stored/StoredObject.h"

namespace tessivane {

class Chromatogram;
class ChromatogramGroup;
class DataCollection;

class ChromatogramMap : public StoredObject {
public:
  struct Keys {
    static constexpr std::string_view mapData = "mapData";
    static constexpr std::string_view intensityMin = "intensityMin";
    static constexpr std::string_view intensityMax = "intensityMax";
    static constexpr std::string_view chromatogram = "chromatogram";
    static constexpr std::string_view chromatogramGroup = "chromatogramGroup";
    static constexpr std::string_view dataCollection = "dataCollection";
  };
  using StoredObject::StoredObject;

  std::optional<ArchivedBytes> mapData() const;
  void setMapData(std::optional<ArchivedBytes> value);
  std::optional<float> intensityMin() const;
  void setIntensityMin(std::optional<float> value);
  std::optional<float> intensityMax() const;
  void setIntensityMax(std::optional<float> value);

  Chromatogram* chromatogram() const;
  void setChromatogram(Chromatogram* value);
  ChromatogramGroup* chromatogramGroup() const;
  void setChromatogramGroup(ChromatogramGroup* value);
  DataCollection* dataCollection() const;
  void setDataCollection(DataCollection* value);
};

}  // namespace tessivane

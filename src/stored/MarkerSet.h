// MarkerSet - a named subset of the markers of one molecular marker group.
//
// Typed accessors over the model description (TessivaneModel); objects belong to their context.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/store/RelationshipSet.h"
#include "stored/StoredObject.h"

namespace tessivane {

class MolecularMarker;
class MolecularMarkerGroup;

class MarkerSet : public StoredObject {
public:
  struct Keys {
    static constexpr std::string_view name = "name";
    static constexpr std::string_view info = "info";
    static constexpr std::string_view molecularMarkerGroup = "molecularMarkerGroup";
    static constexpr std::string_view molecularMarkers = "molecularMarkers";
  };
  using StoredObject::StoredObject;

  std::optional<std::string> name() const;
  void setName(std::optional<std::string> value);
  std::optional<std::string> info() const;
  void setInfo(std::optional<std::string> value);

  MolecularMarkerGroup* molecularMarkerGroup() const;
  void setMolecularMarkerGroup(MolecularMarkerGroup* value);
  std::vector<MolecularMarker*> molecularMarkers() const;
  RelationshipSet mutableMolecularMarkers();
};

}  // namespace tessivane

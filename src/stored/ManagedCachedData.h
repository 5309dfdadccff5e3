// ManagedCachedData - bulky archived data kept for a marker or a marker fragment group, so that its row stays small.
//
// Typed accessors over the model description (TessivaneModel); objects belong to their context.
#pragma once

#include <optional>
#include <string_view>

#include "platform/core/Uuid.h"
#include "platform/core/Value.h"
#include "platform/store/FetchRequest.h"
#include "stored/StoredObject.h"

namespace tessivane {

class MarkerFragmentGroup;
class MolecularMarker;

class ManagedCachedData : public StoredObject {
public:
  struct Keys {
    static constexpr std::string_view associatedObjectID = "associatedObjectID";
    static constexpr std::string_view content = "content";
    static constexpr std::string_view markerFragmentGroup = "markerFragmentGroup";
    static constexpr std::string_view molecularMarker = "molecularMarker";
  };
  static constexpr std::string_view entityName = "ManagedCachedData";
  using StoredObject::StoredObject;

  // A fetch request on the entity.
  static FetchRequest fetchRequest();

  std::optional<Uuid> associatedObjectID() const;
  void setAssociatedObjectID(std::optional<Uuid> value);
  std::optional<Data> content() const;
  void setContent(std::optional<Data> value);

  MarkerFragmentGroup* markerFragmentGroup() const;
  void setMarkerFragmentGroup(MarkerFragmentGroup* value);
  MolecularMarker* molecularMarker() const;
  void setMolecularMarker(MolecularMarker* value);
};

}  // namespace tessivane

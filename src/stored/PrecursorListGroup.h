// PrecursorListGroup - the precursor lists of one fragment-precursor correlation run.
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

class Chromatogram;
class DataCollection;
class MarkerFragmentGroup;
class PrecursorList;

class PrecursorListGroup : public StoredObject {
public:
  struct Keys {
    static constexpr std::string_view name = "name";
    static constexpr std::string_view objectStoreMember = "objectStoreMember";
    static constexpr std::string_view chromatogram = "chromatogram";
    static constexpr std::string_view precursorLists = "precursorLists";
    static constexpr std::string_view dataCollections = "dataCollections";
    static constexpr std::string_view markerFragmentGroup = "markerFragmentGroup";
  };
  using StoredObject::StoredObject;

  std::optional<std::string> name() const;
  void setName(std::optional<std::string> value);
  bool objectStoreMember() const;
  void setObjectStoreMember(bool value);

  Chromatogram* chromatogram() const;
  void setChromatogram(Chromatogram* value);
  std::vector<PrecursorList*> precursorLists() const;
  RelationshipSet mutablePrecursorLists();
  std::vector<DataCollection*> dataCollections() const;
  RelationshipSet mutableDataCollections();
  MarkerFragmentGroup* markerFragmentGroup() const;
  void setMarkerFragmentGroup(MarkerFragmentGroup* value);
};

}  // namespace tessivane

// MarkerFragmentGroup - a set of marker fragments: the fragment ions of a marker or the input of a correlation run.
//
// Typed accessors over the model description (TessivaneModel); objects belong to their context.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/store/RelationshipSet.h"
#include "stored/ArchivedBytes.h"
#include "stored/StoredObject.h"

namespace tessivane {

class DataCollection;
class IonVolumeGroup;
class ManagedCachedData;
class MolecularMarker;
class PrecursorListGroup;

class MarkerFragmentGroup : public StoredObject {
public:
  struct Keys {
    static constexpr std::string_view name = "name";
    static constexpr std::string_view objectStoreMember = "objectStoreMember";
    static constexpr std::string_view markerFragments = "markerFragments";
    static constexpr std::string_view dataCollection = "dataCollection";
    static constexpr std::string_view managedCachedDatas = "managedCachedDatas";
    static constexpr std::string_view molecularMarker = "molecularMarker";
    static constexpr std::string_view precursorListGroup = "precursorListGroup";
    static constexpr std::string_view ionVolumeGroups = "ionVolumeGroups";
  };
  using StoredObject::StoredObject;

  std::optional<std::string> name() const;
  void setName(std::optional<std::string> value);
  bool objectStoreMember() const;
  void setObjectStoreMember(bool value);
  std::optional<ArchivedBytes> markerFragments() const;
  void setMarkerFragments(std::optional<ArchivedBytes> value);

  DataCollection* dataCollection() const;
  void setDataCollection(DataCollection* value);
  std::vector<ManagedCachedData*> managedCachedDatas() const;
  RelationshipSet mutableManagedCachedDatas();
  MolecularMarker* molecularMarker() const;
  void setMolecularMarker(MolecularMarker* value);
  PrecursorListGroup* precursorListGroup() const;
  void setPrecursorListGroup(PrecursorListGroup* value);
  std::vector<IonVolumeGroup*> ionVolumeGroups() const;
  RelationshipSet mutableIonVolumeGroups();
};

}  // namespace tessivane

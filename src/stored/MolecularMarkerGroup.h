// MolecularMarkerGroup - a group of molecular markers characterised together.
//
// Typed accessors over the model description (TessivaneModel); objects belong to their context.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/store/RelationshipSet.h"
#include "stored/StoredObject.h"

namespace tessivane {

class Chromatogram;
class DataCollection;
class IonVolumeGroup;
class MarkerSet;
class MolecularMarker;

class MolecularMarkerGroup : public StoredObject {
public:
  struct Keys {
    static constexpr std::string_view name = "name";
    static constexpr std::string_view numberOfMarkers = "numberOfMarkers";
    static constexpr std::string_view numberOfMarkerFragments = "numberOfMarkerFragments";
    static constexpr std::string_view numberOfMarkerSets = "numberOfMarkerSets";
    static constexpr std::string_view objectStoreMember = "objectStoreMember";
    static constexpr std::string_view molecularMarkers = "molecularMarkers";
    static constexpr std::string_view markerSets = "markerSets";
    static constexpr std::string_view chromatograms = "chromatograms";
    static constexpr std::string_view ionVolumeGroups = "ionVolumeGroups";
    static constexpr std::string_view dataCollection = "dataCollection";
  };
  using StoredObject::StoredObject;

  std::optional<std::string> name() const;
  void setName(std::optional<std::string> value);
  std::optional<std::int64_t> numberOfMarkers() const;
  void setNumberOfMarkers(std::optional<std::int64_t> value);
  std::optional<std::int64_t> numberOfMarkerFragments() const;
  void setNumberOfMarkerFragments(std::optional<std::int64_t> value);
  std::optional<std::int64_t> numberOfMarkerSets() const;
  void setNumberOfMarkerSets(std::optional<std::int64_t> value);
  bool objectStoreMember() const;
  void setObjectStoreMember(bool value);

  std::vector<MolecularMarker*> molecularMarkers() const;
  RelationshipSet mutableMolecularMarkers();
  std::vector<MarkerSet*> markerSets() const;
  RelationshipSet mutableMarkerSets();
  std::vector<Chromatogram*> chromatograms() const;
  RelationshipSet mutableChromatograms();
  std::vector<IonVolumeGroup*> ionVolumeGroups() const;
  RelationshipSet mutableIonVolumeGroups();
  DataCollection* dataCollection() const;
  void setDataCollection(DataCollection* value);

  // Deletion: each marker's cascade first (the markers' dependants), then the group's own, which
  // takes the markers; progress hears "Deleting a molecular marker group".
  BatchDeletionResult willBeDeleted(ProgressManager* progress) override;
  BatchDeletionResult batchDeleteCascadingRelationshipObjects(ProgressManager* progress) override;
};

}  // namespace tessivane

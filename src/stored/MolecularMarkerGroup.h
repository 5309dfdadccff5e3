// MolecularMarkerGroup - a group of molecular markers characterised together.
//
// Typed accessors over the model description (TessivaneModel); objects belong to their context.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Error.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/RelationshipSet.h"
#include "platform/xml/XMLElement.h"
#include "stored/StoredObject.h"

namespace tessivane {

class Chromatogram;
class ChromatogramSpectrum;
class DataCollection;
class IonVolumeGroup;
class MarkerMultipleSelectionChromatogramOperation;
class MarkerSet;
class MolecularMarker;
class ProteinGroup;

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

  // Texts and rows of the library (markers/MolecularMarkerGroupDescriptions.cpp); the texts read
  // the stored counts.
  std::string kindOfObject() const override { return "Molecular Marker Group"; }
  std::string objectName() const override { return name().value_or(std::string()); }
  void setObjectName(std::string name) override { setName(std::move(name)); }
  // "<s> marker sets, <m> markers with <f> fragments", each part only where it has a count above
  // 0 (the markers always); empty without markers.
  std::string objectDescription() const override;
  // "(<markers> - <fragments>)".
  std::string shortObjectDescription() const override;
  // Name (editable), number of marker sets (when there are any), of markers and of fragments, and
  // the names of the chromatograms (when there are any).
  std::vector<PropertyDescriptor> propertiesDescription() override;

  // "MolecularMarkerGroup" in the program's XML namespace: name, counts, the element of each
  // marker set, then those of the markers in no set; and its document type declarations.
  XMLElement xmlDescription();
  static std::vector<std::string> dtdDescription();
  // The stored counts; a count of 0 (or none) is counted first (refreshMembersCount), so a stale
  // count other than 0 stays until refreshMembersCount runs.
  std::optional<std::int64_t> numberOfMarkers();
  void setNumberOfMarkers(std::optional<std::int64_t> value);
  std::optional<std::int64_t> numberOfMarkerFragments();
  void setNumberOfMarkerFragments(std::optional<std::int64_t> value);
  std::optional<std::int64_t> numberOfMarkerSets();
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

  // Stores the counts of markers, of their fragments and of marker sets.
  void refreshMembersCount();
  // The ion volumes of the markers' fragment groups, over all their chromatograms.
  std::int64_t numberOfFragmentIonVolumes() const;
  // By ascending object ID hash.
  std::vector<MolecularMarker*> sortedMolecularMarkers() const;
  std::vector<MarkerSet*> sortedMarkerSets() const;

  // The group's ion volume group of the chromatogram (the same stored chromatogram); nullptr for
  // none. Creates nothing.
  IonVolumeGroup* ionVolumeGroupForChromatogram(const Chromatogram* chromatogram) const;
  // The markers' correlation spectra of the chromatogram; none without chromatogram.
  std::optional<std::vector<ChromatogramSpectrum*>> correlationSpectraForChromatogram(
      const Chromatogram* chromatogram) const;
  // Deletes the group's ion volume group of the chromatogram, when there is one.
  void removeQuantitiesForChromatogram(const Chromatogram* chromatogram);

  // A new group named with " copy" holding copies of the sets and markers: each marker is copied
  // once, and the copied sets share the copies as the sets share the markers. No chromatograms,
  // quantities or data collection.
  [[nodiscard]] Expected<MolecularMarkerGroup*> objectStoreCopy();
  // Starts the characterisation of the markers in those of chromatograms that were acquired with
  // parallel fragmentation, on the default queue with a progress display and a completion that
  // tells the user the outcome. When a chromatogram has several precursor selections the user is
  // asked for the time width first; nothing is deleted or started before the answer, and nothing
  // after a cancellation. deletingCurrentSpectra deletes the markers' correlation spectra of all
  // the chromatograms given, right before the start. Answers the operation (queued, or to be
  // queued once the width is confirmed), or null when nothing is started: no chromatograms, none
  // with parallel fragmentation (the user is told), a failed save (the user is told), or no
  // characterisation in this program. Call on the main thread with the group in the main context.
  std::shared_ptr<MarkerMultipleSelectionChromatogramOperation> characterizeMarkersInChromatograms(
      const std::vector<Chromatogram*>& chromatograms, bool deletingCurrentSpectra);

  // A new protein group (not saved) with one protein per marker set and one for the markers in no
  // set, and one peptide per marker.
  [[nodiscard]] Expected<ProteinGroup*> createProteinGroup();

  static FetchRequest fetchRequest() { return FetchRequest{.entityName = "MolecularMarkerGroup"}; }

protected:
  std::span<const std::string_view> keysAffectingValueForKey(std::string_view key) const override;
};

}  // namespace tessivane

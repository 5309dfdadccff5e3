// MarkerSet - a named subset of the markers of one molecular marker group.
//
// Typed accessors over the model description (TessivaneModel); objects belong to their context.
// A set answers one quantity per chromatogram from its markers' quantities, scores how well it was
// detected there, and describes itself as XML, as DTD declarations and as a row of text for the
// exports of its marker group. Used on its context's thread.
#pragma once

#include <cstdint>
#include <optional>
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
class MolecularMarker;
class MolecularMarkerGroup;
class MolecularReferenceGroup;
class NumberFormatter;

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

  // Detection types, shared with the markers (MolecularMarker::detectionTypeInChromatogram).
  static constexpr int detectedGood = 0;
  static constexpr int detectedLikely = 1;
  static constexpr int detectedUnlikely = 2;
  static constexpr int detectedNone = 3;
  // "good", "likely", "unlikely"; "none" for 3 and any other value.
  static std::string_view detectionTypeWord(int type);

  std::int64_t numberOfMarkers() const { return static_cast<std::int64_t>(molecularMarkers().size()); }

  // ---- per chromatogram (0, or type 3, without chromatogram); a reference group makes the
  // markers' quantities relative to it.
  // By the user default "proteinQuantityByNormalizedPeptideSum": the normalised sum, else the
  // average of the top three.
  double quantityForChromatogram(const Chromatogram* chromatogram,
                                 const MolecularReferenceGroup* referenceGroup = nullptr) const;
  // The mean of the markers' positive quantities; 0 when none is positive.
  double sumOfAllMarkerQuantitiesNormalizedToNumberOfMarkersForChromatogram(
      const Chromatogram* chromatogram, const MolecularReferenceGroup* referenceGroup = nullptr) const;
  // The mean of the (at most) three largest positive marker quantities; 0 when none is positive.
  double averageOfTopThreeMarkersForChromatogram(const Chromatogram* chromatogram,
                                                 const MolecularReferenceGroup* referenceGroup = nullptr) const;
  // The mean of the markers' detection scores; 0 without markers.
  double detectionScoreInChromatogram(const Chromatogram* chromatogram) const;
  // 0 with two or more markers of type 0 or 1; else 2 when a marker has type 0, 1 or 2; else 3.
  int detectionTypeInChromatogram(const Chromatogram* chromatogram) const;

  // ---- descriptions
  // "MarkerSet" in the process's XML namespace: "name", "info", "numberOfMolecularMarkers", then
  // the element of each marker.
  XMLElement xmlDescription() const;
  static std::vector<std::string> dtdDescription();
  // Tab-led fields without line end: name, info, number of markers, then per chromatogram its
  // quantity, the quantity relative to its reference group (only with one) and the detection word.
  std::string descriptionAsTextWithSortedChromatograms(const std::vector<Chromatogram*>& chromatograms,
                                                       const NumberFormatter& quantityFormatter) const;

  // A new set with the name and info (unchanged) and copies of the markers; no marker group.
  [[nodiscard]] Expected<MarkerSet*> objectStoreCopy();

  // Key-value access: a key beginning with "self_" answers the set itself (the per-chromatogram
  // columns of the set table bind to such keys).
  static bool isSelfKey(std::string_view key) { return key.starts_with("self_"); }

  static FetchRequest fetchRequest() { return FetchRequest{.entityName = "MarkerSet"}; }
};

}  // namespace tessivane

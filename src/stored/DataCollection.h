// DataCollection - a user's working set of stored objects with the saved state of its panes.
//
// Typed accessors over the model description (TessivaneModel); objects belong to their context.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Value.h"
#include "platform/store/RelationshipSet.h"
#include "stored/ArchivedBytes.h"
#include "stored/StoredObject.h"

namespace tessivane {

class Chromatogram;
class ChromatogramAlignment;
class ChromatogramGroup;
class ChromatogramMap;
class DatabaseSearchJoin;
class DatabaseSearchResult;
class IonGroup;
class MarkerFragmentGroup;
class MolecularMarkerGroup;
class MolecularReferenceGroup;
class NormIonGroup;
class PrecursorListGroup;
class ProteinGroup;
class Sequence;
class SpectrumSingle;
class SpectrumView;

class DataCollection : public StoredObject {
public:
  struct Keys {
    static constexpr std::string_view name = "name";
    static constexpr std::string_view info = "info";
    static constexpr std::string_view destinedForDeletion = "destinedForDeletion";
    static constexpr std::string_view visibleViewsData = "visibleViewsData";
    static constexpr std::string_view hiddenViewsData = "hiddenViewsData";
    static constexpr std::string_view spectra = "spectra";
    static constexpr std::string_view chromatograms = "chromatograms";
    static constexpr std::string_view ionGroups = "ionGroups";
    static constexpr std::string_view databaseSearchResults = "databaseSearchResults";
    static constexpr std::string_view sequences = "sequences";
    static constexpr std::string_view chromatogramGroups = "chromatogramGroups";
    static constexpr std::string_view normIonGroups = "normIonGroups";
    static constexpr std::string_view markerFragmentGroups = "markerFragmentGroups";
    static constexpr std::string_view molecularMarkerGroups = "molecularMarkerGroups";
    static constexpr std::string_view molecularReferenceGroups = "molecularReferenceGroups";
    static constexpr std::string_view proteinGroups = "proteinGroups";
    static constexpr std::string_view databaseSearchJoins = "databaseSearchJoins";
    static constexpr std::string_view precursorListGroups = "precursorListGroups";
    static constexpr std::string_view spectrumViews = "spectrumViews";
    static constexpr std::string_view chromatogramMaps = "chromatogramMaps";
    static constexpr std::string_view chromatogramAlignments = "chromatogramAlignments";
  };
  using StoredObject::StoredObject;

  std::optional<std::string> name() const;
  void setName(std::optional<std::string> value);
  std::optional<ArchivedBytes> info() const;
  void setInfo(std::optional<ArchivedBytes> value);
  bool destinedForDeletion() const;
  void setDestinedForDeletion(bool value);
  std::optional<Data> visibleViewsData() const;
  void setVisibleViewsData(std::optional<Data> value);
  std::optional<Data> hiddenViewsData() const;
  void setHiddenViewsData(std::optional<Data> value);

  std::vector<SpectrumSingle*> spectra() const;
  RelationshipSet mutableSpectra();
  std::vector<Chromatogram*> chromatograms() const;
  RelationshipSet mutableChromatograms();
  std::vector<IonGroup*> ionGroups() const;
  RelationshipSet mutableIonGroups();
  std::vector<DatabaseSearchResult*> databaseSearchResults() const;
  RelationshipSet mutableDatabaseSearchResults();
  std::vector<Sequence*> sequences() const;
  RelationshipSet mutableSequences();
  std::vector<ChromatogramGroup*> chromatogramGroups() const;
  RelationshipSet mutableChromatogramGroups();
  std::vector<NormIonGroup*> normIonGroups() const;
  RelationshipSet mutableNormIonGroups();
  std::vector<MarkerFragmentGroup*> markerFragmentGroups() const;
  RelationshipSet mutableMarkerFragmentGroups();
  std::vector<MolecularMarkerGroup*> molecularMarkerGroups() const;
  RelationshipSet mutableMolecularMarkerGroups();
  std::vector<MolecularReferenceGroup*> molecularReferenceGroups() const;
  RelationshipSet mutableMolecularReferenceGroups();
  std::vector<ProteinGroup*> proteinGroups() const;
  RelationshipSet mutableProteinGroups();
  std::vector<DatabaseSearchJoin*> databaseSearchJoins() const;
  RelationshipSet mutableDatabaseSearchJoins();
  std::vector<PrecursorListGroup*> precursorListGroups() const;
  RelationshipSet mutablePrecursorListGroups();
  std::vector<SpectrumView*> spectrumViews() const;
  RelationshipSet mutableSpectrumViews();
  std::vector<ChromatogramMap*> chromatogramMaps() const;
  RelationshipSet mutableChromatogramMaps();
  std::vector<ChromatogramAlignment*> chromatogramAlignments() const;
  RelationshipSet mutableChromatogramAlignments();
};

}  // namespace tessivane

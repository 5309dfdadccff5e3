// IonVolumeGroup - the ion volumes (quantities) of one quantified object in one chromatogram.
//
// Typed accessors over the model description (TessivaneModel); objects belong to their context.
#pragma once

#include <optional>
#include <string_view>

#include "stored/ArchivedBytes.h"
#include "stored/StoredObject.h"

namespace tessivane {

class Chromatogram;
class DatabaseSearchJoin;
class DatabaseSearchResult;
class IonGroup;
class MarkerFragmentGroup;
class MolecularMarkerGroup;
class ProteinGroup;

class IonVolumeGroup : public StoredObject {
public:
  struct Keys {
    static constexpr std::string_view ionVolumes = "ionVolumes";
    static constexpr std::string_view chromatogram = "chromatogram";
    static constexpr std::string_view ionGroup = "ionGroup";
    static constexpr std::string_view databaseSearchResult = "databaseSearchResult";
    static constexpr std::string_view databaseSearchJoin = "databaseSearchJoin";
    static constexpr std::string_view proteinGroup = "proteinGroup";
    static constexpr std::string_view molecularMarkerGroup = "molecularMarkerGroup";
    static constexpr std::string_view markerFragmentGroup = "markerFragmentGroup";
  };
  using StoredObject::StoredObject;

  std::optional<ArchivedBytes> ionVolumes() const;
  void setIonVolumes(std::optional<ArchivedBytes> value);

  Chromatogram* chromatogram() const;
  void setChromatogram(Chromatogram* value);
  IonGroup* ionGroup() const;
  void setIonGroup(IonGroup* value);
  DatabaseSearchResult* databaseSearchResult() const;
  void setDatabaseSearchResult(DatabaseSearchResult* value);
  DatabaseSearchJoin* databaseSearchJoin() const;
  void setDatabaseSearchJoin(DatabaseSearchJoin* value);
  ProteinGroup* proteinGroup() const;
  void setProteinGroup(ProteinGroup* value);
  MolecularMarkerGroup* molecularMarkerGroup() const;
  void setMolecularMarkerGroup(MolecularMarkerGroup* value);
  MarkerFragmentGroup* markerFragmentGroup() const;
  void setMarkerFragmentGroup(MarkerFragmentGroup* value);
};

}  // namespace tessivane

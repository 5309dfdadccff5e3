// ChromatogramGroup - chromatograms compared together, with their alignments and normalisations.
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

class Chromatogram;
class ChromatogramAlignment;
class ChromatogramMap;
class ChromatogramNormalization;
class DataCollection;
class DatabaseSearchJoin;
class DatabaseSearchResult;
class IonGroup;
class NormIonGroup;
class ProteinGroup;

class ChromatogramGroup : public StoredObject {
public:
  struct Keys {
    static constexpr std::string_view chromatogramGroupName = "chromatogramGroupName";
    static constexpr std::string_view info = "info";
    static constexpr std::string_view chromatograms = "chromatograms";
    static constexpr std::string_view chromatogramAlignments = "chromatogramAlignments";
    static constexpr std::string_view chromatogramNormalizations = "chromatogramNormalizations";
    static constexpr std::string_view chromatogramMaps = "chromatogramMaps";
    static constexpr std::string_view normIonGroup = "normIonGroup";
    static constexpr std::string_view ionGroups = "ionGroups";
    static constexpr std::string_view databaseSearchResults = "databaseSearchResults";
    static constexpr std::string_view databaseSearchJoins = "databaseSearchJoins";
    static constexpr std::string_view proteinGroups = "proteinGroups";
    static constexpr std::string_view dataCollection = "dataCollection";
  };
  using StoredObject::StoredObject;

  std::optional<std::string> chromatogramGroupName() const;
  void setChromatogramGroupName(std::optional<std::string> value);
  std::optional<ArchivedBytes> info() const;
  void setInfo(std::optional<ArchivedBytes> value);

  std::vector<Chromatogram*> chromatograms() const;
  RelationshipSet mutableChromatograms();
  std::vector<ChromatogramAlignment*> chromatogramAlignments() const;
  RelationshipSet mutableChromatogramAlignments();
  std::vector<ChromatogramNormalization*> chromatogramNormalizations() const;
  RelationshipSet mutableChromatogramNormalizations();
  std::vector<ChromatogramMap*> chromatogramMaps() const;
  RelationshipSet mutableChromatogramMaps();
  NormIonGroup* normIonGroup() const;
  void setNormIonGroup(NormIonGroup* value);
  std::vector<IonGroup*> ionGroups() const;
  RelationshipSet mutableIonGroups();
  std::vector<DatabaseSearchResult*> databaseSearchResults() const;
  RelationshipSet mutableDatabaseSearchResults();
  std::vector<DatabaseSearchJoin*> databaseSearchJoins() const;
  RelationshipSet mutableDatabaseSearchJoins();
  std::vector<ProteinGroup*> proteinGroups() const;
  RelationshipSet mutableProteinGroups();
  DataCollection* dataCollection() const;
  void setDataCollection(DataCollection* value);
};

}  // namespace tessivane

// DatabaseSearchResult - one imported database search with its protein and peptide identifications.
//
// Typed accessors over the model description (TessivaneModel); objects belong to their context.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Uuid.h"
#include "platform/store/RelationshipSet.h"
#include "stored/StoredObject.h"

namespace tessivane {

class Chromatogram;
class ChromatogramGroup;
class DataCollection;
class DatabaseSearchJoin;
class IonVolumeGroup;
class PeptideID;
class ProteinID;

class DatabaseSearchResult : public StoredObject {
public:
  struct Keys {
    static constexpr std::string_view databaseSearchResultName = "databaseSearchResultName";
    static constexpr std::string_view typeOfSearchEngine = "typeOfSearchEngine";
    static constexpr std::string_view rawFileName = "rawFileName";
    static constexpr std::string_view resultURLString = "resultURLString";
    static constexpr std::string_view numberOfProteins = "numberOfProteins";
    static constexpr std::string_view numberOfPeptides = "numberOfPeptides";
    static constexpr std::string_view idTag = "idTag";
    static constexpr std::string_view destinedForDeletion = "destinedForDeletion";
    static constexpr std::string_view proteinID = "proteinID";
    static constexpr std::string_view peptideID = "peptideID";
    static constexpr std::string_view chromatogram = "chromatogram";
    static constexpr std::string_view chromatogramGroup = "chromatogramGroup";
    static constexpr std::string_view databaseSearchJoins = "databaseSearchJoins";
    static constexpr std::string_view dataCollections = "dataCollections";
    static constexpr std::string_view ionVolumeGroups = "ionVolumeGroups";
  };
  using StoredObject::StoredObject;

  std::optional<std::string> databaseSearchResultName() const;
  void setDatabaseSearchResultName(std::optional<std::string> value);
  std::optional<std::string> typeOfSearchEngine() const;
  void setTypeOfSearchEngine(std::optional<std::string> value);
  std::optional<std::string> rawFileName() const;
  void setRawFileName(std::optional<std::string> value);
  std::optional<std::string> resultURLString() const;
  void setResultURLString(std::optional<std::string> value);
  std::optional<std::int64_t> numberOfProteins() const;
  void setNumberOfProteins(std::optional<std::int64_t> value);
  std::optional<std::int64_t> numberOfPeptides() const;
  void setNumberOfPeptides(std::optional<std::int64_t> value);
  std::optional<Uuid> idTag() const;
  void setIdTag(std::optional<Uuid> value);
  bool destinedForDeletion() const;
  void setDestinedForDeletion(bool value);

  std::vector<ProteinID*> proteinID() const;
  RelationshipSet mutableProteinID();
  std::vector<PeptideID*> peptideID() const;
  RelationshipSet mutablePeptideID();
  Chromatogram* chromatogram() const;
  void setChromatogram(Chromatogram* value);
  ChromatogramGroup* chromatogramGroup() const;
  void setChromatogramGroup(ChromatogramGroup* value);
  std::vector<DatabaseSearchJoin*> databaseSearchJoins() const;
  RelationshipSet mutableDatabaseSearchJoins();
  std::vector<DataCollection*> dataCollections() const;
  RelationshipSet mutableDataCollections();
  std::vector<IonVolumeGroup*> ionVolumeGroups() const;
  RelationshipSet mutableIonVolumeGroups();

  // Deletion: the peptide identifications go first, then the rest of the cascade; progress hears
  // "Deleting a database search".
  BatchDeletionResult willBeDeleted(ProgressManager* progress) override;
  BatchDeletionResult batchDeleteCascadingRelationshipObjects(ProgressManager* progress) override;
};

}  // namespace tessivane

// DatabaseSearchJoin - a join of several database search results (a search group) that answers like one result.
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

class ChromatogramGroup;
class DataCollection;
class DatabaseSearchResult;
class IonVolumeGroup;
class PeptideIDJoined;
class ProteinIDJoined;

class DatabaseSearchJoin : public StoredObject {
public:
  struct Keys {
    static constexpr std::string_view name = "name";
    static constexpr std::string_view idTag = "idTag";
    static constexpr std::string_view numberOfDatabaseSearches = "numberOfDatabaseSearches";
    static constexpr std::string_view numberOfProteins = "numberOfProteins";
    static constexpr std::string_view numberOfPeptides = "numberOfPeptides";
    static constexpr std::string_view objectStoreMember = "objectStoreMember";
    static constexpr std::string_view destinedForDeletion = "destinedForDeletion";
    static constexpr std::string_view databaseSearchResults = "databaseSearchResults";
    static constexpr std::string_view proteinIDsJoined = "proteinIDsJoined";
    static constexpr std::string_view peptideIDsJoined = "peptideIDsJoined";
    static constexpr std::string_view ionVolumeGroups = "ionVolumeGroups";
    static constexpr std::string_view chromatogramGroup = "chromatogramGroup";
    static constexpr std::string_view dataCollections = "dataCollections";
  };
  using StoredObject::StoredObject;

  std::optional<std::string> name() const;
  void setName(std::optional<std::string> value);
  std::optional<Uuid> idTag() const;
  void setIdTag(std::optional<Uuid> value);
  std::optional<std::int64_t> numberOfDatabaseSearches() const;
  void setNumberOfDatabaseSearches(std::optional<std::int64_t> value);
  std::optional<std::int64_t> numberOfProteins() const;
  void setNumberOfProteins(std::optional<std::int64_t> value);
  std::optional<std::int64_t> numberOfPeptides() const;
  void setNumberOfPeptides(std::optional<std::int64_t> value);
  bool objectStoreMember() const;
  void setObjectStoreMember(bool value);
  bool destinedForDeletion() const;
  void setDestinedForDeletion(bool value);

  std::vector<DatabaseSearchResult*> databaseSearchResults() const;
  RelationshipSet mutableDatabaseSearchResults();
  std::vector<ProteinIDJoined*> proteinIDsJoined() const;
  RelationshipSet mutableProteinIDsJoined();
  std::vector<PeptideIDJoined*> peptideIDsJoined() const;
  RelationshipSet mutablePeptideIDsJoined();
  std::vector<IonVolumeGroup*> ionVolumeGroups() const;
  RelationshipSet mutableIonVolumeGroups();
  ChromatogramGroup* chromatogramGroup() const;
  void setChromatogramGroup(ChromatogramGroup* value);
  std::vector<DataCollection*> dataCollections() const;
  RelationshipSet mutableDataCollections();

  // Deletion: the joined peptide identifications go first (those of the joined proteins are not
  // reached through them), then the rest of the cascade; progress hears "Deleting a database group".
  BatchDeletionResult willBeDeleted(ProgressManager* progress) override;
  BatchDeletionResult batchDeleteCascadingRelationshipObjects(ProgressManager* progress) override;
};

}  // namespace tessivane

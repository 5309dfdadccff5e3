// DatabaseSearchJoin - a join of several database search results (a search group) that answers like one result.
//
// Typed accessors over the model description (TessivaneModel) and the texts and property rows the
// library shows; joining and its counters come with the join's own operations. Objects belong to
// their context and are used on its queue.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/PropertyDescriptor.h"
#include "platform/core/Uuid.h"
#include "platform/store/RelationshipSet.h"
#include "stored/StoredObject.h"

namespace tessivane {

class Chromatogram;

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

  // Texts and rows of the library. The descriptions read the stored counters.
  std::string kindOfObject() const override { return "Database Search Group"; }
  std::string objectName() const override { return name().value_or(std::string()); }
  void setObjectName(std::string name) override { setName(std::move(name)); }
  std::string objectDescription() const override;
  std::string shortObjectDescription() const override;
  // The short description, after the name and a blank when there is a name.
  std::string contentName() const;
  // Name (editable), live counts of the joined proteins and peptides, the member results, the
  // chromatogram group and its chromatograms. Built anew on each call; the rows answer nothing once
  // the join is gone.
  std::vector<PropertyDescriptor> propertiesDescription() override;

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
  // The member of ionVolumeGroups whose chromatogram is this very object; nullptr for none.
  IonVolumeGroup* ionVolumeGroupForChromatogram(const Chromatogram* chromatogram) const;
  RelationshipSet mutableIonVolumeGroups();
  ChromatogramGroup* chromatogramGroup() const;
  void setChromatogramGroup(ChromatogramGroup* value);
  std::vector<DataCollection*> dataCollections() const;
  RelationshipSet mutableDataCollections();

  // Deletion: the joined peptide identifications go first (those of the joined proteins are not
  // reached through them), then the rest of the cascade; progress hears "Deleting a database group".
  BatchDeletionResult willBeDeleted(ProgressManager* progress) override;
  BatchDeletionResult batchDeleteCascadingRelationshipObjects(ProgressManager* progress) override;

protected:
  std::span<const std::string_view> keysAffectingValueForKey(std::string_view key) const override;
};

}  // namespace tessivane

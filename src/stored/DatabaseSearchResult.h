// DatabaseSearchResult - one imported database search with its protein and peptide identifications.
//
// Typed accessors over the model description (TessivaneModel), the name and member counters, the
// copy and the texts and property rows shown in the library. Merging results lies in
// identifications/SearchResultMerging.h. Objects belong to their context and are used on its queue.
//
// The stored counters numberOfProteins and numberOfPeptides are what refreshMembersCount last
// counted; the descriptions show them, while name() counts the members live.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/PropertyDescriptor.h"
#include "platform/core/Error.h"
#include "platform/core/Uuid.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/RelationshipSet.h"
#include "platform/xml/XMLElement.h"
#include "stored/StoredObject.h"

namespace tessivane {

class Chromatogram;
class ChromatogramGroup;
class DataCollection;
class DatabaseSearchJoin;
class IonVolumeGroup;
class Operation;
class PeptideID;
class PeptideQuantification;
class ProteinGroup;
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

  // The setters that setting by key runs (SetterRules).
  const SetterRules* setterRules() const override;

  static constexpr std::string_view entityName = "DatabaseSearchResult";
  static FetchRequest fetchRequest();

  // The stored name; the empty string when none is stored.
  std::string databaseSearchResultName() const;
  // Stores value only when it differs from the stored name (a stored none always differs), so
  // setting the same name again changes nothing and tells no observer.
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

  // "<name> (<p> proteins, <q> peptides)" with the live member counts; the parenthesis alone
  // while the name is empty.
  std::string name() const;
  // Sets numberOfProteins and then numberOfPeptides to the member counts.
  void refreshMembersCount();
  // A new result in the same context with the attributes (and idTag) of this one, named "<name>
  // copy", and copies of its proteins with their peptides (a peptide shared by k proteins is copied
  // k times; peptides of no protein are not copied). Links to runs, groups, joins, collections and
  // quantities are not copied; the counters are this result's. "dataLibraryChanged" is posted for
  // the copy once the main queue is idle.
  [[nodiscard]] Expected<DatabaseSearchResult*> objectStoreCopy();
  // A new, unsaved protein group of the protein identifications and their peptide identifications
  // (identifications/ProteinGroupBuilding.cpp), named after the result.
  [[nodiscard]] Expected<ProteinGroup*> createProteinGroup();

  // The element of the protein quantitation XML (identifications/IdentificationXMLDescriptions.cpp):
  // the result's name, raw file, search engine, stored counts and URL, and its protein
  // identifications' elements (left out by xmlDescriptionWithoutProteins); its declarations.
  XMLElement xmlDescription() const;
  XMLElement xmlDescriptionWithoutProteins() const;
  static std::vector<std::string> dtdDescription();

  // Texts and rows of the library.
  std::string kindOfObject() const override { return "Database Search Result"; }
  std::string objectName() const override { return databaseSearchResultName(); }
  void setObjectName(std::string name) override { setDatabaseSearchResultName(std::move(name)); }
  std::string objectDescription() const override;
  std::string shortObjectDescription() const override;
  // Name (editable), counts, raw file name (editable), search engine, chromatogram, chromatogram
  // group and its chromatograms, as far as there is something to show. Built anew on each call;
  // the rows find the result again by its ID and answer nothing once it is gone.
  std::vector<PropertyDescriptor> propertiesDescription() override;
  bool dataDependentSelectorIsVisible() const { return false; }
  bool parallelFragmentation() const { return false; }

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
  // The member of ionVolumeGroups whose chromatogram is this very object; nullptr for none.
  IonVolumeGroup* ionVolumeGroupForChromatogram(const Chromatogram* chromatogram) const;
  RelationshipSet mutableIonVolumeGroups();

  // ---- Undoing quantification (main context; identifications/SearchResultLinks.cpp) ----
  // The chromatograms of the ion volume groups, each once.
  std::vector<Chromatogram*> allIonVolumeChromatograms() const;
  // Deletes the ion volume group of chromatogram and removes each protein's own quantity there;
  // quantities with respect to a reference object stay. Nothing for none; nothing is saved.
  void removeQuantitiesForChromatogram(Chromatogram* chromatogram);
  // Deletes every ion volume group and removes the proteins' quantities (all keys) for their
  // chromatograms. The links stay; nothing is saved.
  void removeQuantifications();
  // Unlinks the chromatogram group first (its error stops the rest), deletes every ion volume
  // group, clears what the correlation measured on the peptide identifications (fragment spectra,
  // elution time, m/z), recomputes the proteins' quantities for the linked chromatogram and
  // unlinks it; saves (error 139 when the save fails).
  [[nodiscard]] Expected<void> unlinkFromAllChromatograms();
  // Deletes the ion volume groups of the group's other chromatograms, recomputes the proteins'
  // quantities there and unlinks the group; saves, also without a group (error 139).
  [[nodiscard]] Expected<void> unlinkFromChromatogramGroup();

  // ---- Linking (main thread, main context; identifications/SearchResultLinkActions.cpp) ----
  // Links the chromatogram, saves and starts on the default queue, through the process's link
  // launcher, the correlation of the peptide identifications with its fragment spectra
  // (DatabaseSearchDataCorrelation), or, when the user chooses so on re-linking the chromatogram
  // already linked, only their quantification there (PeptideQuantification). Before that,
  // deletingCurrentQuantities unlinks from all chromatograms (correlation) or removes the
  // quantifications (quantification only), and a link to another chromatogram is undone; a failed
  // unlink stops the link with its error. Error 53 when the save fails. The completion tells the
  // user the outcome. Answers the started operation; nullptr without chromatogram.
  [[nodiscard]] Expected<std::shared_ptr<Operation>> linkToChromatogram(Chromatogram* chromatogram,
                                                                      bool deletingCurrentQuantities,
                                                                      bool keepRetentionTimesStatic);
  // Links the chromatogram group (unlinking another one first), which must hold the linked
  // chromatogram, saves the group's context and starts the quantification of the peptide
  // identifications in its chromatograms; all quantities go first when deletingCurrentQuantities.
  // Errors 44 without group, 45 without a linked chromatogram, 46 when the group does not hold it,
  // 47 when the save fails. The completion tells only failures.
  [[nodiscard]] Expected<std::shared_ptr<PeptideQuantification>> linkToChromatogramGroup(
      ChromatogramGroup* group, bool deletingCurrentQuantities, bool keepRetentionTimesStatic);

  // Deletion: the peptide identifications go first, then the rest of the cascade; progress hears
  // "Deleting a database search".
  BatchDeletionResult willBeDeleted(ProgressManager* progress) override;
  BatchDeletionResult batchDeleteCascadingRelationshipObjects(ProgressManager* progress) override;

protected:
  void awakeFromInsert() override;
  std::span<const std::string_view> keysAffectingValueForKey(std::string_view key) const override;
};

}  // namespace tessivane

// DatabaseSearchJoin - a join of several database search results (a search group) that answers like one result.
//
// Typed accessors over the model description (TessivaneModel), the texts and property rows the
// library shows, the joining and unjoining of search results (identifications/SearchResultJoining.cpp)
// and the member counters. Objects belong to their context and are used on its queue.
//
// Every protein and peptide identification of the member results is represented once in the join,
// as a ProteinIDJoined with its PeptideIDJoined, where identifications of different results that
// are identical (identifications/IdentificationIdentity.h) collapse into one joined object.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/PropertyDescriptor.h"
#include "platform/core/Error.h"
#include "platform/store/FetchRequest.h"
#include "platform/core/Uuid.h"
#include "platform/store/RelationshipSet.h"
#include "platform/xml/XMLElement.h"
#include "stored/StoredObject.h"

namespace tessivane {

class Chromatogram;

class ChromatogramGroup;
class DataCollection;
class DatabaseSearchDataCorrelation;
class DatabaseSearchResult;
class IonVolumeGroup;
class PeptideID;
class PeptideIDJoined;
class PeptideQuantification;
class ProteinGroup;
class ProteinID;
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

  static constexpr std::string_view entityName = "DatabaseSearchJoin";
  static FetchRequest fetchRequest();

  // The element of the protein quantitation XML, "DatabaseSearchResultGroup"
  // (identifications/IdentificationXMLDescriptions.cpp): name, stored counts, the member results
  // without their proteins and the joined proteins (left out by xmlDescriptionWithoutProteins); its
  // declarations.
  XMLElement xmlDescription() const;
  XMLElement xmlDescriptionWithoutProteins() const;
  static std::vector<std::string> dtdDescription();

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
  // The counters: the stored value, recounted (refreshMembersCount) when it reads 0 or none, so an
  // empty join recounts at every read. The descriptions read the stored values alone.
  std::int64_t numberOfDatabaseSearches();
  std::optional<std::int64_t> storedNumberOfDatabaseSearches() const;
  void setNumberOfDatabaseSearches(std::optional<std::int64_t> value);
  std::int64_t numberOfProteins();
  std::optional<std::int64_t> storedNumberOfProteins() const;
  void setNumberOfProteins(std::optional<std::int64_t> value);
  std::int64_t numberOfPeptides();
  std::optional<std::int64_t> storedNumberOfPeptides() const;
  void setNumberOfPeptides(std::optional<std::int64_t> value);
  // Sets the counters from the relationships: peptides, proteins, then search results (each only
  // where it differs from the stored count).
  void refreshMembersCount();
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

  // ---- Undoing quantification (main context; identifications/SearchJoinLinks.cpp) ----
  // The chromatograms of the ion volume groups, each once.
  std::vector<Chromatogram*> allIonVolumeChromatograms() const;
  // Deletes the ion volume group of chromatogram and removes each protein's own quantity there;
  // quantities with respect to a reference object stay. Nothing for none; nothing is saved.
  void removeQuantitiesForChromatogram(Chromatogram* chromatogram);
  // Deletes every ion volume group and removes the proteins' quantities (all keys) for their
  // chromatograms. The links stay; nothing is saved.
  void removeQuantifications();
  // Starts the correlation of the joined peptides with the chromatogram's fragment spectra and
  // their quantification there (DatabaseSearchDataCorrelation, on the default queue); the link of
  // that chromatogram is undone first when deletingCurrentQuantities. Saves first (error 53); the
  // completion saves, recomputes the joined proteins' quantities there and tells the count.
  // Answers the started operation; nullptr without chromatogram.
  [[nodiscard]] Expected<std::shared_ptr<DatabaseSearchDataCorrelation>> linkToChromatogram(
      Chromatogram* chromatogram, bool deletingCurrentQuantities, bool keepRetentionTimesStatic);
  // Links the chromatogram group (unlinking another one first) and starts the quantification of the
  // joined peptides in its chromatograms (PeptideQuantification); all quantities go first when
  // deletingCurrentQuantities. Error 44 without group, 47 when the save before fails. The
  // completion saves and reports only failures.
  [[nodiscard]] Expected<std::shared_ptr<PeptideQuantification>> linkToChromatogramGroup(
      ChromatogramGroup* group, bool deletingCurrentQuantities, bool keepRetentionTimesStatic);
  // Undoes the correlation in one chromatogram: the joined peptides of its raw file (none for no or
  // an empty raw file name) lose their fragment spectra and measured elution time and m/z, its ion
  // volume group is deleted and the quantities of those peptides' proteins there recomputed; saves
  // (error 151). False, with nothing changed, without chromatogram.
  [[nodiscard]] Expected<bool> unlinkFromChromatogram(Chromatogram* chromatogram);
  // Deletes the ion volume groups of the group's chromatograms, recomputes the joined proteins'
  // quantities there and unlinks the group; saves, also without a group (error 139).
  [[nodiscard]] Expected<void> unlinkFromChromatogramGroup();
  // Unlinks the chromatogram group first (its error stops the rest), deletes every ion volume
  // group, removes the joined proteins' quantities for those groups' chromatograms and clears what
  // the correlation measured on every joined peptide; saves (error 139).
  [[nodiscard]] Expected<void> unlinkFromAllChromatograms();

  // What a search result answers, for code that works on either: the joined identifications, and
  // no chromatogram (a join has none of its own; setting one does nothing).
  std::vector<ProteinIDJoined*> proteinID() const { return proteinIDsJoined(); }
  std::vector<PeptideIDJoined*> peptideID() const { return peptideIDsJoined(); }
  Chromatogram* chromatogram() const { return nullptr; }
  void setChromatogram(Chromatogram*) {}
  // The chromatograms of the chromatogram group and the chromatogram of every member result that
  // has one, each once.
  std::vector<Chromatogram*> allLinkedChromatograms() const;

  // ---- Joining (identifications/SearchResultJoining.cpp) ---------------------------------------
  // Joining runs later, as operations on the main queue, and saves nothing; unjoining runs later,
  // as a block on the join's context queue, and saves before and after. A caller that reads the
  // counters right after one of these calls sees the state before the work.
  using JoinCompletion = std::function<void()>;
  // Joins each result (null ones are passed over); completion, when given, runs once per result.
  void addDatabaseSearchResultsToJoinWithCompletionHandler(const std::vector<DatabaseSearchResult*>& results,
                                                           const JoinCompletion& completion);
  // Schedules the joining of result, then completion (also when result is a member already). A
  // null result does nothing. A result deleted before the work runs is passed over.
  void addDatabaseSearchResultToJoinWithCompletionHandler(DatabaseSearchResult* result, JoinCompletion completion);
  void removeDatabaseSearchResultsFromJoin(const std::vector<DatabaseSearchResult*>& results);
  // Schedules the unjoining of result: the joined proteins that no other member holds go with their
  // joined peptides; of a protein another member holds, the joined peptides that none of that
  // member's identical proteins holds. The ion volumes joining copied for the deleted peptides go
  // too, and the joined proteins that lost peptides recount their quantities in every linked
  // chromatogram. A null result does nothing; a failed first save is logged and leaves result joined.
  void removeDatabaseSearchResultFromJoin(DatabaseSearchResult* result);
  // Delete the given joined objects (nothing for none) without saving; the proteins' removal
  // recounts every counter, the peptides' lowers numberOfPeptides by their number.
  void removeJoinedProteins(const std::vector<ProteinIDJoined*>& proteins);
  void removeJoinedPeptides(const std::vector<PeptideIDJoined*>& peptides);
  // The joined protein for protein: with identityTest, the first joined protein identical to it;
  // otherwise, or without one, a new joined protein with protein's attributes. Then its peptide
  // identifications join it. Null for a null protein or an insertion that fails (logged).
  ProteinIDJoined* addProteinIDJoinedWithIdentityTest(ProteinID* protein, bool identityTest);
  // A new joined peptide under joinedProtein with peptide's attributes, reference peptide, fragment
  // spectra, the raw file name of its result and copies of its result's ion volumes; null when
  // either is null, when identityTest finds an identical joined peptide under joinedProtein, or when
  // the insertion fails (logged).
  PeptideIDJoined* addPeptideIDJoinedToProteinIDJoinedWithIdentityTest(PeptideID* peptide,
                                                                       ProteinIDJoined* joinedProtein, bool identityTest);

  // A new join in the same context with this one's attributes, named "<name> copy" (none stays
  // none), with copies of the joined proteins and their peptides and the same member results; ion
  // volume groups, chromatogram group and data collections are not carried over.
  [[nodiscard]] Expected<DatabaseSearchJoin*> objectStoreCopy();

  // A new, unsaved protein group of the joined proteins and their joined peptides
  // (identifications/ProteinGroupBuilding.cpp), named after the join.
  [[nodiscard]] Expected<ProteinGroup*> createProteinGroup();

  // Deletion: the joined peptide identifications go first (those of the joined proteins are not
  // reached through them), then the rest of the cascade; progress hears "Deleting a database group".
  BatchDeletionResult willBeDeleted(ProgressManager* progress) override;
  BatchDeletionResult batchDeleteCascadingRelationshipObjects(ProgressManager* progress) override;

protected:
  void awakeFromInsert() override;
  std::span<const std::string_view> keysAffectingValueForKey(std::string_view key) const override;

private:
  std::int64_t countedValue(std::optional<std::int64_t> (DatabaseSearchJoin::*stored)() const);
};

}  // namespace tessivane

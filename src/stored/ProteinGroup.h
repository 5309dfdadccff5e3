// ProteinGroup - a user's protein group for quantification, with its proteins and peptides.
//
// Typed accessors over the model description (TessivaneModel), the member counts, the copy and the
// texts and property rows shown in the library. Objects belong to their context and are used on its
// queue.
//
// The stored counts numberOfProteins and numberOfPeptides are brought up to date by every save of
// the group (willSave); a count that reads 0 is counted on first use.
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
#include "platform/store/RelationshipSet.h"
#include "platform/xml/XMLElement.h"
#include "stored/StoredObject.h"

namespace tessivane {

class Chromatogram;
class ChromatogramGroup;
class DataCollection;
class IonVolumeGroup;
class Peptide;
class PeptideQuantification;
class Protein;

class ProteinGroup : public StoredObject {
public:
  struct Keys {
    static constexpr std::string_view name = "name";
    static constexpr std::string_view numberOfProteins = "numberOfProteins";
    static constexpr std::string_view numberOfPeptides = "numberOfPeptides";
    static constexpr std::string_view o18LabellingDegree = "o18LabellingDegree";
    static constexpr std::string_view objectStoreMember = "objectStoreMember";
    static constexpr std::string_view proteins = "proteins";
    static constexpr std::string_view chromatogram = "chromatogram";
    static constexpr std::string_view chromatogramGroup = "chromatogramGroup";
    static constexpr std::string_view referenceChromatogram = "referenceChromatogram";
    static constexpr std::string_view dataCollection = "dataCollection";
    static constexpr std::string_view ionVolumeGroups = "ionVolumeGroups";
  };
  using StoredObject::StoredObject;

  static constexpr std::string_view entityName = "ProteinGroup";
  static FetchRequest fetchRequest();

  std::optional<std::string> name() const;
  void setName(std::optional<std::string> value);
  // The stored count; when it is 0 or none, the count of the proteins, stored unless it is 0.
  std::int64_t numberOfProteins();
  void setNumberOfProteins(std::optional<std::int64_t> value);
  // The stored count; when it is 0 or none, the count of all proteins' peptides, stored unless 0.
  std::int64_t numberOfPeptides();
  void setNumberOfPeptides(std::optional<std::int64_t> value);
  // Stores the count of the proteins and the sum of their peptide counts where they differ from
  // the stored counts.
  void refreshMembersCount();
  // In memory: whether the counts are to be refreshed. False after insertion, fetching and every
  // recount.
  bool requiresMembersCount() const { return requiresMembersCount_; }
  void setRequiresMembersCount(bool value) { requiresMembersCount_ = value; }
  // The peptides of all proteins, gathered anew on every call.
  std::vector<Peptide*> peptides() const;

  // A new group in the same context with this one's attributes, named "<name> copy" (none stays
  // none), and copies of all its proteins with their peptides; links to runs, the data collection
  // and quantities are not copied.
  [[nodiscard]] Expected<ProteinGroup*> objectStoreCopy();

  // ---- Building from identifications (identifications/ProteinGroupBuilding.cpp) -----------------
  // Peptides take the elution times, charge state and identification of the search's peptide
  // identification with the same sequence (a DatabaseSearchResult or DatabaseSearchJoin). First the
  // user is asked whether peptides without such an identification are deleted ("Yes", "No",
  // "Cancel"); unless cancelled, answered runs at once (a reset the relation starts from), and the
  // work and then completion run later on the main queue. The group is saved; a failed save and the
  // summary go to the report sink. Nothing for a null search.
  void relateSequencesToDatabaseSearchWithCompletionHandler(StoredObject* search, std::function<void()> completion,
                                                            std::function<void()> answered = {});
  // Every peptide loses its times (0), its charge state (1) and its identifications; then the
  // group's context is saved (a failure is ignored).
  void resetChargeStateAndRetentionTime();
  // A new group, saved, of copies of this group's peptides whose sequences other's peptides share,
  // under copies of their proteins, named "<this name>_<other name>" (a name of 16 or more
  // characters shortened to its first and last 7 around ".."). The work runs later on the main
  // queue, then completion with the new group (null when none was made). Nothing for a null other.
  void newProteinGroupWithIdenticalSequencesOfWithCompletionHandler(ProteinGroup* other,
                                                                    std::function<void(ProteinGroup*)> completion);

  // The element of the protein quantitation XML (identifications/IdentificationXMLDescriptions.cpp):
  // name, counts (the stored ones, else counted; nothing is stored) and the proteins (left out by
  // xmlDescriptionWithoutProteins); its declarations.
  XMLElement xmlDescription() const;
  XMLElement xmlDescriptionWithoutProteins() const;
  static std::vector<std::string> dtdDescription();

  // Texts and rows of the library.
  std::string kindOfObject() const override { return "Protein Group"; }
  std::string objectName() const override { return name().value_or(std::string()); }
  void setObjectName(std::string name) override { setName(std::move(name)); }
  std::string objectDescription() const override;
  std::string shortObjectDescription() const override;
  // "(<p> proteins, <q> peptides)", after the name and a blank when there is a name.
  std::string contentName();
  // Name (editable), counts, 18O labelling degree (editable), chromatogram, chromatogram group and
  // its chromatograms. Built anew on each call; the rows answer nothing once the group is gone.
  std::vector<PropertyDescriptor> propertiesDescription() override;
  std::optional<double> o18LabellingDegree() const;
  void setO18LabellingDegree(std::optional<double> value);
  bool objectStoreMember() const;
  void setObjectStoreMember(bool value);

  std::vector<Protein*> proteins() const;
  RelationshipSet mutableProteins();
  Chromatogram* chromatogram() const;
  void setChromatogram(Chromatogram* value);
  ChromatogramGroup* chromatogramGroup() const;
  void setChromatogramGroup(ChromatogramGroup* value);
  Chromatogram* referenceChromatogram() const;
  void setReferenceChromatogram(Chromatogram* value);
  DataCollection* dataCollection() const;
  void setDataCollection(DataCollection* value);
  std::vector<IonVolumeGroup*> ionVolumeGroups() const;
  // The member of ionVolumeGroups whose chromatogram is this very object; nullptr for none.
  IonVolumeGroup* ionVolumeGroupForChromatogram(const Chromatogram* chromatogram) const;
  RelationshipSet mutableIonVolumeGroups();

  // ---- Undoing quantification (main context; identifications/ProteinGroupLinks.cpp) ----
  // The chromatograms of the ion volume groups, each once.
  std::vector<Chromatogram*> allIonVolumeChromatograms() const;
  // Deletes the ion volume group of chromatogram and removes each protein's own quantity there;
  // quantities with respect to a reference object stay. Nothing for none; nothing is saved.
  void removeQuantitiesForChromatogram(Chromatogram* chromatogram);
  // Deletes every ion volume group and removes the proteins' quantities (all keys) for their
  // chromatograms. The links stay; nothing is saved.
  void removeQuantifications();
  // Unlinks the chromatogram group first (its error stops the rest), deletes every ion volume
  // group, sets every peptide's measured elution time to 0, recomputes the proteins' quantities for
  // the linked chromatogram and unlinks it; saves (error 147 when the save fails).
  [[nodiscard]] Expected<void> unlinkFromAllChromatograms();
  // Deletes the ion volume groups of the group's other chromatograms, recomputes the proteins'
  // quantities there and unlinks the group; saves, also without a group (error 148).
  [[nodiscard]] Expected<void> unlinkFromChromatogramGroup();

  // ---- Linking (main thread, main context; identifications/ProteinGroupLinkActions.cpp) ----
  // Removes the quantifications when deletingCurrentQuantities, unlinks from all chromatograms
  // unless the chromatogram is already the linked one (a failure is ignored), links it, saves
  // (error 146) and starts the quantification of the group's peptides there through the process's
  // link launcher. Once it has ended the user is told the outcome and, after a successful save,
  // asked whether they are the chromatogram's reference peptides. Answers the started operation;
  // nullptr without chromatogram.
  [[nodiscard]] Expected<std::shared_ptr<PeptideQuantification>> linkToChromatogram(Chromatogram* chromatogram,
                                                                                  bool deletingCurrentQuantities,
                                                                                  bool keepRetentionTimesStatic);
  // Links the chromatogram group (unlinking another one first), which must hold the linked
  // chromatogram, saves and starts the quantification of the peptides in its chromatograms; all
  // quantities go first when deletingCurrentQuantities. Errors 48 without group, 49 without a
  // linked chromatogram, 50 when the group does not hold it, 51 when the save fails. The
  // completion tells the outcome.
  [[nodiscard]] Expected<std::shared_ptr<PeptideQuantification>> linkToChromatogramGroup(
      ChromatogramGroup* group, bool deletingCurrentQuantities, bool keepRetentionTimesStatic);

  // Deletion: the peptides of the group's proteins go first (the proteins' own cascade would not
  // reach them once the proteins are batch-deleted); their IDs are not answered. Then the group's
  // cascade. Progress hears "Deleting a protein group".
  BatchDeletionResult willBeDeleted(ProgressManager* progress) override;
  BatchDeletionResult batchDeleteCascadingRelationshipObjects(ProgressManager* progress) override;

protected:
  void awakeFromInsert() override;
  void awakeFromFetch() override;
  void willSave() override;
  std::span<const std::string_view> keysAffectingValueForKey(std::string_view key) const override;

private:
  std::int64_t storedCountOrCount(std::string_view key, std::int64_t count);

  bool requiresMembersCount_ = false;
};

}  // namespace tessivane

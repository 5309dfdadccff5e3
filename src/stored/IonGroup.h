// IonGroup - a named group of chromatographic ions, quantified in a chromatogram or chromatogram group.
//
// Typed accessors over the model description (TessivaneModel); objects belong to their context.
// The ions are kept archived in "ions" and read into memory on first use; every ion of the set
// carries the group's object ID and context. The set is never changed in place: each change
// stores a whole new set as one change of "ions". A value that reaches the attribute by other
// means (set by key, merged from another context) replaces the set in memory. Used on its
// context's thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/PropertyDescriptor.h"
#include "platform/core/Uuid.h"
#include "platform/observe/Subscription.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/RelationshipSet.h"
#include "stored/ArchivedBytes.h"
#include "stored/StoredObject.h"
#include "stored/ions/ChromatographicIon.h"

namespace tessivane {

class Chromatogram;
class ChromatogramGroup;
class DataCollection;
class IonGroupDisplayManager;
class IonQuantification;
class IonVolumeGroup;
class Protein;

class IonGroup : public StoredObject {
public:
  struct Keys {
    static constexpr std::string_view ionGroupName = "ionGroupName";
    static constexpr std::string_view ions = "ions";
    static constexpr std::string_view numberOfIons = "numberOfIons";
    static constexpr std::string_view objectStoreMember = "objectStoreMember";
    static constexpr std::string_view chromatogram = "chromatogram";
    static constexpr std::string_view chromatogramGroup = "chromatogramGroup";
    static constexpr std::string_view ionVolumeGroups = "ionVolumeGroups";
    static constexpr std::string_view dataCollections = "dataCollections";
    static constexpr std::string_view protein = "protein";
  };
  using StoredObject::StoredObject;

  // The setters that setting by key runs (SetterRules).
  const SetterRules* setterRules() const override;

  ~IonGroup() override;

  std::optional<std::string> ionGroupName() const;
  // Nothing happens when the name does not change.
  void setIonGroupName(std::optional<std::string> value);
  // The archived set (setting it replaces the set in memory too).
  std::optional<ArchivedBytes> ions() const;
  void setIons(std::optional<ArchivedBytes> value);
  // The cached number of ions; a count of 0 (or none) counts the ions first (refreshMembersCount).
  std::optional<std::int64_t> numberOfIons();
  void setNumberOfIons(std::optional<std::int64_t> value);
  bool objectStoreMember() const;
  void setObjectStoreMember(bool value);

  Chromatogram* chromatogram() const;
  void setChromatogram(Chromatogram* value);
  ChromatogramGroup* chromatogramGroup() const;
  void setChromatogramGroup(ChromatogramGroup* value);
  std::vector<IonVolumeGroup*> ionVolumeGroups() const;
  RelationshipSet mutableIonVolumeGroups();
  std::vector<DataCollection*> dataCollections() const;
  RelationshipSet mutableDataCollections();
  Protein* protein() const;
  void setProtein(Protein* value);

  // numberOfIons = the count of ions.
  void refreshMembersCount();
  std::string objectDescription() const override;       // "<n> ions"
  std::string shortObjectDescription() const override;  // "(<n>)"

  // ---- the ion set
  // The ions (an empty set when none are stored or they cannot be read, logged).
  const ChromatographicIonSet& ionSet() const;
  // Assigns every ion to the group and stores the set; ions of the old set that are not in the
  // new one keep their group.
  void setIonSet(ChromatographicIonSet ions);
  // The first ion whose id is id; nullptr for none.
  std::shared_ptr<ChromatographicIon> ionWith(const std::optional<Uuid>& id) const;
  void addIon(const std::shared_ptr<ChromatographicIon>& ion);
  // Nothing for an empty set; members already in the group are not added twice.
  void addIons(const ChromatographicIonSet& ions);
  // Nothing for an empty set; the removed ions no longer carry the group.
  void removeIons(const ChromatographicIonSet& ions);
  // Removes the ions whose id is id (storing the set also when none matched); nothing for none.
  void removeIonWith(const std::optional<Uuid>& id);
  // The ions by ascending nominal-or-measured m/z.
  ChromatographicIonSet sortedChromatographicIons() const;
  // Ions of the set were changed in place (an m/z, a time, a charge): the set is stored anew, so
  // that the next save keeps the changes.
  void ionsDidChangeInPlace();

  // The manager of the pane showing the group, or nullptr; never stored.
  IonGroupDisplayManager* displayManager() const { return displayManager_; }
  void setDisplayManager(IonGroupDisplayManager* manager) { displayManager_ = manager; }

  // ---- quantities
  // The group's quantities in this very chromatogram; nullptr for none.
  IonVolumeGroup* ionVolumeGroupForChromatogram(const Chromatogram* chromatogram) const;
  // Deletes the quantities of the chromatogram, when there are any.
  void removeIonQuantitiesForChromatogram(Chromatogram* chromatogram);

  // ---- link actions (main thread, main context)
  // Makes chromatogram the primary chromatogram and starts the quantification of the ions there.
  // Quantities of the chromatogram go first when deletingCurrentQuantities; when the primary
  // chromatogram changes, those of the previous one and of the chromatogram group's chromatograms
  // go too. Answers the started operation; nullptr without chromatogram; an error (code 144) when
  // the store cannot be saved before, or the quantification cannot be started. Pending changes are
  // saved before the link changes anything, so that a failed save leaves the group as it was.
  [[nodiscard]] Expected<std::shared_ptr<IonQuantification>> linkToChromatogram(Chromatogram* chromatogram,
                                                                              bool deletingCurrentQuantities);
  // Starts the quantification in every chromatogram of group, which must hold the primary
  // chromatogram: otherwise the user is warned and the answer is nullptr, as without group. An
  // error (code 145) when the store cannot be saved before, or the quantification cannot start; a
  // failed save leaves the group as it was.
  [[nodiscard]] Expected<std::shared_ptr<IonQuantification>> linkToChromatogramGroup(ChromatogramGroup* group,
                                                                                   bool deletingCurrentQuantities);

  // ---- copies and descriptions
  // A new group of the same entity with the attributes (the ions copied, with the same ids) and
  // the name followed by " copy"; no relationships.
  [[nodiscard]] Expected<IonGroup*> objectStoreCopy();
  std::string kindOfObject() const override { return "Ion Group"; }
  std::string objectName() const override { return ionGroupName().value_or(std::string()); }
  void setObjectName(std::string name) override { setIonGroupName(std::move(name)); }
  std::vector<PropertyDescriptor> propertiesDescription() override;
  bool dataDependentSelectorIsVisible() const { return false; }
  bool parallelFragmentation() const { return false; }

  // ---- pasteboard: only the drag pasteboard, where the group travels as a reference
  static std::vector<std::string> writableTypesForPasteboard(std::string_view pasteboardName);
  static std::vector<std::string> readableTypesForPasteboard(std::string_view pasteboardName);
  // The archived reference for the library and object store types; empty data for another type.
  Data pasteboardPropertyListForType(std::string_view type) const;
  // The reference the drag pasteboard asks for the object store and entity types; nullopt else.
  std::optional<Data> pasteboardDataForType(std::string_view pasteboardName, std::string_view type) const;
  // The existing plain ion group (not a normalised one) the data names in context; nullptr for
  // another type, damaged data or an object that does not exist.
  static IonGroup* initWithPasteboardPropertyList(const Data& propertyList, std::string_view type,
                                                  ManagedObjectContext& context);

  static FetchRequest fetchRequest() { return FetchRequest{.entityName = "IonGroup"}; }

protected:
  // Whether the errors of a finished quantification are presented as one error (code 94) rather
  // than listed in an alert.
  virtual bool presentsQuantificationErrorsAsOne() const { return false; }
  std::span<const std::string_view> keysAffectingValueForKey(std::string_view key) const override;
  void awakeFromInsert() override;
  void awakeFromFetch() override;
  void didTurnIntoFault() override;
  void didSetPrimitiveValueForKey(std::string_view key) override;

private:
  void stampIons(const ChromatographicIonSet& ions);
  void storeIonSet(ChromatographicIonSet ions);
  void dropIonCache() const;
  void watchForOutsideIonChanges() const;

  mutable std::optional<ChromatographicIonSet> ionCache_;
  mutable Subscription outsideIonChanges_;
  bool writingIons_ = false;
  IonGroupDisplayManager* displayManager_ = nullptr;
};

}  // namespace tessivane

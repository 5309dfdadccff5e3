// MarkerFragmentGroup - a set of marker fragments: the fragment ions of a marker or the input of a correlation run.
//
// Typed accessors over the model description (TessivaneModel); objects belong to their context.
// The fragments are kept archived in "markerFragments" and read into memory on first use; every
// fragment of the set carries the group's object ID and context. Assigning the set and changing a
// member (its m/z, its correlation times) mark the attribute changed at once and keep the member
// objects; the set is archived again once, when the context saves (or when the archive is read
// before that). A value that reaches the attribute by other means (set by key, merged from another
// context) replaces the set in memory. Used on its context's thread.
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
#include "platform/observe/Subscription.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/RelationshipSet.h"
#include "stored/ArchivedBytes.h"
#include "stored/StoredObject.h"
#include "stored/markers/MarkerFragment.h"

namespace tessivane {

class Chromatogram;
class DataCollection;
class IonVolumeGroup;
class ManagedCachedData;
class MolecularMarker;
class PrecursorListGroup;

class MarkerFragmentGroup : public StoredObject {
public:
  struct Keys {
    static constexpr std::string_view name = "name";
    static constexpr std::string_view objectStoreMember = "objectStoreMember";
    static constexpr std::string_view markerFragments = "markerFragments";
    static constexpr std::string_view dataCollection = "dataCollection";
    static constexpr std::string_view managedCachedDatas = "managedCachedDatas";
    static constexpr std::string_view molecularMarker = "molecularMarker";
    static constexpr std::string_view precursorListGroup = "precursorListGroup";
    static constexpr std::string_view ionVolumeGroups = "ionVolumeGroups";
  };
  using StoredObject::StoredObject;

  // The setters that setting by key runs (SetterRules).
  const SetterRules* setterRules() const override;
  ~MarkerFragmentGroup() override;

  std::optional<std::string> name() const;
  void setName(std::optional<std::string> value);
  bool objectStoreMember() const;
  void setObjectStoreMember(bool value);
  // The archived set (archived anew when the set changed since). Setting it replaces the set in
  // memory too.
  std::optional<ArchivedBytes> markerFragmentsArchive() const;
  void setMarkerFragmentsArchive(std::optional<ArchivedBytes> value);

  DataCollection* dataCollection() const;
  void setDataCollection(DataCollection* value);
  std::vector<ManagedCachedData*> managedCachedDatas() const;
  RelationshipSet mutableManagedCachedDatas();
  MolecularMarker* molecularMarker() const;
  void setMolecularMarker(MolecularMarker* value);
  PrecursorListGroup* precursorListGroup() const;
  void setPrecursorListGroup(PrecursorListGroup* value);
  std::vector<IonVolumeGroup*> ionVolumeGroups() const;
  RelationshipSet mutableIonVolumeGroups();

  // ---- the fragment set
  // The fragments, or none when the group has no set (none stored, or one that cannot be read,
  // logged).
  std::optional<MarkerFragmentSet> markerFragments() const;
  // Stamps every fragment with the group's ID and context and stores the set (none: no set).
  void setMarkerFragments(std::optional<MarkerFragmentSet> fragments);
  // The fragments as a list (empty without a set), without copying.
  const MarkerFragmentSet& fragmentList() const;
  // Adds a fragment made for this group (its group resolves to this one) in the group's context;
  // anything else is ignored. A fragment already in the set stays once (the set is still stored).
  void addMarkerFragment(const std::shared_ptr<MarkerFragment>& fragment);
  // Adds the fragments of the group's context; the others are dropped. Nothing when none is left.
  void addMarkerFragments(const MarkerFragmentSet& fragments);
  // Removes exactly these fragment objects.
  void removeMarkerFragments(const MarkerFragmentSet& fragments);
  // Removes every fragment whose id is id; nothing without an id.
  void removeMarkerFragmentWith(const std::optional<Uuid>& id);
  std::shared_ptr<MarkerFragment> markerFragmentWith(const Uuid& id) const;
  // markerFragmentWith(id)'s m/z. While the set is not read, an archive read before (by any group
  // object of the process) answers from the m/z values it held, so that a group fetched afresh for
  // every lookup does not unarchive its whole set each time.
  std::optional<double> markerFragmentMzValueWith(const Uuid& id) const;
  std::vector<double> markerFragmentsMZValues() const;
  std::int64_t numberOfFragments() const;
  std::int64_t numberOfFragmentCorrelationTimes() const;
  // Called by member fragments when they change: the set is to be archived again.
  void markerFragmentDidChange();

  // ---- quantities
  // The group's ion volume group for the chromatogram (the same stored chromatogram, in any
  // context); duplicates are merged into the first and deleted. Creates nothing.
  IonVolumeGroup* ionVolumeGroupFor(const Chromatogram* chromatogram);
  // The same, inserting a new one into the group's context when there is none. An error for a
  // group without context, a chromatogram of another context or an insertion that fails.
  [[nodiscard]] Expected<IonVolumeGroup*> ionVolumeGroupCreatingFor(Chromatogram& chromatogram);

  // ---- copies and descriptions
  // A new group with the attributes of this one, named with " copy", holding new fragment objects
  // (same ids, m/z and correlation times) that belong to the copy.
  [[nodiscard]] Expected<MarkerFragmentGroup*> objectStoreCopy();
  std::string kindOfObject() const override { return "Fragment Ion Group"; }
  std::string objectName() const override { return name().value_or(std::string()); }
  void setObjectName(std::string name) override { setName(std::move(name)); }
  std::string objectDescription() const override;       // "<n> Fragment Ions"
  std::string shortObjectDescription() const override;  // "<n>"
  std::vector<PropertyDescriptor> propertiesDescription() override;

  static FetchRequest fetchRequest() { return FetchRequest{.entityName = "MarkerFragmentGroup"}; }

protected:
  std::span<const std::string_view> keysAffectingValueForKey(std::string_view key) const override;
  void awakeFromFetch() override;
  void willSave() override;
  void willAccessValueForKey(std::string_view key) override;
  void didTurnIntoFault() override;
  void didSetPrimitiveValueForKey(std::string_view key) override;

private:
  void stamp(const MarkerFragmentSet& fragments) const;
  void storeFragments(std::optional<MarkerFragmentSet> fragments);
  void fragmentsDidChange();
  void dropCache() const;
  void archiveIfStale();
  void watchForOutsideChanges() const;

  // Loaded: the set in memory is that of the attribute (none: the group has no set).
  mutable bool cacheLoaded_ = false;
  mutable std::optional<MarkerFragmentSet> cache_;
  mutable Subscription outsideChanges_;
  bool archiveIsStale_ = false;
  bool writingArchive_ = false;
};

}  // namespace tessivane

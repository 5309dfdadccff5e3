// IonVolumeGroup - the ion volumes (quantities) of one quantified object in one chromatogram.
//
// Typed accessors over the model description (TessivaneModel); objects belong to their context.
#pragma once

#include <optional>
#include <string_view>
#include <unordered_map>

#include "platform/observe/Subscription.h"
#include "platform/store/FetchRequest.h"
#include "stored/ArchivedBytes.h"
#include "stored/StoredObject.h"
#include "stored/groups/IonVolume.h"

namespace tessivane {

class Chromatogram;
class DatabaseSearchJoin;
class DatabaseSearchResult;
class IonGroup;
class MarkerFragmentGroup;
class MolecularMarkerGroup;
class ProteinGroup;

// The set of ion volumes is kept archived in "ionVolumes" and read into memory on first use; every
// volume of the set carries the group's object ID and context. Adding a volume for an object that
// already has one updates that volume in place. Any change to the set or to a member volume marks
// the attribute changed at once, keeping the member objects; the set is archived again once, when
// the context saves (or when the archive is read before that). A value that reaches the attribute
// by other means (set by key, merged from another context) replaces the set in memory.
// Used on its context's thread.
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

  // The setters that setting by key runs (SetterRules).
  const SetterRules* setterRules() const override;

  // The archived set (archived anew when the set changed since). Setting it replaces the set in
  // memory too.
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

  ~IonVolumeGroup() override;

  // The ion volumes (an empty set when none are stored or they cannot be read, logged).
  const IonVolumeSet& ionVolumeSet() const;
  // Stamps every volume with the group's ID and context and stores the set.
  void setIonVolumes(IonVolumeSet volumes);
  // The volume of the quantified object key; nullptr for none. A member's quantified object must
  // not change while it is in the set.
  std::shared_ptr<IonVolume> ionVolumeFor(const IonVolumeObjectKey& key) const;
  // Adds volumes; a volume for an object that already has one is taken over by the existing one.
  void addIonVolumes(const IonVolumeSet& volumes);
  // Removes the volumes of the object key (nothing for none) and stores the rest.
  void removeIonVolumeFor(const IonVolumeObjectKey& key);
  // Removes these volumes (nothing for an empty set) and stores the rest.
  void removeIonVolumes(const IonVolumeSet& volumes);

  // Called by member volumes when they change: the set is to be archived again (nothing while the
  // set is not in memory or is empty: no member can have changed then).
  void memberIonVolumeDidChange();

  static FetchRequest fetchRequest() { return FetchRequest{.entityName = "IonVolumeGroup"}; }

protected:
  void awakeFromInsert() override;
  void willSave() override;
  void willAccessValueForKey(std::string_view key) override;
  void didTurnIntoFault() override;
  void didSetPrimitiveValueForKey(std::string_view key) override;

private:
  void stamp(const IonVolumeSet& volumes) const;
  void ionVolumesDidChange();
  void storeIonVolumes(IonVolumeSet volumes);
  void dropCache() const;
  // Writes the set in memory into the attribute when it changed since it was last archived.
  void archiveIfStale();
  // Drops the set in memory when the attribute changes by other means than the group's own.
  void watchForOutsideChanges() const;

  // The members by the object they quantify, built on first lookup.
  using VolumeIndex = std::unordered_map<IonVolumeObjectKey, std::shared_ptr<IonVolume>>;
  const VolumeIndex& volumeIndex() const;

  mutable std::optional<IonVolumeSet> cache_;
  mutable std::optional<VolumeIndex> index_;
  mutable Subscription outsideChanges_;
  bool archivingSuspended_ = false;
  bool archiveIsStale_ = false;
  bool writingArchive_ = false;
};

}  // namespace tessivane

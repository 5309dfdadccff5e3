// IonVolumeGroup - the ion volumes (quantities) of one quantified object in one chromatogram.
//
// Typed accessors over the model description (TessivaneModel); objects belong to their context.
#pragma once

#include <optional>
#include <string_view>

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
// already has one updates that volume in place. Any change to the set or to a member volume is
// archived again, so the group counts as changed and the next save stores it.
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

  // The archived set as stored. Setting it replaces the set in memory too.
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
  // The volume of the quantified object key; nullptr for none.
  std::shared_ptr<IonVolume> ionVolumeFor(const IonVolumeObjectKey& key) const;
  // Adds volumes; a volume for an object that already has one is taken over by the existing one.
  void addIonVolumes(const IonVolumeSet& volumes);
  // Removes the volumes of the object key (nothing for none) and stores the rest.
  void removeIonVolumeFor(const IonVolumeObjectKey& key);
  // Removes these volumes (nothing for an empty set) and stores the rest.
  void removeIonVolumes(const IonVolumeSet& volumes);

  // Called by member volumes when they change: archives the set again.
  void ionVolumesDidChange();

  static FetchRequest fetchRequest() { return FetchRequest{.entityName = "IonVolumeGroup"}; }

protected:
  void awakeFromInsert() override;
  void didTurnIntoFault() override;

private:
  void stamp(const IonVolumeSet& volumes) const;
  void storeIonVolumes(IonVolumeSet volumes);
  void dropCache() const;

  mutable std::optional<IonVolumeSet> cache_;
  bool archivingSuspended_ = false;
};

}  // namespace tessivane

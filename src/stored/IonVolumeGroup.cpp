// IonVolumeGroup - the ion volumes (quantities) of one quantified object in one chromatogram.
#include "stored/IonVolumeGroup.h"

#include "stored/Chromatogram.h"
#include "stored/DatabaseSearchJoin.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/IonGroup.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/MolecularMarkerGroup.h"
#include "stored/ProteinGroup.h"

namespace tessivane {

std::optional<ArchivedBytes> IonVolumeGroup::ionVolumes() const {
  return primitiveValue<std::optional<ArchivedBytes>>(Keys::ionVolumes);
}
void IonVolumeGroup::setIonVolumes(std::optional<ArchivedBytes> value) {
  setPrimitiveValue(Keys::ionVolumes, std::move(value));
}

Chromatogram* IonVolumeGroup::chromatogram() const {
  return toOneValue<Chromatogram>(Keys::chromatogram);
}
void IonVolumeGroup::setChromatogram(Chromatogram* value) {
  setToOneValue(Keys::chromatogram, value);
}
IonGroup* IonVolumeGroup::ionGroup() const {
  return toOneValue<IonGroup>(Keys::ionGroup);
}
void IonVolumeGroup::setIonGroup(IonGroup* value) {
  setToOneValue(Keys::ionGroup, value);
}
DatabaseSearchResult* IonVolumeGroup::databaseSearchResult() const {
  return toOneValue<DatabaseSearchResult>(Keys::databaseSearchResult);
}
void IonVolumeGroup::setDatabaseSearchResult(DatabaseSearchResult* value) {
  setToOneValue(Keys::databaseSearchResult, value);
}
DatabaseSearchJoin* IonVolumeGroup::databaseSearchJoin() const {
  return toOneValue<DatabaseSearchJoin>(Keys::databaseSearchJoin);
}
void IonVolumeGroup::setDatabaseSearchJoin(DatabaseSearchJoin* value) {
  setToOneValue(Keys::databaseSearchJoin, value);
}
ProteinGroup* IonVolumeGroup::proteinGroup() const {
  return toOneValue<ProteinGroup>(Keys::proteinGroup);
}
void IonVolumeGroup::setProteinGroup(ProteinGroup* value) {
  setToOneValue(Keys::proteinGroup, value);
}
MolecularMarkerGroup* IonVolumeGroup::molecularMarkerGroup() const {
  return toOneValue<MolecularMarkerGroup>(Keys::molecularMarkerGroup);
}
void IonVolumeGroup::setMolecularMarkerGroup(MolecularMarkerGroup* value) {
  setToOneValue(Keys::molecularMarkerGroup, value);
}
MarkerFragmentGroup* IonVolumeGroup::markerFragmentGroup() const {
  return toOneValue<MarkerFragmentGroup>(Keys::markerFragmentGroup);
}
void IonVolumeGroup::setMarkerFragmentGroup(MarkerFragmentGroup* value) {
  setToOneValue(Keys::markerFragmentGroup, value);
}

}  // namespace tessivane

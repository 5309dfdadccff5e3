// Chromatogram - one acquired LC-MS run with its spectra, precursor selections, data folder and spectrum models.
#include "stored/Chromatogram.h"

#include "stored/ChromatogramAlignment.h"
#include "stored/ChromatogramGroup.h"
#include "stored/ChromatogramMap.h"
#include "stored/ChromatogramNormalization.h"
#include "stored/DataCollection.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/IonGroup.h"
#include "stored/IonVolumeGroup.h"
#include "stored/MolecularMarkerGroup.h"
#include "stored/MolecularReferenceGroup.h"
#include "stored/PrecursorListGroup.h"
#include "stored/PrecursorSelection.h"
#include "stored/Protein.h"
#include "stored/ProteinGroup.h"
#include "stored/ProteinID.h"
#include "stored/SpectrumSingle.h"

namespace tessivane {

std::optional<std::string> Chromatogram::chromatogramName() const {
  return primitiveValue<std::optional<std::string>>(Keys::chromatogramName);
}
void Chromatogram::setChromatogramName(std::optional<std::string> value) {
  setPrimitiveValue(Keys::chromatogramName, std::move(value));
}
std::optional<std::string> Chromatogram::rawFileName() const {
  return primitiveValue<std::optional<std::string>>(Keys::rawFileName);
}
void Chromatogram::setRawFileName(std::optional<std::string> value) {
  setPrimitiveValue(Keys::rawFileName, std::move(value));
}
std::optional<std::string> Chromatogram::dataFolderRelativePath() const {
  return primitiveValue<std::optional<std::string>>(Keys::dataFolderRelativePath);
}
void Chromatogram::setDataFolderRelativePath(std::optional<std::string> value) {
  setPrimitiveValue(Keys::dataFolderRelativePath, std::move(value));
}
std::optional<Url> Chromatogram::dataFolderURL() const {
  return primitiveValue<std::optional<Url>>(Keys::dataFolderURL);
}
void Chromatogram::setDataFolderURL(std::optional<Url> value) {
  setPrimitiveValue(Keys::dataFolderURL, std::move(value));
}
std::optional<std::int64_t> Chromatogram::numberOfSpectra() const {
  return primitiveValue<std::optional<std::int64_t>>(Keys::numberOfSpectra);
}
void Chromatogram::setNumberOfSpectra(std::optional<std::int64_t> value) {
  setPrimitiveValue(Keys::numberOfSpectra, value);
}
std::optional<std::int64_t> Chromatogram::numberOfFragmentSpectra() const {
  return primitiveValue<std::optional<std::int64_t>>(Keys::numberOfFragmentSpectra);
}
void Chromatogram::setNumberOfFragmentSpectra(std::optional<std::int64_t> value) {
  setPrimitiveValue(Keys::numberOfFragmentSpectra, value);
}
std::optional<double> Chromatogram::duration() const {
  return primitiveValue<std::optional<double>>(Keys::duration);
}
void Chromatogram::setDuration(std::optional<double> value) {
  setPrimitiveValue(Keys::duration, value);
}
std::optional<double> Chromatogram::deltaTimeMin() const {
  return primitiveValue<std::optional<double>>(Keys::deltaTimeMin);
}
void Chromatogram::setDeltaTimeMin(std::optional<double> value) {
  setPrimitiveValue(Keys::deltaTimeMin, value);
}
std::optional<double> Chromatogram::integratedIonCount() const {
  return primitiveValue<std::optional<double>>(Keys::integratedIonCount);
}
void Chromatogram::setIntegratedIonCount(std::optional<double> value) {
  setPrimitiveValue(Keys::integratedIonCount, value);
}
std::optional<bool> Chromatogram::parallelFragmentation() const {
  return primitiveValue<std::optional<bool>>(Keys::parallelFragmentation);
}
void Chromatogram::setParallelFragmentation(std::optional<bool> value) {
  setPrimitiveValue(Keys::parallelFragmentation, value);
}
std::optional<double> Chromatogram::time() const {
  return primitiveValue<std::optional<double>>(Keys::time);
}
void Chromatogram::setTime(std::optional<double> value) {
  setPrimitiveValue(Keys::time, value);
}
std::optional<Uuid> Chromatogram::idTag() const {
  return primitiveValue<std::optional<Uuid>>(Keys::idTag);
}
void Chromatogram::setIdTag(std::optional<Uuid> value) {
  setPrimitiveValue(Keys::idTag, std::move(value));
}
std::optional<ArchivedBytes> Chromatogram::info() const {
  return primitiveValue<std::optional<ArchivedBytes>>(Keys::info);
}
void Chromatogram::setInfo(std::optional<ArchivedBytes> value) {
  setPrimitiveValue(Keys::info, std::move(value));
}
std::optional<ArchivedBytes> Chromatogram::mapData() const {
  return primitiveValue<std::optional<ArchivedBytes>>(Keys::mapData);
}
void Chromatogram::setMapData(std::optional<ArchivedBytes> value) {
  setPrimitiveValue(Keys::mapData, std::move(value));
}
std::shared_ptr<SpectrumModel> Chromatogram::spectrumModel() const {
  return primitiveValue<std::shared_ptr<SpectrumModel>>(Keys::spectrumModel);
}
void Chromatogram::setSpectrumModel(std::shared_ptr<SpectrumModel> value) {
  setPrimitiveValue(Keys::spectrumModel, std::move(value));
}
std::optional<Data> Chromatogram::spectrumModelData() const {
  return primitiveValue<std::optional<Data>>(Keys::spectrumModelData);
}
void Chromatogram::setSpectrumModelData(std::optional<Data> value) {
  setPrimitiveValue(Keys::spectrumModelData, std::move(value));
}
std::shared_ptr<SpectrumModel> Chromatogram::fragmentSpectrumModel() const {
  return primitiveValue<std::shared_ptr<SpectrumModel>>(Keys::fragmentSpectrumModel);
}
void Chromatogram::setFragmentSpectrumModel(std::shared_ptr<SpectrumModel> value) {
  setPrimitiveValue(Keys::fragmentSpectrumModel, std::move(value));
}
std::optional<Data> Chromatogram::fragmentSpectrumModelData() const {
  return primitiveValue<std::optional<Data>>(Keys::fragmentSpectrumModelData);
}
void Chromatogram::setFragmentSpectrumModelData(std::optional<Data> value) {
  setPrimitiveValue(Keys::fragmentSpectrumModelData, std::move(value));
}
bool Chromatogram::destinedForDeletion() const {
  return primitiveValue<bool>(Keys::destinedForDeletion);
}
void Chromatogram::setDestinedForDeletion(bool value) {
  setPrimitiveValue(Keys::destinedForDeletion, value);
}

std::vector<SpectrumSingle*> Chromatogram::spectrum() const {
  return toManyValue<SpectrumSingle>(Keys::spectrum);
}
RelationshipSet Chromatogram::mutableSpectrum() {
  return mutableSetValue(Keys::spectrum);
}
std::vector<SpectrumSingle*> Chromatogram::fragmentSpectrum() const {
  return toManyValue<SpectrumSingle>(Keys::fragmentSpectrum);
}
RelationshipSet Chromatogram::mutableFragmentSpectrum() {
  return mutableSetValue(Keys::fragmentSpectrum);
}
std::vector<SpectrumSingle*> Chromatogram::spectrumDerived() const {
  return toManyValue<SpectrumSingle>(Keys::spectrumDerived);
}
RelationshipSet Chromatogram::mutableSpectrumDerived() {
  return mutableSetValue(Keys::spectrumDerived);
}
std::vector<PrecursorSelection*> Chromatogram::precursorSelections() const {
  return toManyValue<PrecursorSelection>(Keys::precursorSelections);
}
RelationshipSet Chromatogram::mutablePrecursorSelections() {
  return mutableSetValue(Keys::precursorSelections);
}
std::vector<ChromatogramGroup*> Chromatogram::chromatogramGroup() const {
  return toManyValue<ChromatogramGroup>(Keys::chromatogramGroup);
}
RelationshipSet Chromatogram::mutableChromatogramGroup() {
  return mutableSetValue(Keys::chromatogramGroup);
}
std::vector<ChromatogramAlignment*> Chromatogram::myChromatogramAlignments() const {
  return toManyValue<ChromatogramAlignment>(Keys::myChromatogramAlignments);
}
RelationshipSet Chromatogram::mutableMyChromatogramAlignments() {
  return mutableSetValue(Keys::myChromatogramAlignments);
}
std::vector<ChromatogramAlignment*> Chromatogram::referenceChromatogramAlignments() const {
  return toManyValue<ChromatogramAlignment>(Keys::referenceChromatogramAlignments);
}
RelationshipSet Chromatogram::mutableReferenceChromatogramAlignments() {
  return mutableSetValue(Keys::referenceChromatogramAlignments);
}
std::vector<ChromatogramNormalization*> Chromatogram::chromatogramNormalizations() const {
  return toManyValue<ChromatogramNormalization>(Keys::chromatogramNormalizations);
}
RelationshipSet Chromatogram::mutableChromatogramNormalizations() {
  return mutableSetValue(Keys::chromatogramNormalizations);
}
std::vector<ChromatogramMap*> Chromatogram::chromatogramMaps() const {
  return toManyValue<ChromatogramMap>(Keys::chromatogramMaps);
}
RelationshipSet Chromatogram::mutableChromatogramMaps() {
  return mutableSetValue(Keys::chromatogramMaps);
}
DatabaseSearchResult* Chromatogram::databaseSearchResult() const {
  return toOneValue<DatabaseSearchResult>(Keys::databaseSearchResult);
}
void Chromatogram::setDatabaseSearchResult(DatabaseSearchResult* value) {
  setToOneValue(Keys::databaseSearchResult, value);
}
std::vector<DataCollection*> Chromatogram::dataCollections() const {
  return toManyValue<DataCollection>(Keys::dataCollections);
}
RelationshipSet Chromatogram::mutableDataCollections() {
  return mutableSetValue(Keys::dataCollections);
}
std::vector<IonGroup*> Chromatogram::ionGroup() const {
  return toManyValue<IonGroup>(Keys::ionGroup);
}
RelationshipSet Chromatogram::mutableIonGroup() {
  return mutableSetValue(Keys::ionGroup);
}
std::vector<IonVolumeGroup*> Chromatogram::ionVolumeGroups() const {
  return toManyValue<IonVolumeGroup>(Keys::ionVolumeGroups);
}
RelationshipSet Chromatogram::mutableIonVolumeGroups() {
  return mutableSetValue(Keys::ionVolumeGroups);
}
std::vector<MolecularMarkerGroup*> Chromatogram::molecularMarkerGroups() const {
  return toManyValue<MolecularMarkerGroup>(Keys::molecularMarkerGroups);
}
RelationshipSet Chromatogram::mutableMolecularMarkerGroups() {
  return mutableSetValue(Keys::molecularMarkerGroups);
}
MolecularReferenceGroup* Chromatogram::molecularReferenceGroup() const {
  return toOneValue<MolecularReferenceGroup>(Keys::molecularReferenceGroup);
}
void Chromatogram::setMolecularReferenceGroup(MolecularReferenceGroup* value) {
  setToOneValue(Keys::molecularReferenceGroup, value);
}
Protein* Chromatogram::normProtein() const {
  return toOneValue<Protein>(Keys::normProtein);
}
void Chromatogram::setNormProtein(Protein* value) {
  setToOneValue(Keys::normProtein, value);
}
ProteinID* Chromatogram::normProteinID() const {
  return toOneValue<ProteinID>(Keys::normProteinID);
}
void Chromatogram::setNormProteinID(ProteinID* value) {
  setToOneValue(Keys::normProteinID, value);
}
ProteinGroup* Chromatogram::referenceProteinGroup() const {
  return toOneValue<ProteinGroup>(Keys::referenceProteinGroup);
}
void Chromatogram::setReferenceProteinGroup(ProteinGroup* value) {
  setToOneValue(Keys::referenceProteinGroup, value);
}
std::vector<ProteinGroup*> Chromatogram::proteinGroups() const {
  return toManyValue<ProteinGroup>(Keys::proteinGroups);
}
RelationshipSet Chromatogram::mutableProteinGroups() {
  return mutableSetValue(Keys::proteinGroups);
}
std::vector<Protein*> Chromatogram::proteins() const {
  return toManyValue<Protein>(Keys::proteins);
}
RelationshipSet Chromatogram::mutableProteins() {
  return mutableSetValue(Keys::proteins);
}
std::vector<PrecursorListGroup*> Chromatogram::precursorListGroups() const {
  return toManyValue<PrecursorListGroup>(Keys::precursorListGroups);
}
RelationshipSet Chromatogram::mutablePrecursorListGroups() {
  return mutableSetValue(Keys::precursorListGroups);
}

}  // namespace tessivane

// ProteinGroup - a user's protein group for quantification, with its proteins and peptides.
#include "stored/ProteinGroup.h"

#include "foundations/BatchDeletion.h"
#include "platform/core/Log.h"
#include "platform/progress/ProgressManager.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/DataCollection.h"
#include "stored/IonVolumeGroup.h"
#include "stored/Protein.h"

namespace tessivane {

std::optional<std::string> ProteinGroup::name() const {
  return primitiveValue<std::optional<std::string>>(Keys::name);
}
void ProteinGroup::setName(std::optional<std::string> value) {
  setPrimitiveValue(Keys::name, std::move(value));
}
std::optional<std::int64_t> ProteinGroup::numberOfProteins() const {
  return primitiveValue<std::optional<std::int64_t>>(Keys::numberOfProteins);
}
void ProteinGroup::setNumberOfProteins(std::optional<std::int64_t> value) {
  setPrimitiveValue(Keys::numberOfProteins, value);
}
std::optional<std::int64_t> ProteinGroup::numberOfPeptides() const {
  return primitiveValue<std::optional<std::int64_t>>(Keys::numberOfPeptides);
}
void ProteinGroup::setNumberOfPeptides(std::optional<std::int64_t> value) {
  setPrimitiveValue(Keys::numberOfPeptides, value);
}
std::optional<double> ProteinGroup::o18LabellingDegree() const {
  return primitiveValue<std::optional<double>>(Keys::o18LabellingDegree);
}
void ProteinGroup::setO18LabellingDegree(std::optional<double> value) {
  setPrimitiveValue(Keys::o18LabellingDegree, value);
}
bool ProteinGroup::objectStoreMember() const {
  return primitiveValue<bool>(Keys::objectStoreMember);
}
void ProteinGroup::setObjectStoreMember(bool value) {
  setPrimitiveValue(Keys::objectStoreMember, value);
}

std::vector<Protein*> ProteinGroup::proteins() const {
  return toManyValue<Protein>(Keys::proteins);
}
RelationshipSet ProteinGroup::mutableProteins() {
  return mutableSetValue(Keys::proteins);
}
Chromatogram* ProteinGroup::chromatogram() const {
  return toOneValue<Chromatogram>(Keys::chromatogram);
}
void ProteinGroup::setChromatogram(Chromatogram* value) {
  setToOneValue(Keys::chromatogram, value);
}
ChromatogramGroup* ProteinGroup::chromatogramGroup() const {
  return toOneValue<ChromatogramGroup>(Keys::chromatogramGroup);
}
void ProteinGroup::setChromatogramGroup(ChromatogramGroup* value) {
  setToOneValue(Keys::chromatogramGroup, value);
}
Chromatogram* ProteinGroup::referenceChromatogram() const {
  return toOneValue<Chromatogram>(Keys::referenceChromatogram);
}
void ProteinGroup::setReferenceChromatogram(Chromatogram* value) {
  setToOneValue(Keys::referenceChromatogram, value);
}
DataCollection* ProteinGroup::dataCollection() const {
  return toOneValue<DataCollection>(Keys::dataCollection);
}
void ProteinGroup::setDataCollection(DataCollection* value) {
  setToOneValue(Keys::dataCollection, value);
}
std::vector<IonVolumeGroup*> ProteinGroup::ionVolumeGroups() const {
  return toManyValue<IonVolumeGroup>(Keys::ionVolumeGroups);
}
RelationshipSet ProteinGroup::mutableIonVolumeGroups() {
  return mutableSetValue(Keys::ionVolumeGroups);
}

BatchDeletionResult ProteinGroup::willBeDeleted(ProgressManager* progress) {
  if (progress != nullptr) progress->setInfoText("Deleting a protein group");
  return batchDeleteCascadingRelationshipObjects(progress);
}

// The peptides are fetched through their protein, so no protein or peptide is loaded.
BatchDeletionResult ProteinGroup::batchDeleteCascadingRelationshipObjects(ProgressManager* progress) {
  ManagedObjectContext* context = managedObjectContext();
  if (context == nullptr) return {};
  FetchRequest peptides{.entityName = "Peptide",
                        .predicate = Predicate::keyPath("protein.proteinGroup", PredicateOperator::equalTo, this),
                        .resultType = FetchRequest::ResultType::managedObjectID};
  BatchDeletionResult deletedPeptides = batchDeleteWithFetch(*context, peptides);
  if (deletedPeptides.error) logError(deletionLogCategory, "An error occurred when batch deleting peptides of a protein group");
  BatchDeletionResult result = StoredObject::batchDeleteCascadingRelationshipObjects(progress);
  if (!result.error) result.error = std::move(deletedPeptides.error);
  return result;
}

}  // namespace tessivane

// PeptideQuantities - the quantities of peptide identifications, joined identifications and
// protein group peptides in chromatograms, each kept by the peptide's quantified container.
#include <string>

#include "stored/DatabaseSearchJoin.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/IonVolumeGroup.h"
#include "stored/Peptide.h"
#include "stored/PeptideID.h"
#include "stored/PeptideIDJoined.h"
#include "stored/Protein.h"
#include "stored/ProteinGroup.h"
#include "stored/identifications/PeptideIonVolumes.h"

namespace tessivane {
namespace {

// Connects the peptide classes to the ion volume groups of their containers: a search result for
// identifications, a search join for joined ones, and a protein group for protein group peptides.
// Reading resolves the container's group for the chromatogram and asks peptideIonVolume for the
// quantity. Storing packs the peptide, the chromatogram, that group and two callbacks into a
// PeptideQuantityTarget and hands it to storePeptideIonVolume, which calls back only when it has
// to make a group or a volume. A peptide without a container reads as having no quantity and fails
// to store one.
std::shared_ptr<const Predicate> makePeptideIonVolumeSearchPredicate() {
  // Both right-hand sides are left as variables, so one predicate serves any chromatogram and
  // reference; whoever runs the search has to supply values under these two names.
  return std::make_shared<const Predicate>(Predicate::andPredicate(
      {Predicate::comparison(Expression::keyPath({"chromatogram"}), PredicateOperator::equalTo,
                             Expression::variable("chromatogram")),
       Predicate::comparison(Expression::keyPath({"referenceObjectID"}), PredicateOperator::equalTo,
                             Expression::variable("referenceObjectID"))}));
}

ArchiveValue::Dictionary peptideQuantificationInfo(std::optional<double> mz, double retentionTime) {
  ArchiveValue::Dictionary info;
  // An unknown m/z leaves its key out instead of writing 0, while the retention time is written
  // even when it is 0.0.
  if (mz) info.emplace("mz", ArchiveValue(*mz));
  info.emplace("retentionTime", ArchiveValue(retentionTime));
  return info;
}

}  // namespace

// ---- containers

IonVolumeGroup* DatabaseSearchResult::ionVolumeGroupForChromatogram(const Chromatogram* chromatogram) const {
  // The namespace qualifier is required: inside the class the member of the same name hides the
  // free function, and an unqualified call would not compile.
  return tessivane::ionVolumeGroupForChromatogram(ionVolumeGroups(), chromatogram);
}

IonVolumeGroup* DatabaseSearchJoin::ionVolumeGroupForChromatogram(const Chromatogram* chromatogram) const {
  return tessivane::ionVolumeGroupForChromatogram(ionVolumeGroups(), chromatogram);
}

IonVolumeGroup* ProteinGroup::ionVolumeGroupForChromatogram(const Chromatogram* chromatogram) const {
  return tessivane::ionVolumeGroupForChromatogram(ionVolumeGroups(), chromatogram);
}

// ---- peptide identifications

IonVolumeGroup* PeptideID::quantityContainerGroup(const Chromatogram* chromatogram) const {
  DatabaseSearchResult* result = databaseSearchResult();
  return result != nullptr ? result->ionVolumeGroupForChromatogram(chromatogram) : nullptr;
}

std::function<void(IonVolumeGroup&)> PeptideID::quantityContainerJoiner() {
  DatabaseSearchResult* result = databaseSearchResult();
  // The empty function tells storePeptideIonVolume that there is no container, which it reports as
  // an error when it would need a new group.
  if (result == nullptr) return {};
  // Captures the bare pointer, so the function must not outlive the search result. Here it is used
  // only during the store call that asked for it.
  return [result](IonVolumeGroup& group) { group.setDatabaseSearchResult(result); };
}

std::shared_ptr<IonVolume> PeptideID::ionVolumeFor(const Chromatogram* chromatogram,
                                                   const std::optional<ManagedObjectID>& referenceObjectID) const {
  if (chromatogram == nullptr) return nullptr;
  // A null group, from a missing search result or a chromatogram not yet quantified, passes
  // through and gives a null volume.
  return peptideIonVolume(quantityContainerGroup(chromatogram), objectID(), referenceObjectID);
}

Expected<std::shared_ptr<IonVolume>> PeptideID::setIonVolumeValue(
    std::optional<double> value, std::uint64_t typeOfQuantification, Chromatogram& chromatogram,
    const std::optional<ManagedObjectID>& referenceObjectID) {
  // The target holds references to this object and the chromatogram and lives only for this call.
  // The group and the joiner are worked out up front, but m/z and retention time are read only if
  // a new volume is made, so updating an existing volume leaves its quantification info as it was.
  PeptideQuantityTarget target{
      .peptide = *this,
      .chromatogram = chromatogram,
      .group = quantityContainerGroup(&chromatogram),
      .joinContainer = quantityContainerJoiner(),
      .quantificationInfo = [this] { return peptideQuantificationInfo(mzValue(), retentionTime()); }};
  return storePeptideIonVolume(target, value, typeOfQuantification, referenceObjectID);
}

std::shared_ptr<const Predicate> PeptideID::ionVolumeSearchPredicate() {
  // Built on first use and kept; it is built anew on each call while the object is a fault.
  if (!ionVolumeSearchPredicate_ || isFault()) ionVolumeSearchPredicate_ = makePeptideIonVolumeSearchPredicate();
  return ionVolumeSearchPredicate_;
}

// Same steps as for a plain identification, with the search join as the container that holds the
// groups.
IonVolumeGroup* PeptideIDJoined::quantityContainerGroup(const Chromatogram* chromatogram) const {
  DatabaseSearchJoin* join = databaseSearchJoin();
  return join != nullptr ? join->ionVolumeGroupForChromatogram(chromatogram) : nullptr;
}

std::function<void(IonVolumeGroup&)> PeptideIDJoined::quantityContainerJoiner() {
  DatabaseSearchJoin* join = databaseSearchJoin();
  if (join == nullptr) return {};
  // A new group is related to the join here, not to a search result, so that the join's own group
  // lookup finds it the next time.
  return [join](IonVolumeGroup& group) { group.setDatabaseSearchJoin(join); };
}

// ---- protein group peptides

namespace {
ProteinGroup* quantityContainerOfPeptide(const Peptide& peptide) {
  // The container is two steps away, and either link may be missing; both cases come out as
  // nullptr.
  Protein* protein = peptide.protein();
  return protein != nullptr ? protein->proteinGroup() : nullptr;
}
}  // namespace

std::shared_ptr<IonVolume> Peptide::ionVolumeFor(const Chromatogram* chromatogram,
                                                 const std::optional<ManagedObjectID>& referenceObjectID) const {
  if (chromatogram == nullptr) return nullptr;
  ProteinGroup* container = quantityContainerOfPeptide(*this);
  if (container == nullptr) return nullptr;
  return peptideIonVolume(container->ionVolumeGroupForChromatogram(chromatogram), objectID(), referenceObjectID);
}

Expected<std::shared_ptr<IonVolume>> Peptide::setIonVolumeValue(
    std::optional<double> value, std::uint64_t typeOfQuantification, Chromatogram& chromatogram,
    const std::optional<ManagedObjectID>& referenceObjectID) {
  // Resolved once, so that the group searched and the container a new group would join are the
  // same protein group.
  ProteinGroup* container = quantityContainerOfPeptide(*this);
  PeptideQuantityTarget target{
      .peptide = *this,
      .chromatogram = chromatogram,
      .group = container != nullptr ? container->ionVolumeGroupForChromatogram(&chromatogram) : nullptr,
      .joinContainer = {},
      .quantificationInfo = [this] { return peptideQuantificationInfo(mzValue(), retentionTime()); }};
  // Set only with a container. Otherwise both the group and the joiner stay empty, and the store
  // call returns its invalid argument error.
  if (container != nullptr)
    target.joinContainer = [container](IonVolumeGroup& group) { group.setProteinGroup(container); };
  return storePeptideIonVolume(target, value, typeOfQuantification, referenceObjectID);
}

std::shared_ptr<const Predicate> Peptide::ionVolumeSearchPredicate() {
  if (!ionVolumeSearchPredicate_ || isFault()) ionVolumeSearchPredicate_ = makePeptideIonVolumeSearchPredicate();
  return ionVolumeSearchPredicate_;
}

}  // namespace tessivane

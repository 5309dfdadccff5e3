// MolecularReferenceGroup - a group of molecular references linked to chromatograms.
#include "stored/MolecularReferenceGroup.h"

#include <fmt/format.h>

#include <algorithm>
#include <memory>

#include "foundations/ProcessDelegateProtocol.h"
#include "foundations/ProcessServices.h"
#include "numerics/chemistry/ChemistryArchiveTypes.h"
#include "numerics/chemistry/ResidueLibrary.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/core/Log.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/SetterRules.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramNormalization.h"
#include "stored/DataCollection.h"
#include "stored/LogCategory.h"
#include "stored/MolecularReference.h"

namespace tessivane {
namespace {

// One residue of a few named values; a modified residue nests the residue it is based upon.
constexpr DecodeLimits residueLimits{.maxBytes = std::size_t{1} << 20, .maxDepth = 16, .maxElements = 4096};

// The residue type a reference applies to; nullptr when it has none or its archive cannot be read
// (logged).
std::shared_ptr<Residue> residueTypeOf(const MolecularReference& reference) {
  std::optional<ArchivedBytes> archived = reference.residueBasedUpon();
  // A reference without a residue is an ordinary case and returns without a log entry; only an
  // archive that fails to decode is logged.
  if (!archived) return nullptr;
  registerChemistryArchiveTypes();
  // Both type names are listed because the stored residue may be plain or modified; the limits cap
  // an archive at 1,048,576 bytes.
  Expected<std::shared_ptr<Residue>> residue = KeyedUnarchiver::unarchivedObject<Residue>(
      archived->bytes, {Residue::typeName, ModifiedResidue::typeName}, ArchiveRegistry::shared(), residueLimits);
  if (residue) return *residue;
  logWarning(storedLogCategory, fmt::format("The residue of the molecular reference {} cannot be read: {}",
                                            reference.objectID().uriRepresentation(), residue.error().message()));
  return nullptr;
}

// Counts the residues equal to the reference's type and multiplies by its mass difference: two
// matches at 6.5 give 13.0, no match gives 0. The type is decoded from its archive at each call.
double deltaMassOfReference(const MolecularReference& reference, const Residues& residues) {
  std::optional<double> deltaMass = reference.deltaMass();
  // Tested before the residue is decoded, so a reference without a mass costs no decoding and logs
  // nothing.
  if (!deltaMass) return 0.0;
  std::shared_ptr<Residue> type = residueTypeOf(reference);
  if (!type) return 0.0;
  auto occurrences = std::ranges::count_if(residues, [&](const std::shared_ptr<Residue>& residue) {
    // The type was just decoded into an object of its own, so comparing pointers would never
    // match; isEqual compares the residues themselves. Null entries in the sequence count as no
    // match.
    return residue && residue->isEqual(*type);
  });
  return static_cast<double>(occurrences) * *deltaMass;
}

}  // namespace

std::optional<std::string> MolecularReferenceGroup::name() const {
  return primitiveValue<std::optional<std::string>>(Keys::name);
}
void MolecularReferenceGroup::setName(std::optional<std::string> value) {
  setPrimitiveValue(Keys::name, std::move(value));
}
bool MolecularReferenceGroup::objectStoreMember() const {
  return primitiveValue<bool>(Keys::objectStoreMember);
}
void MolecularReferenceGroup::setObjectStoreMember(bool value) {
  setPrimitiveValue(Keys::objectStoreMember, value);
}

std::vector<MolecularReference*> MolecularReferenceGroup::molecularReferences() const {
  return toManyValue<MolecularReference>(Keys::molecularReferences);
}
RelationshipSet MolecularReferenceGroup::mutableMolecularReferences() {
  return mutableSetValue(Keys::molecularReferences);
}
std::vector<Chromatogram*> MolecularReferenceGroup::chromatograms() const {
  return toManyValue<Chromatogram>(Keys::chromatograms);
}
RelationshipSet MolecularReferenceGroup::mutableChromatograms() {
  return mutableSetValue(Keys::chromatograms);
}
DataCollection* MolecularReferenceGroup::dataCollection() const {
  return toOneValue<DataCollection>(Keys::dataCollection);
}
void MolecularReferenceGroup::setDataCollection(DataCollection* value) {
  setToOneValue(Keys::dataCollection, value);
}

// Shared by both ways of linking below. A normalisation already marked as deleted is skipped, and
// a failed deletion is logged without stopping the loop, so the remaining ones are still tried.
void MolecularReferenceGroup::deleteNormalizationsOf(Chromatogram& chromatogram) {
  for (ChromatogramNormalization* normalization : chromatogram.chromatogramNormalizations())
    if (normalization->isDeleted()) continue;
    else if (Expected<void> deleted = managedObjectContext()->deleteObject(normalization); !deleted)
      logError(storedLogCategory, fmt::format("A normalization could not be deleted: {}", deleted.error().message()));
}

// Works in two passes: the normalisations of all the given chromatograms go first, then the link
// is replaced in one step. Null entries are left out of both passes. Chromatograms that were
// linked before but are not in the list lose the link and are not touched by the deletion pass.
void MolecularReferenceGroup::setChromatograms(const std::vector<Chromatogram*>& chromatograms) {
  for (Chromatogram* chromatogram : chromatograms)
    if (chromatogram != nullptr) deleteNormalizationsOf(*chromatogram);
  ObjectList members;
  for (Chromatogram* chromatogram : chromatograms)
    if (chromatogram != nullptr) members.push_back(chromatogram);
  // Setting this key by name is routed to this method by setterRules, so the value is written
  // through the modelled-value call here instead of coming back to the same setter. A failure is
  // logged, and the deletions above are not taken back.
  if (Expected<void> set = setModeledValueForKey(Keys::chromatograms, std::move(members)); !set)
    logError(storedLogCategory, fmt::format("The chromatograms could not be linked: {}", set.error().message()));
}

// Adds to the chromatograms already linked, where setChromatograms replaces them. The deletion
// comes before the insertion and stands even if the insertion fails; null is ignored.
void MolecularReferenceGroup::addChromatogramsObject(Chromatogram* chromatogram) {
  if (chromatogram == nullptr) return;
  deleteNormalizationsOf(*chromatogram);
  if (Expected<void> added = mutableChromatograms().insert(chromatogram); !added)
    logError(storedLogCategory, fmt::format("A chromatogram could not be linked: {}", added.error().message()));
}

// Sums the references independently, so two references for the same residue type both count. With
// two matches at 6.0 for one reference and one match at 4.0 for another, the total is 16.0. The
// tests that need no library come first.
double MolecularReferenceGroup::deltaMassForPeptideSequence(std::string_view sequence) const {
  if (sequence.empty()) return 0.0;
  std::vector<MolecularReference*> references = molecularReferences();
  if (references.empty()) return 0.0;
  const std::optional<ProcessServices> services = ProcessServices::of(managedObjectContext());
  ResidueLibrary* library = services ? services->delegate().residueLibrary() : nullptr;
  if (library == nullptr) return 0.0;
  // The sequence is turned into residues once, and that list serves every reference in the loop.
  Residues residues = library->residuesFromSequence(sequence).residues;
  double total = 0.0;
  for (const MolecularReference* reference : references) total += deltaMassOfReference(*reference, residues);
  return total;
}

double MolecularReferenceGroup::deltaMZForPeptideSequenceCharge(std::string_view sequence,
                                                                std::int64_t charge) const {
  // This test also keeps the division below from meeting a charge of 0. A mass shift of 12.0 gives
  // 6.0 at charge 2 and 4.0 at charge 3.
  if (charge <= 0 || sequence.empty()) return 0.0;
  return deltaMassForPeptideSequence(sequence) / static_cast<double>(charge);
}

const SetterRules* MolecularReferenceGroup::setterRules() const {
  // Built once, at the first call, starting from the base class's rules; being static, it stays
  // valid for callers that hold the returned pointer. Without the chromatograms entry, setting
  // that key by name would bypass the deletion of normalisations.
  static const SetterRules rules = SetterRules(StoredObject::setterRules())
      .addToMany(Keys::chromatograms, &MolecularReferenceGroup::setChromatograms);
  return &rules;
}

}  // namespace tessivane

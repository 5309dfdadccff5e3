// ProteinQuantities - the quantities of protein identifications, joined protein identifications
// and protein group proteins in chromatograms, derived from their peptides' quantities and kept in
// their quantity dictionaries.
#include <memory>
#include <unordered_set>

#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/MolecularReference.h"
#include "stored/MolecularReferenceGroup.h"
#include "stored/Peptide.h"
#include "stored/PeptideID.h"
#include "stored/PeptideIDJoined.h"
#include "stored/Protein.h"
#include "stored/ProteinGroup.h"
#include "stored/ProteinID.h"
#include "stored/ProteinIDJoined.h"
#include "stored/groups/IonVolume.h"
#include "stored/identifications/ChromatogramProteinQuantities.h"
#include "stored/identifications/ProteinQuantityDictionary.h"

namespace tessivane {
namespace {

// The reference object of an identification's quantity for a reference group: none without
// group, the group itself for a molecular reference group, the identification's reference peptide
// for a protein group (none, and the peptide does not count, when that peptide is not in it).
struct IdentificationReference {
  // Empty in two cases: no reference is wanted, or the identification does not count. Only counts
  // tells them apart, so read both.
  std::optional<ManagedObjectID> objectID;
  bool counts = true;
};

IdentificationReference referenceOfIdentification(const PeptideID& identification, ManagedObject* referenceGroup) {
  // The default result still counts, so the volume is looked up without a reference object.
  if (referenceGroup == nullptr) return {};
  auto* proteinGroup = dynamic_cast<ProteinGroup*>(referenceGroup);
  // A reference group that is not a ProteinGroup ends here and serves as the reference object
  // itself, whichever peptide was identified.
  if (proteinGroup == nullptr) return {referenceGroup->objectID(), true};
  Peptide* referencePeptide = identification.referencePeptide();
  Protein* protein = referencePeptide != nullptr ? referencePeptide->protein() : nullptr;
  // A missing reference peptide, a peptide without a protein and a protein of another group all
  // end the same way. If the chromatogram's reference is group A and the identification's
  // reference peptide belongs to group B, the identification adds nothing to the quantity relative
  // to A.
  if (protein == nullptr || protein->proteinGroup() != proteinGroup) return {std::nullopt, false};
  return {referencePeptide->objectID(), true};
}

// Without a volume the contribution carries just its sequence and counts, and the other fields
// keep their defaults. groups may be null, as averageAllPeptideRelativeQuantities passes it.
PeptideContribution contributionOfVolume(std::string sequence, bool counts, const std::shared_ptr<IonVolume>& volume,
                                         IonVolumeGroupNormalizations* groups) {
  PeptideContribution contribution{.sequence = std::move(sequence), .counts = counts};
  if (volume) {
    contribution.hasIonVolume = true;
    // A volume whose quality was never set is treated as not acceptable.
    contribution.acceptable = volume->acceptableQuality().value_or(false);
    contribution.normalizedValue = volume->normalizedValue(groups);
  }
  return contribution;
}

// A template because plain and joined protein identifications supply their peptide identifications
// from different accessors. The result has one entry for each identification, in their order,
// including those that do not count; the derivations filter them out later.
template <typename Identifications>
std::vector<PeptideContribution> contributionsOfIdentifications(const Identifications& identifications,
                                                                Chromatogram& chromatogram,
                                                                ManagedObject* referenceGroup,
                                                                IonVolumeGroupNormalizations* groups) {
  std::vector<PeptideContribution> contributions;
  contributions.reserve(identifications.size());
  for (PeptideID* identification : identifications) {
    IdentificationReference reference = referenceOfIdentification(*identification, referenceGroup);
    // An identification that does not count is not looked up at all. Its empty objectID would
    // otherwise ask for the volume without a reference, and that would mix an absolute value into
    // relative ones.
    std::shared_ptr<IonVolume> volume =
        reference.counts ? identification->ionVolumeFor(&chromatogram, reference.objectID) : nullptr;
    contributions.push_back(
        contributionOfVolume(identification->sequence().value_or(""), reference.counts, volume, groups));
  }
  return contributions;
}

// The chromatograms named by the plain keys, each once, in the order of the keys.
std::vector<Chromatogram*> chromatogramsOfProteinQuantities(ManagedObjectContext& context,
                                                            const ProteinQuantityMap& quantities) {
  std::vector<Chromatogram*> chromatograms;
  // Different keys can lead to the same chromatogram, so duplicates are detected on the object and
  // not on the key text.
  std::unordered_set<Chromatogram*> seen;
  const std::string_view separator = proteinQuantityURISeparator(&context);
  for (const auto& [key, value] : quantities) {
    // A key with the separator also names a reference object. Such keys are passed over, so a
    // chromatogram that has only keys of this kind is not in the result.
    if (key.find(separator) != std::string::npos) continue;
    // The cast turns an object of another class into null, and a null object stays null, so the
    // check below covers both.
    auto* chromatogram = dynamic_cast<Chromatogram*>(objectOfProteinQuantityKey(context, key));
    if (chromatogram != nullptr && seen.insert(chromatogram).second) chromatograms.push_back(chromatogram);
  }
  return chromatograms;
}

// quantities without the keys of chromatogram; false when none was there.
bool eraseProteinQuantitiesOfChromatogram(ManagedObjectContext& context, ProteinQuantityMap& quantities,
                                          const Chromatogram& chromatogram) {
  const std::size_t before = quantities.size();
  // Compares the object that a key leads to, not the key text. Entries that lead to another
  // object, or to none, stay in the dictionary.
  std::erase_if(quantities,
                [&](const auto& entry) { return objectOfProteinQuantityKey(context, entry.first) == &chromatogram; });
  return quantities.size() != before;
}


// value divided by the norm's quantity when that is shown and above 0.
double normalizedProteinQuantity(std::optional<double> value, const std::optional<double>& normQuantity,
                                 bool normIsSelf) {
  // A missing quantity becomes 0.0 here, so callers of the normalized methods cannot tell it from
  // a stored zero.
  if (!value) return 0.0;
  if (!displayNormalizedProteinQuantities()) return *value;
  // With a value of 50 and a norm quantity of 200 the result is 0.25. When the protein is its own
  // norm, 50 / 50 gives 1. A norm without a quantity counts as 0, and the next line then returns
  // the plain 50 instead of dividing by zero.
  const double norm = normIsSelf ? *value : normQuantity.value_or(0.0);
  return norm > 0 ? *value / norm : *value;
}

}  // namespace

// Has three outcomes to keep apart: 0.0 for a null chromatogram, no value when the dictionary has
// no entry for this chromatogram and reference, and otherwise the stored number.
std::optional<double> storedProteinQuantity(const ProteinQuantityMap& quantities, const Chromatogram* chromatogram,
                                            const ManagedObject* referenceGroup) {
  if (chromatogram == nullptr) return 0.0;
  auto found = quantities.find(proteinQuantityKey(*chromatogram, referenceGroup));
  if (found == quantities.end()) return std::nullopt;
  return found->second;
}

// ---- protein identifications

std::vector<PeptideContribution> ProteinID::peptideContributions(Chromatogram& chromatogram,
                                                                 ManagedObject* referenceGroup,
                                                                 IonVolumeGroupNormalizations* groups) {
  return contributionsOfIdentifications(peptideID(), chromatogram, referenceGroup, groups);
}

std::vector<PeptideContribution> ProteinIDJoined::peptideContributions(Chromatogram& chromatogram,
                                                                       ManagedObject* referenceGroup,
                                                                       IonVolumeGroupNormalizations* groups) {
  // Differs from the ProteinID method only in reading the joined peptide identifications.
  return contributionsOfIdentifications(peptideIDsJoined(), chromatogram, referenceGroup, groups);
}

double ProteinID::sumOfAllPeptideQuantitiesNormalizedToProteinMass(Chromatogram& chromatogram,
                                                                   ManagedObject* referenceGroup,
                                                                   IonVolumeGroupNormalizations* groups) {
  std::optional<double> massInKDa;
  // The mass is narrowed to float and divided in float before it is widened again, so the quotient
  // has float precision. A stored mass of 50000 gives 50. Without a stored mass massInKDa stays
  // empty and the sum below comes out as 0.0.
  if (std::optional<double> stored = mass()) massInKDa = static_cast<double>(static_cast<float>(*stored) / 1000.0f);
  // The last argument collapses equal sequences: several identifications of one peptide sequence
  // add only their largest value. Protein passes false for its own sum.
  return sumOfPeptideQuantitiesNormalizedToMass(peptideContributions(chromatogram, referenceGroup, groups), massInKDa,
                                                true);
}

float ProteinID::averageOfTopThreePeptides(Chromatogram& chromatogram, ManagedObject* referenceGroup,
                                           IonVolumeGroupNormalizations* groups) {
  // The namespace is needed because the member of the same name hides the free function inside
  // this class.
  return tessivane::averageOfTopThreePeptides(peptideContributions(chromatogram, referenceGroup, groups));
}

double ProteinID::medianOfAllPeptideRelativeQuantities(ManagedObject* referenceGroup, Chromatogram& chromatogram,
                                                       IonVolumeGroupNormalizations* groups) {
  return medianOfPeptideQuantities(peptideContributions(chromatogram, referenceGroup, groups));
}

float ProteinID::averageAllPeptideRelativeQuantities(ManagedObject* referenceGroup, Chromatogram& chromatogram) {
  // Works without shared normalizations and turns "no measurement" into 0.0, whereas Protein's
  // method of this name hands the empty result on.
  return averageOfPeptideQuantities(peptideContributions(chromatogram, referenceGroup, nullptr)).value_or(0.0f);
}

void ProteinID::calculateQuantityForChromatogram(Chromatogram* chromatogram) {
  if (chromatogram == nullptr) return;
  // Builds the keys, settings and normalizations for a single protein. Code that goes through many
  // proteins of one chromatogram can keep one ChromatogramProteinQuantities and call recalculate
  // for each.
  ChromatogramProteinQuantities(*chromatogram).recalculate(*this);
}

void ProteinID::recalculateAllProteinQuantities() {
  // The dictionary itself is the record of which chromatograms were quantified, so they must be
  // read from it before the next step empties it.
  std::vector<Chromatogram*> chromatograms =
      chromatogramsOfProteinQuantities(*managedObjectContext(), decodedProteinQuantities(quantity(), *this));
  // Starting from an empty dictionary drops entries that the recalculation does not write again,
  // such as those for a reference group the chromatogram no longer has.
  setQuantity(archivedProteinQuantities({}));
  for (Chromatogram* chromatogram : chromatograms) calculateQuantityForChromatogram(chromatogram);
}

void ProteinID::removeQuantitiesForChromatogram(Chromatogram* chromatogram) {
  if (chromatogram == nullptr) return;
  ProteinQuantityMap quantities = decodedProteinQuantities(quantity(), *this);
  // When nothing was erased the stored dictionary is left alone, so no change is made to the
  // object.
  if (!eraseProteinQuantitiesOfChromatogram(*managedObjectContext(), quantities, *chromatogram)) return;
  setQuantity(std::nullopt);  // observers hear of a new dictionary, never of one changed in place
  setQuantity(archivedProteinQuantities(quantities));
}

std::optional<double> ProteinID::ionVolumeInChromatogram(const Chromatogram* chromatogram,
                                                         const ManagedObject* referenceGroup) const {
  return storedProteinQuantity(decodedProteinQuantities(quantity(), *this), chromatogram, referenceGroup);
}

double ProteinID::normalizedIonVolumeInChromatogram(const Chromatogram* chromatogram,
                                                    const ManagedObject* referenceGroup) const {
  std::optional<double> value = ionVolumeInChromatogram(chromatogram, referenceGroup);
  ProteinID* norm = chromatogram != nullptr ? chromatogram->normProteinID() : nullptr;
  // Without a norm protein the norm quantity is empty and the value comes back undivided. When
  // this protein is the norm, its own value is the divisor, which saves reading the same
  // dictionary a second time.
  if (norm == nullptr || norm == this) return normalizedProteinQuantity(value, std::nullopt, norm == this);
  // The norm's quantity is read for the same chromatogram and reference group, so both sides of
  // the division are of the same kind.
  return normalizedProteinQuantity(value, norm->ionVolumeInChromatogram(chromatogram, referenceGroup), false);
}

// ---- protein group proteins

double Protein::mass() const {
  // This is the mass of the peptides the group protein holds, with each sequence counted once. Two
  // peptides of one sequence at 900 and another sequence at 1100 give 2000, not 2900. Peptides
  // without a sequence share the empty one, so only the first of them adds its mass. Without
  // peptides the result is 0.
  double sum = 0.0;
  std::unordered_set<std::string> sequences;
  for (Peptide* peptide : peptides())
    if (sequences.insert(peptide->sequence().value_or("")).second) sum += peptide->averageMass();
  return sum;
}

// Counts characters over the distinct peptide sequences, by the same rule as mass(): a sequence of
// 8 held by two peptides adds 8, not 16.
double Protein::sequenceLength() const {
  double length = 0.0;
  std::unordered_set<std::string> sequences;
  for (Peptide* peptide : peptides()) {
    std::string sequence = peptide->sequence().value_or("");
    if (sequences.insert(sequence).second) length += static_cast<double>(sequence.size());
  }
  return length;
}

namespace {
// Counterpart of contributionsOfIdentifications for the peptides of a group protein. The reference
// is a molecular reference group or nothing, so there is no peptide to match and each contribution
// counts.
std::vector<PeptideContribution> contributionsOfGroupPeptides(const std::vector<Peptide*>& peptides,
                                                              Chromatogram& chromatogram,
                                                              MolecularReferenceGroup* referenceGroup,
                                                              IonVolumeGroupNormalizations* groups = nullptr) {
  std::optional<ManagedObjectID> reference;
  if (referenceGroup != nullptr) reference = referenceGroup->objectID();
  std::vector<PeptideContribution> contributions;
  contributions.reserve(peptides.size());
  for (Peptide* peptide : peptides)
    contributions.push_back(contributionOfVolume(peptide->sequence().value_or(""), true,
                                                 peptide->ionVolumeFor(&chromatogram, reference), groups));
  return contributions;
}
}  // namespace

double Protein::sumOfAllPeptideQuantitiesNormalizedToProteinMass(Chromatogram& chromatogram,
                                                                 MolecularReferenceGroup* referenceGroup,
                                                                 IonVolumeGroupNormalizations* groups) {
  // Passing false lets peptides of equal sequence add up, although mass() counts that sequence
  // once. Two peptides of one sequence with 4 and 6 and a mass of 2000 give (4 + 6) / 2 = 5.
  return sumOfPeptideQuantitiesNormalizedToMass(
      contributionsOfGroupPeptides(peptides(), chromatogram, referenceGroup, groups), mass() / 1000.0, false);
}

float Protein::averageOfTopThreePeptides(Chromatogram& chromatogram, MolecularReferenceGroup* referenceGroup,
                                         IonVolumeGroupNormalizations* groups) {
  return tessivane::averageOfTopThreePeptides(
      contributionsOfGroupPeptides(peptides(), chromatogram, referenceGroup, groups));
}

double Protein::medianOfAllPeptideRelativeQuantities(MolecularReferenceGroup* referenceGroup,
                                                     Chromatogram& chromatogram, IonVolumeGroupNormalizations* groups) {
  return medianOfPeptideQuantities(contributionsOfGroupPeptides(peptides(), chromatogram, referenceGroup, groups));
}

std::optional<float> Protein::averageAllPeptideRelativeQuantities(MolecularReferenceGroup* referenceGroup,
                                                                  Chromatogram& chromatogram) {
  // The empty result is handed on, so a caller can tell "no measurement" from an average of 0.
  return averageOfPeptideQuantities(contributionsOfGroupPeptides(peptides(), chromatogram, referenceGroup));
}

void Protein::calculateQuantityForChromatogram(Chromatogram* chromatogram) {
  if (chromatogram == nullptr) return;
  ChromatogramProteinQuantities(*chromatogram).recalculate(*this);
}

// The list of chromatograms is complete before the loop starts, so each recalculation may replace
// the dictionary that the list came from. Unlike ProteinID's method, this one does not empty the
// dictionary first.
void Protein::recalculateAllProteinQuantities() {
  for (Chromatogram* chromatogram :
       chromatogramsOfProteinQuantities(*managedObjectContext(), decodedProteinQuantities(quantity(), *this)))
    calculateQuantityForChromatogram(chromatogram);
}

void Protein::removeQuantitiesForChromatogram(Chromatogram* chromatogram) {
  if (chromatogram == nullptr) return;
  ProteinQuantityMap quantities = decodedProteinQuantities(quantity(), *this);
  if (!eraseProteinQuantitiesOfChromatogram(*managedObjectContext(), quantities, *chromatogram)) return;
  setQuantity(std::nullopt);  // observers hear of a new dictionary, never of one changed in place
  setQuantity(archivedProteinQuantities(quantities));
}

std::optional<double> Protein::ionVolumeInChromatogram(const Chromatogram* chromatogram,
                                                       const MolecularReferenceGroup* referenceGroup) const {
  return storedProteinQuantity(decodedProteinQuantities(quantity(), *this), chromatogram, referenceGroup);
}

double Protein::normalizedIonVolumeInChromatogram(const Chromatogram* chromatogram,
                                                  const MolecularReferenceGroup* referenceGroup) const {
  std::optional<double> value = ionVolumeInChromatogram(chromatogram, referenceGroup);
  Protein* norm = chromatogram != nullptr ? chromatogram->normProtein() : nullptr;
  if (norm == nullptr || norm == this) return normalizedProteinQuantity(value, std::nullopt, norm == this);
  // As for ProteinID, the norm is read with the same reference group, and a norm without an entry
  // leaves the value undivided.
  return normalizedProteinQuantity(value, norm->ionVolumeInChromatogram(chromatogram, referenceGroup), false);
}

// ---- recalculation

ChromatogramProteinQuantities::ChromatogramProteinQuantities(Chromatogram& chromatogram)
    : chromatogram_(chromatogram),
      bySum_(proteinQuantityByNormalizedPeptideSum()),
      median_(referenceQuantityIsMedianOfRelativePeptideQuantities()),
      ownKey_(proteinQuantityKey(chromatogram)),
      molecularGroup_(chromatogram.molecularReferenceGroup()),
      groups_(std::make_unique<IonVolumeGroupNormalizations>()) {
  // Either group may be null and then adds no key. The keys are built once here, like the two
  // settings read above, so one object applies the same rules to all proteins it recalculates,
  // even if a setting changes meanwhile.
  ManagedObject* groups[] = {molecularGroup_, chromatogram.referenceProteinGroup()};
  for (ManagedObject* group : groups)
    if (group != nullptr) identificationReferences_.push_back({group, proteinQuantityKey(chromatogram, group)});
}

// Defined here because destroying groups_ needs IonVolumeGroupNormalizations to be a complete
// type.
ChromatogramProteinQuantities::~ChromatogramProteinQuantities() = default;

// Computes the absolute quantity and one for each reference group, puts them into the edited
// dictionary and stores that only if something changed. The dictionary is read first, so entries
// can be compared with what was stored.
void ChromatogramProteinQuantities::recalculate(ProteinID& protein) {
  // The setting decides between the sum by mass and the top three average. The absolute quantity
  // always uses this choice; the relative ones use it only when the median is not asked for.
  auto chosen = [&](ManagedObject* group) -> double {
    return bySum_ ? protein.sumOfAllPeptideQuantitiesNormalizedToProteinMass(chromatogram_, group, groups_.get())
                  : protein.averageOfTopThreePeptides(chromatogram_, group, groups_.get());
  };
  // Kept in a local so that the bytes stay alive for as long as edit_ is used in this call.
  const std::optional<ArchivedBytes> stored = protein.quantity();
  edit_.read(stored, protein);
  // A null group means no reference, so this is the absolute quantity under the chromatogram's own
  // key.
  edit_.set(ownKey_, chosen(nullptr));
  for (const ReferenceKey& reference : identificationReferences_)
    edit_.set(reference.key, median_ ? protein.medianOfAllPeptideRelativeQuantities(reference.group, chromatogram_,
                                                                                    groups_.get())
                                     : chosen(reference.group));
  // Encoding the table again is most of the cost of a recalculation that changed nothing.
  if (!edit_.changed()) return;
  protein.setQuantity(std::nullopt);  // observers hear of a new dictionary, never of one changed in place
  protein.setQuantity(edit_.archived());
}

// Follows the same steps as for ProteinID, but takes references from the molecular reference group
// only; a reference protein group plays no part here.
void ChromatogramProteinQuantities::recalculate(Protein& protein) {
  auto chosen = [&](MolecularReferenceGroup* group) -> double {
    return bySum_ ? protein.sumOfAllPeptideQuantitiesNormalizedToProteinMass(chromatogram_, group, groups_.get())
                  : protein.averageOfTopThreePeptides(chromatogram_, group, groups_.get());
  };
  // These keys are needed for group proteins only, so they are built at the first such protein and
  // then reused. References added to the group later are not picked up by this object.
  if (molecularGroup_ != nullptr && !moleculeKeysFound_) {
    moleculeKeys_.push_back(proteinQuantityKey(chromatogram_, molecularGroup_));
    for (MolecularReference* reference : molecularGroup_->molecularReferences())
      moleculeKeys_.push_back(proteinQuantityKey(chromatogram_, reference));
    moleculeKeysFound_ = true;
  }
  const std::optional<ArchivedBytes> stored = protein.quantity();
  edit_.read(stored, protein);
  edit_.set(ownKey_, chosen(nullptr));
  if (molecularGroup_ != nullptr) {
    // Computed once for the whole group and stored under the group's key as well as under that of
    // each molecular reference. A group with three references therefore gets the same value under
    // four keys.
    const double value =
        median_ ? protein.medianOfAllPeptideRelativeQuantities(molecularGroup_, chromatogram_, groups_.get())
                : chosen(molecularGroup_);
    for (const std::string& key : moleculeKeys_) edit_.set(key, value);
  }
  // An unchanged table is neither encoded nor set again.
  if (!edit_.changed()) return;
  protein.setQuantity(edit_.archived());
}

}  // namespace tessivane

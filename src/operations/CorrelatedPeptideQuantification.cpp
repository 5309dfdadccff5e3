// CorrelatedPeptideQuantification - the ion volumes of an identified peptide in a run.
#include "operations/CorrelatedPeptideQuantification.h"

#include <cmath>
#include <string>

#include "numerics/peaks/ChromatogramPeakModel.h"
#include "platform/settings/UserDefaults.h"
#include "stored/Chromatogram.h"
#include "stored/MolecularReferenceGroup.h"
#include "stored/Peptide.h"
#include "stored/PeptideID.h"
#include "stored/Protein.h"
#include "stored/ProteinGroup.h"
#include "stored/quantification/ChromatogramQuantification.h"
#include "stored/quantification/QuantificationType.h"

namespace tessivane {
namespace {

// Measures how much of a peptide a run holds and wraps the result in ion volumes. The three
// quantify methods follow one path: quantityAt measures, mainVolume wraps the peptide's own
// quantity, and partners found through the run's references are measured, wrapped by
// referenceVolume and related to that main volume. The settings choose the kind of quantity and
// whether the isotope pattern is used. All measurements of one object share the work objects in
// fit_, so they must run one after another.
ArchiveValue::Dictionary correlatedQuantificationInfo(double mz, double t) {
  ArchiveValue::Dictionary info;
  info.emplace("mz", ArchiveValue(mz));
  info.emplace("retentionTime", ArchiveValue(t));
  return info;
}

}  // namespace

// The base type is set first because the reference type falls back to it. With peak matching off
// and height comparison on, the base type is the data integral (2) and the reference type the
// relative peak height (3); with both off, both are 2.
CorrelationQuantificationSettings CorrelationQuantificationSettings::fromDefaults() {
  const UserDefaults& defaults = UserDefaults::standard();
  CorrelationQuantificationSettings settings;
  settings.baseType =
      quantifyByPeakMatchingFromDefaults() ? QuantificationType::fittedPeakArea : QuantificationType::dataIntegral;
  settings.referenceType = defaults.boolForKey(referenceQuantityByPeakHeightComparisonKey)
                               ? QuantificationType::relativePeakHeight
                               : settings.baseType;
  settings.multipleIsotopes = defaults.boolForKey(multipleIsotopePeptideQuantificationKey);
  return settings;
}

Expected<std::unique_ptr<CorrelatedPeptideQuantification>> CorrelatedPeptideQuantification::make(
    CorrelationQuantificationSettings settings) {
  // The fit is allocated once here and moved into the object, so an allocation failure shows up
  // before any peptide is quantified. Plain new is used because the constructor is private and out
  // of reach for make_unique.
  Expected<MarquardtFit> fit = ChromatogramPeakModel::allocateWorkObjectsForFittingFunction();
  if (!fit) return unexpected(fit.error());
  return std::unique_ptr<CorrelatedPeptideQuantification>(
      new CorrelatedPeptideQuantification(settings, std::move(*fit)));
}

CorrelatedPeptideQuantification::CorrelatedPeptideQuantification(CorrelationQuantificationSettings settings,
                                                                 MarquardtFit fit)
    : settings_(settings), fit_(std::move(fit)) {}

std::int64_t CorrelatedPeptideQuantification::numberOfMolecularReferences(const Chromatogram& run) {
  const MolecularReferenceGroup* group = run.molecularReferenceGroup();
  return group != nullptr ? group->numberOfReferences() : 0;
}

// Measures by one of two routes: the isotope route works from mass and charge, the other from mz.
// Callers fill in both sets, or put 0 for mass and charge when they ask for a single m/z.
std::optional<double> CorrelatedPeptideQuantification::quantityAt(Chromatogram& run, const QuantityRequest& request) {
  const auto [mz, mass, charge, t, referenceMZ, type, relative, isotopePattern] = request;
  ChromatographicQuantity quantity;
  if (isotopePattern) {
    std::optional<ChromatographicQuantity> found =
        quantifyPeptideMassAtChargeStateAtX2RelativeToPeptideMassShiftToNormPeptideQuantificationTypePeakFittingWorkObjects(
            run, mass, charge, t, 0.0, type, &fit_);
    // This is the only way to an empty answer; the single m/z route always gives a number.
    if (!found) return std::nullopt;
    quantity = std::move(*found);
  } else {
    quantity = quantifyXAtX2RelativeToXQuantificationTypePeakFittingWorkObjectsUsingChromatographicData(
        run, mz, t, referenceMZ, type, &fit_, nullptr);
  }
  // A missing relative quantity counts as 0 and not as no quantity, so callers do not drop the
  // volume for it.
  if (relative) return quantity.relativeQuantity.value_or(0.0);
  return quantity.quantity;
}

// The main volume records the base type, while its partners record the reference type; the two can
// differ when peak heights are compared.
std::shared_ptr<IonVolume> CorrelatedPeptideQuantification::mainVolume(const VolumeOwner& owner, double quantity,
                                                                       double mz, double t) const {
  auto volume = std::make_shared<IonVolume>(quantity, owner.groupID, owner.context);
  volume->setObjectInfo(owner.objectID);
  volume->setTypeOfQuantification(static_cast<std::uint64_t>(settings_.baseType));
  volume->setValue(quantity);
  volume->setQuantificationInfo(correlatedQuantificationInfo(mz, t));
  return volume;
}

// The object info stays the quantified peptide's ID even for a partner; what the partner was
// measured for is told by referenceID. The norm volume leads back to the main volume, and the
// caller adds the result to that volume's related ones, so the link exists in both directions.
std::shared_ptr<IonVolume> CorrelatedPeptideQuantification::referenceVolume(
    const VolumeOwner& owner, double quantity, const ManagedObjectID& referenceID, double mz, double t,
    const std::shared_ptr<IonVolume>& norm) const {
  auto volume = std::make_shared<IonVolume>(quantity, owner.groupID, owner.context);
  volume->setObjectInfo(owner.objectID);
  volume->setTypeOfQuantification(static_cast<std::uint64_t>(settings_.referenceType));
  volume->setReferenceObjectID(referenceID);
  volume->setNormIonVolume(norm);
  volume->setQuantificationInfo(correlatedQuantificationInfo(mz, t));
  return volume;
}

void CorrelatedPeptideQuantification::addSingleMZPartner(const VolumeOwner& owner, Chromatogram& run,
                                                         const std::shared_ptr<IonVolume>& volume,
                                                         const ManagedObjectID& referenceID, double mz, double shift,
                                                         double t) {
  // Only relative peak height asks for the relative quantity; the other types store the partner's
  // own quantity. With mz 500.0 and shift 4.0 the partner is measured at 504.0 relative to 500.0.
  const bool relative = settings_.referenceType == QuantificationType::relativePeakHeight;
  const double quantity =
      quantityAt(run, {mz + shift, 0.0, 0, t, mz, settings_.referenceType, relative, false}).value_or(0.0);
  volume->addRelatedIonVolume(referenceVolume(owner, quantity, referenceID, mz + shift, t, volume));
}

// Charge divides a mass here, so it must not be 0; both callers return before this call when it
// is.
void CorrelatedPeptideQuantification::addReferencePeptidePartner(const VolumeOwner& owner, Chromatogram& run,
                                                                 PeptideID& identification,
                                                                 const std::shared_ptr<IonVolume>& volume, double mz,
                                                                 std::int64_t charge, double t) {
  Peptide* referencePeptide = identification.referencePeptide();
  const ProteinGroup* referenceProteins = run.referenceProteinGroup();
  // Each pointer is tested before the next step uses it. The groups are compared by address, so
  // the reference peptide counts only when its protein belongs to the very group object the run
  // refers to.
  if (referenceProteins == nullptr || referencePeptide == nullptr || referencePeptide->protein() == nullptr ||
      referencePeptide->protein()->proteinGroup() != referenceProteins)
    return;
  // The reference peptide's m/z at this charge less the identification's. A mass of 1000 at charge
  // 2 gives 501.007; against an identification at 497.007 the shift is 4.0, beyond the 0.2 limit,
  // and a partner is added.
  const double shift = referencePeptide->monoisotopicMass() / static_cast<double>(charge) + protonMass -
                       identification.mzValue().value_or(0.0);
  // The reference peptide is quantified at one m/z, whatever the settings.
  if (std::abs(shift) > minimumReferenceShift)
    addSingleMZPartner(owner, run, volume, referencePeptide->objectID(), mz, shift, t);
}

// Never answers null: a missing quantity becomes a volume of 0, so the caller gets a volume for
// every identification.
std::shared_ptr<IonVolume> CorrelatedPeptideQuantification::quantify(PeptideID& identification, Chromatogram& run,
                                                                     double t, const ManagedObjectID& groupID) {
  const VolumeOwner owner{identification.objectID(), identification.managedObjectContext(), groupID};
  const double m = identification.mz().value_or(0.0);
  const double mass = identification.massFromMZAndCharge();
  const std::int64_t z = identification.charge().value_or(0);
  const bool relativeReference = settings_.referenceType == QuantificationType::relativePeakHeight;

  const bool isotopes = settings_.multipleIsotopes;
  const double quantity = quantityAt(run, {m, mass, z, t, 0.0, settings_.baseType, false, isotopes}).value_or(0.0);
  std::shared_ptr<IonVolume> volume = mainVolume(owner, quantity, m, t);
  // Without a charge no partner can be placed, and the divisions by z below need one.
  if (z == 0) return volume;

  if (const MolecularReferenceGroup* references = run.molecularReferenceGroup()) {
    // The delta is a mass, so it is divided by the charge to compare it in m/z. A delta of 8.0 at
    // charge 2 is a shift of 4.0 and gives a partner; 0.5 at charge 3 is about 0.17, under the 0.2
    // limit, and gives none.
    const double delta = references->deltaMassForPeptideSequence(identification.sequence().value_or(""));
    const double shift = delta / static_cast<double>(z);
    if (std::abs(shift) > minimumReferenceShift) {
      // The delta goes undivided onto the mass and divided onto the m/z, so both routes of
      // quantityAt aim at the same partner.
      const double referenceQuantity =
          quantityAt(run, {m + shift, mass + delta, z, t, m, settings_.referenceType, relativeReference, isotopes})
              .value_or(0.0);
      volume->addRelatedIonVolume(
          referenceVolume(owner, referenceQuantity, references->objectID(), m + shift, t, volume));
    }
  }
  // This does not depend on the molecular references, so one volume can end up with two partners.
  addReferencePeptidePartner(owner, run, identification, volume, m, z, t);
  return volume;
}

std::shared_ptr<IonVolume> CorrelatedPeptideQuantification::quantifyLinkedIdentification(
    PeptideID& identification, Chromatogram& run, double t, const ManagedObjectID& groupID) {
  const VolumeOwner owner{identification.objectID(), identification.managedObjectContext(), groupID};
  // The rounding carries through: this m is also recorded in the volume and is the base the
  // partners' shifts are added to. Near 500 single precision moves in steps of about 0.00003. The
  // mass passed for the isotope route does not go through this cast.
  const double m = static_cast<float>(identification.mz().value_or(0.0));
  const std::int64_t z = identification.charge().value_or(0);
  const std::optional<double> quantity = quantityAt(
      run, {m, identification.massFromMZAndCharge(), z, t, 0.0, settings_.baseType, false, settings_.multipleIsotopes});
  // Can only happen with the isotope pattern switched on, as a single m/z always yields a
  // quantity.
  if (!quantity) return nullptr;
  std::shared_ptr<IonVolume> volume = mainVolume(owner, *quantity, m, t);
  if (z == 0) return volume;

  if (const MolecularReferenceGroup* references = run.molecularReferenceGroup()) {
    // This delta is already in m/z for the charge, so it is not divided by z as the mass delta in
    // quantify is.
    const double shift = references->deltaMZForPeptideSequenceCharge(identification.sequence().value_or(""), z);
    if (std::abs(shift) > minimumReferenceShift)
      addSingleMZPartner(owner, run, volume, references->objectID(), m, shift, t);
  }
  addReferencePeptidePartner(owner, run, identification, volume, m, z, t);
  return volume;
}

// Charge must not be 0, since it divides the mass. For a mass of 1000 at charge 2 the peptide is
// measured at 501.007. The reference protein group is not consulted, so the molecular reference
// partner is the only one.
std::shared_ptr<IonVolume> CorrelatedPeptideQuantification::quantifyGroupPeptide(Peptide& peptide, std::int64_t charge,
                                                                                 Chromatogram& run, double t,
                                                                                 const ManagedObjectID& groupID) {
  const VolumeOwner owner{peptide.objectID(), peptide.managedObjectContext(), groupID};
  const double mass = peptide.monoisotopicMass();
  const double m = mass / static_cast<double>(charge) + protonMass;
  const std::optional<double> quantity =
      quantityAt(run, {m, mass, charge, t, 0.0, settings_.baseType, false, settings_.multipleIsotopes});
  if (!quantity) return nullptr;
  std::shared_ptr<IonVolume> volume = mainVolume(owner, *quantity, m, t);

  if (const MolecularReferenceGroup* references = run.molecularReferenceGroup()) {
    // Only a partner above the peptide, unlike the identifications' distance rule.
    const double shift = references->deltaMZForPeptideSequenceCharge(peptide.sequence().value_or(""), charge);
    // Any positive shift counts, however small: 0.05 gives a partner here though the 0.2 limit
    // would refuse it, while -4.0 gives none.
    if (shift > 0.0) addSingleMZPartner(owner, run, volume, references->objectID(), m, shift, t);
  }
  return volume;
}

}  // namespace tessivane

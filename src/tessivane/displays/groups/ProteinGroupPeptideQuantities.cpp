// ProteinGroupPeptide_DisplayManager - where a quantity of the group's peptides comes from: the
// quantitative ion chromatogram in the linked chromatogram pane, and the quantity stored anew with
// its cell and protein kept in step.
#include <QtCore/QPointer>

#include "platform/core/Log.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/MolecularReferenceGroup.h"
#include "stored/Peptide.h"
#include "stored/Protein.h"
#include "stored/ProteinGroup.h"
#include "stored/groups/IonVolume.h"
#include "stored/quantification/QuantificationType.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/common/rules/QuantityColumnIdentifier.h"
#include "tessivane/displays/common/rules/QuantityDisplayRules.h"
#include "tessivane/displays/framework/StoredObjectURI.h"
#include "tessivane/displays/groups/ProteinGroupPeptide_Display.h"
#include "tessivane/displays/groups/ProteinGroupPeptide_DisplayManager.h"
#include "tessivane/displays/search/FragmentSpectrumOpener.h"
#include "tessivane/displays/search/QuantitativeChromatogramPresenter.h"
#include "tessivane/displays/tables/RestorableTableView.h"

namespace tessivane {
namespace {

// The m/z of the peptide the normalising quantity of volume quantifies, at charge; none without one.
std::optional<double> normalisingMzOf(const IonVolume& volume, std::int64_t charge, ManagedObjectContext& context) {
  // The m/z is the mass divided by the charge plus the proton mass: a mass of 2000 at charge 2
  // gives 1000 plus that constant. The charge is a divisor, so callers must not pass 0. A
  // normalising volume that belongs to something other than a peptide gives none.
  const std::shared_ptr<IonVolume> norm = volume.normIonVolume();
  auto* peptide = norm != nullptr ? dynamic_cast<Peptide*>(norm->objectInObjectContext(context)) : nullptr;
  if (peptide == nullptr) return std::nullopt;
  // The quotient is narrowed to float before the proton mass is added in double. Near 1000
  // neighbouring floats lie about 0.00006 apart, so the result can differ in the last decimals
  // from a calculation made wholly in double.
  const auto mz = static_cast<float>(peptide->monoisotopicMass() / static_cast<double>(charge));
  return static_cast<double>(mz) + quantityDisplayProtonMass;
}

}  // namespace

// Brings the protein's quantity for one chromatogram up to date from a peptide. An object that is
// no peptide, or a peptide without a protein, is passed over.
void ProteinGroupPeptide_DisplayManager::recalculateProteinOf(ManagedObject& peptide, Chromatogram& chromatogram) {
  auto* member = dynamic_cast<Peptide*>(&peptide);
  if (Protein* protein = member != nullptr ? member->protein() : nullptr) protein->calculateQuantityForChromatogram(&chromatogram);
}

void ProteinGroupPeptide_DisplayManager::displayQuantitativeChromatogram(bool changing) {
  // The clicked cell decides everything: its row gives the peptide and its column gives the
  // chromatogram and the reference. A click without a row, a peptide or a quantity column ends
  // here without a message.
  const std::optional<std::size_t> row = quantities().rowOfClickedCell();
  Peptide* peptide = row ? peptideAtRow(*row) : nullptr;
  const ResolvedQuantityColumn* column = peptide != nullptr ? quantities().clickedQuantityColumn() : nullptr;
  if (column == nullptr) return;
  Chromatogram* chromatogram = column->chromatogramObject();
  ManagedObjectHandle group;
  // The reference is looked up by its ID because the column keeps only that, and the object may
  // have been deleted since the column was made. With no reference at all, group stays empty and
  // the column is treated as it stands.
  if (column->referenceKind == QuantityReferenceKind::molecularReferenceGroup && column->referenceID) {
    if (Expected<ManagedObject*> found = peptide->managedObjectContext()->existingObjectWithID(*column->referenceID);
        found && dynamic_cast<MolecularReferenceGroup*>(*found) != nullptr)
      group = ManagedObjectHandle(*found);
    if (group.get() == nullptr) {
      logInfo(displaysLogCategory, "The reference of the clicked column is gone or no molecular reference group; nothing is shown.");
      return;
    }
  } else if (column->referenceKind != QuantityReferenceKind::none) {
    return;  // a protein group's peptides are quantified against molecular reference groups only
  }
  const QuantitativeChromatogramPresenter::Request request{.groupPeptide = peptide,
                                                           .chromatogram = chromatogram,
                                                           .storedVolume = ionVolumeOfRow(*peptide, *column),
                                                           .referenceID = column->referenceID,
                                                           .referenceKind = column->referenceKind,
                                                           .changing = changing};
  // The presenter may report its quantity after this method has returned, so the callback captures
  // handles and a guarded pointer instead of raw pointers.
  QPointer<ProteinGroupPeptide_DisplayManager> self(this);
  ManagedObjectHandle peptideHandle(peptide);
  ManagedObjectHandle run(chromatogram);
  // Taken as a value now, because the column may be gone by the time the callback runs.
  const bool plain = column->isPlain();
  QuantitativeChromatogramPresenter presenter(*this, QuantitativeChromatogramPresenter::Settings::fromDefaults());
  // If the pane, the peptide or the run has gone by then, the quantity is dropped.
  presenter.present(request, [self, peptideHandle, run, group, plain](double quantity, std::int64_t type) {
    auto* stored = peptideHandle.as<Peptide>();
    auto* in = run.as<Chromatogram>();
    if (self == nullptr || stored == nullptr || in == nullptr) return;
    auto* reference = group.as<MolecularReferenceGroup>();
    // A reference group that went since is no reason to store the quantity in another column.
    if (plain || reference != nullptr) self->setIonVolumeValue(quantity, *stored, type, *in, reference);
  });
  // The presenter can bring another pane forward, so the focus goes back to the peptide table once
  // the event is done.
  if (ProteinGroupPeptide_Display* pane = peptideDisplay()) FragmentSpectrumOpener::returnFocusAfterEvent(pane->peptideTable());
}

void ProteinGroupPeptide_DisplayManager::setIonVolumeValue(double value, Peptide& peptide, std::int64_t type,
                                                          Chromatogram& chromatogram, MolecularReferenceGroup* group) {
  // Both presenting methods store through here. A null group means that the quantity is stored
  // without a reference group.
  quantities().storeQuantity(peptide, value, type, chromatogram, group);
}

// Shows the chromatogram behind a quantity without a click, for a caller that names the peptide
// and the run. It answers the chromatogram pane the presenter reports, and nullptr when either
// argument is missing.
DisplayPane* ProteinGroupPeptide_DisplayManager::displayQuantityFor(Peptide* peptide, Chromatogram* chromatogram) {
  if (peptide == nullptr || chromatogram == nullptr) return nullptr;
  std::shared_ptr<IonVolume> stored = peptide->ionVolumeFor(chromatogram);
  // The optional is rebuilt with a 64-bit value because the stored charge state may have another
  // integer type; countedCharge decides what a missing one counts as.
  const std::int64_t charge = countedCharge(peptide->chargeState() ? std::optional<std::int64_t>(*peptide->chargeState())
                                                                    : std::nullopt);
  // Starts at 0.0, not empty, and is replaced only for a relative peak height whose normalising
  // peptide can be found. In every other case the request carries 0.0.
  std::optional<double> normalisingMz = 0.0;
  if (stored != nullptr && static_cast<std::int64_t>(stored->typeOfQuantification()) == QuantificationType::relativePeakHeight)
    if (std::optional<double> mz = normalisingMzOf(*stored, charge, *peptide->managedObjectContext())) normalisingMz = mz;
  // Unlike the request for a clicked cell, this one has storesResult off, clears the info layer
  // and names no reference, so the stored volume is the one without a reference group.
  const QuantitativeChromatogramPresenter::Request request{.groupPeptide = peptide,
                                                           .chromatogram = chromatogram,
                                                           .storedVolume = stored,
                                                           .storesResult = false,
                                                           .normalisingMz = normalisingMz,
                                                           .clearsInfoLayer = true};
  QPointer<ProteinGroupPeptide_DisplayManager> self(this);
  ManagedObjectHandle peptideHandle(peptide);
  ManagedObjectHandle run(chromatogram);
  QuantitativeChromatogramPresenter presenter(*this, QuantitativeChromatogramPresenter::Settings::fromDefaults());
  const QuantitativeChromatogramPresenter::Outcome shown =
      presenter.present(request, [self, peptideHandle, run](double quantity, std::int64_t type) {
        auto* of = peptideHandle.as<Peptide>();
        auto* in = run.as<Chromatogram>();
        // The null group matches the lookup above, which used the volume of the chromatogram
        // alone.
        if (self != nullptr && of != nullptr && in != nullptr) self->setIonVolumeValue(quantity, *of, type, *in, nullptr);
      });
  if (ProteinGroupPeptide_Display* pane = peptideDisplay()) FragmentSpectrumOpener::returnFocusAfterEvent(pane->peptideTable());
  return shown.chromatogramPane;
}

}  // namespace tessivane

// DatabaseSearchPeptide_DisplayManager - where a quantity of the peptide table comes from (the
// quantity displays), which quantities count in the proteins' quantities, and storing a quantity
// with its cell and proteins kept in step.
#include <QtCore/QPointer>

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/FragmentSpectrum.h"
#include "stored/MolecularReferenceGroup.h"
#include "stored/Peptide.h"
#include "stored/PeptideID.h"
#include "stored/Protein.h"
#include "stored/ProteinGroup.h"
#include "stored/ProteinID.h"
#include "stored/groups/IonVolume.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/common/rules/QuantityColumnIdentifier.h"
#include "tessivane/displays/framework/StoredObjectURI.h"
#include "tessivane/displays/search/DatabaseSearchPeptide_DisplayManager.h"
#include "tessivane/displays/search/QuantitativeChromatogramPresenter.h"

namespace tessivane {

// Shows where the quantity in the clicked cell comes from and hands the presenter a block that can
// store a new one. The objects are resolved step by step, and the call ends quietly if the click
// hits no peptide row or no quantity column, or if the peptide has no spectrum.
void DatabaseSearchPeptide_DisplayManager::displayQuantityOfClickedCell(bool changing, FragmentSpectrum* menuSpectrum) {
  const std::optional<std::size_t> row = quantities().rowOfClickedCell();
  PeptideID* peptide = row ? peptideAtRow(*row) : nullptr;
  // The column is asked for only once a peptide is known, so the single null test below covers a
  // missing row, peptide and column.
  const ResolvedQuantityColumn* column = peptide != nullptr ? quantities().clickedQuantityColumn() : nullptr;
  if (column == nullptr) return;
  Chromatogram* chromatogram = column->chromatogramObject();
  FragmentSpectrum* spectrum = menuSpectrum;
  // The spectrum picked in the menu has priority; otherwise the first one linked to the peptide is
  // used.
  if (spectrum == nullptr) {
    const std::vector<FragmentSpectrum*> spectra = peptide->fragmentSpectrum();
    if (spectra.empty()) return;
    spectrum = spectra.front();
  }
  QuantitativeChromatogramPresenter presenter(*this, QuantitativeChromatogramPresenter::Settings::fromDefaults());
  const QuantitativeChromatogramPresenter::Request request{.peptide = peptide,
                                                           .chromatogram = chromatogram,
                                                           .fragmentSpectrum = spectrum,
                                                           .storedVolume = peptideIonVolumeInColumn(*peptide, *column),
                                                           .referenceID = column->referenceID,
                                                           .referenceKind = column->referenceKind,
                                                           .changing = changing};
  // What the store needs is kept by guarded handles: the pane's transmitter may call it much later.
  QPointer<DatabaseSearchPeptide_DisplayManager> self(this);
  ManagedObjectHandle peptideHandle(peptide);
  ManagedObjectHandle run(chromatogram);
  // Resolved before any pane is opened, so a column whose reference group is gone leaves the
  // display untouched.
  const std::optional<QuantityReferenceOfColumn> reference = quantityReferenceOf(*peptide, *column);
  if (!reference) {
    logInfo(displaysLogCategory, "The reference group of the clicked column is gone; nothing is shown.");
    return;
  }
  const ManagedObjectHandle group = reference->group;
  const ManagedObjectHandle referencePeptide = reference->referencePeptide;
  // This overload asks for a stored sequence, unlike the one that takes a chromatogram.
  fragments_.display(*spectrum, *peptide);
  // Copied by value, because the block can run long after this call and must not depend on the
  // column pointer still being valid then.
  const QuantityReferenceKind kind = column->referenceKind;
  presenter.present(request, [self, peptideHandle, run, group, referencePeptide, kind](double quantity, std::int64_t type) {
    auto* stored = peptideHandle.as<PeptideID>();
    auto* in = run.as<Chromatogram>();
    if (self == nullptr || stored == nullptr || in == nullptr) return;
    // A reference that went since is no reason to store the quantity in another column.
    if (kind == QuantityReferenceKind::proteinGroup) {
      // The kind decides which handle counts: a protein group column stores against the reference
      // peptide, a molecular reference group column against the group. If that object no longer
      // exists, the quantity is dropped.
      if (auto* reference = referencePeptide.as<Peptide>()) self->setIonVolumeValue(quantity, *stored, type, *in, *reference);
    } else if (kind == QuantityReferenceKind::molecularReferenceGroup) {
      if (auto* reference = group.as<MolecularReferenceGroup>()) self->setIonVolumeValue(quantity, *stored, type, *in, reference);
    } else {
      // The typed null picks the group overload and stands for a quantity without a reference.
      self->setIonVolumeValue(quantity, *stored, type, *in, static_cast<MolecularReferenceGroup*>(nullptr));
    }
  });
}

// The order of arguments changes on the way: storeQuantity takes the peptide first. Value and type
// then stand side by side, and as both are numbers, the compiler would accept them swapped.
void DatabaseSearchPeptide_DisplayManager::setIonVolumeValue(double value, PeptideID& peptide, std::int64_t type,
                                                            Chromatogram& chromatogram, MolecularReferenceGroup* group) {
  quantities().storeQuantity(peptide, value, type, chromatogram, group);
}

// The counterpart for a quantity relative to a reference peptide, which as a C++ reference has to
// exist, while the group in the other overload may be null.
void DatabaseSearchPeptide_DisplayManager::setIonVolumeValue(double value, PeptideID& peptide, std::int64_t type,
                                                            Chromatogram& chromatogram, Peptide& reference) {
  quantities().storeQuantity(peptide, value, type, chromatogram, reference);
}

// Recalculates one run's quantity for each protein the peptide is assigned to; a peptide shared by
// two proteins causes two calculations. An object that is not an identified peptide is ignored.
void DatabaseSearchPeptide_DisplayManager::recalculateProteinOf(ManagedObject& peptide, Chromatogram& chromatogram) {
  if (auto* identification = dynamic_cast<PeptideID*>(&peptide))
    for (ProteinID* protein : identification->proteinID()) protein->calculateQuantityForChromatogram(&chromatogram);
}

}  // namespace tessivane

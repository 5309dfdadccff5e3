// DatabaseSearchJoinPeptide_DisplayManager - where a quantity of the joined peptides comes from: the
// fragment spectrum with its sequence, then the quantitative ion chromatogram beside them, and the
// quantity stored anew with its cell and protein kept in step.
#include <QtCore/QPointer>

#include "platform/core/Log.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/FragmentSpectrum.h"
#include "stored/MolecularReferenceGroup.h"
#include "stored/Peptide.h"
#include "stored/PeptideIDJoined.h"
#include "stored/Protein.h"
#include "stored/ProteinGroup.h"
#include "stored/ProteinIDJoined.h"
#include "stored/groups/IonVolume.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/common/rules/QuantityColumnIdentifier.h"
#include "tessivane/displays/framework/StoredObjectURI.h"
#include "tessivane/displays/groups/DatabaseSearchJoinPeptide_DisplayManager.h"
#include "tessivane/displays/search/QuantitativeChromatogramPresenter.h"

namespace tessivane {

void DatabaseSearchJoinPeptide_DisplayManager::displayQuantityOfClickedCell(bool changing,
                                                                            FragmentSpectrum* menuSpectrum) {
  const std::optional<std::size_t> row = quantities().rowOfClickedCell();
  PeptideIDJoined* peptide = row ? peptideAtRow(*row) : nullptr;
  const ResolvedQuantityColumn* column = peptide != nullptr ? quantities().clickedQuantityColumn() : nullptr;
  if (column == nullptr) return;
  Chromatogram* chromatogram = column->chromatogramObject();
  FragmentSpectrum* spectrum = menuSpectrum;
  if (spectrum == nullptr) {
    const std::vector<FragmentSpectrum*> spectra = peptide->fragmentSpectrum();
    if (spectra.empty()) return;
    spectrum = spectra.front();
  }
  // What the store needs is kept by guarded handles: the pane's transmitter may call it much later.
  const std::optional<QuantityReferenceOfColumn> reference = quantityReferenceOf(*peptide, *column);
  if (!reference) {
    logInfo(displaysLogCategory, "The reference of the clicked column is gone or no molecular reference group; nothing is shown.");
    return;
  }
  const ManagedObjectHandle group = reference->group;
  const ManagedObjectHandle referencePeptide = reference->referencePeptide;
  const QuantitativeChromatogramPresenter::Request request{.peptide = peptide,
                                                           .chromatogram = chromatogram,
                                                           .fragmentSpectrum = spectrum,
                                                           .storedVolume = peptideIonVolumeInColumn(*peptide, *column),
                                                           .referenceID = column->referenceID,
                                                           .referenceKind = column->referenceKind,
                                                           .changing = changing};
  // The fragment spectrum first, so that the chromatogram pane comes to stand beside it.
  display(*spectrum, *peptide);
  QPointer<DatabaseSearchJoinPeptide_DisplayManager> self(this);
  ManagedObjectHandle peptideHandle(peptide);
  ManagedObjectHandle run(chromatogram);
  const QuantityReferenceKind kind = column->referenceKind;
  QuantitativeChromatogramPresenter presenter(*this, QuantitativeChromatogramPresenter::Settings::fromDefaults());
  presenter.present(request, [self, peptideHandle, run, group, referencePeptide, kind](double quantity, std::int64_t type) {
    auto* stored = peptideHandle.as<PeptideIDJoined>();
    auto* in = run.as<Chromatogram>();
    if (self == nullptr || stored == nullptr || in == nullptr) return;
    if (kind == QuantityReferenceKind::proteinGroup) {
      // Without a reference peptide the quantity is the plain one of the chromatogram.
      if (auto* reference = referencePeptide.as<Peptide>()) self->setIonVolumeValue(quantity, *stored, type, *in, *reference);
      else if (referencePeptide.get() == nullptr && !referencePeptide.objectID())
        self->setIonVolumeValue(quantity, *stored, type, *in, static_cast<MolecularReferenceGroup*>(nullptr));
    } else if (kind == QuantityReferenceKind::molecularReferenceGroup) {
      // A reference group that went since is no reason to store the quantity in another column.
      if (auto* reference = group.as<MolecularReferenceGroup>()) self->setIonVolumeValue(quantity, *stored, type, *in, reference);
    } else {
      self->setIonVolumeValue(quantity, *stored, type, *in, static_cast<MolecularReferenceGroup*>(nullptr));
    }
  });
}

void DatabaseSearchJoinPeptide_DisplayManager::setIonVolumeValue(double value, PeptideIDJoined& peptide,
                                                                std::int64_t type, Chromatogram& chromatogram,
                                                                MolecularReferenceGroup* group) {
  quantities().storeQuantity(peptide, value, type, chromatogram, group);
}

void DatabaseSearchJoinPeptide_DisplayManager::setIonVolumeValue(double value, PeptideIDJoined& peptide,
                                                                std::int64_t type, Chromatogram& chromatogram,
                                                                Peptide& reference) {
  quantities().storeQuantity(peptide, value, type, chromatogram, reference);
}

}  // namespace tessivane

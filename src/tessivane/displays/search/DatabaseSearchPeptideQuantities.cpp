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
#include "tessivane/displays/search/DatabaseSearchPeptide_Display.h"
#include "tessivane/displays/search/DatabaseSearchPeptide_DisplayManager.h"
#include "tessivane/displays/search/QuantitativeChromatogramPresenter.h"
#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/ui/ArrayControllerModel.h"

namespace tessivane {

std::optional<std::size_t> DatabaseSearchPeptide_DisplayManager::rowOfClickedCell() {
  if (clickedRow_) {
    if (*clickedRow_ >= rows_.count()) return std::nullopt;
    if (rows_.selectionIndexes() != Rows::IndexSet{*clickedRow_}) rows_.setSelectionIndexes({*clickedRow_});
    return clickedRow_;
  }
  if (rows_.selectionIndexes().empty()) return std::nullopt;
  return *rows_.selectionIndexes().begin();
}

void DatabaseSearchPeptide_DisplayManager::displayFragmentSpectrumWithPrecursorChromatogram(bool changing,
                                                                                            FragmentSpectrum* menuSpectrum) {
  const std::optional<std::size_t> row = rowOfClickedCell();
  PeptideID* peptide = row ? peptideAtRow(*row) : nullptr;
  if (peptide == nullptr || clickedColumn_.empty()) return;
  beginRedraw();
  const ResolvedQuantityColumn* column = resolvedColumn(clickedColumn_);
  Chromatogram* chromatogram = column != nullptr ? column->chromatogramObject() : nullptr;
  if (chromatogram == nullptr) {
    logInfo(displaysLogCategory, "The clicked column shows no quantities of a chromatogram at hand; nothing is shown.");
    return;
  }
  FragmentSpectrum* spectrum = menuSpectrum;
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
  const std::optional<QuantityReferenceOfColumn> reference = quantityReferenceOf(*peptide, *column);
  if (!reference) {
    logInfo(displaysLogCategory, "The reference group of the clicked column is gone; nothing is shown.");
    return;
  }
  const ManagedObjectHandle group = reference->group;
  const ManagedObjectHandle referencePeptide = reference->referencePeptide;
  display(*spectrum, *peptide);
  const QuantityReferenceKind kind = column->referenceKind;
  presenter.present(request, [self, peptideHandle, run, group, referencePeptide, kind](double quantity, std::int64_t type) {
    auto* stored = peptideHandle.as<PeptideID>();
    auto* in = run.as<Chromatogram>();
    if (self == nullptr || stored == nullptr || in == nullptr) return;
    // A reference that went since is no reason to store the quantity in another column.
    if (kind == QuantityReferenceKind::proteinGroup) {
      if (auto* reference = referencePeptide.as<Peptide>()) self->setIonVolumeValue(quantity, *stored, type, *in, *reference);
    } else if (kind == QuantityReferenceKind::molecularReferenceGroup) {
      if (auto* reference = group.as<MolecularReferenceGroup>()) self->setIonVolumeValue(quantity, *stored, type, *in, reference);
    } else {
      self->setIonVolumeValue(quantity, *stored, type, *in, static_cast<MolecularReferenceGroup*>(nullptr));
    }
  });
}

void DatabaseSearchPeptide_DisplayManager::setClickedQuantityAcceptable(bool acceptable) {
  if (!clickedRow_ || clickedColumn_.empty()) return;
  PeptideID* peptide = peptideAtRow(*clickedRow_);
  beginRedraw();
  const ResolvedQuantityColumn* column = peptide != nullptr ? resolvedColumn(clickedColumn_) : nullptr;
  Chromatogram* chromatogram = column != nullptr ? column->chromatogramObject() : nullptr;
  if (chromatogram == nullptr) return;
  if (std::shared_ptr<IonVolume> volume = peptideIonVolumeInColumn(*peptide, *column)) volume->setAcceptableQuality(acceptable);
  // The cell takes its colour when it is next drawn.
  recomputeProteinQuantities(*peptide, *chromatogram);
}

void DatabaseSearchPeptide_DisplayManager::setIonVolumeValue(double value, PeptideID& peptide, std::int64_t type,
                                                            Chromatogram& chromatogram, MolecularReferenceGroup* group) {
  const std::optional<ManagedObjectID> reference =
      group != nullptr ? std::optional<ManagedObjectID>(group->objectID()) : std::nullopt;
  if (Expected<std::shared_ptr<IonVolume>> stored =
          peptide.setIonVolumeValue(value, static_cast<std::uint64_t>(type), chromatogram, reference);
      !stored) {
    logError(displaysLogCategory, "A quantity was not stored: " + stored.error().message());
    return;
  }
  redrawQuantityCell(quantityColumnIdentifier(uriOfObject(chromatogram),
                                              group != nullptr ? std::optional<std::string>(uriOfObject(*group)) : std::nullopt),
                     peptide);
  recomputeProteinQuantities(peptide, chromatogram);
}

void DatabaseSearchPeptide_DisplayManager::setIonVolumeValue(double value, PeptideID& peptide, std::int64_t type,
                                                            Chromatogram& chromatogram, Peptide& reference) {
  if (Expected<std::shared_ptr<IonVolume>> stored =
          peptide.setIonVolumeValue(value, static_cast<std::uint64_t>(type), chromatogram, reference.objectID());
      !stored) {
    logError(displaysLogCategory, "A quantity was not stored: " + stored.error().message());
    return;
  }
  const Protein* protein = reference.protein();
  const ProteinGroup* group = protein != nullptr ? protein->proteinGroup() : nullptr;
  if (group != nullptr) redrawQuantityCell(quantityColumnIdentifier(uriOfObject(chromatogram), uriOfObject(*group)), peptide);
  recomputeProteinQuantities(peptide, chromatogram);
}

void DatabaseSearchPeptide_DisplayManager::redrawQuantityCell(const std::string& identifier, const PeptideID& peptide) {
  DatabaseSearchPeptide_Display* pane = dynamic_cast<DatabaseSearchPeptide_Display*>(viewIfLoaded());
  if (pane == nullptr) return;
  const int column = pane->tableModel()->columnIndex(identifier);
  if (column < 0) return;
  beginRedraw();  // a quantity group made just now is found
  for (std::size_t row = 0; row < rows_.count(); ++row) {
    if (rows_.objectAtArrangedIndex(row).get() != &peptide) continue;
    RestorableTableView* table = pane->peptideIDTable();
    table->viewport()->update(table->visualRect(pane->tableModel()->index(static_cast<int>(row), column)));
    return;
  }
}

void DatabaseSearchPeptide_DisplayManager::recomputeProteinQuantities(const PeptideID& peptide, Chromatogram& chromatogram) {
  for (ProteinID* protein : peptide.proteinID()) protein->calculateQuantityForChromatogram(&chromatogram);
}

}  // namespace tessivane

// DatabaseSearchPeptide_DisplayManager - the result's peptides carried elsewhere: a molecular marker
// group made from the identified sequences, the isotope distribution window of the selected
// peptides, and the summed spectrum of one peptide's isotope pattern that the window asks for.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/PeptideID.h"
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/search/DatabaseSearchPeptide_DisplayManager.h"
#include "tessivane/displays/search/PeptideIsotopeActions.h"

namespace tessivane {

// ---- Isotope distributions

std::vector<Chromatogram*> DatabaseSearchPeptide_DisplayManager::isotopeChromatograms() const {
  std::vector<Chromatogram*> chromatograms;
  const DatabaseSearchResult* result = searchResult();
  if (result == nullptr) return chromatograms;
  if (Chromatogram* own = result->chromatogram()) chromatograms.push_back(own);
  if (const ChromatogramGroup* group = result->chromatogramGroup())
    for (Chromatogram* member : group->chromatograms())
      if (std::find(chromatograms.begin(), chromatograms.end(), member) == chromatograms.end()) chromatograms.push_back(member);
  return chromatograms;
}

void DatabaseSearchPeptide_DisplayManager::showIsotopeDistributionWindowForPeptides() {
  DatabaseSearchResult* result = searchResult();
  if (result == nullptr) return;
  std::vector<ManagedObject*> peptides;
  if (!rows_.selectionIndexes().empty()) {
    for (std::size_t row : rows_.selectionIndexes())
      if (PeptideID* peptide = peptideAtRow(row)) peptides.push_back(peptide);
  } else {
    for (std::size_t row = 0; row < rows_.count(); ++row)
      if (PeptideID* peptide = peptideAtRow(row)) peptides.push_back(peptide);
  }
  const std::shared_ptr<IsotopeClusterDisplay> opener(shared_from_this(), static_cast<IsotopeClusterDisplay*>(this));
  PeptideIsotopeActions::showIsotopeDistributionWindow(*result, peptides, isotopeChromatograms(), opener, viewIfLoaded(),
                                                       &DatabaseSearchPeptide_DisplayManager::startWithCompletion);
}

bool DatabaseSearchPeptide_DisplayManager::isShownInWindow() const {
  const DisplayPane* pane = viewIfLoaded();
  return pane != nullptr && pane->window() != nullptr && pane->window()->isVisible();
}

Expected<void> DatabaseSearchPeptide_DisplayManager::displayIsotopicDistribution(ManagedObject& ion,
                                                                                 MolecularReferenceGroup* referenceGroup,
                                                                                 Chromatogram& chromatogram) {
  auto* peptide = dynamic_cast<PeptideID*>(&ion);
  if (peptide == nullptr) return unexpected(PeptideIsotopeActions::withoutPeptideError());
  const PeptideIsotopeActions::PeptideIon facts{.mz = peptide->mz().value_or(0.0),
                                                .charge = peptide->charge().value_or(0),
                                                .sequence = peptide->sequence().value_or(std::string()),
                                                .retentionTime = peptide->retentionTimeInChromatogram(&chromatogram, false)};
  return PeptideIsotopeActions::displayIsotopicDistribution(*this, facts, referenceGroup, chromatogram);
}

// ---- Marker groups

void DatabaseSearchPeptide_DisplayManager::createMolecularMarkerGroupWithCompletionBlock(
    std::function<void(const ManagedObjectID& groupID)> completion) {
  DatabaseSearchResult* result = searchResult();
  if (result == nullptr) return;
  PeptideIsotopeActions::createMolecularMarkerGroup(*result, false, viewIfLoaded(), std::move(completion),
                                                    &DatabaseSearchPeptide_DisplayManager::startWithCompletion);
}

}  // namespace tessivane

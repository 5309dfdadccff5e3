// DatabaseSearchPeptide_DisplayManager - the result's peptides carried elsewhere: a molecular marker
// group made from the identified sequences, and what the isotope pattern of one peptide needs.
#include <string>

#include "stored/Chromatogram.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/PeptideID.h"
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/search/DatabaseSearchPeptide_DisplayManager.h"
#include "tessivane/displays/search/PeptideIsotopeActions.h"

namespace tessivane {

// ---- Isotope distributions

std::optional<PeptideIsotopeActions::PeptideIon> DatabaseSearchPeptide_DisplayManager::isotopeIonOf(
    ManagedObject& ion, Chromatogram& chromatogram) const {
  auto* peptide = dynamic_cast<PeptideID*>(&ion);
  if (peptide == nullptr) return std::nullopt;
  return PeptideIsotopeActions::PeptideIon{.mz = peptide->mz().value_or(0.0),
                                           .charge = peptide->charge().value_or(0),
                                           .sequence = peptide->sequence().value_or(std::string()),
                                           .retentionTime = peptide->retentionTimeInChromatogram(&chromatogram, false)};
}

// ---- Marker groups

void DatabaseSearchPeptide_DisplayManager::createMolecularMarkerGroupWithCompletionBlock(
    std::function<void(const ManagedObjectID& groupID)> completion) {
  DatabaseSearchResult* result = searchResult();
  if (result == nullptr) return;
  createMolecularMarkerGroupFrom(*result, false, std::move(completion));
}

}  // namespace tessivane

// PeptideTable_DisplayManager - the isotope distributions of a group's peptides, and a marker group
// made from them.
#include <QtWidgets/QWidget>

#include <algorithm>
#include <memory>
#include <vector>

#include "stored/Chromatogram.h"
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/framework/PaneEnvironment.h"
#include "tessivane/displays/search/PeptideTable_DisplayManager.h"

namespace tessivane {

// Works on the selected peptides, or on all rows when none is selected. Rows without an object are
// left out.
void PeptideTable_DisplayManager::showIsotopeDistributionWindowForPeptides() {
  ManagedObject* group = representedGroup();
  if (group == nullptr) return;
  std::vector<ManagedObject*> peptides;
  if (!rows_.selectionIndexes().empty()) {
    for (std::size_t row : rows_.selectionIndexes())
      if (ManagedObject* peptide = rowObject(row)) peptides.push_back(peptide);
  } else {
    for (std::size_t row = 0; row < rows_.count(); ++row)
      if (ManagedObject* peptide = rowObject(row)) peptides.push_back(peptide);
  }
  // The group's own chromatogram, then those of its chromatogram group, each once.
  std::vector<Chromatogram*> chromatograms;
  // The own chromatogram comes first and is not repeated: own A with members B, A, C gives A, B,
  // C.
  if (Chromatogram* own = groupChromatogram()) chromatograms.push_back(own);
  for (Chromatogram* member : chromatogramGroupChromatograms())
    if (std::find(chromatograms.begin(), chromatograms.end(), member) == chromatograms.end()) chromatograms.push_back(member);
  // The aliasing constructor of shared_ptr: opener points to the IsotopeClusterDisplay base but
  // shares ownership of the whole manager, which therefore lives as long as any copy of opener.
  // shared_from_this() needs the manager to be held by a shared_ptr already.
  const std::shared_ptr<IsotopeClusterDisplay> opener(shared_from_this(), static_cast<IsotopeClusterDisplay*>(this));
  PeptideIsotopeActions::showIsotopeDistributionWindow(*group, peptides, chromatograms, opener, viewIfLoaded(),
                                                       environment().windowServices, operationStarter());
}

void PeptideTable_DisplayManager::createMolecularMarkerGroupFrom(
    ManagedObject& search, bool searchGroup, std::function<void(const ManagedObjectID& groupID)> completion) {
  PeptideIsotopeActions::createMolecularMarkerGroup(search, searchGroup, viewIfLoaded(), environment().windowServices,
                                                    std::move(completion), operationStarter());
}

// A pane that is not loaded counts as not shown, and so does one in a hidden window: the window's
// visibility is asked, not the pane's.
bool PeptideTable_DisplayManager::isShownInWindow() const {
  const DisplayPane* pane = viewIfLoaded();
  return pane != nullptr && pane->window() != nullptr && pane->window()->isVisible();
}

Expected<void> PeptideTable_DisplayManager::displayIsotopicDistribution(ManagedObject& ion,
                                                                       MolecularReferenceGroup* referenceGroup,
                                                                       Chromatogram& chromatogram) {
  // An ion that yields no facts ends in an error returned to the caller, before anything is
  // displayed.
  const std::optional<PeptideIsotopeActions::PeptideIon> facts = isotopeIonOf(ion, chromatogram);
  if (!facts) return unexpected(PeptideIsotopeActions::withoutPeptideError());
  return PeptideIsotopeActions::displayIsotopicDistribution(*this, *facts, referenceGroup, chromatogram);
}

}  // namespace tessivane

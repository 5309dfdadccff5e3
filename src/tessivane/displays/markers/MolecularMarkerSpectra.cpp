// MolecularMarker_DisplayManager - the fragment spectra and isotope patterns of markers: a marker's
// own fragment spectrum, the spectrum of a run with parallel fragmentation at the marker's
// correlation time for the precursor selection that covers its fragments best (each with the
// marker's sequence in a linked sequence pane), and the isotope distribution window of the group
// with the summed spectrum of one marker's isotope cluster.
#include <QtWidgets/QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "foundations/ProcessServices.h"
#include "platform/core/Log.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/Operation.h"
#include "platform/ops/OperationQueue.h"
#include "stored/Chromatogram.h"
#include "stored/FragmentSpectrum.h"
#include "stored/MarkerSet.h"
#include "stored/MolecularMarker.h"
#include "stored/MolecularMarkerGroup.h"
#include "stored/PeptideID.h"
#include "stored/PrecursorSelection.h"
#include "stored/runs/ChromatogramTimeLookups.h"
#include "tessivane/displays/ErrorCodes.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/framework/PaneEnvironment.h"
#include "tessivane/displays/markers/MolecularMarker_Display.h"
#include "tessivane/displays/markers/MolecularMarker_DisplayManager.h"
#include "tessivane/displays/markers/rules/MarkerChromatogramRules.h"
#include "tessivane/displays/search/FragmentSpectrumOpener.h"
#include "tessivane/displays/search/PeptideIsotopeActions.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/displays/tables/RestorableTableView.h"

namespace tessivane {
namespace {

// The detection type of a marker not found in a run.
constexpr int notDetected = MarkerSet::detectedNone;

// Hands the operation and its completion to the pane environment. A failure to start goes no
// further than the log: the caller gets no answer and cannot tell that nothing is running.
void startAfter(const PaneEnvironment& environment, const ProcessServices& services, const std::shared_ptr<Operation>& operation,
                const std::shared_ptr<Operation>& completion) {
  if (Expected<void> started = environment.startOperation(services, operation, completion); !started)
    logError(displaysLogCategory, "The isotope distributions of the markers could not be started: " + started.error().description());
}

}  // namespace

// ---- Fragment spectra

void MolecularMarker_DisplayManager::showFragmentSpectrumOfMarker(FragmentSpectrum* spectrum,
                                                                  const std::optional<std::string>& sequence,
                                                                  ManagedObjectContext* context, QWidget* focusView) {
  // The spectrum may be null here, as displayMultipleSelectionFragmentSpectrumFor passes on
  // whatever its lookup answered. Without a spectrum pane there is nothing to set a sequence
  // beside and no focus to give back, so both later steps are skipped.
  Spectrum_DisplayManager* spectrumPane = FragmentSpectrumOpener::showInFragmentSpectrumPane(*this, spectrum);
  if (spectrumPane == nullptr) return;
  // Neither a missing sequence nor an empty one brings up a sequence pane; the spectrum pane stays
  // as it is.
  if (sequence && !sequence->empty())
    FragmentSpectrumOpener::showSequenceBeside(*this, *spectrumPane, sequence, context,
                                               FragmentSpectrumOpener::NewSequenceValue::stored);
  FragmentSpectrumOpener::returnFocusAfterEvent(focusView);
}

// Works on the spectrum stored with the marker itself, so it needs no run, unlike
// displayMultipleSelectionFragmentSpectrum, which looks one up in a linked run.
void MolecularMarker_DisplayManager::displayFragmentSpectrum() {
  MolecularMarker* marker = firstSelectedMarker();
  FragmentSpectrum* spectrum = marker != nullptr ? marker->fragmentSpectrum() : nullptr;
  if (spectrum == nullptr) return;
  std::optional<std::string> sequence;
  // The assignment inside the condition ends the loop at the first identification that fills the
  // optional. An empty string fills it too; showFragmentSpectrumOfMarker then opens no sequence
  // pane, and later identifications are not tried.
  for (const PeptideID* identification : spectrum->peptideIDs())
    if (identification != nullptr && (sequence = identification->sequence())) break;
  MolecularMarker_Display* pane = markerDisplay();
  showFragmentSpectrumOfMarker(spectrum, sequence, spectrum->managedObjectContext(),
                               pane != nullptr ? pane->molecularMarkerTable() : nullptr);
}

void MolecularMarker_DisplayManager::displayMultipleSelectionFragmentSpectrum() {
  const std::set<std::size_t>& selected = molecularMarkersController().selectionIndexes();
  // The set is ordered, so its first element is the topmost selected row. The other selected rows
  // play no part.
  if (selected.empty() || markerAtRow(*selected.begin()) == nullptr) return;
  const std::size_t row = *selected.begin();
  const std::vector<Chromatogram*> runs = chromatogramGroupChromatograms();
  MolecularMarker_Display* pane = markerDisplay();
  if (pane != nullptr && !runs.empty()) pane->molecularMarkerTable()->scrollTo(pane->markerModel()->index(static_cast<int>(row), 0));
  // The number of runs decides whether there is nothing to do, one run is used at once or the user
  // is asked. runs.front() in the direct case relies on runChoice answering direct only when there
  // is at least one run.
  switch (MarkerChromatogramRules::runChoice(runs.size())) {
    case MarkerChromatogramRules::RunChoice::nothing: return;
    case MarkerChromatogramRules::RunChoice::direct:
      displayMultipleSelectionFragmentSpectrumFor(markerAtRow(row), runs.front(),
                                                  pane != nullptr ? pane->molecularMarkerTable() : nullptr);
      return;
    case MarkerChromatogramRules::RunChoice::chooser: openChooser(ChooserPurpose::fragmentSpectrum, Table::markers, row); return;
  }
}

void MolecularMarker_DisplayManager::displayMultipleSelectionFragmentSpectrumFor(MolecularMarker* marker,
                                                                                 Chromatogram* chromatogram,
                                                                                 QWidget* focusView) {
  // A run whose parallel fragmentation is not set counts as one without it. This and the checks
  // below return silently, leaving any open spectrum pane untouched, because each later lookup
  // needs the result of the one before: the detection, the time, then the precursor selection.
  if (marker == nullptr || chromatogram == nullptr || !chromatogram->parallelFragmentation().value_or(false)) return;
  if (marker->detectionTypeInChromatogram(chromatogram) == notDetected) return;
  const std::optional<double> time = marker->correlationBasedTimeInChromatogram(chromatogram);
  if (!time) return;
  PrecursorSelection* selection = marker->precursorSelectionWithOptimalFragmentCoverageIn(*chromatogram);
  if (selection == nullptr) return;
  // Without a fragment spectrum there the pane still comes up (or stays), showing none.
  FragmentSpectrum* spectrum = fragmentSpectrumAtTimePointForPrecursors(*chromatogram, *time, {selection});
  // The context for the sequence pane comes from the marker group here, not from the spectrum as
  // in displayFragmentSpectrum, since the spectrum may be null at this point.
  MolecularMarkerGroup* group = molecularMarkerGroup();
  showFragmentSpectrumOfMarker(spectrum, marker->sequence(), group != nullptr ? group->managedObjectContext() : nullptr,
                               focusView);
}

// ---- Isotope distributions

void MolecularMarker_DisplayManager::showIsotopeDistributionWindowForMarkers() {
  MolecularMarkerGroup* group = molecularMarkerGroup();
  if (group == nullptr) return;
  std::vector<ManagedObject*> markers;
  const MarkerRows& rows = molecularMarkersController();
  // A selection limits the window to its markers; without one, the markers of all rows are taken.
  // Rows for which markerAtRow answers nullptr are left out, so the list can be shorter than the
  // selection or even empty.
  if (!rows.selectionIndexes().empty()) {
    for (std::size_t row : rows.selectionIndexes())
      if (MolecularMarker* marker = markerAtRow(row)) markers.push_back(marker);
  } else {
    for (std::size_t row = 0; row < rows.count(); ++row)
      if (MolecularMarker* marker = markerAtRow(row)) markers.push_back(marker);
  }
  // This pointer shares ownership with the manager but points to its IsotopeClusterDisplay base,
  // so whoever keeps the opener keeps the whole manager alive. It needs a manager already held by
  // a shared pointer.
  const std::shared_ptr<IsotopeClusterDisplay> opener(shared_from_this(), static_cast<IsotopeClusterDisplay*>(this));
  PeptideIsotopeActions::IonWording wording;
  wording.noIons = "No marker ions found to show the isotopic distribution of.";
  wording.errorsOccurred = "Errors occurred when determining the isotopic distribution of molecular markers.";
  // The last callback routes each start through startAfter, so an operation that cannot be started
  // ends up in the log rather than in an alert from here.
  PeptideIsotopeActions::showIsotopeDistributionWindow(*group, markers, group->chromatograms(), opener, viewIfLoaded(),
                                                       environment().windowServices,
                                                       [this](const ProcessServices& services, const std::shared_ptr<Operation>& operation,
                                                              const std::shared_ptr<Operation>& completion) {
                                                         startAfter(environment(), services, operation, completion);
                                                       },
                                                       wording);
}

// Asks whether the window is visible, not the pane: a pane hidden inside a visible window still
// counts as shown. A view not loaded yet counts as not shown.
bool MolecularMarker_DisplayManager::isShownInWindow() const {
  const DisplayPane* pane = viewIfLoaded();
  return pane != nullptr && pane->window() != nullptr && pane->window()->isVisible();
}

Expected<void> MolecularMarker_DisplayManager::displayIsotopicDistribution(ManagedObject& ion,
                                                                          MolecularReferenceGroup* referenceGroup,
                                                                          Chromatogram& chromatogram) {
  // The interface passes a general stored object, so its type is checked first. An object that is
  // no marker and a marker deleted in the meantime end in the same error, before any of its values
  // are read.
  auto* marker = dynamic_cast<MolecularMarker*>(&ion);
  if (marker == nullptr || marker->isDeleted())
    return unexpected(customErrorWithDomainCodeErrorMessage(std::string(tessivaneErrorDomain),
                                                            DisplaysErrorCodes::code("isotopePatternWithoutPeptide"),
                                                            "No marker defined to show the isotopic distribution."));
  // The marker is turned into the plain facts that the peptide action takes. Missing values become
  // 0 or an empty string, so a marker without a charge arrives with charge 0 and one without a
  // correlation time in this run with time 0.0; the action receives no other sign that they were
  // missing.
  PeptideIsotopeActions::PeptideIon facts;
  facts.mz = marker->mzValue().value_or(0.0);
  facts.charge = marker->charge().value_or(0);
  facts.sequence = marker->sequence().value_or(std::string());
  facts.retentionTime = marker->correlationBasedTimeInChromatogram(&chromatogram).value_or(0.0);
  return PeptideIsotopeActions::displayIsotopicDistribution(*this, facts, referenceGroup, chromatogram);
}

}  // namespace tessivane

/*
 * Looks up the fragment spectrum or the ion values of a marker and passes them to the panes and
 * windows that show them. Both ways to a fragment spectrum end in showSpectrum, which brings up
 * the spectrum pane, then the sequence beside it, and then gives the focus back. Isotope patterns
 * go through PeptideIsotopeActions, for many markers in a window or for one marker in a pane.
 * Missing data ends the spectrum methods silently, whereas displayIsotopicDistribution returns an
 * error.
 */
#include "tessivane/displays/markers/MarkerSpectra.h"

#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "foundations/ProcessServices.h"
#include "platform/core/Log.h"
#include "platform/ops/Operation.h"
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
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/framework/IsotopeClusterDisplay.h"
#include "tessivane/displays/framework/PaneEnvironment.h"
#include "tessivane/displays/search/FragmentSpectrumOpener.h"
#include "tessivane/displays/search/PeptideIsotopeActions.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"

namespace tessivane {
namespace {

// The detection type of a marker not found in a run.
constexpr int notDetected = MarkerSet::detectedNone;

}  // namespace

// ---- Fragment spectra

void MarkerSpectra::showSpectrum(FragmentSpectrum* spectrum, const std::optional<std::string>& sequence,
                                 ManagedObjectContext* context, QWidget* focusView) {
  // The spectrum may be null, as showSpectrumInRun relies on. The spectrum pane has to come first
  // because the sequence is placed beside it; without that pane neither the sequence nor the focus
  // is touched.
  Spectrum_DisplayManager* spectrumPane = FragmentSpectrumOpener::showInFragmentSpectrumPane(pane_, spectrum);
  if (spectrumPane == nullptr) return;
  if (sequence && !sequence->empty())
    FragmentSpectrumOpener::showSequenceBeside(pane_, *spectrumPane, sequence, context,
                                               FragmentSpectrumOpener::NewSequenceValue::stored);
  // Goes last and through the main-thread queue, so that the focus returns after the panes above
  // have been brought up.
  FragmentSpectrumOpener::returnFocusAfterEvent(pane_.environment().mainThreadQueue(), focusView);
}

void MarkerSpectra::showOwnSpectrum(MolecularMarker& marker, QWidget* focusView) {
  FragmentSpectrum* spectrum = marker.fragmentSpectrum();
  if (spectrum == nullptr) return;
  std::optional<std::string> sequence;
  // The assignment inside the condition ends the loop at the first identification that has a
  // sequence, skipping null entries. When none has one, the spectrum is shown without a sequence.
  for (const PeptideID* identification : spectrum->peptideIDs())
    if (identification != nullptr && (sequence = identification->sequence())) break;
  showSpectrum(spectrum, sequence, spectrum->managedObjectContext(), focusView);
}

void MarkerSpectra::showSpectrumInRun(MolecularMarker* marker, Chromatogram* run, ManagedObjectContext* context,
                                      QWidget* focusView) {
  // A run whose parallel fragmentation flag is unset counts as a run without it.
  if (marker == nullptr || run == nullptr || !run->parallelFragmentation().value_or(false)) return;
  // Tested before the time is asked for, so a marker that was not detected stops here even if a
  // time could be given.
  if (marker->detectionTypeInChromatogram(run) == notDetected) return;
  const std::optional<double> time = marker->correlationBasedTimeInChromatogram(run);
  if (!time) return;
  PrecursorSelection* selection = marker->precursorSelectionWithOptimalFragmentCoverageIn(*run);
  if (selection == nullptr) return;
  // Without a fragment spectrum there the pane still comes up (or stays), showing none.
  FragmentSpectrum* spectrum = fragmentSpectrumAtTimePointForPrecursors(*run, *time, {selection});
  showSpectrum(spectrum, marker->sequence(), context, focusView);
}

// ---- Isotope distributions

void MarkerSpectra::showIsotopeDistributionWindow(MolecularMarkerGroup& group, const std::vector<ManagedObject*>& markers,
                                                  const std::shared_ptr<IsotopeClusterDisplay>& opener, QWidget* window,
                                                  const PaneEnvironment& environment) {
  PeptideIsotopeActions::IonWording wording;
  wording.noIons = "No marker ions found to show the isotopic distribution of.";
  wording.errorsOccurred = "Errors occurred when determining the isotopic distribution of molecular markers.";
  // A copy: the window may start its operations after the pane has gone.
  const PaneEnvironment started = environment;
  PeptideIsotopeActions::showIsotopeDistributionWindow(
      group, markers, group.chromatograms(), opener, window, environment.windowServices,
      [started](const ProcessServices& services, const std::shared_ptr<Operation>& operation,
                const std::shared_ptr<Operation>& completion) {
        // The start happens in a callback with no caller left to take an error, so a failure is
        // only logged.
        if (Expected<void> begun = started.startOperation(services, operation, completion); !begun)
          logError(displaysLogCategory,
                   "The isotope distributions of the markers could not be started: " + begun.error().description());
      },
      wording);
}

Expected<void> MarkerSpectra::displayIsotopicDistribution(ManagedObject& ion, MolecularReferenceGroup* referenceGroup,
                                                          Chromatogram& chromatogram) {
  // The ion arrives as a general managed object, so its type is checked at run time. A marker
  // already deleted from its context is refused in the same way, before its attributes are read.
  auto* marker = dynamic_cast<MolecularMarker*>(&ion);
  if (marker == nullptr || marker->isDeleted())
    return unexpected(customErrorWithDomainCodeErrorMessage(std::string(tessivaneErrorDomain),
                                                            DisplaysErrorCodes::code("isotopePatternWithoutPeptide"),
                                                            "No marker defined to show the isotopic distribution."));
  PeptideIsotopeActions::PeptideIon facts;
  // Missing values do not stop the display here: an unknown m/z, charge or retention time is
  // passed on as 0 and an unknown sequence as an empty string. A marker with m/z 500.3 and no
  // charge, for example, goes on as 500.3 with charge 0.
  facts.mz = marker->mzValue().value_or(0.0);
  facts.charge = marker->charge().value_or(0);
  facts.sequence = marker->sequence().value_or(std::string());
  facts.retentionTime = marker->correlationBasedTimeInChromatogram(&chromatogram).value_or(0.0);
  return PeptideIsotopeActions::displayIsotopicDistribution(pane_, facts, referenceGroup, chromatogram);
}

}  // namespace tessivane

/*
 * Puts a peptide's fragment spectrum, its sequence and, on request, the chromatogram it was
 * quantified in on screen around the peptide pane. The spectrum pane comes first on each route,
 * because the sequence is placed beside it; the focus is handed back last, through the main queue.
 * The clicked-row action and the script commands only choose and check their objects, then end in
 * one of the two display overloads. Those overloads differ in how they treat the sequence: one
 * asks for a stored one, the other for the entry only.
 */
#include "tessivane/displays/search/DatabaseSearchPeptideFragments.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/MainQueue.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/FragmentSpectrum.h"
#include "stored/PeptideID.h"
#include "stored/Sequence.h"
#include "stored/SpectrumView.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/common/GroupRuns.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/framework/LinkWiring.h"
#include "tessivane/displays/framework/LinkedPaneLocator.h"
#include "tessivane/displays/framework/ManagedObjectHandle.h"
#include "tessivane/displays/framework/PaneArrangement.h"
#include "tessivane/displays/framework/PaneEnvironment.h"
#include "tessivane/displays/framework/PaneGridHost.h"
#include "tessivane/displays/search/DatabaseSearchPeptide_Display.h"
#include "tessivane/displays/search/DatabaseSearchPeptide_DisplayManager.h"
#include "tessivane/displays/search/FragmentSpectrumOpener.h"
#include "tessivane/displays/search/QuantitativeChromatogramPresenter.h"
#include "tessivane/displays/search/rules/PeptideActionRules.h"
#include "tessivane/displays/sequence/Sequence_Display.h"
#include "tessivane/displays/sequence/Sequence_DisplayManager.h"
#include "tessivane/displays/spectrum/FragSpectrum_Display.h"
#include "tessivane/displays/spectrum/SpectrumInfo_DisplayManager.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/ui/Alert.h"

namespace tessivane {
namespace {

// Why no fragment spectrum of peptide (none: no row) shows, in an alert on window.
void tellWhyNoFragmentSpectrumIsShown(const DatabaseSearchResult* result, const PeptideID* peptide, QWidget* window) {
  // Two kinds of absence stay apart here: no value means the search has no linked run, an empty
  // string means that a run is linked but has no name.
  std::optional<std::string> linkedRun;
  if (result != nullptr)
    if (const Chromatogram* run = result->chromatogram()) linkedRun = run->chromatogramName().value_or(std::string());
  // The peptide follows the same scheme: no value for a missing row, an empty string for a peptide
  // without a sequence, so the report can word the two cases differently.
  const PeptideActionRules::AlertTexts texts = PeptideActionRules::missingFragmentSpectrumReport(
      peptide != nullptr ? std::optional<std::string>(peptide->sequence().value_or(std::string())) : std::nullopt,
      linkedRun);
  auto* alert = new Alert();
  alert->setAlertStyle(Alert::Style::informational);
  alert->setMessageText(QString::fromStdString(texts.messageText));
  alert->setInformativeText(QString::fromStdString(texts.informativeText));
  alert->addButtonWithTitle(QStringLiteral("OK"));
  alert->beginSheetModalForWindow(window, nullptr);
}

// Gives the focus back to pane's table once queue has handled the current event (when it takes focus).
void returnFocusToTable(MainQueue& queue, DatabaseSearchPeptide_Display* pane) {
  if (pane != nullptr) FragmentSpectrumOpener::returnFocusAfterEvent(queue, pane->peptideIDTable());
}

}  // namespace

Spectrum_DisplayManager* DatabaseSearchPeptideFragments::showInFragmentSpectrumPane(FragmentSpectrum& spectrum) {
  return FragmentSpectrumOpener::showInFragmentSpectrumPane(pane_, spectrum);
}

// The private enum is translated to the opener's own, so callers in this class need not know the
// opener's type. The peptide's own object context goes along with its sequence.
void DatabaseSearchPeptideFragments::showSequenceBeside(Spectrum_DisplayManager& spectrumPane, const PeptideID& peptide,
                                                        NewSequenceValue value) {
  FragmentSpectrumOpener::showSequenceBeside(pane_, spectrumPane, peptide.sequence(), peptide.managedObjectContext(),
                                             value == NewSequenceValue::stored
                                                 ? FragmentSpectrumOpener::NewSequenceValue::stored
                                                 : FragmentSpectrumOpener::NewSequenceValue::entryOnly);
}

DisplayPane* DatabaseSearchPeptideFragments::display(FragmentSpectrum& spectrum, PeptideID& peptide) {
  Spectrum_DisplayManager* spectrumPane = showInFragmentSpectrumPane(spectrum);
  // Without a spectrum pane there is nothing to put the sequence beside, so the call ends before
  // any sequence is shown or the focus is touched.
  if (spectrumPane == nullptr) return nullptr;
  showSequenceBeside(*spectrumPane, peptide, NewSequenceValue::stored);
  returnFocusToTable(pane_.environment().mainThreadQueue(), pane_.peptideDisplay());
  return spectrumPane->viewIfLoaded();
}

// A false result does not mean that the screen is unchanged: with a spectrum but no peptide, the
// spectrum has already been shown when the method returns.
bool DatabaseSearchPeptideFragments::displayWithSequenceEntry(FragmentSpectrum* spectrum, PeptideID* peptide,
                                                              QWidget* focusView) {
  if (spectrum == nullptr) return false;
  Spectrum_DisplayManager* spectrumPane = showInFragmentSpectrumPane(*spectrum);
  if (spectrumPane == nullptr || peptide == nullptr) return false;
  showSequenceBeside(*spectrumPane, *peptide, NewSequenceValue::entryOnly);
  auto& rows = pane_.peptideTableController();
  const auto& arranged = rows.arrangedObjects();
  // The peptide is looked up by object identity in the arranged rows, since the selection counts
  // in that order. If it is the fourth arranged row, found minus begin is 3 and index 3 is
  // selected. A peptide that is not among the arranged rows leaves the selection as it was.
  const auto found = std::find_if(arranged.begin(), arranged.end(),
                                  [peptide](const ManagedObjectHandle& row) { return row.get() == peptide; });
  if (found != arranged.end()) rows.setSelectionIndexes({static_cast<std::size_t>(found - arranged.begin())});
  if (focusView != nullptr)
    FragmentSpectrumOpener::returnFocusAfterEvent(pane_.environment().mainThreadQueue(), focusView);
  return true;
}

void DatabaseSearchPeptideFragments::displayFragmentSpectrumOfClickedRow(FragmentSpectrum* spectrum) {
  // A click outside the rows has no row value and gives a null peptide, which ends in the alert
  // below even if a spectrum was passed in.
  PeptideID* peptide = pane_.quantities().clickedRow() ? pane_.peptideAtRow(*pane_.quantities().clickedRow()) : nullptr;
  // A spectrum chosen by the caller wins; only without one does the first spectrum linked to the
  // peptide stand in.
  if (peptide != nullptr && spectrum == nullptr) {
    const std::vector<FragmentSpectrum*> spectra = peptide->fragmentSpectrum();
    if (!spectra.empty()) spectrum = spectra.front();
  }
  // Both failures share this exit, and the peptide is passed on as it is, so the report can tell a
  // missing row from a peptide without spectra.
  if (peptide == nullptr || spectrum == nullptr) {
    const DatabaseSearchPeptide_Display* pane = pane_.peptideDisplay();
    tellWhyNoFragmentSpectrumIsShown(pane_.searchResult(), peptide, pane != nullptr ? pane->window() : nullptr);
    return;
  }
  display(*spectrum, *peptide);
}

// Shows the spectrum and the sequence, then lets the presenter show the chromatogram. The two
// halves are independent: a missing spectrum pane does not stop the chromatogram, and a null
// chromatogram still leaves the spectrum on screen although nullptr is returned.
DisplayPane* DatabaseSearchPeptideFragments::display(FragmentSpectrum& spectrum, PeptideID& peptide,
                                                     Chromatogram* chromatogram) {
  Spectrum_DisplayManager* spectrumPane = showInFragmentSpectrumPane(spectrum);
  if (spectrumPane != nullptr) showSequenceBeside(*spectrumPane, peptide, NewSequenceValue::entryOnly);
  DisplayPane* shown = nullptr;
  if (chromatogram != nullptr) {
    QuantitativeChromatogramPresenter presenter(pane_, QuantitativeChromatogramPresenter::Settings::fromDefaults());
    // The volume already stored for this run goes into the request as the starting value. The
    // reference fields are not set, which asks for the quantity without a reference, and
    // storesResult is false because this is a view only.
    QuantitativeChromatogramPresenter::Request request{.peptide = &peptide,
                                                       .chromatogram = chromatogram,
                                                       .fragmentSpectrum = &spectrum,
                                                       .storedVolume = peptide.ionVolumeFor(chromatogram),
                                                       .storesResult = false};
    // The block given to the presenter may run after this call has returned, so it holds handles
    // and a guarded pointer instead of raw ones. It looks up peptide, run and pane manager again
    // and does nothing if one of them is gone.
    ManagedObjectHandle peptideHandle(&peptide);
    ManagedObjectHandle run(chromatogram);
    QPointer<DatabaseSearchPeptide_DisplayManager> self(&pane_);
    shown = presenter
                .present(request,
                         [self, peptideHandle, run](double quantity, std::int64_t type) {
                           auto* stored = peptideHandle.as<PeptideID>();
                           auto* in = run.as<Chromatogram>();
                           if (self != nullptr && stored != nullptr && in != nullptr)
                             self->setIonVolumeValue(quantity, *stored, type, *in,
                                                     static_cast<MolecularReferenceGroup*>(nullptr));
                         })
                .chromatogramPane;
  }
  // Runs on both paths, with and without a chromatogram, since the panes opened above can have
  // taken the focus.
  returnFocusToTable(pane_.environment().mainThreadQueue(), pane_.peptideDisplay());
  return shown;
}

// ---- Script commands

DisplayPane* DatabaseSearchPeptideFragments::showPeptideFragmentSpectrum(ManagedObject* peptideObject,
                                                                         std::string& error) {
  // The cast gives null for a null argument as well as for an object of another type, so both
  // report the same error.
  auto* peptide = dynamic_cast<PeptideID*>(peptideObject);
  if (peptide == nullptr) {
    error = "No peptide fragment spectrum could be displayed since no peptide has been indicated.";
    return nullptr;
  }
  const std::vector<FragmentSpectrum*> spectra = peptide->fragmentSpectrum();
  if (spectra.empty()) {
    error = "No peptide fragment spectrum could be displayed since the peptide " + peptide->sequence().value_or("") +
            " is not linked to a fragment spectrum.";
    return nullptr;
  }
  return display(*spectra.front(), *peptide);
}

DisplayPane* DatabaseSearchPeptideFragments::showPeptideQuantificationChromatogram(ManagedObject* ion,
                                                                                   ManagedObject* chromatogramObject,
                                                                                   std::string& error) {
  // Null is tested before the cast, so that a missing object and an object of the wrong type get
  // different messages.
  if (ion == nullptr) {
    error = "No peptide quantification spectrum could be displayed since no peptide has been indicated.";
    return nullptr;
  }
  auto* peptide = dynamic_cast<PeptideID*>(ion);
  if (peptide == nullptr) {
    error =
        "No peptide quantification spectrum could be displayed since the object whose quantity should be shown is "
        "not an identified peptide.";
    return nullptr;
  }
  auto* chromatogram = dynamic_cast<Chromatogram*>(chromatogramObject);
  if (chromatogram == nullptr) {
    error = "No peptide quantification spectrum could be displayed since no chromatogram has been indicated.";
    return nullptr;
  }
  const std::vector<FragmentSpectrum*> spectra = peptide->fragmentSpectrum();
  if (spectra.empty()) {
    error = "No peptide quantification spectrum could be displayed since the peptide " +
            peptide->sequence().value_or("") + " is not linked to a fragment spectrum.";
    return nullptr;
  }
  DatabaseSearchResult* result = pane_.searchResult();
  // The requested run is compared with both the directly linked run and the linked group. The null
  // test has to stay first, because the other operand reads the result.
  if (result == nullptr || !isGroupRun(result->chromatogram(), result->chromatogramGroup(), chromatogram)) {
    error =
        "No peptide quantification spectrum could be displayed since the database search  is not linked to the "
        "chromatogram \"" +
        chromatogram->chromatogramName().value_or("") +
        "\". Link the database search first to the chromatogram you want to display a quantity from.";
    return nullptr;
  }
  // The third argument selects the overload that also shows the chromatogram.
  return display(*spectra.front(), *peptide, chromatogram);
}

}  // namespace tessivane

// DatabaseSearchPeptide_DisplayManager - the fragment spectrum of an identified peptide in the pane
// linked "PrecursorLink", with its sequence in the sequence pane linked to that pane, and the view of
// how a peptide was quantified in one run.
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
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/framework/LinkWiring.h"
#include "tessivane/displays/framework/LinkedPaneLocator.h"
#include "tessivane/displays/framework/ManagedObjectHandle.h"
#include "tessivane/displays/framework/PaneArrangement.h"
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
  std::optional<std::string> linkedRun;
  if (result != nullptr)
    if (const Chromatogram* run = result->chromatogram()) linkedRun = run->chromatogramName().value_or(std::string());
  const PeptideActionRules::AlertTexts texts = PeptideActionRules::missingFragmentSpectrumReport(
      peptide != nullptr ? std::optional<std::string>(peptide->sequence().value_or(std::string())) : std::nullopt, linkedRun);
  auto* alert = new Alert();
  alert->setAlertStyle(Alert::Style::informational);
  alert->setMessageText(QString::fromStdString(texts.messageText));
  alert->setInformativeText(QString::fromStdString(texts.informativeText));
  alert->addButtonWithTitle(QStringLiteral("OK"));
  alert->beginSheetModalForWindow(window, nullptr);
}

// Gives the focus back to pane's table once the current event is handled (when it takes focus).
void returnFocusToTable(DatabaseSearchPeptide_Display* pane) {
  if (pane != nullptr) FragmentSpectrumOpener::returnFocusAfterEvent(pane->peptideIDTable());
}

}  // namespace

Spectrum_DisplayManager* DatabaseSearchPeptide_DisplayManager::showInFragmentSpectrumPane(FragmentSpectrum& spectrum) {
  return FragmentSpectrumOpener::showInFragmentSpectrumPane(*this, spectrum);
}

void DatabaseSearchPeptide_DisplayManager::showSequenceBeside(Spectrum_DisplayManager& spectrumPane,
                                                             const PeptideID& peptide, NewSequenceValue value) {
  FragmentSpectrumOpener::showSequenceBeside(*this, spectrumPane, peptide.sequence(), peptide.managedObjectContext(),
                                             value == NewSequenceValue::stored
                                                 ? FragmentSpectrumOpener::NewSequenceValue::stored
                                                 : FragmentSpectrumOpener::NewSequenceValue::entryOnly);
}

DisplayPane* DatabaseSearchPeptide_DisplayManager::display(FragmentSpectrum& spectrum, PeptideID& peptide) {
  Spectrum_DisplayManager* spectrumPane = showInFragmentSpectrumPane(spectrum);
  if (spectrumPane == nullptr) return nullptr;
  showSequenceBeside(*spectrumPane, peptide, NewSequenceValue::stored);
  returnFocusToTable(peptideDisplay());
  return spectrumPane->viewIfLoaded();
}

bool DatabaseSearchPeptide_DisplayManager::displayFragmentSpectrum(FragmentSpectrum* spectrum, PeptideID* peptide,
                                                                  QWidget* focusView) {
  if (spectrum == nullptr) return false;
  Spectrum_DisplayManager* spectrumPane = showInFragmentSpectrumPane(*spectrum);
  if (spectrumPane == nullptr || peptide == nullptr) return false;
  showSequenceBeside(*spectrumPane, *peptide, NewSequenceValue::entryOnly);
  Rows& rows = peptideTableController();
  const auto& arranged = rows.arrangedObjects();
  const auto found = std::find_if(arranged.begin(), arranged.end(),
                                  [peptide](const ManagedObjectHandle& row) { return row.get() == peptide; });
  if (found != arranged.end()) rows.setSelectionIndexes({static_cast<std::size_t>(found - arranged.begin())});
  if (focusView != nullptr) FragmentSpectrumOpener::returnFocusAfterEvent(focusView);
  return true;
}

void DatabaseSearchPeptide_DisplayManager::displayFragmentSpectrumOfClickedRow(FragmentSpectrum* spectrum) {
  PeptideID* peptide = quantities().clickedRow() ? peptideAtRow(*quantities().clickedRow()) : nullptr;
  if (peptide != nullptr && spectrum == nullptr) {
    const std::vector<FragmentSpectrum*> spectra = peptide->fragmentSpectrum();
    if (!spectra.empty()) spectrum = spectra.front();
  }
  if (peptide == nullptr || spectrum == nullptr) {
    const DatabaseSearchPeptide_Display* pane = peptideDisplay();
    tellWhyNoFragmentSpectrumIsShown(searchResult(), peptide, pane != nullptr ? pane->window() : nullptr);
    return;
  }
  display(*spectrum, *peptide);
}

DisplayPane* DatabaseSearchPeptide_DisplayManager::display(FragmentSpectrum& spectrum, PeptideID& peptide,
                                                          Chromatogram* chromatogram) {
  Spectrum_DisplayManager* spectrumPane = showInFragmentSpectrumPane(spectrum);
  if (spectrumPane != nullptr) showSequenceBeside(*spectrumPane, peptide, NewSequenceValue::entryOnly);
  DisplayPane* shown = nullptr;
  if (chromatogram != nullptr) {
    QuantitativeChromatogramPresenter presenter(*this, QuantitativeChromatogramPresenter::Settings::fromDefaults());
    QuantitativeChromatogramPresenter::Request request{.peptide = &peptide,
                                                       .chromatogram = chromatogram,
                                                       .fragmentSpectrum = &spectrum,
                                                       .storedVolume = peptide.ionVolumeFor(chromatogram),
                                                       .storesResult = false};
    ManagedObjectHandle peptideHandle(&peptide);
    ManagedObjectHandle run(chromatogram);
    QPointer<DatabaseSearchPeptide_DisplayManager> self(this);
    shown = presenter
                .present(request,
                         [self, peptideHandle, run](double quantity, std::int64_t type) {
                           auto* stored = peptideHandle.as<PeptideID>();
                           auto* in = run.as<Chromatogram>();
                           if (self != nullptr && stored != nullptr && in != nullptr)
                             self->setIonVolumeValue(quantity, *stored, type, *in, static_cast<MolecularReferenceGroup*>(nullptr));
                         })
                .chromatogramPane;
  }
  returnFocusToTable(peptideDisplay());
  return shown;
}

}  // namespace tessivane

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
#include "stored/FragmentSpectrum.h"
#include "stored/PeptideID.h"
#include "stored/Sequence.h"
#include "stored/SpectrumView.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/framework/LinkWiring.h"
#include "tessivane/displays/framework/LinkedPaneLocator.h"
#include "tessivane/displays/framework/PaneArrangement.h"
#include "tessivane/displays/framework/PaneGridHost.h"
#include "tessivane/displays/search/DatabaseSearchPeptide_Display.h"
#include "tessivane/displays/search/DatabaseSearchPeptide_DisplayManager.h"
#include "tessivane/displays/search/QuantitativeChromatogramPresenter.h"
#include "tessivane/displays/sequence/Sequence_Display.h"
#include "tessivane/displays/sequence/Sequence_DisplayManager.h"
#include "tessivane/displays/spectrum/FragSpectrum_Display.h"
#include "tessivane/displays/spectrum/SpectrumInfo_DisplayManager.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/displays/tables/RestorableTableView.h"

namespace tessivane {
namespace {

// The sequence pane of the first "SequenceLink" of a spectrum pane: the link's source.
Sequence_DisplayManager* linkedSequencePane(const Spectrum_DisplayManager& spectrumPane) {
  const auto found =
      spectrumPane.viewLinks().find(LinkKinds::stringFromTypeOfLinkage(LinkKinds::value(LinkKind::SequenceLink)));
  if (found == spectrumPane.viewLinks().end() || found->second.empty() || found->second.front() == nullptr) return nullptr;
  return dynamic_cast<Sequence_DisplayManager*>(found->second.front()->sourceOfLinkManager());
}

}  // namespace

Spectrum_DisplayManager* DatabaseSearchPeptide_DisplayManager::showInFragmentSpectrumPane(FragmentSpectrum& spectrum) {
  const LinkedPaneLocator::Located located = LinkedPaneLocator::locate(
      *this, LinkKind::PrecursorLink, paneIsExactly<FragSpectrum_Display>,
      [&spectrum] {
        return makeManager<Spectrum_DisplayManager>(std::string(Spectrum_DisplayManager::fragSpectrumViewNib), &spectrum);
      },
      LinkedPaneLocator::Placement::newFirstRow);
  auto* manager = located.pane != nullptr ? dynamic_cast<Spectrum_DisplayManager*>(located.pane->displayManager()) : nullptr;
  if (manager == nullptr) return nullptr;
  if (SpectrumView* view = manager->spectrumView()) view->setSpectrum(&spectrum);
  manager->drawSpectrum();
  return manager;
}

void DatabaseSearchPeptide_DisplayManager::showSequenceBeside(Spectrum_DisplayManager& spectrumPane,
                                                             const PeptideID& peptide, NewSequenceValue value) {
  const std::string text = peptide.sequence().value_or("");
  Sequence_DisplayManager* sequencePane = linkedSequencePane(spectrumPane);
  if (sequencePane == nullptr) {
    PaneGridHost* host = parentViewController();
    ManagedObjectContext* context = peptide.managedObjectContext();
    if (host == nullptr || context == nullptr) return;
    if (DisplayPane* shown = spectrumPane.viewIfLoaded()) host->setActiveView(shown);
    Expected<Sequence*> made = context->insertNewObject<Sequence>("Sequence");
    if (!made) {
      logError(displaysLogCategory, "No sequence could be made for the fragment spectrum: " + made.error().message());
      return;
    }
    if (value == NewSequenceValue::stored && peptide.sequence()) (*made)->setValue(text);
    auto manager = std::dynamic_pointer_cast<Sequence_DisplayManager>(
        host->arrangement().addViewControllerForDataObject(RepresentedObject{.storedObject = *made}, {}));
    if (manager == nullptr) {
      logError(displaysLogCategory, "No sequence pane could be opened beside the fragment spectrum.");
      return;
    }
    sequencePane = manager.get();
    if (Sequence_Display* pane = sequencePane->sequenceDisplay(); pane != nullptr && peptide.sequence()) pane->setEntryText(text);
    if (!Link::make(sequencePane, &spectrumPane)->registerForLink(LinkKinds::value(LinkKind::SequenceLink), true))
      logWarning(displaysLogCategory, "The new sequence pane could not be linked to the fragment spectrum.");
  } else if (Sequence_Display* pane = sequencePane->sequenceDisplay(); pane != nullptr && peptide.sequence()) {
    pane->setEntryText(text);
  }
  if (Sequence_Display* pane = sequencePane->sequenceDisplay()) pane->displaySequenceIonsAfterInsertion();
  spectrumPane.infoDisplayManager().drawInfoLabels();
}

DisplayPane* DatabaseSearchPeptide_DisplayManager::display(FragmentSpectrum& spectrum, PeptideID& peptide) {
  Spectrum_DisplayManager* spectrumPane = showInFragmentSpectrumPane(spectrum);
  if (spectrumPane == nullptr) return nullptr;
  showSequenceBeside(*spectrumPane, peptide, NewSequenceValue::stored);
  returnFocusAfterEvent();
  return spectrumPane->viewIfLoaded();
}

bool DatabaseSearchPeptide_DisplayManager::displayFragmentSpectrum(FragmentSpectrum* spectrum, PeptideID* peptide,
                                                                  QWidget* focusView) {
  if (spectrum == nullptr) return false;
  Spectrum_DisplayManager* spectrumPane = showInFragmentSpectrumPane(*spectrum);
  if (spectrumPane == nullptr || peptide == nullptr) return false;
  showSequenceBeside(*spectrumPane, *peptide, NewSequenceValue::entryOnly);
  const auto& arranged = rows_.arrangedObjects();
  const auto found = std::find_if(arranged.begin(), arranged.end(),
                                  [peptide](const ManagedObjectHandle& row) { return row.get() == peptide; });
  if (found != arranged.end()) rows_.setSelectionIndexes({static_cast<std::size_t>(found - arranged.begin())});
  if (focusView != nullptr) returnFocusAfterEvent(focusView);
  return true;
}

void DatabaseSearchPeptide_DisplayManager::displayFragmentSpectrumOfClickedRow(FragmentSpectrum* spectrum) {
  if (!clickedRow_) return;
  PeptideID* peptide = peptideAtRow(*clickedRow_);
  if (peptide == nullptr) return;
  if (spectrum == nullptr) {
    const std::vector<FragmentSpectrum*> spectra = peptide->fragmentSpectrum();
    if (spectra.empty()) return;
    spectrum = spectra.front();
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
  returnFocusAfterEvent();
  return shown;
}

void DatabaseSearchPeptide_DisplayManager::returnFocusAfterEvent(QWidget* focusView) {
  QPointer<QWidget> target(focusView);
  if (target == nullptr) {
    DatabaseSearchPeptide_Display* pane = peptideDisplay();
    if (pane == nullptr) return;
    target = pane->peptideIDTable();
  }
  auto focus = std::make_shared<BlockOperation>([target] {
    if (target != nullptr && target->focusPolicy() != Qt::NoFocus) target->setFocus(Qt::OtherFocusReason);
  });
  ignoreResult(MainQueue::shared().addOperation(std::move(focus)), "the main queue refuses operations only while the process ends");
}

}  // namespace tessivane

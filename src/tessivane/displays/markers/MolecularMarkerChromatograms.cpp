// MolecularMarkerChromatograms - the characterisation a marker pane starts when it is dropped on a
// run's pane, and the chromatograms of its markers: a marker's ion chromatogram with its fragments'
// chromatograms laid over it at falling heights (the correlation the characterisation found), the
// plain marker and fragment chromatograms, the correlation chromatogram the characterisation
// stored, and the chooser of runs under a row for a group linked to several runs.
#include "tessivane/displays/markers/MolecularMarker_DisplayManager.h"

#include <algorithm>

#include <QtCore/QPointer>
#include <QtWidgets/QMenu>

#include "numerics/spectrum/SpectrumModel.h"
#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/MainQueue.h"
#include "platform/settings/UserDefaults.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramSpectrum.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/MolecularMarker.h"
#include "stored/MolecularMarkerGroup.h"
#include "stored/PrecursorSelection.h"
#include "stored/SpectrumView.h"
#include "stored/extraction/ChromatogramExtraction.h"
#include "stored/markers/MarkerMultipleSelectionChromatogramOperation.h"
#include "stored/quantification/ChromatogramPrecursorLookup.h"
#include "stored/quantification/PrecursorSelectionFragmentTraces.h"
#include "stored/runs/ChromatogramDerivedTraces.h"
#include "stored/runs/DerivedTraceStore.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/chromatogram/ChromSpectrum_Display.h"
#include "tessivane/displays/framework/LinkWiring.h"
#include "tessivane/displays/framework/LinkedPaneLocator.h"
#include "tessivane/displays/markers/MarkerChromatogramPanes.h"
#include "tessivane/displays/markers/MolecularMarker_Display.h"
#include "tessivane/displays/markers/rules/MarkerChromatogramRules.h"
#include "tessivane/displays/spectrum/SpectrumDisplayOverlays.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/ui/ModifierMap.h"

namespace tessivane {
namespace {

namespace Panes = MarkerChromatogramPanes;
namespace ChromatogramRules = MarkerChromatogramRules;

// The points of a fragment's chromatogram over [t0, t1] in the fragment window: of the precursor
// selection covering it in a run with parallel fragmentation (none without one), else of the run.
std::optional<std::vector<XYPoint>> fragmentPoints(Chromatogram& run, double markerMz, double fragmentMz, const Interval& window,
                                                   double t0, double t1) {
  if (run.parallelFragmentation().value_or(false)) {
    PrecursorSelection* selection = closestPrecursorToCoveringFragment(run, markerMz, fragmentMz);
    if (selection == nullptr) return std::nullopt;
    return fragmentChromatogramPointsFromXToXBetweenTimeAndTimeWithSamplingSteps(*selection, window.location, window.end(), t0, t1, 1);
  }
  return fragmentChromatogramPointsFromXToXBetweenTimeAndTimeWithSamplingSteps(run, window.location, window.end(), t0, t1, 1);
}

// A new trace of the fragment's chromatogram; nullptr (logged by the store) when it cannot be kept.
ChromatogramSpectrum* storeFragmentTrace(Chromatogram& run, const std::vector<XYPoint>& points, const Interval& window) {
  std::vector<double> times;
  std::vector<double> intensities;
  times.reserve(points.size());
  intensities.reserve(points.size());
  for (const XYPoint& point : points) times.push_back(point.x), intensities.push_back(point.y);
  const DerivedTraceContent content{.fileStem = FragmentOverlayRules::fragmentTraceFileStem(window),
                                    .xValues = times,
                                    .yValues = intensities,
                                    .startX2 = window.location,
                                    .endX2 = window.end(),
                                    .selectionInfo = FragmentOverlayRules::fragmentTraceSelectionInfo(window)};
  Expected<ChromatogramSpectrum*> trace = DerivedTraceStore::storeTrace(run, content);
  if (!trace) return nullptr;
  (*trace)->setIsFragmentChromatogram(true);
  return *trace;
}

// The fragment window of a model, with no window (start 0, width 0) when the model gives none.
Interval fragmentWindow(const std::shared_ptr<const SpectrumModel>& model, double mz) {
  const std::optional<Interval> extension = model != nullptr ? model->peakExtensionWithCentroidAtX(mz) : std::nullopt;
  return extension.value_or(Interval{});
}

void zoomTo(ChromSpectrum_Display* pane, const Interval& span, std::optional<double> time) {
  if (const std::optional<FragmentOverlayRules::TimeWindow> window = ChromatogramRules::zoomWindow(span, time))
    Panes::zoomLater(pane, window->from, window->to);
}

// Runs overlay at once when the pane shows window already, else after the pane has reconstructed
// the trace of window over the whole run.
void afterMarkerTrace(ChromSpectrum_Display& pane, const Interval& window, std::function<void()> overlay) {
  const Interval shown = Panes::shownWindow(&pane);
  if (pane.shownTrace() != nullptr && !FragmentOverlayRules::needsReconstruction(shown.location, shown.length, window)) {
    overlay();
    return;
  }
  pane.displayChromatogramFromXToX(window.location, window.end(), std::nullopt,
                                   std::make_shared<BlockOperation>(std::move(overlay)));
}

}  // namespace

// ---- Characterisation

void MolecularMarker_DisplayManager::characterizeMarkersInChromatograms(const std::vector<Chromatogram*>& chromatograms,
                                                                        bool deletingCurrentSpectra) {
  MolecularMarkerGroup* group = molecularMarkerGroup();
  if (chromatograms.empty() || group == nullptr) return;
  for (Chromatogram* chromatogram : chromatograms) addTableColumnForChromatogram(chromatogram);
  std::shared_ptr<MarkerMultipleSelectionChromatogramOperation> started =
      group->characterizeMarkersInChromatograms(chromatograms, deletingCurrentSpectra);
  if (started == nullptr) return;
  QPointer<MolecularMarker_DisplayManager> self(this);
  auto resort = std::make_shared<BlockOperation>([self] {
    if (self == nullptr) return;
    self->molecularMarkersController().rearrangeObjects();
    if (MolecularMarker_Display* pane = self->markerDisplay(); pane != nullptr && pane->markerModel() != nullptr)
      pane->markerModel()->reloadData();
  });
  if (!resort->addDependency(started)) return;
  ignoreResult(MainQueue::shared().addOperation(resort), "the main queue takes operations while the program runs");
}

// ---- Correlation display

ChromSpectrum_Display* MolecularMarker_DisplayManager::displayMarkerFragmentCorrelationFor(MolecularMarker* marker,
                                                                                          Chromatogram* chromatogram,
                                                                                          bool deletingOld) {
  if (marker == nullptr || chromatogram == nullptr) return nullptr;
  const double markerMz = marker->mzValue().value_or(0.0);
  const std::optional<double> time = marker->correlationBasedTimeInChromatogram(chromatogram);
  const Interval span = chromatogram->timeSpan();
  ChromSpectrum_Display* pane = Panes::chromatogramPaneLinked(*this, LinkKind::IonChromatogram, *chromatogram, &nullChromatogram).pane;
  if (pane == nullptr) return nullptr;
  const Interval window = Panes::windowOfModel(chromatogram->spectrumModel(), markerMz);
  std::vector<double> fragments = marker->fragmentIonMZValues();
  std::sort(fragments.begin(), fragments.end());

  QPointer<ChromSpectrum_Display> held(pane);
  ManagedObjectHandle run(chromatogram);
  afterMarkerTrace(*pane, window, [held, run, markerMz, fragments, deletingOld, span, time] {
    auto* shownRun = run.as<Chromatogram>();
    if (held == nullptr || shownRun == nullptr) return;
    ChromatogramSpectrum* trace = held->shownTrace();
    if (deletingOld) held->overlays().removeAllOverlays();
    if (trace == nullptr) return;
    const double t0 = trace->startX().value_or(span.location);
    const double t1 = trace->endX().value_or(span.end());
    const std::shared_ptr<const SpectrumModel> model = shownRun->fragmentSpectrumModel();
    std::size_t shown = 0;
    for (double fragmentMz : fragments) {
      const Interval window = fragmentWindow(model, fragmentMz);
      const std::optional<std::vector<XYPoint>> points = fragmentPoints(*shownRun, markerMz, fragmentMz, window, t0, t1);
      if (!points) continue;  // no precursor selection covers it: no overlay and no step
      ChromatogramSpectrum* fragmentTrace = storeFragmentTrace(*shownRun, *points, window);
      if (fragmentTrace == nullptr) continue;
      held->spectrumPaneAccess().addOverlayWithSpectrum(RepresentedObject{.storedObject = fragmentTrace},
                                   FragmentOverlayRules::scaleFactor(fragments.size(), shown++));
    }
    zoomTo(held, span, time);
  });
  restorableStateChanged();
  return pane;
}

void MolecularMarker_DisplayManager::displayAllFragmentIonsOverlayFromChromatogram(Chromatogram* chromatogram,
                                                                                  bool deletingOldOverlays) {
  if (chromatogram == nullptr) return;
  MolecularMarker* marker = firstSelectedMarker();
  if (marker == nullptr) return;
  displayMarkerFragmentCorrelationFor(marker, chromatogram, deletingOldOverlays);
}

// ---- Plain marker and fragment chromatograms

QMenu* MolecularMarker_DisplayManager::chromatogramSelectorView() const { return chooser_.data(); }

std::vector<Chromatogram*> MolecularMarker_DisplayManager::chromatogramGroupChromatograms() const {
  const MolecularMarkerGroup* group = molecularMarkerGroup();
  std::vector<Chromatogram*> runs = group != nullptr ? group->chromatograms() : std::vector<Chromatogram*>{};
  std::stable_sort(runs.begin(), runs.end(), [](const Chromatogram* a, const Chromatogram* b) {
    return a->chromatogramName().value_or("") < b->chromatogramName().value_or("");
  });
  return runs;
}

void MolecularMarker_DisplayManager::openChooser(ChooserPurpose purpose, Table table, std::size_t row) {
  MolecularMarker_Display* pane = markerDisplay();
  if (pane == nullptr) return;
  RestorableTableView* view = table == Table::markers ? pane->molecularMarkerTable() : pane->fragmentIonTable();
  if (chooser_ != nullptr) chooser_->deleteLater();
  auto* chooser = new QMenu(pane);
  chooser->setObjectName(QStringLiteral("chromatogramSelectorView"));
  chooser->setAttribute(Qt::WA_DeleteOnClose);
  const std::vector<Chromatogram*> runs = chromatogramGroupChromatograms();
  QPointer<MolecularMarker_DisplayManager> self(this);
  for (std::size_t index = 0; index < runs.size(); ++index) {
    const std::string name = runs[index]->chromatogramName().value_or(std::string());
    QAction* item = chooser->addAction(QString::fromStdString(name.empty() ? runs[index]->objectName() : name));
    QObject::connect(item, &QAction::triggered, chooser, [self, purpose, index] {
      if (self != nullptr) self->chooseChromatogram(purpose, index, ModifierMap::current().option);
    });
  }
  chooser_ = chooser;
  // Under the row, as a popover at its lower edge.
  const QModelIndex first = view->model() != nullptr ? view->model()->index(static_cast<int>(row), 0) : QModelIndex();
  view->scrollTo(first);
  const QRect rowRect = view->visualRect(first);
  chooser->popup(view->viewport()->mapToGlobal(QPoint(rowRect.left(), rowRect.bottom() + 1)));
}

void MolecularMarker_DisplayManager::chooseChromatogram(ChooserPurpose purpose, std::optional<std::size_t> index, bool option) {
  if (chooser_ != nullptr) chooser_->close();
  const std::vector<Chromatogram*> runs = chromatogramGroupChromatograms();
  if (!index || *index >= runs.size()) return;
  Chromatogram* chosen = runs[*index];
  switch (purpose) {
    case ChooserPurpose::markerChromatogram:
      displayMarkerChromatogramForChromatogram(chosen);
      break;
    case ChooserPurpose::fragmentChromatogram:
      displayFragmentChromatogramForChromatogram(chosen);
      break;
    case ChooserPurpose::fragmentOverlay:
      displayFragmentIonOverlayFromChromatogram(chosen, !option);
      break;
    case ChooserPurpose::fragmentSpectrum: {
      MolecularMarker_Display* pane = markerDisplay();
      displayMultipleSelectionFragmentSpectrumFor(firstSelectedMarker(), chosen,
                                                  pane != nullptr ? pane->molecularMarkerTable() : nullptr);
      break;
    }
  }
}

void MolecularMarker_DisplayManager::displayMarkerMZChromatogram() {
  const std::set<std::size_t>& selected = molecularMarkersController().selectionIndexes();
  if (selected.empty() || markerAtRow(*selected.begin()) == nullptr) return;
  const std::size_t row = *selected.begin();
  const std::vector<Chromatogram*> runs = chromatogramGroupChromatograms();
  if (MolecularMarker_Display* pane = markerDisplay())
    pane->molecularMarkerTable()->scrollTo(pane->markerModel()->index(static_cast<int>(row), 0));
  switch (ChromatogramRules::runChoice(runs.size())) {
    case ChromatogramRules::RunChoice::nothing: return;
    case ChromatogramRules::RunChoice::direct: displayMarkerChromatogramForChromatogram(runs.front()); return;
    case ChromatogramRules::RunChoice::chooser: openChooser(ChooserPurpose::markerChromatogram, Table::markers, row); return;
  }
}

void MolecularMarker_DisplayManager::displayFragmentChromatogram() {
  const std::set<std::size_t>& selected = markerFragmentsController().selectionIndexes();
  if (selected.empty() || *selected.begin() >= markerFragmentsController().count()) return;
  const std::size_t row = *selected.begin();
  const std::vector<Chromatogram*> runs = chromatogramGroupChromatograms();
  if (MolecularMarker_Display* pane = markerDisplay())
    pane->fragmentIonTable()->scrollTo(pane->fragmentModel()->index(static_cast<int>(row), 0));
  switch (ChromatogramRules::runChoice(runs.size())) {
    case ChromatogramRules::RunChoice::nothing: return;
    case ChromatogramRules::RunChoice::direct: displayFragmentChromatogramForChromatogram(runs.front()); return;
    case ChromatogramRules::RunChoice::chooser: openChooser(ChooserPurpose::fragmentChromatogram, Table::fragments, row); return;
  }
}

void MolecularMarker_DisplayManager::displayMarkerChromatogramForChromatogram(Chromatogram* chromatogram) {
  if (chromatogram == nullptr) return;
  if (MolecularMarker* marker = firstSelectedMarker()) {
    const double markerMz = marker->mzValue().value_or(0.0);
    if (ChromSpectrum_Display* pane =
            Panes::chromatogramPaneLinked(*this, LinkKind::MarkerChromatogram, *chromatogram, &nullChromatogram).pane) {
      const Interval window = Panes::windowOfModel(chromatogram->spectrumModel(), markerMz);
      const ChromatogramSpectrum* shown = pane->shownTrace();
      if (shown == nullptr || pane->chromatogram() != chromatogram || shown->isFragmentChromatogram().value_or(false))
        if (SpectrumView* view = pane->spectrumDisplayManager().spectrumView()) view->setSpectrum(nullChromatogram(*chromatogram));
      pane->overlays().removeAllOverlays();
      pane->displayChromatogramFromXToX(window.location, window.end(), std::nullopt);
    }
  }
  restorableStateChanged();
}

void MolecularMarker_DisplayManager::displayFragmentChromatogramForChromatogram(Chromatogram* chromatogram) {
  if (chromatogram == nullptr || !chromatogram->parallelFragmentation().value_or(false)) return;
  const std::set<std::size_t>& selected = markerFragmentsController().selectionIndexes();
  if (!selected.empty() && *selected.begin() < markerFragmentsController().count()) {
    const std::shared_ptr<MarkerFragment> fragment = markerFragmentsController().objectAtArrangedIndex(*selected.begin());
    const MarkerFragmentGroup* fragments = fragment->markerFragmentGroup();
    const MolecularMarker* marker = fragments != nullptr ? fragments->molecularMarker() : nullptr;
    const double markerMz = marker != nullptr ? marker->mzValue().value_or(0.0) : 0.0;
    PrecursorSelection* selection = closestPrecursorToCoveringFragment(*chromatogram, markerMz, fragment->mzValue());
    if (ChromSpectrum_Display* pane = Panes::chromatogramPaneLinked(*this, LinkKind::MarkerChromatogram, *chromatogram,
                                                                    &nullFragmentChromatogram)
                                          .pane) {
      const Interval window = Panes::windowOfModel(chromatogram->fragmentSpectrumModel(), fragment->mzValue());
      const ChromatogramSpectrum* shown = pane->shownTrace();
      if (shown == nullptr || pane->chromatogram() != chromatogram || !shown->isFragmentChromatogram().value_or(false))
        if (SpectrumView* view = pane->spectrumDisplayManager().spectrumView())
          view->setSpectrum(nullFragmentChromatogram(*chromatogram));
      pane->overlays().removeAllOverlays();
      pane->displayFragmentChromatogramFromXToX(window.location, window.end(), selection, std::nullopt);
    }
  }
  restorableStateChanged();
}

// ---- The stored correlation chromatogram

void MolecularMarker_DisplayManager::displayCorrelationMarkerChromatogram(bool option) {
  if (option) {
    displayMarkerMZChromatogram();
    return;
  }
  const std::set<std::size_t>& selected = molecularMarkersController().selectionIndexes();
  MolecularMarker* marker = selected.empty() ? nullptr : markerAtRow(*selected.begin());
  const std::string& column = clickedMarkerColumn_;
  MolecularMarker_Display* pane = markerDisplay();
  if (marker == nullptr || column.empty() || pane == nullptr || !pane->hasMarkerColumn(column)) return;
  const std::optional<MarkerColumnRules::ParsedColumn> parsed = MarkerColumnRules::parseMarkerTableColumn(column);
  Chromatogram* chromatogram = parsed ? chromatogramOfURI(parsed->chromatogramURI) : nullptr;
  if (chromatogram == nullptr) return;
  ChromatogramSpectrum* correlation = marker->correlationSpectrumForChromatogram(chromatogram);
  if (correlation == nullptr) return;
  ChromSpectrum_Display* shownIn =
      Panes::chromatogramPaneLinked(*this, LinkKind::IonChromatogram, *chromatogram, &nullChromatogram).pane;
  if (shownIn == nullptr) return;
  shownIn->overlays().removeAllOverlays();
  if (SpectrumView* view = shownIn->spectrumDisplayManager().spectrumView()) view->setSpectrum(correlation);
  shownIn->spectrumDisplayManager().drawSpectrum();
}

// ---- Fragment overlays

void MolecularMarker_DisplayManager::overlayFragmentChromatogram() {
  const std::set<std::size_t>& fragmentRows = markerFragmentsController().selectionIndexes();
  MolecularMarker* marker = firstSelectedMarker();
  const std::vector<Chromatogram*> runs = chromatogramGroupChromatograms();
  if (fragmentRows.empty() || marker == nullptr || runs.empty()) return;
  const bool option = ModifierMap::current().option;
  Chromatogram* chromatogram = nullptr;
  const ChromSpectrum_Display* linked = dynamic_cast<ChromSpectrum_Display*>(
      LinkedPaneLocator::linkedPane(viewLinks(), LinkKind::IonChromatogram, paneIsExactly<ChromSpectrum_Display>));
  if (linked == nullptr || runs.size() >= 2) {
    if (runs.size() >= 2) {
      openChooser(ChooserPurpose::fragmentOverlay, Table::fragments, *fragmentRows.begin());
      return;
    }
    chromatogram = runs.front();
  } else {
    chromatogram = linked->chromatogram();
  }
  displayFragmentIonOverlayFromChromatogram(chromatogram, !option);
}

void MolecularMarker_DisplayManager::displayFragmentIonOverlayFromChromatogram(Chromatogram* chromatogram,
                                                                              bool deletingOldOverlays) {
  if (chromatogram == nullptr) return;
  const Interval span = chromatogram->timeSpan();
  const std::set<std::size_t>& fragmentRows = markerFragmentsController().selectionIndexes();
  if (fragmentRows.empty() || *fragmentRows.begin() >= markerFragmentsController().count()) return;
  const std::shared_ptr<MarkerFragment> fragment = markerFragmentsController().objectAtArrangedIndex(*fragmentRows.begin());
  const double fragmentMz = fragment->mzValue();
  const std::optional<double> fragmentTime = fragment->correlationBasedTimeIn(chromatogram);
  MolecularMarker* marker = firstSelectedMarker();
  if (marker == nullptr) return;
  const double markerMz = marker->mzValue().value_or(0.0);
  ChromSpectrum_Display* pane = Panes::chromatogramPaneLinked(*this, LinkKind::IonChromatogram, *chromatogram, &nullChromatogram).pane;
  if (pane != nullptr) {
    const Interval window = Panes::windowOfModel(chromatogram->spectrumModel(), markerMz);
    QPointer<ChromSpectrum_Display> held(pane);
    ManagedObjectHandle run(chromatogram);
    afterMarkerTrace(*pane, window, [held, run, markerMz, fragmentMz, fragmentTime, deletingOldOverlays, span] {
      auto* shownRun = run.as<Chromatogram>();
      ChromatogramSpectrum* trace = held != nullptr ? held->shownTrace() : nullptr;
      if (trace == nullptr || shownRun == nullptr) return;
      const Interval fragmentMzWindow = fragmentWindow(shownRun->fragmentSpectrumModel(), fragmentMz);
      const std::optional<std::vector<XYPoint>> points =
          fragmentPoints(*shownRun, markerMz, fragmentMz, fragmentMzWindow, trace->startX().value_or(span.location),
                         trace->endX().value_or(span.end()));
      if (!points) return;
      ChromatogramSpectrum* fragmentTrace = storeFragmentTrace(*shownRun, *points, fragmentMzWindow);
      if (fragmentTrace == nullptr) return;
      if (deletingOldOverlays) held->overlays().removeAllOverlays();
      held->spectrumPaneAccess().addOverlayWithSpectrum(RepresentedObject{.storedObject = fragmentTrace}, ChromatogramRules::singleFragmentOverlayScale);
      zoomTo(held, span, fragmentTime);
    });
  }
  restorableStateChanged();
}

void MolecularMarker_DisplayManager::overlayAllFragmentChromatograms() {
  const std::set<std::size_t>& selected = molecularMarkersController().selectionIndexes();
  if (selected.empty() || clickedMarkerColumn_.empty()) return;
  MolecularMarker_Display* pane = markerDisplay();
  if (pane == nullptr || !pane->hasMarkerColumn(clickedMarkerColumn_)) return;
  Chromatogram* chromatogram = chromatogramOfURI(ChromatogramRules::chromatogramURIOfColumn(clickedMarkerColumn_));
  if (chromatogram == nullptr) return;
  displayAllFragmentIonsOverlayFromChromatogram(chromatogram, true);
}

// ---- Script commands

namespace {

// Scripts name stored objects only, so a fragment never comes from them.
MarkerChromatogramRules::ScriptFacts scriptFacts(const MolecularMarkerGroup* group, ManagedObject* ion, Chromatogram* chromatogram) {
  using MarkerChromatogramRules::ScriptIon;
  const std::vector<Chromatogram*> runs = group != nullptr ? group->chromatograms() : std::vector<Chromatogram*>{};
  return MarkerChromatogramRules::ScriptFacts{
      .ion = ion == nullptr ? ScriptIon::missing : (dynamic_cast<MolecularMarker*>(ion) != nullptr ? ScriptIon::marker : ScriptIon::other),
      .hasChromatogram = chromatogram != nullptr,
      .chromatogramLinked = chromatogram != nullptr && std::find(runs.begin(), runs.end(), chromatogram) != runs.end(),
      .chromatogramName = chromatogram != nullptr ? chromatogram->chromatogramName().value_or(std::string()) : std::string(),
      .quantificationByMS = UserDefaults::standard().boolForKey(MolecularMarker::quantificationByMSKey)};
}

}  // namespace

MolecularMarker_DisplayManager::ScriptOutcome MolecularMarker_DisplayManager::showMarkerQuantificationChromatogram(
    ManagedObject* ion, ManagedObject* chromatogram) {
  auto* run = dynamic_cast<Chromatogram*>(chromatogram);
  if (std::optional<std::string> error = ChromatogramRules::quantificationScriptError(scriptFacts(molecularMarkerGroup(), ion, run)))
    return {nullptr, std::move(error)};
  return {displayQuantitativePrecursorChromatogramForMarker(dynamic_cast<MolecularMarker*>(ion), nullptr, 0, run, false), std::nullopt};
}

MolecularMarker_DisplayManager::ScriptOutcome MolecularMarker_DisplayManager::showMarkerFragmentCorrelationChromatograms(
    ManagedObject* ion, ManagedObject* chromatogram) {
  auto* run = dynamic_cast<Chromatogram*>(chromatogram);
  if (std::optional<std::string> error = ChromatogramRules::correlationScriptError(scriptFacts(molecularMarkerGroup(), ion, run)))
    return {nullptr, std::move(error)};
  return {displayMarkerFragmentCorrelationFor(dynamic_cast<MolecularMarker*>(ion), run, true), std::nullopt};
}

void MolecularMarker_DisplayManager::restorableStateChanged() {
  if (MolecularMarker_Display* pane = markerDisplay()) pane->restorableStateChanged();
}

}  // namespace tessivane

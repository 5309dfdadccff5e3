/*
 * Shows the chromatograms of markers and their fragments in linked chromatogram panes, alone or as
 * overlays. A request from a table settles on a run, directly, from the clicked column or through
 * a chooser menu, and then gets the pane linked for that purpose: MarkerChromatogram links for
 * plain traces, IonChromatogram links for correlation traces and overlays. Overlays work in two
 * stages, since the marker's own trace must be up before fragment traces are computed over its
 * time range and added. The second stage may run later, so it holds guarded references and checks
 * them again.
 */
#include "tessivane/displays/markers/MolecularMarkerChromatograms.h"

#include <algorithm>
#include <string>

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
#include "tessivane/displays/markers/MolecularMarker_DisplayManager.h"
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
  // markerMz counts only in this branch, where it helps to pick the precursor selection; the run's
  // own trace needs just the fragment window. nullopt means that no selection covers the fragment,
  // which callers treat differently from an empty list of points: they skip the first and go on to
  // store the second.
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
  // Both vectors are filled in one pass, so that times[i] and intensities[i] belong to the same
  // point.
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

// When zoomWindow gives no window, the pane keeps the range it has.
void zoomTo(ChromSpectrum_Display* pane, const Interval& span, std::optional<double> time) {
  if (const std::optional<FragmentOverlayRules::TimeWindow> window = ChromatogramRules::zoomWindow(span, time))
    Panes::zoomLater(pane, window->from, window->to);
}

// Runs overlay at once when the pane shows window already, else after the pane has reconstructed
// the trace of window over the whole run.
void afterMarkerTrace(ChromSpectrum_Display& pane, const Interval& window, std::function<void()> overlay) {
  const Interval shown = Panes::shownWindow(&pane);
  // A matching window is not enough without a trace, because the overlays take their time range
  // from the shown trace.
  if (pane.shownTrace() != nullptr && !FragmentOverlayRules::needsReconstruction(shown.location, shown.length, window)) {
    overlay();
    return;
  }
  // The overlay work is moved into an operation that can run after this function and its caller
  // have returned. What it captures must therefore be values or guarded references, never
  // references to locals.
  pane.displayChromatogramFromXToX(window.location, window.end(), std::nullopt,
                                   std::make_shared<BlockOperation>(std::move(overlay)));
}

}  // namespace

// ---- Correlation display

ChromSpectrum_Display* MolecularMarkerChromatograms::displayMarkerFragmentCorrelationFor(MolecularMarker* marker,
                                                                                          Chromatogram* chromatogram,
                                                                                          bool deletingOld) {
  // Returns the pane as soon as it is found, possibly before the overlays are in it, since
  // afterMarkerTrace may still be waiting for the marker's trace. Null means that there was no
  // marker, no run or no pane.
  if (marker == nullptr || chromatogram == nullptr) return nullptr;
  const double markerMz = marker->mzValue().value_or(0.0);
  const std::optional<double> time = marker->correlationBasedTimeInChromatogram(chromatogram);
  const Interval span = chromatogram->timeSpan();
  ChromSpectrum_Display* pane = Panes::chromatogramPaneLinked(pane_, LinkKind::IonChromatogram, *chromatogram, &nullChromatogram).pane;
  if (pane == nullptr) return nullptr;
  const Interval window = Panes::windowOfModel(chromatogram->spectrumModel(), markerMz);
  std::vector<double> fragments = marker->fragmentIonMZValues();
  // Ascending m/z fixes the order of the scale steps below: the lightest fragment that can be
  // shown gets step 0.
  std::sort(fragments.begin(), fragments.end());

  // QPointer turns null when the pane is destroyed, and the handle is resolved to the run again
  // inside the lambda. Both can vanish while the trace is being reconstructed.
  QPointer<ChromSpectrum_Display> held(pane);
  ManagedObjectHandle run(chromatogram);
  afterMarkerTrace(*pane, window, [held, run, markerMz, fragments, deletingOld, span, time] {
    auto* shownRun = run.as<Chromatogram>();
    if (held == nullptr || shownRun == nullptr) return;
    ChromatogramSpectrum* trace = held->shownTrace();
    // Old overlays go before the trace is tested, so they disappear even when there is no trace to
    // lay new ones over.
    if (deletingOld) held->overlays().removeAllOverlays();
    if (trace == nullptr) return;
    // The fragments cover the same times as the shown trace. A missing bound is replaced by that
    // of the run's whole time span.
    const double t0 = trace->startX().value_or(span.location);
    const double t1 = trace->endX().value_or(span.end());
    const std::shared_ptr<const SpectrumModel> model = shownRun->fragmentSpectrumModel();
    std::size_t shown = 0;
    for (double fragmentMz : fragments) {
      // This is the fragment's window, from the fragment spectrum model. The outer variable of the
      // same name is the marker's and is not captured.
      const Interval window = fragmentWindow(model, fragmentMz);
      const std::optional<std::vector<XYPoint>> points = fragmentPoints(*shownRun, markerMz, fragmentMz, window, t0, t1);
      if (!points) continue;  // no precursor selection covers it: no overlay and no step
      ChromatogramSpectrum* fragmentTrace = storeFragmentTrace(*shownRun, *points, window);
      if (fragmentTrace == nullptr) continue;
      // The step counter moves only when an overlay is really added, while the divisor stays the
      // full number of fragments. With four fragments of which the second is skipped, the calls
      // are scaleFactor(4, 0), (4, 1) and (4, 2).
      held->spectrumPaneAccess().addOverlayWithSpectrum(RepresentedObject{.storedObject = fragmentTrace},
                                   FragmentOverlayRules::scaleFactor(fragments.size(), shown++));
    }
    // The zoom follows the marker's time and is asked for even if no fragment gave an overlay.
    zoomTo(held, span, time);
  });
  pane_.restorableStateChanged();
  return pane;
}

void MolecularMarkerChromatograms::displayAllFragmentIonsOverlayFromChromatogram(Chromatogram* chromatogram,
                                                                                  bool deletingOldOverlays) {
  if (chromatogram == nullptr) return;
  MolecularMarker* marker = pane_.firstSelectedMarker();
  if (marker == nullptr) return;
  displayMarkerFragmentCorrelationFor(marker, chromatogram, deletingOldOverlays);
}

// ---- Plain marker and fragment chromatograms

std::vector<Chromatogram*> MolecularMarkerChromatograms::chromatogramGroupChromatograms() const {
  const MolecularMarkerGroup* group = pane_.molecularMarkerGroup();
  std::vector<Chromatogram*> runs = group != nullptr ? group->chromatograms() : std::vector<Chromatogram*>{};
  // Runs without a name sort first, and the stable sort keeps runs of equal name in group order.
  // The repeatable order matters because the chooser hands back only a position in this list.
  std::stable_sort(runs.begin(), runs.end(), [](const Chromatogram* a, const Chromatogram* b) {
    return a->chromatogramName().value_or("") < b->chromatogramName().value_or("");
  });
  return runs;
}

void MolecularMarkerChromatograms::openChooser(MarkerRunChooserPurpose purpose, MarkerTable table, std::size_t row) {
  MolecularMarker_Display* pane = pane_.markerDisplay();
  if (pane == nullptr) return;
  RestorableTableView* view = table == MarkerTable::markers ? pane->molecularMarkerTable() : pane->fragmentIonTable();
  // deleteLater leaves the earlier menu alive until control returns to the event loop, so it is
  // not destroyed while it may still be handling a signal.
  if (chooser_ != nullptr) chooser_->deleteLater();
  auto* chooser = new QMenu(pane);
  chooser->setObjectName(QStringLiteral("chromatogramSelectorView"));
  chooser->setAttribute(Qt::WA_DeleteOnClose);
  const std::vector<Chromatogram*> runs = chromatogramGroupChromatograms();
  // The menu is a child of the pane, not of the manager, so each item checks that the manager
  // still exists. Items capture a position and not a run pointer, which could dangle by the time
  // of the click; chooseChromatogram looks the run up again.
  QPointer<MolecularMarker_DisplayManager> self(&pane_);
  for (std::size_t index = 0; index < runs.size(); ++index) {
    const std::string name = runs[index]->chromatogramName().value_or(std::string());
    // A run without a name is listed under its object name, so that its item is not blank. Its
    // place in the menu still follows the empty name.
    QAction* item = chooser->addAction(QString::fromStdString(name.empty() ? runs[index]->objectName() : name));
    QObject::connect(item, &QAction::triggered, chooser, [self, purpose, index] {
      // The option key is read at the click, not when the menu opens. Only the fragmentOverlay
      // purpose makes use of it.
      if (self != nullptr) self->chromatograms().chooseChromatogram(purpose, index, ModifierMap::current().option);
    });
  }
  chooser_ = chooser;
  // Under the row, as a popover at its lower edge.
  const QModelIndex first = view->model() != nullptr ? view->model()->index(static_cast<int>(row), 0) : QModelIndex();
  // Scrolling comes first because visualRect depends on the scroll position. With no valid index
  // the rectangle is null, with left 0 and bottom -1, and the menu opens at (0, 0) of the
  // viewport.
  view->scrollTo(first);
  const QRect rowRect = view->visualRect(first);
  chooser->popup(view->viewport()->mapToGlobal(QPoint(rowRect.left(), rowRect.bottom() + 1)));
}

void MolecularMarkerChromatograms::chooseChromatogram(MarkerRunChooserPurpose purpose, std::optional<std::size_t> index, bool option) {
  if (chooser_ != nullptr) chooser_->close();
  const std::vector<Chromatogram*> runs = chromatogramGroupChromatograms();
  // No index means that nothing was chosen: the menu is closed and no pane changes. The range
  // check covers a list of runs that has become shorter since the menu was filled.
  if (!index || *index >= runs.size()) return;
  Chromatogram* chosen = runs[*index];
  switch (purpose) {
    case MarkerRunChooserPurpose::markerChromatogram:
      displayMarkerChromatogramForChromatogram(chosen);
      break;
    case MarkerRunChooserPurpose::fragmentChromatogram:
      displayFragmentChromatogramForChromatogram(chosen);
      break;
    case MarkerRunChooserPurpose::fragmentOverlay:
      // Holding option adds the new overlay to those already there; without it they are removed.
      displayFragmentIonOverlayFromChromatogram(chosen, !option);
      break;
    case MarkerRunChooserPurpose::fragmentSpectrum: {
      MolecularMarker_Display* pane = pane_.markerDisplay();
      pane_.displayMultipleSelectionFragmentSpectrumFor(pane_.firstSelectedMarker(), chosen,
                                                  pane != nullptr ? pane->molecularMarkerTable() : nullptr);
      break;
    }
  }
}

void MolecularMarkerChromatograms::displayMarkerMZChromatogram() {
  // The set is ordered, so begin() is the topmost selected row. With several markers selected,
  // that one alone is used.
  const std::set<std::size_t>& selected = pane_.molecularMarkersController().selectionIndexes();
  if (selected.empty() || pane_.markerAtRow(*selected.begin()) == nullptr) return;
  const std::size_t row = *selected.begin();
  const std::vector<Chromatogram*> runs = chromatogramGroupChromatograms();
  if (MolecularMarker_Display* pane = pane_.markerDisplay())
    pane->molecularMarkerTable()->scrollTo(pane->markerModel()->index(static_cast<int>(row), 0));
  // The number of runs decides how to go on. The direct case reads runs.front(), so it depends on
  // runChoice not giving that answer for an empty list.
  switch (ChromatogramRules::runChoice(runs.size())) {
    case ChromatogramRules::RunChoice::nothing: return;
    case ChromatogramRules::RunChoice::direct: displayMarkerChromatogramForChromatogram(runs.front()); return;
    case ChromatogramRules::RunChoice::chooser: openChooser(MarkerRunChooserPurpose::markerChromatogram, MarkerTable::markers, row); return;
  }
}

void MolecularMarkerChromatograms::displayFragmentChromatogram() {
  const std::set<std::size_t>& selected = pane_.markerFragmentsController().selectionIndexes();
  // A selected row past the end of the arranged fragments is treated like no selection.
  if (selected.empty() || *selected.begin() >= pane_.markerFragmentsController().count()) return;
  const std::size_t row = *selected.begin();
  const std::vector<Chromatogram*> runs = chromatogramGroupChromatograms();
  if (MolecularMarker_Display* pane = pane_.markerDisplay())
    pane->fragmentIonTable()->scrollTo(pane->fragmentModel()->index(static_cast<int>(row), 0));
  switch (ChromatogramRules::runChoice(runs.size())) {
    case ChromatogramRules::RunChoice::nothing: return;
    case ChromatogramRules::RunChoice::direct: displayFragmentChromatogramForChromatogram(runs.front()); return;
    case ChromatogramRules::RunChoice::chooser: openChooser(MarkerRunChooserPurpose::fragmentChromatogram, MarkerTable::fragments, row); return;
  }
}

void MolecularMarkerChromatograms::displayMarkerChromatogramForChromatogram(Chromatogram* chromatogram) {
  if (chromatogram == nullptr) return;
  if (MolecularMarker* marker = pane_.firstSelectedMarker()) {
    const double markerMz = marker->mzValue().value_or(0.0);
    if (ChromSpectrum_Display* pane =
            Panes::chromatogramPaneLinked(pane_, LinkKind::MarkerChromatogram, *chromatogram, &nullChromatogram).pane) {
      const Interval window = Panes::windowOfModel(chromatogram->spectrumModel(), markerMz);
      const ChromatogramSpectrum* shown = pane->shownTrace();
      // A marker trace of the same run stays up while the new window is computed. With no trace, a
      // trace of another run or a fragment trace, the one from nullChromatogram is put in first,
      // so that the pane starts from the right run and kind of trace.
      if (shown == nullptr || pane->chromatogram() != chromatogram || shown->isFragmentChromatogram().value_or(false))
        if (SpectrumView* view = pane->spectrumDisplayManager().spectrumView()) view->setSpectrum(nullChromatogram(*chromatogram));
      // Overlays belonged to the trace shown before and would not match the new window.
      pane->overlays().removeAllOverlays();
      pane->displayChromatogramFromXToX(window.location, window.end(), std::nullopt);
    }
  }
  pane_.restorableStateChanged();
}

void MolecularMarkerChromatograms::displayFragmentChromatogramForChromatogram(Chromatogram* chromatogram) {
  // Fragment traces are shown here only for runs with parallel fragmentation. Leaving at this
  // point also skips the notice of changed state at the end.
  if (chromatogram == nullptr || !chromatogram->parallelFragmentation().value_or(false)) return;
  const std::set<std::size_t>& selected = pane_.markerFragmentsController().selectionIndexes();
  if (!selected.empty() && *selected.begin() < pane_.markerFragmentsController().count()) {
    const std::shared_ptr<MarkerFragment> fragment = pane_.markerFragmentsController().objectAtArrangedIndex(*selected.begin());
    // The marker is reached through the fragment's own group and not through the selection in the
    // marker table. Without one, the precursor lookup goes on with m/z 0.
    const MarkerFragmentGroup* fragments = fragment->markerFragmentGroup();
    const MolecularMarker* marker = fragments != nullptr ? fragments->molecularMarker() : nullptr;
    const double markerMz = marker != nullptr ? marker->mzValue().value_or(0.0) : 0.0;
    // The result may be null and is passed on to the pane as it is; the method does not stop for
    // it.
    PrecursorSelection* selection = closestPrecursorToCoveringFragment(*chromatogram, markerMz, fragment->mzValue());
    if (ChromSpectrum_Display* pane = Panes::chromatogramPaneLinked(pane_, LinkKind::MarkerChromatogram, *chromatogram,
                                                                    &nullFragmentChromatogram)
                                          .pane) {
      const Interval window = Panes::windowOfModel(chromatogram->fragmentSpectrumModel(), fragment->mzValue());
      const ChromatogramSpectrum* shown = pane->shownTrace();
      // The mirror image of the test for marker traces: here a fragment trace of the same run
      // stays, and a marker trace is replaced first.
      if (shown == nullptr || pane->chromatogram() != chromatogram || !shown->isFragmentChromatogram().value_or(false))
        if (SpectrumView* view = pane->spectrumDisplayManager().spectrumView())
          view->setSpectrum(nullFragmentChromatogram(*chromatogram));
      pane->overlays().removeAllOverlays();
      pane->displayFragmentChromatogramFromXToX(window.location, window.end(), selection, std::nullopt);
    }
  }
  pane_.restorableStateChanged();
}

// ---- The stored correlation chromatogram

void MolecularMarkerChromatograms::displayCorrelationMarkerChromatogram(bool option) {
  // With option held, the plain chromatogram of the marker's m/z is shown in place of the stored
  // correlation trace.
  if (option) {
    displayMarkerMZChromatogram();
    return;
  }
  const std::set<std::size_t>& selected = pane_.molecularMarkersController().selectionIndexes();
  MolecularMarker* marker = selected.empty() ? nullptr : pane_.markerAtRow(*selected.begin());
  // The clicked column decides the run, because its identifier carries the run's URI. The column
  // must still be in the table, and an identifier that cannot be parsed ends the method just as an
  // unknown run does.
  const std::string& column = pane_.clickedColumn(MarkerTable::markers);
  MolecularMarker_Display* pane = pane_.markerDisplay();
  if (marker == nullptr || column.empty() || pane == nullptr || !pane->hasMarkerColumn(column)) return;
  const std::optional<MarkerColumnRules::ParsedColumn> parsed = MarkerColumnRules::parseMarkerTableColumn(column);
  Chromatogram* chromatogram = parsed ? pane_.columns().chromatogramOfURI(parsed->chromatogramURI) : nullptr;
  if (chromatogram == nullptr) return;
  ChromatogramSpectrum* correlation = marker->correlationSpectrumForChromatogram(chromatogram);
  // Tested before a pane is asked for, so that a marker without a stored correlation trace does
  // not bring up a pane for nothing.
  if (correlation == nullptr) return;
  ChromSpectrum_Display* shownIn =
      Panes::chromatogramPaneLinked(pane_, LinkKind::IonChromatogram, *chromatogram, &nullChromatogram).pane;
  if (shownIn == nullptr) return;
  shownIn->overlays().removeAllOverlays();
  // The stored trace goes straight into the view without any reconstruction, so the redraw has to
  // be asked for explicitly afterwards.
  if (SpectrumView* view = shownIn->spectrumDisplayManager().spectrumView()) view->setSpectrum(correlation);
  shownIn->spectrumDisplayManager().drawSpectrum();
}

// ---- Fragment overlays

void MolecularMarkerChromatograms::overlayFragmentChromatogram() {
  const std::set<std::size_t>& fragmentRows = pane_.markerFragmentsController().selectionIndexes();
  MolecularMarker* marker = pane_.firstSelectedMarker();
  const std::vector<Chromatogram*> runs = chromatogramGroupChromatograms();
  if (fragmentRows.empty() || marker == nullptr || runs.empty()) return;
  const bool option = ModifierMap::current().option;
  Chromatogram* chromatogram = nullptr;
  const ChromSpectrum_Display* linked = dynamic_cast<ChromSpectrum_Display*>(
      LinkedPaneLocator::linkedPane(pane_.viewLinks(), LinkKind::IonChromatogram, paneIsExactly<ChromSpectrum_Display>));
  // Two or more runs lead to the chooser even if a pane is already linked. With a single run, a
  // linked pane supplies its own run and otherwise the group's run is taken. A linked pane without
  // a run gives null, which the overlay method turns away.
  if (linked == nullptr || runs.size() >= 2) {
    if (runs.size() >= 2) {
      openChooser(MarkerRunChooserPurpose::fragmentOverlay, MarkerTable::fragments, *fragmentRows.begin());
      return;
    }
    chromatogram = runs.front();
  } else {
    chromatogram = linked->chromatogram();
  }
  displayFragmentIonOverlayFromChromatogram(chromatogram, !option);
}

void MolecularMarkerChromatograms::displayFragmentIonOverlayFromChromatogram(Chromatogram* chromatogram,
                                                                              bool deletingOldOverlays) {
  if (chromatogram == nullptr) return;
  const Interval span = chromatogram->timeSpan();
  const std::set<std::size_t>& fragmentRows = pane_.markerFragmentsController().selectionIndexes();
  if (fragmentRows.empty() || *fragmentRows.begin() >= pane_.markerFragmentsController().count()) return;
  const std::shared_ptr<MarkerFragment> fragment = pane_.markerFragmentsController().objectAtArrangedIndex(*fragmentRows.begin());
  const double fragmentMz = fragment->mzValue();
  // The zoom will centre on the fragment's own correlation time, whereas
  // displayMarkerFragmentCorrelationFor uses the marker's.
  const std::optional<double> fragmentTime = fragment->correlationBasedTimeIn(chromatogram);
  MolecularMarker* marker = pane_.firstSelectedMarker();
  if (marker == nullptr) return;
  const double markerMz = marker->mzValue().value_or(0.0);
  ChromSpectrum_Display* pane = Panes::chromatogramPaneLinked(pane_, LinkKind::IonChromatogram, *chromatogram, &nullChromatogram).pane;
  if (pane != nullptr) {
    const Interval window = Panes::windowOfModel(chromatogram->spectrumModel(), markerMz);
    QPointer<ChromSpectrum_Display> held(pane);
    ManagedObjectHandle run(chromatogram);
    // Only numbers and guarded references are captured, not the fragment or the marker, so either
    // may be deleted before the overlay is made.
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
      // Old overlays go only once the new trace has been stored. If no precursor selection covers
      // the fragment or storing fails, the pane keeps the overlays it had.
      if (deletingOldOverlays) held->overlays().removeAllOverlays();
      // A single overlay takes a fixed scale, as there are no other fragments to step it against.
      held->spectrumPaneAccess().addOverlayWithSpectrum(RepresentedObject{.storedObject = fragmentTrace}, ChromatogramRules::singleFragmentOverlayScale);
      zoomTo(held, span, fragmentTime);
    });
  }
  pane_.restorableStateChanged();
}

void MolecularMarkerChromatograms::overlayAllFragmentChromatograms() {
  const std::set<std::size_t>& selected = pane_.molecularMarkersController().selectionIndexes();
  const std::string& column = pane_.clickedColumn(MarkerTable::markers);
  if (selected.empty() || column.empty()) return;
  MolecularMarker_Display* pane = pane_.markerDisplay();
  if (pane == nullptr || !pane->hasMarkerColumn(column)) return;
  // The run comes from the clicked column, while the marker is the first selected one, fetched in
  // displayAllFragmentIonsOverlayFromChromatogram. Passing true there clears earlier overlays
  // whatever the state of the option key.
  Chromatogram* chromatogram = pane_.columns().chromatogramOfURI(ChromatogramRules::chromatogramURIOfColumn(column));
  if (chromatogram == nullptr) return;
  displayAllFragmentIonsOverlayFromChromatogram(chromatogram, true);
}

}  // namespace tessivane

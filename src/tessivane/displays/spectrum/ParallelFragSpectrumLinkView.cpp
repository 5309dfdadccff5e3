/*
 * Turns a held left press on a spectrum curve into an overlay of the nearest displayed peak's
 * chromatogram in a linked pane. An event filter on the embedded pane starts a delayed task at a
 * qualifying press; if nothing cancelled it meanwhile, the task picks the peak, extracts and
 * scales its trace, stores it with the run and shows it as the movable overlay. Between presses
 * the view keeps only the id of that stored trace, by which a later press or the removal discards
 * it. Both panes are held through QPointers and checked, since either may go first.
 */
#include "tessivane/displays/spectrum/ParallelFragSpectrumLinkView.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <typeinfo>
#include <vector>

#include <QtCore/QPointer>
#include <QtGui/QMouseEvent>

#include "platform/core/Log.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramSpectrum.h"
#include "stored/FragmentSpectrum.h"
#include "stored/extraction/ChromatogramExtraction.h"
#include "stored/runs/ChromatogramSerialSpectra.h"
#include "stored/runs/DerivedTraceStore.h"
#include "stored/spectra/SpectrumSinglePointQueries.h"
#include "tessivane/application/DelayedTaskScheduler.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/spectrum/ParallelFragSpectrum_Display.h"
#include "tessivane/displays/spectrum/ParallelFragSpectrum_DisplayManager.h"
#include "tessivane/displays/spectrum/SpectrumDisplayLayers.h"
#include "tessivane/displays/spectrum/SpectrumInfo_DisplayManager.h"
#include "tessivane/displays/spectrum/Spectrum_Display.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/displays/spectrum/rules/ParallelFragmentRules.h"
#include "tessivane/drawing/DrawContainer.h"

namespace tessivane {

namespace {

// The trace of a peak of the evaluated spectrum, as it is stored and laid over.
struct PeakTrace {
  std::string name;
  Interval extension;
  // Unscaled, as extracted from the run; the scale factor is applied only to the copies handed to
  // the store.
  std::vector<XYPoint> points;
  bool fragment = false;
};

// Names a trace by the centre of its range in hundredths, so peaks whose centres round to the same
// hundredth share a name. A range from 500.20 with length 0.10 has its centre at 500.25 and gives
// "massChromatogram-50025".
std::string nameOfPeakTrace(const Interval& extension, bool fragment) {
  const long centre = std::lround((extension.location + 0.5 * extension.length) * 100.0);
  return (fragment ? "fragmentChromatogram-" : "massChromatogram-") + std::to_string(centre);
}

// Writes the range as centre and half width: location 500.20 with length 0.10 becomes 500.25±0.05.
std::string selectionInfoOf(const Interval& extension) {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "%.2f\u00b1%.2f", extension.location + 0.5 * extension.length, 0.5 * extension.length);
  return buffer;
}

// The pane's manager while it is whole: a link is also unregistered while the manager at its other
// end is being destroyed, when it is no spectrum pane manager any more.
Spectrum_DisplayManager* liveManagerOf(const Spectrum_Display* pane) {
  return pane != nullptr ? dynamic_cast<Spectrum_DisplayManager*>(pane->displayManager()) : nullptr;
}

}  // namespace

// The view is a child of the embedded pane, so its geometry and the positions of the presses it
// watches share one coordinate system.
ParallelFragSpectrumLinkView::ParallelFragSpectrumLinkView(ParallelFragSpectrum_Display& pane, Spectrum_Display& chromSpectrumDisplay)
    : QWidget(pane.spectrumView()), chromSpectrumDisplay_(&chromSpectrumDisplay), parallelFragSpectrumDisplay_(&pane) {
  // Presses go through to the embedded pane, which handles them as ever; the view only watches.
  setAttribute(Qt::WA_TransparentForMouseEvents, true);
  // Without a background of its own the view leaves the curve beneath it visible.
  setAttribute(Qt::WA_NoSystemBackground, true);
  // The filter sits on the embedded pane because this view, transparent to the mouse, gets no
  // presses itself.
  if (Spectrum_Display* inner = pane.spectrumView()) inner->installEventFilter(this);
  followCurve();
  show();
}

ParallelFragSpectrumLinkView::~ParallelFragSpectrumLinkView() = default;

// Defined here because converting the QPointer needs the pane's complete type, which the header
// only declares.
ParallelFragSpectrum_Display* ParallelFragSpectrumLinkView::parallelFragSpectrumDisplay() const {
  return parallelFragSpectrumDisplay_;
}

// Takes over the curve's frame and comes to the front. Without a pane or a curve the view stays
// where it was.
void ParallelFragSpectrumLinkView::followCurve() {
  Spectrum_Display* inner = parallelFragSpectrumDisplay_ != nullptr ? parallelFragSpectrumDisplay_->spectrumView() : nullptr;
  DrawContainer* curve = inner != nullptr ? inner->layers().viewOfSpectrum() : nullptr;
  if (curve == nullptr) return;
  setGeometry(curve->geometry());
  raise();
}

// Tracks whether a press is still held and hands every event on to the base class. Mouse moves are
// not looked at, so a pointer that wanders while held does not cancel, and the position of the
// press is what counts.
bool ParallelFragSpectrumLinkView::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      const auto* press = static_cast<QMouseEvent*>(event);
      const QPointF position = press->position();
      // A press with another button, with a modifier or outside the curve also ends a hold that is
      // still waiting.
      if (press->button() == Qt::LeftButton && press->modifiers() == Qt::NoModifier && geometry().contains(position.toPoint()))
        pressed(position);
      else
        held_ = false, ++pressGeneration_;
      break;
    }
    // Qt delivers the second press of a double click as this event, so holding that one starts no
    // overlay.
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
      held_ = false;
      ++pressGeneration_;
      break;
    case QEvent::Resize:
    case QEvent::LayoutRequest: followCurve(); break;
    default: break;
  }
  return QWidget::eventFilter(watched, event);
}

void ParallelFragSpectrumLinkView::pressed(QPointF innerPanePosition) {
  Spectrum_Display* inner = parallelFragSpectrumDisplay_ != nullptr ? parallelFragSpectrumDisplay_->spectrumView() : nullptr;
  if (inner == nullptr) return;
  held_ = true;
  // The number ties the task to this press. If the press gets 5, its release makes it 6 and the
  // next press 7, so the task carrying 5 finds 7 and does nothing, even though held_ is true
  // again.
  const std::uint64_t press = ++pressGeneration_;
  const auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(holdSeconds));
  inner->spectrumDisplayManager().delayedTaskScheduler().scheduleAfter(
      wait, [view = QPointer<ParallelFragSpectrumLinkView>(this), press, innerPanePosition] {
        // The scheduler belongs to the embedded pane's manager and may outlast this view.
        if (view != nullptr) view->holdEnded(press, innerPanePosition);
      });
}

void ParallelFragSpectrumLinkView::holdEnded(std::uint64_t press, QPointF innerPanePosition) {
  if (press != pressGeneration_ || !held_) return;
  // Changes from the embedded pane's coordinates to the view's: with the view at (40, 10), a press
  // at (100, 60) becomes (60, 50).
  overlayLinkedSpectrumWithChromatographicPeak(innerPanePosition - QPointF(pos()));
}

// Works in two stages: everything that can fail, up to storing the new trace, comes first, and
// only then is the earlier overlay taken down. An early return therefore leaves the former overlay
// in place.
void ParallelFragSpectrumLinkView::overlayLinkedSpectrumWithChromatographicPeak(QPointF point) {
  if (parallelFragSpectrumDisplay_ == nullptr || chromSpectrumDisplay_ == nullptr) return;
  auto* manager = dynamic_cast<ParallelFragSpectrum_DisplayManager*>(parallelFragSpectrumDisplay_->displayManager());
  Spectrum_Display* inner = parallelFragSpectrumDisplay_->spectrumView();
  DrawContainer* curve = inner != nullptr ? inner->layers().viewOfSpectrum() : nullptr;
  SpectrumSingle* evaluated = manager != nullptr ? manager->evaluatedSpectrum() : nullptr;
  Chromatogram* run = evaluated != nullptr ? evaluated->chromatogram() : nullptr;
  SpectrumSingle* linkedTrace = chromSpectrumDisplay_->spectrumDisplayManager().spectrum();
  if (curve == nullptr || run == nullptr || linkedTrace == nullptr) return;

  const std::size_t shown = ParallelFragmentRules::clampedPeakCount(manager->numberOfDisplayedPeaks(), manager->numberOfEvaluatedPeaks());
  if (shown == 0) return;
  // The displayed peaks are the first ones of the evaluated list. They are copied so that sorting
  // them by x leaves the manager's order, on which that choice rests, untouched.
  std::vector<double> peaks(manager->evaluatedSpectrumPeaks().xValues.begin(),
                            manager->evaluatedSpectrumPeaks().xValues.begin() + static_cast<std::ptrdiff_t>(shown));
  std::ranges::sort(peaks);
  // The view and the curve both lie in the embedded pane.
  const QPointF inCurve = curve->viewPointFromWidget(curve->mapFrom(inner, mapToParent(point)));
  const double mz = curve->viewToDataTransformation().map(inCurve).x();
  const double peak = peaks[ParallelFragmentRules::nearestPeakIndex(peaks, mz)];

  PeakTrace trace;
  // Compares the exact dynamic type, so a class derived from FragmentSpectrum would count as a
  // mass trace.
  trace.fragment = typeid(*evaluated) == typeid(FragmentSpectrum);
  trace.extension = evaluated->peakExtensionWithCentroidAtX(peak).value_or(Interval{});
  const Interval& window = manager->chromatographicTimeInterval();
  const Interval& range = trace.extension;
  trace.points = trace.fragment ? fragmentChromatogramPointsFromXToXBetweenTimeAndTimeWithSamplingSteps(
                                      *run, range.location, range.end(), window.location, window.end(), 1)
                                : chromatogramPointsFromXToXBetweenTimeAndTimeWithSamplingSteps(
                                      *run, range.location, range.end(), window.location, window.end(), 1);
  if (trace.points.empty()) {
    logInfo(displaysLogCategory, "No trace was laid over the chromatogram: the peak has no points in the selected time range.");
    return;
  }
  const std::vector<XYPoint> reference = dataArrayBetweenXAndX(*linkedTrace, window.location, window.end());
  // Both curves are compared over the same time window. With a factor of 20, a point of intensity
  // 50 is stored as 1000.
  const double factor = ParallelFragmentRules::traceScaleFactor(reference, trace.points, window);
  std::vector<double> times;
  std::vector<double> intensities;
  for (const XYPoint& point : trace.points) times.push_back(point.x), intensities.push_back(point.y * factor);
  trace.name = nameOfPeakTrace(range, trace.fragment);

  Expected<ChromatogramSpectrum*> stored = DerivedTraceStore::storeTrace(
      *run, DerivedTraceContent{.fileStem = trace.name, .xValues = times, .yValues = intensities, .startX2 = range.location,
                                .endX2 = range.end(), .selectionInfo = selectionInfoOf(range), .spectrumName = trace.name});
  if (!stored) return;
  (*stored)->setIsFragmentChromatogram(trace.fragment);

  Spectrum_DisplayManager& chromatogram = chromSpectrumDisplay_->spectrumDisplayManager();
  // The old overlay has to leave the pane before its trace is discarded, because
  // discardUnlessShown is meant to spare a trace still on show.
  chromatogram.overlayCurves().removeAllOverlays(nullptr);
  discardOverlayTrace();
  if (auto overlay = chromatogram.overlayCurves().addOverlayWithSpectrum(*stored, std::nullopt)) {
    chromatogram.overlayCurves().setMovableOverlay(overlay);
    // Remembered only once the overlay stands; a trace that could not be laid over is discarded at
    // once instead.
    overlayTrace_ = (*stored)->objectID();
  } else {
    DerivedTraceStore::discardUnlessShown(*stored);
  }
  inner->spectrumDisplayManager().infoDisplayManager().drawInfoLabels();
}

// Looks the last trace up again by its id, since the object may have been deleted elsewhere since.
// The id is forgotten whether or not the lookup succeeds, but is kept while the chromatogram's
// manager is not available.
void ParallelFragSpectrumLinkView::discardOverlayTrace() {
  Spectrum_DisplayManager* chromatogram = liveManagerOf(chromSpectrumDisplay_);
  if (!overlayTrace_ || chromatogram == nullptr) return;
  SpectrumSingle* linked = chromatogram->spectrum();
  ManagedObjectContext* context = linked != nullptr ? linked->managedObjectContext() : nullptr;
  if (context != nullptr) {
    Expected<ManagedObject*> previous = context->existingObjectWithID(*overlayTrace_);
    if (previous) DerivedTraceStore::discardUnlessShown(dynamic_cast<SpectrumSingle*>(*previous));
  }
  overlayTrace_.reset();
}

void ParallelFragSpectrumLinkView::removeFromSuperviewWithoutNeedingDisplay() {
  // The chromatogram's overlays are cleared only if this view has laid one, so linking and
  // unlinking without a press leaves them alone.
  if (Spectrum_DisplayManager* chromatogram = liveManagerOf(chromSpectrumDisplay_); chromatogram != nullptr && overlayTrace_) {
    chromatogram->overlayCurves().removeAllOverlays(nullptr);
    discardOverlayTrace();
  }
  Spectrum_Display* inner = parallelFragSpectrumDisplay_ != nullptr ? parallelFragSpectrumDisplay_->spectrumView() : nullptr;
  if (inner != nullptr) inner->removeEventFilter(this);
  if (Spectrum_DisplayManager* innerManager = liveManagerOf(inner)) innerManager->infoDisplayManager().drawInfoLabels();
  // A hold task still waiting may run before the deferred deletion; with both pointers cleared it
  // returns without laying an overlay.
  chromSpectrumDisplay_ = nullptr;
  parallelFragSpectrumDisplay_ = nullptr;
  hide();
  setParent(nullptr);
  // Deletion waits for the event loop, so the caller may still be inside one of the view's own
  // handlers.
  deleteLater();
}

}  // namespace tessivane

// Map_Display - walking the run from the map: the Option-Command line that opens an extracted ion
// chromatogram or a spectrum in a linked pane, the arrow keys that walk those panes, the Option and
// Control arrows that scroll the map, and the cursor for the modifier keys.
#include <QtGui/QKeyEvent>
#include <algorithm>
#include <memory>
#include <string>
#include <typeinfo>

#include "platform/core/Log.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramSpectrum.h"
#include "stored/FragmentSpectrum.h"
#include "stored/PrecursorSelection.h"
#include "stored/Spectrum.h"
#include "stored/runs/ChromatogramDerivedTraces.h"
#include "stored/runs/ChromatogramTimeLookups.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/chromatogram/ChromSpectrum_Display.h"
#include "tessivane/displays/chromatogram/LinkedPanes.h"
#include "tessivane/displays/chromatogram/MapInfo_DisplayManager.h"
#include "tessivane/displays/chromatogram/Map_Display.h"
#include "tessivane/displays/chromatogram/Map_DisplayManager.h"
#include "tessivane/displays/chromatogram/rules/FragmentSpectrumChoice.h"
#include "tessivane/displays/chromatogram/rules/MapDataGrid.h"
#include "tessivane/displays/chromatogram/rules/MzWindowWalk.h"
#include "tessivane/displays/framework/GestureTracker.h"
#include "tessivane/displays/framework/HoldToStepGesture.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/framework/PaneGridHost.h"
#include "tessivane/displays/framework/PaneModifierKeys.h"
#include "tessivane/displays/spectrum/FragSpectrumSums.h"
#include "tessivane/displays/spectrum/FragSpectrum_Display.h"
#include "tessivane/displays/spectrum/RangeLineGesture.h"
#include "tessivane/displays/spectrum/Spectrum_Display.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/ui/ModifierMap.h"

namespace tessivane {


// ---- The Option-Command line

std::unique_ptr<Gesture> Map_Display::actionMouseDownInMapRegion_AltCmd(const GestureEvent& /*press*/) {
  if (manager_.chromatogram() == nullptr || viewOfFrontSelection() == nullptr) return nullptr;
  return std::make_unique<RangeLineGesture>(*this, *viewOfFrontSelection(), RangeLineGesture::Lines::sidewaysOrUpright,
                                            [pane = QPointer<Map_Display>(this)](const Rect& range, bool sideways) {
                                              if (pane) pane->showChromatogramOrSpectrumFromPaneViewRect(range, sideways);
                                            });
}

void Map_Display::showChromatogramOrSpectrumFromPaneViewRect(const Rect& paneViewRange, bool sideways) {
  Chromatogram* run = manager_.chromatogram();
  if (run == nullptr) return;
  const Rect data = dataRectFromMapView(mapViewRectFromPaneView(paneViewRange));
  const ViewLinks& links = manager_.viewLinks();
  if (sideways) {
    ChromatogramSpectrum* placeholder = nullChromatogram(*run);
    ChromSpectrum_Display* target = nullptr;
    if (const std::shared_ptr<Link> link = firstLinkOfKind(links, LinkKind::ChromMap)) {
      target = linkedPaneOfClass<ChromSpectrum_Display>(*link);
      if (target == nullptr) {
        logWarning(displaysLogCategory, "The map's chromatogram link leads to no chromatogram pane; nothing was shown.");
        return;
      }
      target->displayChromatogramSpectrum(placeholder);
    } else {
      target = dynamic_cast<ChromSpectrum_Display*>(insertLinkedPaneBelow(*this, placeholder, LinkKind::ChromMap));
    }
    if (target != nullptr) target->displayChromatogramFromXToX(data.x, data.maxX(), static_cast<float>(data.y));
    return;
  }
  Spectrum* placeholder = nullSpectrum(*run);
  Spectrum_Display* target = nullptr;
  if (const std::shared_ptr<Link> link = firstLinkOfKind(links, LinkKind::SpectrumMap)) {
    target = linkedPaneOfClass<Spectrum_Display>(*link);
    if (target == nullptr) {
      logWarning(displaysLogCategory, "The map's spectrum link leads to no spectrum pane; nothing was shown.");
      return;
    }
    target->displaySpectrum(placeholder);
  } else {
    target = dynamic_cast<Spectrum_Display*>(insertLinkedPaneBelow(*this, placeholder, LinkKind::SpectrumMap));
  }
  const Rect shown = manager_.displayedDataBounds();
  if (target != nullptr) target->displaySpectrumFromTimeToTime(data.y, data.maxY(), Interval{shown.x, shown.width});
}

// ---- New panes below the map

ChromSpectrum_Display* Map_Display::newChromatogramViewWithChromatogramFromTo(double fromMz, double toMz) {
  Chromatogram* run = manager_.chromatogram();
  if (run == nullptr) return nullptr;
  auto* made = dynamic_cast<ChromSpectrum_Display*>(insertPaneBelow(*this, nullChromatogram(*run)));
  if (made != nullptr) made->displayChromatogramFromXToX(std::min(fromMz, toMz), std::max(fromMz, toMz), std::nullopt);
  return made;
}

ChromSpectrum_Display* Map_Display::newChromatogramViewWithChromatogramFromMZRanges(const std::vector<Interval>& windows) {
  Chromatogram* run = manager_.chromatogram();
  if (run == nullptr) return nullptr;
  auto* made = dynamic_cast<ChromSpectrum_Display*>(insertPaneBelow(*this, nullChromatogram(*run)));
  if (made != nullptr) made->displayChromatogramFromXRanges(windows, std::nullopt);
  return made;
}

ChromSpectrum_Display* Map_Display::newChromatogramViewWithFragmentChromatogramFromToForPrecursor(
    double fromMz, double toMz, PrecursorSelection* precursor) {
  Chromatogram* run = manager_.chromatogram();
  if (run == nullptr || !run->parallelFragmentation().value_or(false)) return nullptr;
  auto* made = dynamic_cast<ChromSpectrum_Display*>(insertPaneBelow(*this, nullFragmentChromatogram(*run)));
  if (made != nullptr)
    made->displayFragmentChromatogramFromXToX(std::min(fromMz, toMz), std::max(fromMz, toMz), precursor, std::nullopt);
  return made;
}

ChromSpectrum_Display* Map_Display::newChromatogramViewWithFragmentChromatogramFromMZRangesForPrecursor(
    const std::vector<Interval>& windows, PrecursorSelection* precursor) {
  Chromatogram* run = manager_.chromatogram();
  if (run == nullptr || !run->parallelFragmentation().value_or(false)) return nullptr;
  auto* made = dynamic_cast<ChromSpectrum_Display*>(insertPaneBelow(*this, nullFragmentChromatogram(*run)));
  if (made != nullptr) made->displayFragmentChromatogramFromXRanges(windows, std::nullopt, precursor);
  return made;
}

Spectrum_Display* Map_Display::newSpectrumViewWithSpectrumFromTo(double fromTime, double toTime) {
  Chromatogram* run = manager_.chromatogram();
  if (run == nullptr) return nullptr;
  auto* made = dynamic_cast<Spectrum_Display*>(insertPaneBelow(*this, nullSpectrum(*run)));
  if (made != nullptr) made->displaySpectrumFromTimeToTime(std::min(fromTime, toTime), std::max(fromTime, toTime), std::nullopt);
  return made;
}

namespace {

// The run's fragment spectra of "time" predicate (all without one), by ascending time; none when
// the fetch fails, which is noted as the context's read error.
std::vector<FragmentSpectrum*> fragmentSpectraByTime(Chromatogram& run, std::optional<Predicate> predicate) {
  std::vector<Predicate> conditions{
      Predicate::keyPath(SpectrumSingle::Keys::precursorChromatogram, PredicateOperator::equalTo, &run)};
  if (predicate) conditions.push_back(std::move(*predicate));
  FetchRequest request;
  request.entityName = std::string(FragmentSpectrum::entityName);
  request.predicate = Predicate::andPredicate(std::move(conditions));
  request.sortDescriptors = {SortDescriptor{std::string(FragmentSpectrum::Keys::time)}};
  Expected<ObjectList> objects = run.managedObjectContext()->executeFetchRequest(request);
  std::vector<FragmentSpectrum*> spectra;
  if (!objects) {
    run.managedObjectContext()->noteReadError(objects.error().withContext("The fragment spectra of a run could not be read"));
    return spectra;
  }
  for (ManagedObject* object : *objects)
    if (auto* spectrum = dynamic_cast<FragmentSpectrum*>(object)) spectra.push_back(spectrum);
  return spectra;
}

struct FragmentSpectrumPick {
  bool runHasFragmentSpectra = true;
  FragmentSpectrum* picked = nullptr;
};

// Of the fragment spectra acquired from earlier to later (else of those nearest in time), the one
// whose precursor lies nearest to precursorMz.
FragmentSpectrumPick pickFragmentSpectrum(Chromatogram& run, double earlier, double later, double precursorMz) {
  const std::string time(FragmentSpectrum::Keys::time);
  std::vector<FragmentSpectrum*> candidates =
      fragmentSpectraByTime(run, Predicate::andPredicate({Predicate::keyPath(time, PredicateOperator::greaterThanOrEqualTo, earlier),
                                                          Predicate::keyPath(time, PredicateOperator::lessThanOrEqualTo, later)}));
  if (candidates.empty()) {
    std::vector<FragmentSpectrum*> all = fragmentSpectraByTime(run, std::nullopt);
    std::vector<double> times;
    times.reserve(all.size());
    for (const FragmentSpectrum* spectrum : all) times.push_back(spectrum->time().value_or(0.0));
    const std::optional<FragmentSpectrumPositions> near = fragmentSpectraNearTimeRange(times, earlier, later);
    if (!near) return FragmentSpectrumPick{.runHasFragmentSpectra = false};
    candidates.assign(all.begin() + static_cast<std::ptrdiff_t>(near->first),
                      all.begin() + static_cast<std::ptrdiff_t>(near->last) + 1);
  }
  std::vector<std::optional<double>> precursorMzs;
  precursorMzs.reserve(candidates.size());
  for (const FragmentSpectrum* candidate : candidates) {
    const std::vector<PrecursorSelection*> selections = candidate->precursorSelections();
    precursorMzs.push_back(selections.empty() ? std::nullopt : std::optional(selections.front()->mz().value_or(0.0)));
  }
  const std::optional<std::size_t> nearest = candidateWithNearestPrecursor(precursorMzs, precursorMz);
  return FragmentSpectrumPick{.picked = nearest ? candidates[*nearest] : nullptr};
}

}  // namespace

FragSpectrum_Display* Map_Display::newFragmentSpectrumViewFromToForPrecursor(double fromTime, double toTime,
                                                                           PrecursorSelection* precursor) {
  Chromatogram* run = manager_.chromatogram();
  if (run == nullptr) return nullptr;
  std::vector<PrecursorSelection*> precursors;
  if (precursor != nullptr) precursors.push_back(precursor);
  auto* made = dynamic_cast<FragSpectrum_Display*>(insertPaneBelow(*this, nullFragmentSpectrumForPrecursors(*run, precursors)));
  if (made == nullptr) return nullptr;
  const double earlier = std::min(fromTime, toTime);
  const double later = std::max(fromTime, toTime);
  if (run->parallelFragmentation().value_or(false)) {
    made->fragmentSums().displaySpectrumFromTimeToTimeForPrecursor(earlier, later, precursor, std::nullopt);
    return made;
  }
  const double precursorMz = precursor != nullptr ? precursor->mz().value_or(0.0) : 0.0;
  const FragmentSpectrumPick pick = pickFragmentSpectrum(*run, earlier, later, precursorMz);
  // The pane stays in the window with its placeholder when the run has no fragment spectrum.
  if (!pick.runHasFragmentSpectra) return nullptr;
  if (pick.picked != nullptr) made->displaySpectrum(pick.picked);
  return made;
}

ChromSpectrum_Display* Map_Display::displayFragmentIonsChromatogramForMarkerFragmentGroup(MarkerFragmentGroup* group) {
  Chromatogram* run = manager_.chromatogram();
  if (run == nullptr) return nullptr;
  auto* made = dynamic_cast<ChromSpectrum_Display*>(insertPaneBelow(*this, nullChromatogram(*run)));
  if (made != nullptr) made->displayFragmentIonsChromatogramWithChromatogram(run, group, std::nullopt);
  return made;
}

// ---- Keys

void Map_Display::keyPressEvent(QKeyEvent* event) {
  if (!takeModifierKeyPress(gestureTracker(), *this, *event, [this](LogicalModifiers keys, QPointF at) { flagsChanged(keys, at); }))
    keyDown(*event);
}

void Map_Display::keyReleaseEvent(QKeyEvent* event) {
  if (!takeModifierKeyRelease(gestureTracker(), *this, *event, [this](LogicalModifiers keys, QPointF at) { flagsChanged(keys, at); }))
    DisplayPane::keyReleaseEvent(event);
}

void Map_Display::flagsChanged(LogicalModifiers modifiers, QPointF widgetPosition) {
  const bool overMap = mapDisplayRegion().contains(widgetPosition.toPoint());
  if (overMap && modifiers.option && modifiers.command) {
    if (manager_.chromatogram() != nullptr) setCursor(Qt::PointingHandCursor);
    return;
  }
  setCursor(overMap && modifiers.option ? Qt::CrossCursor : Qt::ArrowCursor);
}

void Map_Display::keyDown(QKeyEvent& event) {
  const int key = event.key();
  const bool arrow = key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
  const GestureEvent press = gestureTracker().keyEvent(event);
  const LogicalModifiers keys = press.modifiers;
  const bool plain = !keys.shift && !keys.control && !keys.option && !keys.command;
  if (!arrow || !(plain || keys.option || keys.control)) {
    DisplayPane::keyPressEvent(&event);
    return;
  }
  event.accept();
  if (plain) {
    if (key == Qt::Key_Left) actionForLeftArrowFunctionKey(press);
    if (key == Qt::Key_Right) actionForRightArrowFunctionKey(press);
    if (key == Qt::Key_Up) actionForUpArrowFunctionKey(press);
    if (key == Qt::Key_Down) actionForDownArrowFunctionKey(press);
  } else if (keys.option) {
    if (key == Qt::Key_Left) actionForAltLeftArrowFunctionKey();
    if (key == Qt::Key_Right) actionForAltRightArrowFunctionKey();
    if (key == Qt::Key_Up) actionForAltUpArrowFunctionKey();
    if (key == Qt::Key_Down) actionForAltDownArrowFunctionKey();
  } else {
    if (key == Qt::Key_Left) actionForControlLeftArrowFunctionKey();
    if (key == Qt::Key_Right) actionForControlRightArrowFunctionKey();
    if (key == Qt::Key_Up) actionForControlUpArrowFunctionKey();
    if (key == Qt::Key_Down) actionForControlDownArrowFunctionKey();
  }
}

void Map_Display::actionForLeftArrowFunctionKey(const GestureEvent& press) { walkChromatogramWindow(false, press); }
void Map_Display::actionForRightArrowFunctionKey(const GestureEvent& press) { walkChromatogramWindow(true, press); }
void Map_Display::actionForUpArrowFunctionKey(const GestureEvent& press) { walkLinkedSpectrum(true, press); }
void Map_Display::actionForDownArrowFunctionKey(const GestureEvent& press) { walkLinkedSpectrum(false, press); }
void Map_Display::actionForAltLeftArrowFunctionKey() { scrollMap(MapScrollDirection::left, mapSlideFraction); }
void Map_Display::actionForAltRightArrowFunctionKey() { scrollMap(MapScrollDirection::right, mapSlideFraction); }
void Map_Display::actionForAltUpArrowFunctionKey() { scrollMap(MapScrollDirection::up, mapSlideFraction); }
void Map_Display::actionForAltDownArrowFunctionKey() { scrollMap(MapScrollDirection::down, mapSlideFraction); }
void Map_Display::actionForControlLeftArrowFunctionKey() { scrollMap(MapScrollDirection::left, mapShiftFraction); }
void Map_Display::actionForControlRightArrowFunctionKey() { scrollMap(MapScrollDirection::right, mapShiftFraction); }
void Map_Display::actionForControlUpArrowFunctionKey() { scrollMap(MapScrollDirection::up, mapShiftFraction); }
void Map_Display::actionForControlDownArrowFunctionKey() { scrollMap(MapScrollDirection::down, mapShiftFraction); }

// While the key is held the map's band walks; the chromatogram pane is asked once, at the release.
void Map_Display::walkChromatogramWindow(bool higher, const GestureEvent& press) {
  const std::shared_ptr<Link> link = firstLinkOfKind(manager_.viewLinks(), LinkKind::ChromMap);
  if (link == nullptr) return;
  auto* chromatogramPane = linkedPaneOfClass<ChromSpectrum_Display>(*link);
  ChromatogramSpectrum* trace = chromatogramPane != nullptr ? chromatogramPane->shownTrace() : nullptr;
  if (trace == nullptr) return;
  const std::optional<MapRect> range = manager_.mapData().xyRange;
  const Rect mzRange = range ? rectOfMapRect(*range) : Rect{};
  // The trace's window is stored in single precision.
  const double start = static_cast<float>(trace->startX2().value_or(0.0));
  const double end = static_cast<float>(trace->endX2().value_or(0.0));
  auto walk = std::make_shared<MzWindowWalk>(start, end, mzRange.x, mzRange.maxX(),
                                             higher ? MzWindowWalk::Direction::higher : MzWindowWalk::Direction::lower);
  const std::weak_ptr<Link> walkedLink = link;
  const auto step = [walk, walkedLink, pane = QPointer<Map_Display>(this)](int stride) {
    const std::optional<Interval> marker = walk->step(stride);
    const std::shared_ptr<Link> shownLink = walkedLink.lock();
    if (marker && shownLink && pane)
      pane->manager_.infoDisplayManager().drawMapLinkMarkerForChromatogramOfInterval(*marker, *shownLink);
  };
  const auto released = [walk, target = QPointer<ChromSpectrum_Display>(chromatogramPane)] {
    const std::optional<Interval> window = walk->committedWindow();
    if (window && target) target->displayChromatogramFromXToX(window->location, window->end(), std::nullopt);
  };
  gestureTracker().begin(std::make_unique<HoldToStepGesture>(step, released), press);
}

// While the key is held the map's spectrum marker walks; the spectrum pane shows the spectrum
// reached at the release. A walk past the first or last spectrum changes nothing.
void Map_Display::walkLinkedSpectrum(bool forward, const GestureEvent& press) {
  const std::shared_ptr<Link> link = firstLinkOfKind(manager_.viewLinks(), LinkKind::SpectrumMap);
  if (link == nullptr) return;
  auto* spectrumPane = linkedPaneOfClass<Spectrum_Display>(*link);
  auto* paneManager = spectrumPane != nullptr ? dynamic_cast<Spectrum_DisplayManager*>(spectrumPane->displayManager()) : nullptr;
  auto* shown = paneManager != nullptr ? dynamic_cast<Spectrum*>(paneManager->spectrum()) : nullptr;
  Chromatogram* run = shown != nullptr ? shown->chromatogram() : nullptr;
  if (run == nullptr) return;
  struct Walk {
    bool forward = true;
    Spectrum* shown = nullptr;
    Spectrum* current = nullptr;
    Spectrum* neighbour(Spectrum* spectrum) const { return forward ? spectrum->nextSpectrum() : spectrum->formerSpectrum(); }
  };
  auto walk = std::make_shared<Walk>(Walk{forward, shown, spectrumAtTimePoint(*run, shown->startX2().value_or(0.0))});
  if (walk->current != nullptr && walk->neighbour(walk->current) != nullptr) walk->current = walk->neighbour(walk->current);
  const std::weak_ptr<Link> walkedLink = link;
  const auto step = [walk, walkedLink, pane = QPointer<Map_Display>(this)](int stride) {
    for (int i = 0; i < stride && walk->current != nullptr; ++i) walk->current = walk->neighbour(walk->current);
    const std::shared_ptr<Link> shownLink = walkedLink.lock();
    if (walk->current != nullptr && shownLink && pane)
      pane->manager_.infoDisplayManager().drawMapLinkMarkerForSpectrum(walk->current, *shownLink);
  };
  const auto released = [walk, walkedLink, pane = QPointer<Map_Display>(this), target = QPointer<Spectrum_Display>(spectrumPane)] {
    if (walk->current == nullptr || walk->current == walk->shown || !target) return;
    target->displaySpectrum(walk->current);
    const std::shared_ptr<Link> shownLink = walkedLink.lock();
    if (shownLink && pane) pane->manager_.infoDisplayManager().drawMapLinkMarkerForSpectrum(walk->current, *shownLink);
  };
  gestureTracker().begin(std::make_unique<HoldToStepGesture>(step, released), press);
}

void Map_Display::scrollMap(MapScrollDirection direction, double fraction) {
  Chromatogram* run = manager_.chromatogram();
  Spectrum* first = run != nullptr ? firstSpectrum(*run) : nullptr;
  const Rect shown = manager_.displayedDataBounds();
  if (first == nullptr || isZeroRect(shown)) return;
  const MapScrollLimits limits{.mzLow = first->startX().value_or(shown.x),
                               .mzHigh = first->endX().value_or(shown.maxX()),
                               .timeLow = first->startX2().value_or(0.0),
                               .timeHigh = run->timeSpan().end()};
  const Rect moved = scrolledMapBounds(shown, direction, fraction, limits);
  manager_.drawMapFromXToXFromYToY(moved.x, moved.maxX(), moved.y, moved.maxY());
}

}  // namespace tessivane

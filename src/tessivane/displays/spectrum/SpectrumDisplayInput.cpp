// Spectrum_Display - the routing of presses, the wheel, keys and modifier keys, and the
// arrow actions.
#include <QtGui/QCursor>
#include <QtGui/QKeyEvent>
#include <QtGui/QWheelEvent>
#include <functional>
#include <memory>
#include <typeinfo>

#include "stored/Chromatogram.h"
#include "stored/Spectrum.h"
#include "stored/runs/ChromatogramTimeLookups.h"
#include "tessivane/displays/framework/GestureTracker.h"
#include "tessivane/displays/framework/HoldToStepGesture.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/framework/rules/LinkKinds.h"
#include "tessivane/displays/spectrum/LinkedMarkerDrawer.h"
#include "tessivane/displays/spectrum/PartnerPanes.h"
#include "tessivane/displays/spectrum/SpectrumDragGesture.h"
#include "tessivane/displays/spectrum/Spectrum_Display.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/drawing/DrawContainer.h"

namespace tessivane {

namespace Dispatch = SpectrumInputDispatch;

namespace {

Dispatch::Keys keysOf(LogicalModifiers modifiers) {
  return Dispatch::Keys{.command = modifiers.command, .option = modifiers.option, .control = modifiers.control, .shift = modifiers.shift};
}

Dispatch::ArrowKey arrowKeyOf(int key) {
  if (key == Qt::Key_Left) return Dispatch::ArrowKey::left;
  if (key == Qt::Key_Right) return Dispatch::ArrowKey::right;
  return Dispatch::ArrowKey::other;
}

}  // namespace

// ---- Presses

bool Spectrum_Display::mouseDown(const GestureEvent& press) {
  switch (Dispatch::regionOfPoint(panePointOf(press.position), xAxisRegion_, yAxisRegion_, spectrumRegion_)) {
    case Dispatch::Region::xAxis: actionMouseDownInXAxisRegion(press); return true;
    case Dispatch::Region::yAxis: actionMouseDownInYAxisRegion(press); return true;
    case Dispatch::Region::spectrum: actionMouseDownInSpectrumRegion(press); return true;
    case Dispatch::Region::none: return false;
  }
  return false;
}

void Spectrum_Display::actionMouseDownInXAxisRegion(const GestureEvent& press) {
  if (Dispatch::mouseAction(Dispatch::Region::xAxis, press.clickCount, keysOf(press.modifiers)) == Dispatch::MouseAction::xAxisDrag)
    trackIn(actionMouseDownInXAxisRegion_(press), press, xAxisRegion_);
  else
    actionMouseDownInXAxisRegion_DoubleClick(press);
}

void Spectrum_Display::actionMouseDownInYAxisRegion(const GestureEvent& press) {
  switch (Dispatch::mouseAction(Dispatch::Region::yAxis, press.clickCount, keysOf(press.modifiers))) {
    case Dispatch::MouseAction::yAxisOptionDoubleClick: actionMouseDownInYAxisRegion_AltDoubleClick(press); return;
    case Dispatch::MouseAction::yAxisDoubleClick: actionMouseDownInYAxisRegion_DoubleClick(press); return;
    default: trackIn(actionMouseDownInYAxisRegion_(press), press, yAxisRegion_); return;
  }
}

void Spectrum_Display::actionMouseDownInSpectrumRegion(const GestureEvent& press) {
  switch (Dispatch::mouseAction(Dispatch::Region::spectrum, press.clickCount, keysOf(press.modifiers))) {
    case Dispatch::MouseAction::spectrumOptionCommandShift: actionMouseDownInSpectrumRegion_AltCmdShift(press); return;
    case Dispatch::MouseAction::spectrumOptionCommand:
      trackIn(actionMouseDownInSpectrumRegion_AltCmd(press), press, spectrumRegion_);
      return;
    // The zoom and the measuring draw into the front layer, over the whole pane.
    case Dispatch::MouseAction::spectrumOption: trackIn(actionMouseDownInSpectrumRegion_Alt(press), press, wholePane()); return;
    case Dispatch::MouseAction::spectrumCommand: trackIn(actionMouseDownInSpectrumRegion_Cmd(press), press, wholePane()); return;
    case Dispatch::MouseAction::spectrumDoubleClick: actionMouseDownInSpectrumRegion_DoubleClick(press); return;
    default: trackIn(actionMouseDownInSpectrumRegion_(press), press, spectrumRegion_); return;
  }
}

void Spectrum_Display::trackIn(std::unique_ptr<Gesture> gesture, const GestureEvent& press, const Rect& paneRegion) {
  if (gesture != nullptr) gestureTracker().begin(std::move(gesture), press, widgetRegion(paneRegion));
}

void Spectrum_Display::actionMouseDownInSpectrumRegion_AltCmdShift(const GestureEvent& /*press*/) {
  displayCorrespondingFragmentSpectrum();
}

// ---- The wheel

void Spectrum_Display::wheelEvent(QWheelEvent* event) {
  if (magnification() != 1.0) {
    DisplayPane::wheelEvent(event);
    return;
  }
  if (!rectContainsPoint(spectrumRegion_, panePointOf(event->position()))) {
    event->ignore();
    return;
  }
  actionScrollWheelInSpectrumRegion(wheelDeltaInPoints(*event), ModifierMap::fromQt(event->modifiers()));
  event->accept();
}

// ---- Keys

void Spectrum_Display::keyPressEvent(QKeyEvent* event) {
  if (gestureTracker().keyPress(*event)) {
    event->accept();
    return;
  }
  if (SpectrumDragGesture::isModifierKey(event->key())) {
    flagsChanged(ModifierMap::fromQt(event->modifiers()), mapFromGlobal(QCursor::pos()));
    event->accept();
    return;
  }
  keyDown(*event);
}

void Spectrum_Display::keyReleaseEvent(QKeyEvent* event) {
  if (SpectrumDragGesture::isModifierKey(event->key()) && !gestureTracker().isTracking()) {
    flagsChanged(ModifierMap::fromQt(event->modifiers()), mapFromGlobal(QCursor::pos()));
    event->accept();
    return;
  }
  DisplayPane::keyReleaseEvent(event);
}

void Spectrum_Display::flagsChanged(LogicalModifiers modifiers, QPointF widgetPosition) {
  const bool overSpectrum = rectContainsPoint(spectrumRegion_, panePointOf(widgetPosition));
  const SpectrumSingle* shown = manager_.spectrum();
  const bool hasRun = shown != nullptr && shown->chromatogram() != nullptr;
  switch (Dispatch::cursorForKeys(overSpectrum, keysOf(modifiers), hasRun)) {
    case Dispatch::Cursor::unchanged: return;
    case Dispatch::Cursor::pointingHand: setCursor(Qt::PointingHandCursor); return;
    case Dispatch::Cursor::crosshair: setCursor(Qt::CrossCursor); return;
    case Dispatch::Cursor::arrow: setCursor(Qt::ArrowCursor); return;
  }
}

void Spectrum_Display::keyDown(QKeyEvent& event) {
  const SpectrumSingle* shown = manager_.spectrum();
  if (shown == nullptr || shown->dataArray().empty()) {
    DisplayPane::keyPressEvent(&event);
    return;
  }
  const GestureEvent press = gestureTracker().keyEvent(event);
  switch (Dispatch::keyAction(arrowKeyOf(event.key()), keysOf(press.modifiers))) {
    case Dispatch::KeyAction::passOn: DisplayPane::keyPressEvent(&event); return;
    case Dispatch::KeyAction::nextSpectrum: actionForRightArrowFunctionKey(press); break;
    case Dispatch::KeyAction::previousSpectrum: actionForLeftArrowFunctionKey(press); break;
    case Dispatch::KeyAction::slideRight: actionForAltRightArrowFunctionKey(); break;
    case Dispatch::KeyAction::slideLeft: actionForAltLeftArrowFunctionKey(); break;
    case Dispatch::KeyAction::shiftRight: actionForControlRightArrowFunctionKey(); break;
    case Dispatch::KeyAction::shiftLeft: actionForControlLeftArrowFunctionKey(); break;
  }
  event.accept();
}

// ---- The arrow actions

void Spectrum_Display::actionForRightArrowFunctionKey(const GestureEvent& press) { walkSpectra(true, press); }
void Spectrum_Display::actionForLeftArrowFunctionKey(const GestureEvent& press) { walkSpectra(false, press); }
void Spectrum_Display::actionForAltRightArrowFunctionKey() { moveShownRange(Dispatch::slideFraction, true); }
void Spectrum_Display::actionForAltLeftArrowFunctionKey() { moveShownRange(Dispatch::slideFraction, false); }
void Spectrum_Display::actionForControlRightArrowFunctionKey() { moveShownRange(Dispatch::shiftFraction, true); }
void Spectrum_Display::actionForControlLeftArrowFunctionKey() { moveShownRange(Dispatch::shiftFraction, false); }

void Spectrum_Display::moveShownRange(double fraction, bool toTheRight) {
  const SpectrumSingle* shown = manager_.spectrum();
  const Rect bounds = manager_.displayedDataBounds();
  if (shown == nullptr || isZeroRect(bounds)) return;
  const Dispatch::XRange range = Dispatch::movedXRange(bounds, fraction, toTheRight, shown->startX().value_or(bounds.x),
                                                       shown->endX().value_or(bounds.maxX()));
  manager_.drawSpectrumFromXToXConsideringLabels(range.from, range.to, true);
}

// The walk through the run's spectra: one step at the press; held, the marker in the linked pane
// walks with growing strides; at the release the spectrum pane shows the spectrum reached. Past the
// first or the last spectrum nothing is reached and nothing changes.
void Spectrum_Display::walkSpectra(bool forward, const GestureEvent& press) {
  const ViewLinks& links = manager_.viewLinks();
  std::shared_ptr<Link> link = firstLinkOfKind(links, LinkKind::ChromSpec);
  const bool chromatogramLink = link != nullptr;
  if (!chromatogramLink) link = firstLinkOfKind(links, LinkKind::SpectrumMap);
  if (link == nullptr) return;
  const DisplayPane* source = link->sourceOfLink();
  const bool sourceIsSpectrumPane = source != nullptr && typeid(*source) == typeid(Spectrum_Display);
  auto* spectrumEnd = dynamic_cast<Spectrum_DisplayManager*>(sourceIsSpectrumPane ? link->sourceOfLinkManager() : link->targetOfLinkManager());
  DisplayPane_DisplayManager* otherEnd = sourceIsSpectrumPane ? link->targetOfLinkManager() : link->sourceOfLinkManager();
  if (spectrumEnd == nullptr) return;

  struct Walk {
    QPointer<Spectrum_DisplayManager> spectrumEnd;
    QPointer<DisplayPane_DisplayManager> otherEnd;
    std::weak_ptr<Link> link;
    bool chromatogramLink = false;
    bool forward = true;
    SpectrumSingle* shown = nullptr;
    Spectrum* current = nullptr;
    Spectrum* neighbour(Spectrum* spectrum) const { return forward ? spectrum->nextSpectrum() : spectrum->formerSpectrum(); }
    LinkedMarkerDrawer* drawer() const { return dynamic_cast<LinkedMarkerDrawer*>(otherEnd.data()); }
  };
  auto walk = std::make_shared<Walk>(Walk{spectrumEnd, otherEnd, link, chromatogramLink, forward, spectrumEnd->spectrum(), nullptr});
  const auto* shownSpectrum = dynamic_cast<const Spectrum*>(walk->shown);
  Chromatogram* run = walk->shown != nullptr ? walk->shown->chromatogram() : nullptr;
  if (run != nullptr && shownSpectrum != nullptr) walk->current = spectrumAtTimePoint(*run, shownSpectrum->startX2().value_or(0.0));
  if (walk->current != nullptr && walk->neighbour(walk->current) != nullptr) walk->current = walk->neighbour(walk->current);

  const auto step = [walk](int stride) {
    for (int i = 0; i < stride && walk->current != nullptr; ++i) walk->current = walk->neighbour(walk->current);
    const std::shared_ptr<Link> walkedLink = walk->link.lock();
    if (walk->current != nullptr && walkedLink != nullptr)
      if (LinkedMarkerDrawer* drawer = walk->drawer()) drawer->drawLinkMarkerForSpectrum(*walk->current, *walkedLink);
  };
  const auto released = [walk] {
    if (walk->current == nullptr || walk->current == walk->shown || walk->spectrumEnd == nullptr) return;
    if (auto* pane = dynamic_cast<Spectrum_Display*>(walk->spectrumEnd->viewIfLoaded()))
      pane->displaySpectrum(walk->current);
    else
      walk->spectrumEnd->displaySpectrum(walk->current);
    LinkedMarkerDrawer* drawer = walk->drawer();
    const std::shared_ptr<Link> walkedLink = walk->link.lock();
    if (drawer == nullptr || walkedLink == nullptr) return;
    if (walk->chromatogramLink)
      drawer->redrawLinkMarkers();
    else
      drawer->drawLinkMarkerForSpectrum(*walk->current, *walkedLink);
  };
  gestureTracker().begin(std::make_unique<HoldToStepGesture>(step, released), press);
}

}  // namespace tessivane

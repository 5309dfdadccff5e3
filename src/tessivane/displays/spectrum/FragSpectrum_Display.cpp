/*
 * Adapts the spectrum pane to fragment spectra by replacing entries in the input's action table
 * and by answering its own menu commands before the base class gets them. A press in the curve is
 * turned into an action by its click count and keys, and a gesture that results is handed to the
 * input for tracking. Sums and spectra opened elsewhere go to fragmentSums_, arrows to walking_
 * and drags to drops_. Whether the shown spectrum is a parallel fragmentation one is read from the
 * manager at each use, so a change of spectrum needs no update here.
 */
#include "tessivane/displays/spectrum/FragSpectrum_Display.h"

#include <QtCore/QPointer>
#include <memory>

#include "stored/Chromatogram.h"
#include "stored/FragmentSpectrum.h"
#include "tessivane/displays/framework/SecondClickWaitGesture.h"
#include "tessivane/displays/spectrum/FragSpectrumDrops.h"
#include "tessivane/displays/spectrum/FragSpectrumSums.h"
#include "tessivane/displays/spectrum/FragSpectrumWalking.h"
#include "tessivane/displays/spectrum/RangeLineGesture.h"
#include "tessivane/displays/spectrum/SpectrumDisplayInput.h"
#include "tessivane/displays/spectrum/SpectrumDisplayIonChromatograms.h"
#include "tessivane/displays/spectrum/SpectrumDisplayLayers.h"
#include "tessivane/displays/spectrum/SpectrumDisplayLayout.h"
#include "tessivane/displays/spectrum/SpectrumPaneIonChromatograms.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/ui/ModifierMap.h"
#include "tessivane/ui/PasteboardType.h"

namespace tessivane {

namespace FragmentRules = FragmentPaneRules;

// The helpers are made before the action table that calls them. The assistant text comes last;
// called from this constructor it runs this class's version, which also builds the context menu.
FragSpectrum_Display::FragSpectrum_Display(Spectrum_DisplayManager& manager, DelayedTaskScheduler& scheduler)
    : Spectrum_Display(manager, scheduler), drops_(std::make_unique<FragSpectrumDrops>(*this, manager)) {
  for (const std::string_view name : FragmentRules::dropTypeNames) dropTypes_.push_back(pasteboardType(name));
  fragmentSums_ = std::make_unique<FragSpectrumSums>(*this, manager);
  walking_ = std::make_unique<FragSpectrumWalking>(*this, manager, gestureTracker());
  replaceInputActions();
  generateAssistantInfoText();
}

// Defined here because the unique_ptr members need the complete helper types, which the header
// only declares.
FragSpectrum_Display::~FragSpectrum_Display() = default;

bool FragSpectrum_Display::offersDropType(const DragInfo& info) const { return FragSpectrumDrops::dropTypeOf(info).has_value(); }

std::uint32_t FragSpectrum_Display::draggingEntered(const DragInfo& info) { return drops_->draggingEntered(info); }

bool FragSpectrum_Display::performDragOperation(const DragInfo& info) { return drops_->performDragOperation(info); }

// The drop helper sees each event first; what it does not handle goes on to the spectrum pane.
bool FragSpectrum_Display::event(QEvent* event) { return drops_->handleDragEvent(*event) || Spectrum_Display::event(event); }

// Answers nullptr both when the manager has no spectrum and when its spectrum is of another kind.
FragmentSpectrum* FragSpectrum_Display::shownFragmentSpectrum() const {
  return dynamic_cast<FragmentSpectrum*>(spectrumDisplayManager().spectrum());
}

// False also when no fragment spectrum is shown, so callers need no null check of their own.
bool FragSpectrum_Display::showsParallelFragmentation() const {
  const FragmentSpectrum* shown = shownFragmentSpectrum();
  return shown != nullptr && shown->parallelFragmentation();
}

std::vector<AssistantEntry> FragSpectrum_Display::generateAssistantInfoText() {
  const std::string optionCommand = ModifierMap::keyNameOfOption().toStdString() + "+" + ModifierMap::keyNameOfCommand().toStdString();
  const std::string region(spectrumRegion);
  // The spectrum pane's rows lead the list, and the joined list is then set as the pane's
  // assistant info.
  std::vector<AssistantEntry> entries = Spectrum_Display::generateAssistantInfoText();
  const std::vector<AssistantEntry> fragmentEntries{
      {region, optionCommand + " Click", "Selected Ion Fragmentation: Generates the precursor chromatogram"},
      {region, optionCommand + " Click or drag mouse", "Parallel Fragmentation: Generates a fragment ion chromatogram "},
      {region, "\u2192",
       "Parallel Fragmentation: If the spectrum is linked to its fragment chromatogram: next fragment spectrum within the "
       "chromatogram"},
      {region, "\u2190",
       "Parallel Fragmentation: If the spectrum is linked to its fragment chromatogram: previous fragment spectrum within "
       "the chromatogram"},
      {region, "Shift+" + optionCommand + " Click", "Parallel Fragmention: Display the corresponding spectrum "},
  };
  entries.insert(entries.end(), fragmentEntries.begin(), fragmentEntries.end());
  setAssistantInfo(entries);
  generateContextMenu();
  return entries;
}

void FragSpectrum_Display::generateContextMenu() {
  // Passing data() of the titles works because they are views of whole string literals and so end
  // in a null character.
  installContextMenu({
      {"Full Range", "drawSpectrum"},
      {"Label Peaks", "labelSelectedPeaks:"},
      {"Remove Labels", "removeAllLabels:"},
      {precursorChromatogramTitle.data(), std::string(FragmentRules::displayPrecursorChromatogramSelector)},
      {actualSpectrumTitle.data(), std::string(FragmentRules::displayCorrespondingSpectrumSelector)},
  });
}

bool FragSpectrum_Display::respondsToAction(std::string_view selector) const {
  // An empty answer from ownCommandEnabled means that the command is not the fragment pane's. Only
  // that is asked here, so the false passed as the kind of fragmentation does not matter.
  return FragmentRules::ownCommandEnabled(selector, false).has_value() || Spectrum_Display::respondsToAction(selector);
}

bool FragSpectrum_Display::validateAction(std::string_view selector) const {
  // Here the value inside the optional counts: a command of this pane that is disabled answers
  // false and is not passed on to the spectrum pane.
  if (const std::optional<bool> enabled = FragmentRules::ownCommandEnabled(selector, showsParallelFragmentation())) return *enabled;
  return Spectrum_Display::validateAction(selector);
}

void FragSpectrum_Display::performAction(std::string_view selector, QObject* sender) {
  if (selector == FragmentRules::displayPrecursorChromatogramSelector)
    fragmentSums_->displayPrecursorChromatogram();
  else if (selector == FragmentRules::displayCorrespondingSpectrumSelector)
    fragmentSums_->displayCorrespondingSpectrum();
  else
    Spectrum_Display::performAction(selector, sender);
}

void FragSpectrum_Display::multipleIonChromatogram() {
  // The checks go to ionChromatogramRanges as a callable. They refuse when no fragment spectrum or
  // run is there, when the run is not marked as parallel fragmentation (an unset mark counts as
  // no), or when the spectrum has no precursor selection. Several selections only bring up the
  // warning and still pass.
  const auto checks = [this] {
    const auto* fragment = dynamic_cast<const FragmentSpectrum*>(spectrumDisplayManager().spectrum());
    const Chromatogram* run = fragment != nullptr ? fragment->chromatogram() : nullptr;
    if (run == nullptr || !run->parallelFragmentation().value_or(false)) return false;
    const std::size_t selections = fragment->precursorSelections().size();
    if (selections == 0) return false;
    if (selections > 1)
      presentWarning(QString::fromUtf8(severalPrecursorsMessage), QString::fromUtf8(severalPrecursorsInformation));
    return true;
  };
  // Without ranges nothing is opened; an empty optional ends the command quietly.
  if (const std::optional<std::vector<Interval>> ranges = ionChromatograms().ionChromatogramRanges(checks))
    spectrumDisplayManager().ionChromatograms().showLinkedFragmentChromatograms(*ranges);
}

// ---- What the pane shows and opens

void FragSpectrum_Display::displaySpectrumFromTimeToTime(double t0, double t1, std::optional<Interval> focus) {
  // The null precursor asks for the sum over the whole run instead of one precursor selection.
  fragmentSums_->displaySpectrumFromTimeToTimeForPrecursor(t0, t1, nullptr, focus);
}

void FragSpectrum_Display::redrawLinkedMarkers() { fragmentSums_->redrawLinkedMarkers(); }

// ---- Input

void FragSpectrum_Display::replaceInputActions() {
  // Replaces six entries only. The Option, Command, double-click and selection entries stay as the
  // spectrum pane set them, and routeSpectrumPress calls them from the same table.
  SpectrumDisplayInput::Actions& actions = input().actions();
  actions.spectrumPress = [this](const GestureEvent& press) { routeSpectrumPress(press); };
  actions.optionCommandDrag = [this](const GestureEvent&) { return fragmentChromatogramDrag(); };
  actions.optionCommandShiftClick = [this](const GestureEvent&) { fragmentSums_->displayCorrespondingSpectrum(); };
  actions.rightArrow = [this](const GestureEvent& press) { walking_->walkFragmentSpectra(true, press); };
  actions.leftArrow = [this](const GestureEvent& press) { walking_->walkFragmentSpectra(false, press); };
  actions.modifiersChanged = [this](LogicalModifiers modifiers, QPointF at) { showCursorForKeys(modifiers, at); };
}

void FragSpectrum_Display::showCursorForKeys(LogicalModifiers modifiers, QPointF widgetPosition) {
  // The position arrives in widget coordinates and has to be converted to pane coordinates before
  // it is compared with the curve's region.
  const bool overSpectrum = rectContainsPoint(paneLayout().spectrumDisplayRegion(), layers().panePointOf(widgetPosition));
  input().showCursor(FragmentRules::cursorForKeys(overSpectrum, SpectrumDisplayInput::keysOf(modifiers), showsParallelFragmentation()));
}

// Keys and click count choose one entry of the action table. Clicks are carried out at once, while
// drags return a gesture that is tracked within a given area. The Option-Command entry can return
// null after doing its work at the press, so trackIn has to accept a null gesture.
void FragSpectrum_Display::routeSpectrumPress(const GestureEvent& press) {
  SpectrumDisplayInput& routing = input();
  const SpectrumDisplayInput::Actions& actions = routing.actions();
  const Rect& curve = paneLayout().spectrumDisplayRegion();
  switch (FragmentRules::mouseAction(press.clickCount, SpectrumDisplayInput::keysOf(press.modifiers))) {
    case FragmentRules::MouseAction::optionCommandShift: actions.optionCommandShiftClick(press); return;
    case FragmentRules::MouseAction::optionCommand: routing.trackIn(actions.optionCommandDrag(press), press, curve); return;
    // The zoom and the measuring draw into the front layer, over the whole pane.
    case FragmentRules::MouseAction::option: routing.trackIn(actions.optionDrag(press), press, layers().wholePane()); return;
    case FragmentRules::MouseAction::command: routing.trackIn(actions.commandDrag(press), press, layers().wholePane()); return;
    case FragmentRules::MouseAction::doubleClick: actions.spectrumDoubleClick(press); return;
    // The selection drag is made only when the wait is over, so that a second press can still
    // become a double click. The press is captured by value, so the drag starts from the original
    // press, and the pane is held weakly because it may go during the wait.
    case FragmentRules::MouseAction::singleClickAfterWait:
      routing.trackIn(std::make_unique<SecondClickWaitGesture>(FragmentRules::secondClickWaitSeconds,
                                                               [self = QPointer<FragSpectrum_Display>(this), press]() -> std::unique_ptr<Gesture> {
                                                                 return self != nullptr ? self->input().actions().selectionDrag(press) : nullptr;
                                                               }),
                      press, curve);
      return;
  }
}

// A null answer means there is nothing to track: no fragment spectrum, no run, no front selection
// view, or a selected-ion spectrum whose precursor chromatogram has already been opened here.
std::unique_ptr<Gesture> FragSpectrum_Display::fragmentChromatogramDrag() {
  const FragmentSpectrum* shown = shownFragmentSpectrum();
  if (shown == nullptr || shown->chromatogram() == nullptr) return nullptr;
  if (!shown->parallelFragmentation()) {
    fragmentSums_->displayPrecursorChromatogram();
    return nullptr;
  }
  if (layers().viewOfFrontSelection() == nullptr) return nullptr;
  // The line runs sideways only, since just its m/z extent is used. The callback holds the pane
  // weakly and does nothing once the pane is gone.
  return std::make_unique<RangeLineGesture>(*this, *layers().viewOfFrontSelection(), RangeLineGesture::Lines::sidewaysOnly,
                                            [pane = QPointer<FragSpectrum_Display>(this)](const Rect& range, bool) {
                                              if (pane == nullptr) return;
                                              // The interval is a start and a width, while the
                                              // chromatogram wants two bounds: a line from 500.0
                                              // with width 2.0 is passed as 500.0 and 502.0.
                                              const Interval mz = pane->layers().dataRangeOfFrontViewRect(range);
                                              pane->fragmentSums().displayFragmentChromatogramOfMzRange(mz.location, mz.end());
                                            });
}

}  // namespace tessivane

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
#include "tessivane/displays/spectrum/SpectrumDisplayIonChromatograms.h"
#include "tessivane/displays/spectrum/SpectrumDisplayLayers.h"
#include "tessivane/displays/spectrum/SpectrumDisplayLayout.h"
#include "tessivane/displays/spectrum/SpectrumPaneIonChromatograms.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/ui/ModifierMap.h"
#include "tessivane/ui/PasteboardType.h"

namespace tessivane {

namespace FragmentRules = FragmentPaneRules;

FragSpectrum_Display::FragSpectrum_Display(Spectrum_DisplayManager& manager, DelayedTaskScheduler& scheduler)
    : Spectrum_Display(manager, scheduler), drops_(std::make_unique<FragSpectrumDrops>(*this, manager)) {
  for (const std::string_view name : FragmentRules::dropTypeNames) dropTypes_.push_back(pasteboardType(name));
  fragmentSums_ = std::make_unique<FragSpectrumSums>(*this, manager);
  walking_ = std::make_unique<FragSpectrumWalking>(*this, manager, gestureTracker());
  generateAssistantInfoText();
}

FragSpectrum_Display::~FragSpectrum_Display() = default;

bool FragSpectrum_Display::offersDropType(const DragInfo& info) const { return FragSpectrumDrops::dropTypeOf(info).has_value(); }

std::uint32_t FragSpectrum_Display::draggingEntered(const DragInfo& info) { return drops_->draggingEntered(info); }

bool FragSpectrum_Display::performDragOperation(const DragInfo& info) { return drops_->performDragOperation(info); }

bool FragSpectrum_Display::event(QEvent* event) { return drops_->handleDragEvent(*event) || Spectrum_Display::event(event); }

FragmentSpectrum* FragSpectrum_Display::shownFragmentSpectrum() const {
  return dynamic_cast<FragmentSpectrum*>(spectrumDisplayManager().spectrum());
}

bool FragSpectrum_Display::showsParallelFragmentation() const {
  const FragmentSpectrum* shown = shownFragmentSpectrum();
  return shown != nullptr && shown->parallelFragmentation();
}

std::vector<AssistantEntry> FragSpectrum_Display::generateAssistantInfoText() {
  const std::string optionCommand = ModifierMap::keyNameOfOption().toStdString() + "+" + ModifierMap::keyNameOfCommand().toStdString();
  const std::string region(spectrumRegion);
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
  installContextMenu({
      {"Full Range", "drawSpectrum"},
      {"Label Peaks", "labelSelectedPeaks:"},
      {"Remove Labels", "removeAllLabels:"},
      {precursorChromatogramTitle.data(), std::string(FragmentRules::displayPrecursorChromatogramSelector)},
      {actualSpectrumTitle.data(), std::string(FragmentRules::displayCorrespondingSpectrumSelector)},
  });
}

bool FragSpectrum_Display::respondsToAction(std::string_view selector) const {
  return FragmentRules::ownCommandEnabled(selector, false).has_value() || Spectrum_Display::respondsToAction(selector);
}

bool FragSpectrum_Display::validateAction(std::string_view selector) const {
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

void FragSpectrum_Display::flagsChanged(LogicalModifiers modifiers, QPointF widgetPosition) {
  const bool overSpectrum = rectContainsPoint(paneLayout().spectrumDisplayRegion(), layers().panePointOf(widgetPosition));
  const SpectrumInputDispatch::Keys keys{.command = modifiers.command, .option = modifiers.option, .control = modifiers.control, .shift = modifiers.shift};
  switch (FragmentRules::cursorForKeys(overSpectrum, keys, showsParallelFragmentation())) {
    case SpectrumInputDispatch::Cursor::unchanged: return;
    case SpectrumInputDispatch::Cursor::pointingHand: setCursor(Qt::PointingHandCursor); return;
    case SpectrumInputDispatch::Cursor::crosshair: setCursor(Qt::CrossCursor); return;
    case SpectrumInputDispatch::Cursor::arrow: setCursor(Qt::ArrowCursor); return;
  }
}

void FragSpectrum_Display::multipleIonChromatogram() {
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
  if (const std::optional<std::vector<Interval>> ranges = ionChromatograms().ionChromatogramRanges(checks))
    spectrumDisplayManager().ionChromatograms().showLinkedFragmentChromatograms(*ranges);
}

// ---- What the pane shows and opens

void FragSpectrum_Display::displaySpectrumFromTimeToTime(double t0, double t1, std::optional<Interval> focus) {
  fragmentSums_->displaySpectrumFromTimeToTimeForPrecursor(t0, t1, nullptr, focus);
}

void FragSpectrum_Display::redrawLinkedMarkers() { fragmentSums_->redrawLinkedMarkers(); }

// ---- Input

void FragSpectrum_Display::actionMouseDownInSpectrumRegion(const GestureEvent& press) {
  const SpectrumInputDispatch::Keys keys{.command = press.modifiers.command,
                                         .option = press.modifiers.option,
                                         .control = press.modifiers.control,
                                         .shift = press.modifiers.shift};
  switch (FragmentRules::mouseAction(press.clickCount, keys)) {
    case FragmentRules::MouseAction::optionCommandShift: actionMouseDownInSpectrumRegion_AltCmdShift(press); return;
    case FragmentRules::MouseAction::optionCommand:
      trackIn(actionMouseDownInSpectrumRegion_AltCmd(press), press, paneLayout().spectrumDisplayRegion());
      return;
    // The zoom and the measuring draw into the front layer, over the whole pane.
    case FragmentRules::MouseAction::option: trackIn(actionMouseDownInSpectrumRegion_Alt(press), press, layers().wholePane()); return;
    case FragmentRules::MouseAction::command: trackIn(actionMouseDownInSpectrumRegion_Cmd(press), press, layers().wholePane()); return;
    case FragmentRules::MouseAction::doubleClick: actionMouseDownInSpectrumRegion_DoubleClick(press); return;
    case FragmentRules::MouseAction::singleClickAfterWait:
      trackIn(std::make_unique<SecondClickWaitGesture>(FragmentRules::secondClickWaitSeconds,
                                                       [self = QPointer<FragSpectrum_Display>(this), press]() -> std::unique_ptr<Gesture> {
                                                         return self != nullptr ? self->actionMouseDownInSpectrumRegion_(press) : nullptr;
                                                       }),
              press, paneLayout().spectrumDisplayRegion());
      return;
  }
}

std::unique_ptr<Gesture> FragSpectrum_Display::actionMouseDownInSpectrumRegion_AltCmd(const GestureEvent& /*press*/) {
  const FragmentSpectrum* shown = shownFragmentSpectrum();
  if (shown == nullptr || shown->chromatogram() == nullptr) return nullptr;
  if (!shown->parallelFragmentation()) {
    fragmentSums_->displayPrecursorChromatogram();
    return nullptr;
  }
  if (layers().viewOfFrontSelection() == nullptr) return nullptr;
  return std::make_unique<RangeLineGesture>(*this, *layers().viewOfFrontSelection(), RangeLineGesture::Lines::sidewaysOnly,
                                            [pane = QPointer<FragSpectrum_Display>(this)](const Rect& range, bool) {
                                              if (pane == nullptr) return;
                                              const Interval mz = pane->layers().dataRangeOfFrontViewRect(range);
                                              pane->fragmentSums().displayFragmentChromatogramOfMzRange(mz.location, mz.end());
                                            });
}

void FragSpectrum_Display::actionMouseDownInSpectrumRegion_AltCmdShift(const GestureEvent& /*press*/) { fragmentSums_->displayCorrespondingSpectrum(); }

void FragSpectrum_Display::actionForRightArrowFunctionKey(const GestureEvent& press) { walking_->walkFragmentSpectra(true, press); }
void FragSpectrum_Display::actionForLeftArrowFunctionKey(const GestureEvent& press) { walking_->walkFragmentSpectra(false, press); }

}  // namespace tessivane

// FragSpectrum_Display - structure: drop types, assistant rows, context menu and its enabling, the
// cursor. What the pane shows and opens is in FragSpectrumSums.cpp.
#include "tessivane/displays/spectrum/FragSpectrum_Display.h"

#include "stored/Chromatogram.h"
#include "stored/FragmentSpectrum.h"
#include "tessivane/displays/spectrum/FragSpectrumDrops.h"
#include "tessivane/displays/spectrum/SpectrumDisplayIonChromatograms.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/ui/ModifierMap.h"
#include "tessivane/ui/PasteboardType.h"

namespace tessivane {

namespace FragmentRules = FragmentPaneRules;

FragSpectrum_Display::FragSpectrum_Display(Spectrum_DisplayManager& manager, DelayedTaskScheduler& scheduler)
    : Spectrum_Display(manager, scheduler), drops_(std::make_unique<FragSpectrumDrops>(*this, manager)) {
  for (const std::string_view name : FragmentRules::dropTypeNames) dropTypes_.push_back(pasteboardType(name));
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
    displayPrecursorChromatogram();
  else if (selector == FragmentRules::displayCorrespondingSpectrumSelector)
    displayCorrespondingSpectrum();
  else
    Spectrum_Display::performAction(selector, sender);
}

void FragSpectrum_Display::flagsChanged(LogicalModifiers modifiers, QPointF widgetPosition) {
  const bool overSpectrum = rectContainsPoint(spectrumDisplayRegion(), panePointOf(widgetPosition));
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
    spectrumDisplayManager().showLinkedFragmentChromatograms(*ranges);
}

}  // namespace tessivane

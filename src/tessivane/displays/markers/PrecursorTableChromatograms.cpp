// The precursor ion chromatogram of a row of the precursor table.
#include "platform/core/Log.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramSpectrum.h"
#include "stored/FragmentSpectrum.h"
#include "stored/PrecursorSelection.h"
#include "stored/Spectrum.h"
#include "stored/runs/ChromatogramDerivedTraces.h"
#include "stored/runs/ChromatogramTimeLookups.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/common/ChromatogramTracePane.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/framework/LinkedPaneLocator.h"
#include "tessivane/displays/framework/PaneGridHost.h"
#include "tessivane/displays/framework/PaneGridRows.h"
#include "tessivane/displays/markers/Precursor_Display.h"
#include "tessivane/displays/markers/Precursor_DisplayManager.h"
#include "tessivane/displays/spectrum/PartnerPanes.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/displays/spectrum/rules/FragmentPaneRules.h"

namespace tessivane {
// Shows the chromatogram of the row's precursor in the pane linked as PrecursorChrom, making and
// linking that pane when there is none. The row becomes the sole selection before the other
// checks, so it stays selected even when no chromatogram can follow.
void Precursor_DisplayManager::displayPrecursorChromatogram(std::size_t row) {
  FragmentSpectrum* spectrum = spectrumAtRow(row);
  if (spectrum == nullptr) return;
  if (rows_.selectionIndexes() != std::set<std::size_t>{row}) rows_.setSelectionIndexes({row});
  const std::vector<PrecursorSelection*> selections = spectrum->precursorSelections();
  Chromatogram* run = spectrum->chromatogram();
  // With no precursor selection, or with several, there is no single m/z to trace, so nothing is
  // shown.
  if (selections.size() != 1 || run == nullptr) return;
  // Time and m/z in full precision: a float would move m/z 1000 by 6e-5.
  const double time = spectrum->startX2().value_or(spectrum->acquisitionTime());
  const double precursorMZ = selections.front()->mz().value_or(0.0);
  const Spectrum* survey = spectrumAtTimePoint(*run, time);
  // Without a survey spectrum the rule gets no peak extension and has to set the range from the
  // m/z alone.
  const FragmentPaneRules::MzRange range = FragmentPaneRules::precursorChromatogramRange(
      precursorMZ, survey != nullptr ? survey->peakExtensionWithMaximumAtX(precursorMZ) : std::nullopt);

  Precursor_Display* pane = precursorDisplay();
  // The condition turns down link ends that are precursor tables, so this table is not taken for
  // its own chromatogram pane.
  DisplayPane* target = LinkedPaneLocator::linkedPane(
      viewLinks(), LinkKind::PrecursorChrom,
      [](const DisplayPane* end) { return dynamic_cast<const Precursor_Display*>(end) == nullptr; });
  bool made = false;
  if (target == nullptr) {
    PaneGridHost* host = parentViewController();
    if (host == nullptr || pane == nullptr) return;
    const FragmentPaneRules::PanePlace place =
        FragmentPaneRules::precursorChromatogramPlace(pane->viewLocationInWindow(), paneCountsOfRows(*host));
    // The empty trace is asked for only when there is a place for a pane, so the one null test
    // below covers both a missing place and a missing trace.
    ChromatogramSpectrum* emptyTrace =
        place.kind != FragmentPaneRules::PanePlace::Kind::none ? nullChromatogram(*run) : nullptr;
    if (emptyTrace == nullptr) {
      logInfo(displaysLogCategory,
              "No precursor chromatogram was shown: the precursor table has no place in a window.");
      return;
    }
    auto manager = makeManager<Spectrum_DisplayManager>(
        environment(), std::string(Spectrum_DisplayManager::chromSpectrumViewNib), emptyTrace);
    manager->setParentViewController(host);
    if (place.kind == FragmentPaneRules::PanePlace::Kind::newFirstRow)
      host->addViewOfViewControllerAsRowBeforeRow(manager, 0);
    else
      host->addViewOfViewControllerAsColumnBeforeColumnInRow(manager, place.column, place.row);
    // A failed link is only logged; the new pane still gets its chromatogram below.
    if (!Link::make(this, manager.get())->registerForLink(LinkKinds::value(LinkKind::PrecursorChrom), true))
      logWarning(displaysLogCategory, "The precursor chromatogram could not be linked to the precursor table.");
    target = manager->view();
    made = true;
  }
  ChromatogramTracePane* trace = chromatogramPaneOf(target);
  if (trace == nullptr) return;
  // Reused and new panes both get their range here; the new pane was made with the empty trace and
  // has shown nothing of the run until now.
  trace->displayChromatogramFromXToX(range.from, range.to, time, nullptr);
  // Only a pane made here is laid out again, after its content has been set.
  if (made) target->resizeSubviewsWithOldSize(target->boundsSize());
}

}  // namespace tessivane

/*
 * Opens panes that belong to a given pane: a spectrum pane for a placeholder in a new row below
 * it, with or without a link, or the ion chromatogram pane of a run by way of the pane locator. A
 * new manager is made first, then given its host, then placed in the grid, and its view is handed
 * out last. The functions return plain pointers that carry no ownership.
 */
#include "tessivane/displays/chromatogram/LinkedPanes.h"

#include <memory>
#include <string>

#include "platform/core/Log.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramSpectrum.h"
#include "stored/FragmentSpectrum.h"
#include "stored/runs/ChromatogramDerivedTraces.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/chromatogram/ChromSpectrum_Display.h"
#include "tessivane/displays/chromatogram/rules/MapWalkRules.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/framework/LinkWiring.h"
#include "tessivane/displays/framework/LinkedPaneLocator.h"
#include "tessivane/displays/framework/ManagedObjectHandle.h"
#include "tessivane/displays/framework/PaneGridHost.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"

namespace tessivane {

DisplayPane* insertPaneBelow(DisplayPane& pane, SpectrumSingle* placeholder) {
  DisplayPane_DisplayManager* manager = pane.displayManager();
  PaneGridHost* host = manager != nullptr ? manager->parentViewController() : nullptr;
  // Both the host and the placeholder are needed, and nothing has been made yet when one is
  // missing, so the grid stays unchanged.
  if (host == nullptr || placeholder == nullptr) {
    logWarning(displaysLogCategory, "No linked pane could be opened below a pane that is in no window.");
    return nullptr;
  }
  // The placeholder's type picks the nib; the plain spectrum one stands unless a test below
  // replaces it.
  std::string_view nib = Spectrum_DisplayManager::spectrumViewNib;
  if (dynamic_cast<const ChromatogramSpectrum*>(placeholder) != nullptr) nib = Spectrum_DisplayManager::chromSpectrumViewNib;
  if (dynamic_cast<const FragmentSpectrum*>(placeholder) != nullptr) nib = Spectrum_DisplayManager::fragSpectrumViewNib;
  auto made = makeManager<Spectrum_DisplayManager>(manager->environment(), std::string(nib), placeholder);
  made->setParentViewController(host);
  // The new row goes in before the row that follows the pane's own, which puts it directly below
  // the pane.
  host->addViewOfViewControllerAsRowBeforeRow(made, rowBelowPane(pane.viewLocationInWindow()));
  return made->view();
}

DisplayPane* insertLinkedPaneBelow(DisplayPane& pane, SpectrumSingle* placeholder, LinkKind kind) {
  DisplayPane* made = insertPaneBelow(pane, placeholder);
  if (made == nullptr) return nullptr;
  const std::shared_ptr<Link> link = Link::make(pane.displayManager(), made->displayManager());
  // A failed registration is only logged: the pane is already in the grid, stays open and is still
  // returned.
  if (!link->registerForLink(LinkKinds::value(kind), true))
    logWarning(displaysLogCategory, "A new pane could not be linked to the pane it was opened from.");
  return made;
}

DisplayPane* ionChromatogramPaneFor(DisplayPane_DisplayManager& asking, Chromatogram& run) {
  // The factory below captures this handle instead of the run's pointer and resolves it only when
  // it is called.
  ManagedObjectHandle shownRun(&run);
  return LinkedPaneLocator::locate(
             asking, LinkKind::IonChromatogram, paneIsExactly<ChromSpectrum_Display>,
             [shownRun](const PaneEnvironment& environment) -> std::shared_ptr<DisplayPane_DisplayManager> {
               auto* shown = shownRun.as<Chromatogram>();
               ChromatogramSpectrum* placeholder = shown != nullptr ? nullChromatogram(*shown) : nullptr;
               // A null manager tells the locator that no pane can be made, either because the
               // handle no longer yields a run or because the run gives no placeholder trace.
               if (placeholder == nullptr) return nullptr;
               return makeManager<Spectrum_DisplayManager>(
                   environment, std::string(Spectrum_DisplayManager::chromSpectrumViewNib), placeholder);
             },
             LinkedPaneLocator::Placement::secondColumnOfFirstRow)
      .pane;
}

}  // namespace tessivane

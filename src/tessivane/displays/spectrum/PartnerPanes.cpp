/*
 * Finds the pane that shows the result of a spectrum action, at an end of an existing link or as a
 * newly made pane. The search runs from a manager's links to the first one of a kind, then to the
 * end that passes a test. insertLinkedPaneAbove instead makes a manager for the spectrum, places
 * its view in the acting pane's host and registers the link. Nothing is stored here: links and
 * panes belong to the managers and the host.
 */
#include "tessivane/displays/spectrum/PartnerPanes.h"

#include <string>
#include <typeinfo>

#include "platform/core/Log.h"
#include "stored/ChromatogramSpectrum.h"
#include "stored/FragmentSpectrum.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/common/ChromatogramTracePane.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/framework/PaneGridHost.h"
#include "tessivane/displays/spectrum/FragSpectrum_Display.h"
#include "tessivane/displays/spectrum/Spectrum_Display.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/displays/spectrum/rules/FragmentPaneRules.h"

namespace tessivane {

namespace {

// Subclasses count here, unlike in the typeid tests below. A spectrum that is neither a
// chromatogram nor a fragment spectrum gets the plain nib.
std::string_view nibOfSpectrum(const SpectrumSingle& spectrum) {
  if (dynamic_cast<const ChromatogramSpectrum*>(&spectrum) != nullptr) return Spectrum_DisplayManager::chromSpectrumViewNib;
  if (dynamic_cast<const FragmentSpectrum*>(&spectrum) != nullptr) return Spectrum_DisplayManager::fragSpectrumViewNib;
  return Spectrum_DisplayManager::spectrumViewNib;
}

}  // namespace

std::shared_ptr<Link> firstLinkOfKind(const ViewLinks& links, LinkKind kind) {
  const auto found = links.find(std::string(LinkKinds::stringFromTypeOfLinkage(LinkKinds::value(kind))));
  if (found == links.end() || found->second.empty()) return nullptr;
  return found->second.front();
}

// An exact class match: a pane of a class derived from Spectrum_Display fails, where a
// dynamic_cast would let it through.
bool isExactlySpectrumPane(const DisplayPane* pane) { return pane != nullptr && typeid(*pane) == typeid(Spectrum_Display); }

bool isFragmentSpectrumPane(const DisplayPane* pane) {
  return pane != nullptr && typeid(*pane) == typeid(FragSpectrum_Display);
}

bool isChromatogramPane(const DisplayPane* pane) {
  const auto* spectrumPane = dynamic_cast<const Spectrum_Display*>(pane);
  return spectrumPane != nullptr && dynamic_cast<const ChromatogramTracePane*>(pane) != nullptr &&
         spectrumPane->spectrumDisplayManager().nibName() == Spectrum_DisplayManager::chromSpectrumViewNib;
}

// The test is called with whatever the link returns, null included, so wanted must cope with a
// null pane, as the three tests above do.
DisplayPane* linkEndPassing(const Link& link, const PaneTest& wanted) {
  if (DisplayPane* target = link.targetOfLink(); wanted(target)) return target;
  if (DisplayPane* source = link.sourceOfLink(); wanted(source)) return source;
  return nullptr;
}

// Only the first link counts: if neither of its ends passes, the result is nullptr even when a
// later link of the kind has a fitting pane.
DisplayPane* partnerOverFirstLink(const DisplayPane_DisplayManager& manager, LinkKind kind, const PaneTest& wanted) {
  const std::shared_ptr<Link> link = firstLinkOfKind(manager.viewLinks(), kind);
  return link != nullptr ? linkEndPassing(*link, wanted) : nullptr;
}

ChromatogramTracePane* chromatogramPaneOf(DisplayPane* pane) {
  return isChromatogramPane(pane) ? dynamic_cast<ChromatogramTracePane*>(pane) : nullptr;
}

Spectrum_DisplayManager* chromatogramManagerOfLink(const Link& link) {
  const auto isChromatogramManager = [](DisplayPane_DisplayManager* manager) {
    auto* spectrumManager = dynamic_cast<Spectrum_DisplayManager*>(manager);
    return spectrumManager != nullptr && spectrumManager->nibName() == Spectrum_DisplayManager::chromSpectrumViewNib
               ? spectrumManager
               : nullptr;
  };
  if (Spectrum_DisplayManager* target = isChromatogramManager(link.targetOfLinkManager())) return target;
  return isChromatogramManager(link.sourceOfLinkManager());
}

DisplayPane* insertLinkedPaneAbove(DisplayPane& pane, SpectrumSingle* spectrum, LinkKind kind) {
  DisplayPane_DisplayManager* manager = pane.displayManager();
  PaneGridHost* host = manager != nullptr ? manager->parentViewController() : nullptr;
  if (host == nullptr || spectrum == nullptr) {
    logWarning(displaysLogCategory, "No linked pane could be opened above a pane that is in no window.");
    return nullptr;
  }
  auto made =
      makeManager<Spectrum_DisplayManager>(manager->environment(), std::string(nibOfSpectrum(*spectrum)), spectrum);
  // The host is set before the view goes into the grid, so the manager already knows its parent
  // when the row is added.
  made->setParentViewController(host);
  host->addViewOfViewControllerAsRowBeforeRow(made, FragmentPaneRules::rowOfNewRowAbove(pane.viewLocationInWindow()));
  // A failed registration is only logged: the new pane stays in its row, unlinked, and is still
  // returned.
  if (!Link::make(manager, made.get())->registerForLink(LinkKinds::value(kind), true))
    logWarning(displaysLogCategory, "A new pane could not be linked to the pane it was opened from.");
  return made->view();
}

}  // namespace tessivane

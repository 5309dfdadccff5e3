/*
 * Gives a display a pane to show results in, reusing a linked one before opening another. A new
 * manager gets its grid host first, is then placed, and is linked only after that; its view is
 * asked for last. The made flag tells the caller which of the two happened.
 */
#include "tessivane/displays/framework/LinkedPaneLocator.h"

#include <cstdint>
#include <limits>
#include <string>

#include "platform/core/Log.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/framework/PaneGridHost.h"

namespace tessivane {
namespace {

std::size_t rowBelow(const DisplayPane_DisplayManager& manager, const PaneGridHost& host) {
  const DisplayPane* pane = manager.viewIfLoaded();
  if (pane == nullptr) return 1;
  const Point location = host.viewLocation(*pane);
  // A location at row 2 gives 3, while a negative one gives 1. The upper bound keeps huge values
  // out of the cast, whose result would be undefined.
  if (location.x < 0 || location.y < 0 || location.y >= static_cast<double>(std::numeric_limits<std::int64_t>::max())) return 1;
  return static_cast<std::size_t>(location.y) + 1;
}

}  // namespace

DisplayPane* LinkedPaneLocator::linkedPane(const ViewLinks& links, LinkKind kind, const PaneTest& sourceIsWanted) {
  const auto found = links.find(LinkKinds::stringFromTypeOfLinkage(LinkKinds::value(kind)));
  // Only the first link counts: when it is null, later ones are not tried.
  if (found == links.end() || found->second.empty() || found->second.front() == nullptr) return nullptr;
  const Link& link = *found->second.front();
  // The target is returned untested, also when the source is gone. Asking for an end's pane loads
  // it if needed.
  if (DisplayPane* source = link.sourceOfLink(); source != nullptr && sourceIsWanted(source)) return source;
  return link.targetOfLink();
}

LinkedPaneLocator::Located LinkedPaneLocator::locate(DisplayPane_DisplayManager& manager, LinkKind kind,
                                                     const PaneTest& sourceIsWanted, const ManagerMaker& make,
                                                     Placement placement) {
  if (DisplayPane* linked = linkedPane(manager.viewLinks(), kind, sourceIsWanted)) return {linked, false};
  PaneGridHost* host = manager.parentViewController();
  // Without a host, make is not called, so no manager is created that could not be placed.
  std::shared_ptr<DisplayPane_DisplayManager> made = host != nullptr ? make(manager.environment()) : nullptr;
  if (made == nullptr) {
    logWarning(displaysLogCategory, "No pane could be opened for a " +
                                        std::string(LinkKinds::stringFromTypeOfLinkage(LinkKinds::value(kind))) +
                                        " link of a pane that is in no window.");
    return {};
  }
  made->setParentViewController(host);
  if (placement == Placement::newFirstRow) host->addViewOfViewControllerAsRowBeforeRow(made, 0);
  else if (placement == Placement::newRowBelowPane) host->addViewOfViewControllerAsRowBeforeRow(made, rowBelow(manager, *host));
  else host->addViewOfViewControllerAsColumnBeforeColumnInRow(made, 1, 0);
  // The link is a temporary here, so after this statement only its registration keeps it alive. A
  // refusal is logged, and the new pane stays open and is still returned.
  if (!Link::make(&manager, made.get())->registerForLink(LinkKinds::value(kind), true))
    logWarning(displaysLogCategory, "A new pane could not be linked to the pane it was opened from.");
  return {made->view(), true};
}

}  // namespace tessivane

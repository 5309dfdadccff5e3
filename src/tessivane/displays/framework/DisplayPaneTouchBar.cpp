// DisplayPane: its bar on the window's touch strip, and the actions only the strip sends: removal
// through cut:, the end of the zoom window and the zoom steps.
#include "tessivane/displays/framework/DisplayPane.h"

#include "tessivane/displays/actions/rules/PaneStripItems.h"
#include "tessivane/displays/framework/WindowServices.h"
#include "tessivane/displays/framework/rules/PaneTouchBar.h"
#include "tessivane/ui/rules/TouchBarIdentifiers.h"

namespace tessivane {

std::optional<TouchBar> DisplayPane::makeTouchBar() { return PaneTouchBar::mainBar(); }

std::optional<TouchBarItem> DisplayPane::touchBarMakeItemForIdentifier(const TouchBar& /*bar*/, std::string_view identifier) {
  std::optional<TouchBarItem> made = PaneTouchBar::item(identifier, isZoomed());
  // The kinds that list their own items in the table add them to the group here.
  if (identifier == TouchBarIdentifiers::displayPaneGroup) {
    if (made) PaneStripItems::extendGroup(*made, paneClassName());
    return made;
  }
  if (std::optional<TouchBarItem> own = PaneStripItems::item(paneClassName(), identifier)) return own;
  return made;
}

void DisplayPane::cutView(QObject* sender) { performAction(cutSelector, sender); }

void DisplayPane::endZoom() {
  DisplayPane* viewer = tessivaneViewerDisplayPane();
  if (viewer != this) {
    viewer->endZoom();
    return;
  }
  zoomWindow_.reset();  // closes the window, its growing animation with it
  zoomDidEnd();
}

void DisplayPane::zoomXIn(QObject* /*sender*/) { stepMagnification(PaneGeometry::zoomStepFactor); }

void DisplayPane::zoomXOut(QObject* /*sender*/) { stepMagnification(PaneGeometry::zoomOutStepFactor); }

void DisplayPane::stepMagnification(double factor) {
  DisplayPane* viewer = tessivaneViewerDisplayPane();
  if (viewer != this) {
    viewer->stepMagnification(factor);
    return;
  }
  setMagnificationCenteredAtPoint(magnification() * factor, PaneGeometry::zoomStepCenter(bounds_));
}

}  // namespace tessivane

// MapDisplayMarkerClicks - a click on a marker that a linked display draws into a map pane. The
// first marking kind with a link, "PrecursorMap", "DatabaseSearchMap", "IonGroupMap" then
// "MarkerMap", decides which display is asked; the object under the click is searched among the
// objects that display shows, in a rectangle as large as an identified precursor's marker, and the
// display is asked to show it. Owned by its pane; main thread only.
#pragma once

#include "tessivane/displays/framework/rules/LinkKinds.h"
#include "tessivane/drawing/rules/Rects.h"

namespace tessivane {

class Map_Display;
class Map_DisplayManager;
class MapMarkerClickTarget;
struct GestureEvent;

class MapDisplayMarkerClicks {
public:
  MapDisplayMarkerClicks(Map_Display& pane, Map_DisplayManager& manager);

  // Asks the display of the first marking kind with a link to show what lies under press.
  void click(const GestureEvent& press);
  void displayPrecursorMapLink(const GestureEvent& press);
  void displayDatabaseSearchMapLink(const GestureEvent& press);
  void displayIonGroupMapLink(const GestureEvent& press);
  void displayMarkerMapLink(const GestureEvent& press);

private:
  // The data rectangle a marker click hits: an identified precursor's marker centred on the press.
  Rect markerHitRect(const GestureEvent& press) const;
  MapMarkerClickTarget* markerClickTarget(LinkKind kind) const;

  Map_Display& pane_;
  Map_DisplayManager& manager_;
};

}  // namespace tessivane

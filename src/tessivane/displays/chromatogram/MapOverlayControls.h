// MapOverlayControls - the controls of a map's overlays, laid over the right edge of the pane's map
// view: a staining slider with its upper and lower intensity fields and a transparency slider, all
// bound to the topmost overlay, and a menu button that lists the overlays, topmost first (its title
// names the topmost), to choose another one as topmost. They show while the map view is wider than
// 230 points and the pointer is over the strip along its right edge.
//
// The widgets are children of the map view and go with this object. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QtCore/QPointer>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSlider>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QWidget>

#include "platform/observe/Subscription.h"
#include "tessivane/displays/chromatogram/NormalizationSlider.h"
#include "tessivane/drawing/rules/Rects.h"

namespace tessivane {

class MapStainingControls;
class MapView;
class MapView_DisplayManager;

class MapOverlayControls {
public:
  static constexpr int transparencySteps = 1000;
  static constexpr const char* untitledOverlay = "chromatogram";

  struct Actions {
    // The transparency slider moved, after the topmost overlay's alpha was set.
    std::function<void()> transparencyChanged;
    // An overlay was chosen in the menu.
    std::function<void(MapView_DisplayManager*)> overlayChosen;
  };

  MapOverlayControls(MapView& mapView, Actions actions);
  ~MapOverlayControls();
  MapOverlayControls(const MapOverlayControls&) = delete;
  MapOverlayControls& operator=(const MapOverlayControls&) = delete;

  // Binds the controls to an overlay; nullptr only unbinds them.
  void bind(MapView_DisplayManager* topmost);
  MapView_DisplayManager* boundOverlay() const;
  // The menu's items, topmost first.
  void setMenuOverlays(const std::vector<MapView_DisplayManager*>& topmostFirst);

  // Places the controls for the map view's size and shows them when they fit and the pointer is over
  // the strip.
  void layout();
  // The strip along the map view's right edge (widget coordinates) that reveals the controls.
  Rect revealingStrip() const;
  void setPointerOverStrip(bool over);
  bool areShown() const;

  NormalizationSlider* stainingSlider() const { return stainingSlider_; }
  QLineEdit* upperField() const { return upperField_; }
  QLineEdit* lowerField() const { return lowerField_; }
  QSlider* transparencySlider() const { return transparencySlider_; }
  QToolButton* menuButton() const { return menuButton_; }
  // The controls, for what is done to each of them.
  std::vector<QWidget*> widgets() const;

private:
  void showTransparency();
  void transparencyMoved(int step);

  // The map view and the controls may go first when the pane is taken apart.
  QPointer<MapView> mapView_;
  Actions actions_;
  QPointer<NormalizationSlider> stainingSlider_;
  QPointer<QLineEdit> upperField_;
  QPointer<QLineEdit> lowerField_;
  QPointer<QSlider> transparencySlider_;
  QPointer<QToolButton> menuButton_;
  std::unique_ptr<MapStainingControls> staining_;
  Subscription alphaObservation_;
  bool pointerOverStrip_ = false;
};

}  // namespace tessivane

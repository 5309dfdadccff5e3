// SpectrumDisplayOverlays - the overlays' views over a spectrum pane's curve: each overlay's
// container following the curve's coordinates above the selections, the movable overlay's
// draggable view, and the overlay controls at the top right (the pull-down that chooses the movable
// overlay, "None" resetting it, and the slider of its opacity), made with the first overlay,
// removed with the last and shown while the pointer is over them. Owned by its pane; main thread
// only.
#pragma once

#include <vector>

#include <QtCore/QPointF>
#include <QtCore/QPointer>
#include <QtWidgets/QSlider>
#include <QtWidgets/QToolButton>

#include "platform/observe/Subscription.h"

namespace tessivane {

class DrawContainer;
class SpectrumGraph_DisplayManager;
class Spectrum_Display;
class Spectrum_DisplayManager;

class SpectrumDisplayOverlays {
public:
  static constexpr const char* setTopOverlayTitle = "Set Top Overlay";
  static constexpr const char* noOverlayTitle = "None";
  static constexpr const char* untitledOverlayTitle = "Spectrum";
  static constexpr int transparencySteps = 1000;

  // frontLayer: the pane's front layer, which the overlays' views lie under.
  SpectrumDisplayOverlays(Spectrum_Display& pane, Spectrum_DisplayManager& manager, DrawContainer& frontLayer);

  // Takes every overlay out, with undo on the collection's undo manager.
  void removeAllOverlays();
  // The overlay's view over the curve and its item in the pull-down (the controls made with the
  // first), or both taken out.
  void addViewOfOverlay(SpectrumGraph_DisplayManager& overlay);
  void removeViewOfOverlay(SpectrumGraph_DisplayManager& overlay);
  // Gives the overlay a draggable Overlay view (movable) or a plain container, in the same place.
  void exchangeViewOfOverlay(SpectrumGraph_DisplayManager& overlay, bool movable);
  // The slider follows the movable overlay's opacity, or rests without one.
  void movableOverlayChanged();
  QToolButton* overlayPopUpButton() const { return overlayPopUpButton_; }
  QSlider* overlayTransparencySlider() const { return overlayTransparencySlider_; }
  // Over the controls' area the controls show; elsewhere they hide.
  void setPointerOverOverlayControls(bool over);
  // The pointer moved to widgetPosition over the pane.
  void overlayControlsHover(QPointF widgetPosition);
  // The views of the overlays lying on the pane (not those dragged out of it).
  std::vector<DrawContainer*> viewsOnPane() const;
  // After resizing: the views show again and draw the curve's new range.
  void showAndRedrawViews();
  // The views follow the curve's frame and the controls the pane's size (after a layout).
  void placeOverlayViewsAndControls();

private:
  void attachViewOfOverlay(SpectrumGraph_DisplayManager& overlay);
  void detachViewOfOverlay(SpectrumGraph_DisplayManager& overlay);
  void setupOverlayControlElements();
  void removeOverlayControlElements();

  Spectrum_Display& pane_;
  Spectrum_DisplayManager& manager_;
  DrawContainer& frontLayer_;
  QPointer<QToolButton> overlayPopUpButton_;
  QPointer<QSlider> overlayTransparencySlider_;
  Subscription movableAlphaObservation_;
  bool pointerOverOverlayControls_ = false;
};

}  // namespace tessivane

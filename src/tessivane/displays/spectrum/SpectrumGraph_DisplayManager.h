// SpectrumGraph_DisplayManager - turns one stored spectrum into the curve drawn in a draw container:
// the spectrum's points reduced to the lowest and highest of each device-pixel step (rules/
// DrawnPointReduction), bent by magnifiers, scaled against the curve beneath when it is an overlay,
// split into paths of about 40 points with round caps and joins, styled, and followed by the zero
// lines of the axes. It answers questions about the points it drew and follows the displayed range
// of the curve it lies over. The spectrum pane's manager derives from it; an overlay curve is a plain
// one whose curve view lies over the pane.
//
// What it shows is a stored SpectrumView (its represented object) of the main context; the
// displayed data bounds are published under "displayedDataBounds". Archived as a typed record (the
// view and spectrum by URI, shifts, colour, alpha, scale value, bounds, magnifiers). Main thread.
// Roles of their own: SpectrumGraphArchive (the archived state) and SpectrumCurveElements (the
// paths, zero lines and fills drawn).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/Color.h"
#include "foundations/ObjectDictionary.h"
#include "numerics/XYPoint.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/spectrum/rules/DrawnPointQueries.h"
#include "tessivane/drawing/DrawContainer.h"

namespace tessivane {

class PointSource;
class SpectrumSingle;
class SpectrumView;

class SpectrumGraph_DisplayManager : public DisplayPane_DisplayManager {
public:
  static constexpr std::string_view className = "SpectrumGraph_DisplayManager";
  static constexpr std::string_view spectrumViewURIKey = "spectrumViewURI";
  static constexpr std::string_view spectrumURIKey = "spectrumURI";
  static constexpr std::string_view xShiftKey = "xShift";
  static constexpr std::string_view yShiftKey = "yShift";
  static constexpr std::string_view lineColorKey = "lineColor";
  static constexpr std::string_view alphaKey = "alpha";
  static constexpr std::string_view dynamicScaleValueKey = "dynamicScaleValue";
  static constexpr std::string_view magnifiersKey = "magnifiers";
  static constexpr std::string_view entityNameOfView = "SpectrumView";
  static constexpr double defaultOverlayOpacity = 0.75;

  // A new stored SpectrumView of spectrum in the spectrum's context becomes the represented object;
  // without a spectrum there is none (a manager to decode into).
  explicit SpectrumGraph_DisplayManager(std::string nibName = {}, SpectrumSingle* spectrum = nullptr);
  ~SpectrumGraph_DisplayManager() override;

  SpectrumView* spectrumView() const;
  SpectrumSingle* spectrum() const;
  // Shows view (nothing for the current one) and marks the state changed.
  void setSpectrumView(SpectrumView* view);

  // ---- Drawing
  // The whole spectrum from its first to its last x and its lowest to highest intensity.
  virtual void drawSpectrum();
  // The x range with the y range of the curve.
  virtual void drawSpectrumFromXToX(double fromX, double toX);
  virtual void redrawSpectrum();
  // The pipeline; a spectrum without points leaves bounds and drawing as they were.
  void drawSpectrumFromXToXFromYToY(double fromX, double toX, double fromY, double toY);
  // The reduced points from fromX to toX (either order) of the shown spectrum.
  std::vector<XYPoint> generatePointsOfSpectrum(double fromX, double toX) const;
  // The points scaled against the curve beneath (overlays only), kept as the drawn points.
  std::vector<XYPoint> dynamicallyScaleAndSetPointsOfDrawnSpectrum(std::vector<XYPoint> points, const Rect& intendedBounds);
  // Styles the curve elements (colour, width; the top overlay's fills); subclasses replace it.
  virtual void viewSpecificModification(DrawContainer::Drawables& elements);

  // The container the curve is drawn in: its own, made on first use; the pane's graph view in the
  // pane manager. Laying it over a pane's graph view makes this curve an overlay of that pane.
  virtual DrawContainer* curveView();
  DrawContainer* curveViewIfLoaded() const;
  void setCurveView(DrawContainer* container);
  // Draws into container from now on and owns it (an overlay's view exchanged by its pane); the
  // container it owned before goes.
  void adoptCurveView(DrawContainer* container);

  // The screen width in device pixels that bounds the curve's steps; the main screen's
  // (times its device pixel ratio, 0 without a screen) unless set.
  double deviceWidth() const;
  void setDeviceWidth(std::optional<double> width) { deviceWidth_ = width; }

  // ---- State
  Rect displayedDataBounds() const override { return displayedDataBounds_; }
  // Stores and publishes different bounds and marks the state changed.
  virtual void setDisplayedDataBounds(const Rect& bounds);
  const std::vector<XYPoint>& pointsOfDrawnSpectrum() const { return pointsOfDrawnSpectrum_; }
  void setPointsOfDrawnSpectrum(std::vector<XYPoint> points) { pointsOfDrawnSpectrum_ = std::move(points); }
  const std::vector<Rect>& magnifiers() const { return magnifiers_; }
  // Keeps the list sorted, deduplicated and free of overlaps (rules/Magnifiers); no redraw.
  void setMagnifiers(std::vector<Rect> magnifiers);
  const DrawContainer::Drawables& drawObjects() const { return drawObjects_; }
  // Keeps the elements and hands them to the curve view.
  virtual void setDrawObjects(DrawContainer::Drawables elements);
  double xShift() const { return xShift_; }
  // The shifts are observable under their keys (the movable overlay's fields show them).
  void setXShift(double shift);
  double yShift() const { return yShift_; }
  void setYShift(double shift);
  const Color& lineColor() const { return lineColor_; }
  void setLineColor(Color color) { lineColor_ = std::move(color); }
  double alpha() const { return alpha_; }
  void setAlpha(double alpha) { alpha_ = alpha; }
  // The scale against the curve beneath; a pane's own curve is never scaled (0).
  virtual double dynamicScaleValue() const { return dynamicScaleValue_; }
  void setDynamicScaleValue(double value) { dynamicScaleValue_ = value; }
  // The top (movable) overlay draws in the overlay colour, twice as wide, with a faint fill.
  bool drawsAsTopOverlay() const { return drawsAsTopOverlay_; }
  void setDrawsAsTopOverlay(bool top) { drawsAsTopOverlay_ = top; }

  // ---- Queries on the drawn points (data units)
  ClosestDrawnPoint closestDrawnPointToXValue(double x) const { return closestDrawnPoint(pointsOfDrawnSpectrum_, x); }
  std::pair<XYPoint, XYPoint> maxDrawnPointsBetweenXAndX(double a, double b) const {
    return maxDrawnPointsBetween(pointsOfDrawnSpectrum_, a, b);
  }
  XYPoint highestDrawnPointBetweenXAndX(double a, double b) const { return highestDrawnPointBetween(pointsOfDrawnSpectrum_, a, b); }
  XYPoint interpolatedDrawnPointAtX(double x) const { return interpolatedDrawnPointAt(pointsOfDrawnSpectrum_, x); }

  // Follows the displayed range of the curve beneath (an overlay) within the tolerance.
  void followDisplayedDataBoundsOf(const SpectrumGraph_DisplayManager& beneath);

  // ---- Archives, copies, mutation, deletion
  std::string_view archiveTag() const override { return className; }
  void encodeState(KeyedArchiver& archiver) const override;
  Expected<void> decodeState(KeyedUnarchiver& unarchiver) override;
  // A copy showing a new view entity of the same spectrum, with copies of bounds, scale value,
  // drawn points, magnifiers and drawing; shifts, colour and alpha start afresh.
  std::shared_ptr<SpectrumGraph_DisplayManager> copySpectrumGraph() const;
  // Takes m's bounds, redraws and takes a copy of its magnifiers when this manager is of m's class
  // or a subclass of it.
  void mutateToViewController(DisplayPane_DisplayManager& other) override;
  // Deletes the view entity and, when no other view shows it and it is not permanent, the
  // spectrum; with an undo manager, Undo brings both back (the spectrum with its points).
  void deleteWithUndo(UndoManager* undo) override;

  // What a deletion keeps to restore the spectrum: its ID when it was not deleted, else its
  // attributes and points.
  struct SpectrumRestoration {
    std::optional<ManagedObjectID> spectrumID;
    std::optional<ObjectDictionary> spectrumDictionary;
    std::vector<XYPoint> spectrumData;
  };
  void restoreAfterDeletion(const SpectrumRestoration& restoration);
  // The spectrum a restoration names: the existing one by ID while it is not deleted, else a new one
  // in context with the saved attributes and points; nullptr when neither gives one.
  static SpectrumSingle* restoredSpectrum(const SpectrumRestoration& restoration, ManagedObjectContext& context);

  // Whether other is of this manager's class or a subclass of it.
  virtual bool isOfClassOrSubclassOf(const DisplayPane_DisplayManager& other) const;

protected:
  // The data context of the pipeline: the point source of the shown spectrum.
  std::unique_ptr<PointSource> pointSource() const;
  // The curve's colour with alpha applied when it is not 1.
  QColor curveColor(const QColor& color) const;
  void copyCurveStateInto(SpectrumGraph_DisplayManager& copy) const;
  // The displayed data bounds without publishing (decoding).
  void restoreDisplayedDataBounds(const Rect& bounds) { displayedDataBounds_ = bounds; }
  // Another view entity became the represented object.
  virtual void spectrumViewChanged() {}

private:
  Rect displayedDataBounds_;
  std::vector<XYPoint> pointsOfDrawnSpectrum_;
  std::vector<Rect> magnifiers_;
  DrawContainer::Drawables drawObjects_;
  double xShift_ = 0.0;
  double yShift_ = 0.0;
  Color lineColor_ = Color::named(NamedColor::textColor);
  double alpha_ = 1.0;
  double dynamicScaleValue_ = 0.0;
  bool drawsAsTopOverlay_ = false;
  std::optional<double> deviceWidth_;
  QPointer<DrawContainer> ownCurveView_;  // made by curveView() when none was set
  QPointer<DrawContainer> curveView_;
};

}  // namespace tessivane

// DrawContainer - the widget that shows retained drawables. It owns the data-to-view transform that
// maps data coordinates (m/z and intensity, time and intensity) to its view coordinates, recomputes
// every drawable's bounds when the transform is replaced, paints only the drawables whose bounds
// meet the area being redrawn, keeps their tool tips, and zooms its transform so that a data
// rectangle fills the view or one axis lines up with a graph view's frame.
//
// Coordinates: drawables use view coordinates with y up. paintEvent sets one world transform, the
// flip (x, h - y); mouse positions are converted once by viewPointFromWidget, and widgets laid over
// a drawing are placed by widgetRectFromView.
//
// Following: a pane marks its graph container as master and lets its selection, info and overlay
// containers follow it; the master posts "MasterCoordinateSystemChanged" (object: itself) through
// the default NotificationCenter when its transform is replaced while it is in a window, and each
// follower installs an equal transform. Main thread only.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <string>
#include <variant>
#include <vector>

#include <QtCore/QPointer>
#include <QtGui/QImage>
#include <QtGui/QTransform>
#include <QtWidgets/QWidget>

#include "foundations/Color.h"
#include "platform/observe/Subscription.h"
#include "tessivane/drawing/Drawable.h"
#include "tessivane/drawing/rules/Rects.h"

namespace tessivane {

class DrawContainer : public QWidget {
public:
  static constexpr const char* masterCoordinateSystemChanged = "MasterCoordinateSystemChanged";
  static constexpr double selectionShadowBlurRadius = 6.0;

  using Drawables = std::vector<std::shared_ptr<Drawable>>;
  // A named group: one drawable (a set included) or a list of drawables.
  using ManagedGroup = std::variant<std::shared_ptr<Drawable>, Drawables>;
  using ManagedDrawElements = std::map<std::string, ManagedGroup, std::less<>>;

  explicit DrawContainer(QWidget* parent = nullptr);
  ~DrawContainer() override;

  const Drawables& drawElements() const { return drawElements_; }
  // Stores the list, makes this the draw view of each drawable, clears the selection, resets the
  // tool tips and asks for a repaint.
  void setDrawElements(Drawables drawables);
  // The same, repainting only dirtyInView (view coordinates; nothing when empty): for feedback
  // that changes a small part of a large layer at every mouse move.
  void setDrawElements(Drawables drawables, const Rect& dirtyInView);

  // The named groups, edited directly by the panes; the container does not react to such edits.
  ManagedDrawElements& managedDrawElements() { return managedDrawElements_; }
  // Makes this the draw view of single drawables (not of lists); no repaint.
  void setManagedDrawElements(ManagedDrawElements groups);
  Drawables allManagedDrawElements() const;
  // The managed drawables and the listed ones, each once.
  Drawables allDrawElements() const;
  // The union of their bounds (the zero rectangle for none).
  Rect boundsOfDrawElements() const;
  void calculateBoundsOfElements();

  const std::optional<std::set<std::size_t>>& selectedDrawElementIndexes() const { return selectedIndexes_; }
  // Gives the selection shadow to the listed drawables at these positions (others are ignored);
  // drawables selected before keep theirs.
  void setSelectedDrawElementIndexes(std::optional<std::set<std::size_t>> indexes);

  const QTransform& dataToViewTransformation() const { return dataToView_; }
  // An equal transform changes nothing; otherwise bounds are recomputed and a master in a window
  // tells its followers. No repaint.
  void setDataToViewTransformation(const QTransform& transform);
  // The inverse, or the identity for a singular transform.
  QTransform viewToDataTransformation() const;

  bool isMasterView() const { return isMasterView_; }
  void setIsMasterView(bool master) { isMasterView_ = master; }

  // The zero rectangle zooms to the drawables' bounds.
  void zoomToDataBounds(const Rect& dataBounds);
  void zoomXAxisToDataBounds(const Rect& dataBounds, const Rect& graphViewFrame);
  void zoomYAxisToDataBounds(const Rect& dataBounds, const Rect& graphViewFrame);

  // Follows master's coordinate system until this container or the subscription goes.
  void followCoordinatesOf(DrawContainer* master);
  // Installs a copy of master's transform and repaints.
  void linkCoordinates(const DrawContainer& master);

  const Color& backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(const Color& color) { backgroundColor_ = color; }
  QObject* displayManager() const { return displayManager_.data(); }
  void setDisplayManager(QObject* manager);
  bool handleMouseDownEvent() const { return handleMouseDownEvent_; }
  // False lets clicks fall through to the widget behind.
  void setHandleMouseDownEvent(bool handle);

  bool hasToolTips() const { return hasToolTips_; }
  void setHasToolTips(bool hasToolTips);
  void resetToolTipRects();
  // The tool tip at a view point with its rectangle in widget coordinates, or none.
  std::optional<std::pair<QString, QRect>> toolTipAt(QPointF viewPoint) const;
  std::size_t toolTipRectCount() const { return toolTipRects_.size(); }

  // While a picture is held, paints show the drawables as they were when it was taken instead of
  // drawing them again: a view slid by the wheel moves what it shows and draws anew only at rest.
  void holdPicture();
  void releasePicture();
  bool holdsPicture() const { return !heldPicture_.isNull(); }

  // A copy with the same drawables (now drawn by the copy), groups and transform.
  std::unique_ptr<DrawContainer> copy() const;

  QPointF viewPointFromWidget(QPointF widgetPoint) const;
  QRectF widgetRectFromView(const Rect& viewRect) const;
  Rect viewRectFromWidget(const QRectF& widgetRect) const;
  Rect viewBounds() const { return Rect{0.0, 0.0, static_cast<double>(width()), static_cast<double>(height())}; }

protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  // Paints the drawables meeting dirty (widget coordinates).
  void paintDrawables(QPainter& painter, const QRect& dirty);
  void drawDrawablesIn(QPainter& painter, const Rect& viewDirty);

private:
  bool isInWindow() const;
  static bool displayInfoMessages();

  Drawables drawElements_;
  ManagedDrawElements managedDrawElements_;
  std::optional<std::set<std::size_t>> selectedIndexes_;
  QPointer<QObject> displayManager_;
  QTransform dataToView_;
  bool isMasterView_ = false;
  bool hasToolTips_ = false;
  Color backgroundColor_ = Color::sRGB(1.0, 1.0, 1.0, 0.0);
  bool handleMouseDownEvent_ = false;
  std::vector<std::pair<Rect, std::weak_ptr<Drawable>>> toolTipRects_;
  std::vector<Subscription> followings_;
  QImage heldPicture_;
};

}  // namespace tessivane

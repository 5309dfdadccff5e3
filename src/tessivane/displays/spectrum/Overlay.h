// Overlay - the draggable view of the movable overlay: a transparent draw container over the pane's
// curve that draws the overlay's curve at half opacity with a drop shadow at (4, -4) and shows two
// fields, "x-shift:" and "y-shift:", in its top-left corner, bound to its manager's xShift and
// yShift. A press on or below the overlaid curve drags it; the shift is the manager's, never the
// view's: during the drag the view moves with the pointer, at release it returns to its frame and
// the manager draws the curve shifted. Presses above the curve and double clicks go to the pane.
// Main thread only.
#pragma once

#include <array>
#include <memory>
#include <optional>

#include <QtCore/QMetaObject>
#include <QtCore/QPointF>
#include <QtCore/QPointer>
#include <QtCore/QRect>
#include <QtGui/QImage>
#include <QtGui/QTransform>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

#include "tessivane/displays/spectrum/rules/SpectrumOverlayRules.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/drawing/DrawShadow.h"

namespace tessivane {

class Binding;
class SpectrumGraph_DisplayManager;

class Overlay : public DrawContainer {
public:
  static constexpr double drawingOpacity = 0.5;
  static constexpr int shiftFieldTag = 4;
  static constexpr int textPixelSize = 11;
  static DrawShadow overlayShadow();
  static Color transparentBackground();

  explicit Overlay(QWidget* parent = nullptr);
  ~Overlay() override;

  SpectrumGraph_DisplayManager* overlayManager() const;
  // Binds both fields to manager's shifts; the same manager changes nothing.
  void setOverlayManager(SpectrumGraph_DisplayManager* manager);
  // The area the drag stays in (widget coordinates of the parent): the pane's curve region.
  void setDragArea(const QRect& area) { dragArea_ = area; }

  QLineEdit* xShiftField() const { return xShiftField_; }
  QLineEdit* yShiftField() const { return yShiftField_; }
  bool isDragging() const { return drag_.has_value(); }

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  struct Drag {
    QRect startFrame;
    QPointF startInParent;
    SpectrumOverlayRules::Shift startShift;
  };
  // The drawing as it stands while the view follows the pointer: made at the first paint of a
  // drag and drawn as it is until the release, unless what it shows changes meanwhile.
  struct DragPicture {
    QImage image;
    Drawables drawn;
    Drawables managed;
    QTransform dataToView;
  };
  void paintDrawing(QPainter& painter, const QRect& dirty);
  const QImage& dragPicture();

  void placeFields();
  void shiftFieldEdited(QLineEdit* field);
  SpectrumOverlayRules::Movement dataMovement(QPointF widgetMovement) const;

  QPointer<QLabel> xCaption_;
  QPointer<QLabel> yCaption_;
  QPointer<QLineEdit> xShiftField_;
  QPointer<QLineEdit> yShiftField_;
  // The manager may go before its view, which the pane holds.
  QPointer<SpectrumGraph_DisplayManager> manager_;
  std::unique_ptr<Binding> xBinding_;
  std::unique_ptr<Binding> yBinding_;
  std::array<QMetaObject::Connection, 2> editConnections_;
  QRect dragArea_;
  std::optional<Drag> drag_;
  std::optional<DragPicture> dragPicture_;
};

}  // namespace tessivane

// TextRuler - the ruler above the text pane's editor: a centimetre scale aligned with the text's
// left edge (it follows horizontal scrolling), and the current paragraph's markers: the first line
// indent (triangle pointing down, at the top), the left indent (triangle pointing up, at the
// bottom) and the tab stops (small L marks). Dragging an indent marker sets that indent of every
// paragraph of the selection, snapped to quarter centimetres; one drag is one step of the
// document's undo. Moving the left indent keeps the first line where it stands.
#pragma once

#include <optional>
#include <vector>

#include <QtWidgets/QWidget>

class QTextEdit;

namespace tessivane {

class TextRuler : public QWidget {
public:
  static constexpr int rulerHeight = 24;
  // How near a press must lie to a marker to take it, in pixels.
  static constexpr double markerReach = 5.0;

  enum class Marker { firstLineIndent, leftIndent };

  TextRuler(QTextEdit& editor, QWidget* parent);

  QSize sizeHint() const override;
  // The text's left edge in ruler pixels.
  double originX() const;
  // The markers of the paragraph at the cursor, in ruler pixels.
  double markerX(Marker marker) const;
  std::vector<double> tabStopXs() const;
  // Sets the indent the marker stands for, in every paragraph of the selection, from a ruler x.
  void moveMarkerTo(Marker marker, double x, bool continuingDrag);

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  QTextEdit& editor_;
  std::optional<Marker> dragged_;
  bool dragMoved_ = false;
};

}  // namespace tessivane

// SpectrumLabel - a small text field laid over a plot and anchored at a data point (its location),
// the base of the movable labels: SpectrumLabel on spectrum and chromatogram-spectrum panes,
// MapLabel on map panes, DataGraphLabel on data graph panes.
//
// The label is a child of its pane (a data graph label: of the graph view) and keeps its place at
// the data point as the plot zooms and scrolls: it places itself again whenever the pane's
// coordinate master announces "MasterCoordinateSystemChanged". Its frame fits its text (lines break
// at "\n"); the placement rule of its class (rules/LabelPlacement) puts the frame at the location.
//
// Input: a single click drags it within the plot (a gesture fed by the label's own mouse events;
// the label is re-placed by its rule at the release); a double click edits the text in place
// (Return adds a line, leaving the field ends the edit, an emptied text removes the label); with
// the Option key a drag carries it out as a chromatographic data point (the "Label" type, made only
// when a receiver asks; copy within the application only). Every change tells the host, which
// writes the pane's state again. Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include <QtCore/QPointer>
#include <QtGui/QColor>
#include <QtWidgets/QWidget>

#include "platform/observe/Subscription.h"
#include "platform/text/AttributedText.h"
#include "tessivane/displays/graph/rules/LabelDataScan.h"
#include "tessivane/displays/graph/rules/LabelDragTracking.h"
#include "tessivane/displays/graph/rules/LabelPlacement.h"
#include "tessivane/displays/graph/rules/LabelRecord.h"

class QMimeData;
class QPlainTextEdit;

namespace tessivane {

class DrawContainer;
class LabelHost;
class TextRunLayout;

class SpectrumLabel : public QWidget {
public:
  static constexpr const char* toolTipText =
      "\u2325 Drag allows dropping the label into an ion group if its time and mass are well enough defined.";
  static constexpr std::string_view labelPasteboardTypeName = "Label";
  static constexpr std::string_view dataPointPasteboardTypeName = "ChromatographicDataPointDictionary";
  // Between the text and the frame, on each side.
  static constexpr double horizontalInset = 2.0;
  static constexpr double verticalInset = 1.0;

  // A new label of the frame (1, 1, 1, 1) at (0, 0), not yet in a pane.
  explicit SpectrumLabel(QWidget* parent = nullptr);
  ~SpectrumLabel() override;

  // The text of a new label: the system font of 1.22 times "LabelFontSize" (9 when unset), rounded,
  // in the appearance's text colour.
  static AttributedText labelText(std::string_view text);
  static double labelFontPixelSize();

  Point location() const { return location_; }
  // Nothing for the current point; otherwise stores it and places the label.
  void setLocation(Point location);
  const AttributedText& text() const { return text_; }
  // Takes the text and fits the frame to it.
  void setText(AttributedText text);
  QString plainText() const;
  LabelRecord record() const { return {location_, text_, isMobile()}; }
  virtual bool isMobile() const { return true; }

  // Puts the label on host (a widget that implements LabelHost; the label becomes its child, or the
  // child of parentWidget when given), follows host's coordinate master and places itself.
  void insertInto(QWidget& host, QWidget* parentWidget = nullptr);
  // The same for a host that is no widget itself but answers for hostWidget.
  void insertInto(LabelHost& host, QWidget& hostWidget, QWidget* parentWidget = nullptr);
  LabelHost* host() const;
  // Places the frame for the location by the class's rule; a location that is not finite hides it.
  virtual void moveToLocation();
  // The frame in the placement layer's view coordinates (y up), as the last placement or drag left it.
  const Rect& viewFrame() const { return viewFrame_; }
  // Fits the frame to the text, keeping its origin.
  void sizeToFit();
  void setBackgroundColor(const QColor& color);
  QColor backgroundColor() const { return background_; }

  // Editing: a double click begins it; leaving the field or Escape ends it.
  void beginEditing();
  void endEditing();
  QPlainTextEdit* editor() const;
  // Takes the label out of its pane (the host is told first), then deletes it later.
  void removeLabel();

  // The data point the text stands for, offered to receivers of an Option drag.
  virtual LabelDataPoint dataPoint() const;
  // The drag's data (none for labels that are not dragged out).
  virtual std::unique_ptr<QMimeData> dragData();

protected:
  // The rules of the subclasses.
  virtual bool offersOptionDrag() const { return true; }
  virtual bool movesOnPlainDrag() const { return true; }
  // The opacity of the whole label (map labels: 0.7).
  virtual double labelOpacity() const { return 1.0; }
  // The placement geometry for the host's master and layer.
  std::optional<LabelPlacementGeometry> placementGeometry() const;
  // Shows the view frame at its place in the parent widget.
  void applyViewFrame(const Rect& frame);
  DrawContainer* placementLayer() const;
  LabelExtent textSize() const;

  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void insertInto(LabelHost* host, QWidget& hostWidget, QWidget* parentWidget);
  Point pointerInLayer(QPointF labelPosition) const;
  void startOptionDrag();
  void editorTextChanged();
  void placeEditor();

  Point location_;
  AttributedText text_;
  Rect viewFrame_{1.0, 1.0, 1.0, 1.0};
  QColor background_;
  LabelHost* host_ = nullptr;
  QPointer<QWidget> hostWidget_;
  Subscription coordinateFollowing_;
  std::optional<LabelDragTracking> drag_;
  QPointer<QPlainTextEdit> editor_;
  std::unique_ptr<TextRunLayout> layout_;  // of text_, made once per text
  LabelExtent fittedSize_{1.0, 1.0};
};

}  // namespace tessivane

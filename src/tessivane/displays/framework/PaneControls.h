// PaneControls - the three control icons in a pane's top-right corner (mover, linker, unlinker):
// their layout, tool tips, cursors and hit testing, and what a press on them starts: the drag of
// the pane ("DisplayPaneView"), the drag of its links ("DisplayPaneLinkage") and the removal of
// its links. The icons' draw container is a child widget of the pane. Owned by its pane; main
// thread only.
#pragma once

#include <memory>
#include <string_view>

#include <QtCore/QPointF>
#include <QtCore/QString>
#include <QtGui/QImage>

#include "tessivane/displays/framework/rules/PaneGeometry.h"
#include "tessivane/drawing/rules/Rects.h"

class QHelpEvent;
class QMimeData;

namespace tessivane {

class DisplayPane;
class DrawContainer;
class PaneControlDrawingSource;

class PaneControls {
public:
  explicit PaneControls(DisplayPane& pane);
  ~PaneControls();

  // Makes the icons with their tool tips and places them; nothing while the pane has them.
  void add();
  // Takes the icons away, with the cursor they set and the pane's tool tips (a pane whose outer
  // pane shows the icons).
  void remove();
  // The icons' drawing source and its container; nullptr once removed.
  PaneControlDrawingSource* drawingSource() const { return source_.get(); }
  DrawContainer* view() const;
  // Nothing without icons.
  void setToolTipForViewDisplacer(const QString& text);
  void setToolTipForViewLinker(const QString& text);
  void setToolTipForViewUnlinker(const QString& text);
  // How far the icons stand in from the pane's top-right corner.
  Size offsetSize() const { return offset_; }
  void setOffsetSize(Size offset);
  // Places the icons in the pane's top-right corner, above its other parts.
  void layout();

  // The icon under a widget position, in hit order mover, linker, unlinker; empty for none.
  std::string_view elementAt(QPointF widgetPosition) const;
  // Activates the pane, then handles a press on an icon; false for a press elsewhere.
  bool mouseClick(QPointF widgetPosition);
  void actionMouseDownInDisplayViewAliasRegion(QPointF widgetPosition);
  void actionMouseDownInLinkAliasRegion(QPointF widgetPosition);
  void actionMouseDownInUnlinkAliasRegion();
  // The drag the mover starts; made apart from QDrag for tests.
  std::unique_ptr<QMimeData> paneDragData() const;
  QImage paneDragImage() const;
  // The open hand over the mover and the linker, the pointing hand over the unlinker.
  void updateCursor(QPointF widgetPosition);
  // Shows the tool tip of the icon under a help event of the pane; false when there is none.
  bool showToolTip(const QHelpEvent& help) const;

private:
  void setToolTip(std::string_view key, const QString& text);
  Rect rectInPane(std::string_view key) const;

  DisplayPane& pane_;
  std::unique_ptr<PaneControlDrawingSource> source_;
  Size offset_ = PaneGeometry::initialControlElementsOffset;
};

}  // namespace tessivane

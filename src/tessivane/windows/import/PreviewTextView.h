// PreviewTextView - the read-only text of an import window's preview, painted straight from the bytes
// of the portion shown: the lines are indexed once (PreviewText) and only the lines in sight are laid
// out and painted, so a portion of millions of short lines shows as fast as one of a few long ones.
//
// One character per byte, no wrapping, long lines cut at their tail, tabs at a fixed interval. Stretches
// of the text can be highlighted (the marks of a file's type) and the user can select text with the
// mouse and copy it. The vertical scroll bar counts lines, the horizontal one pixels; the width grows to
// the widest line laid out so far. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include <QtGui/QColor>
#include <QtWidgets/QAbstractScrollArea>

#include "tessivane/windows/import/rules/PreviewText.h"

class QTextLayout;

namespace tessivane {

class PreviewTextView final : public QAbstractScrollArea {
public:
  explicit PreviewTextView(QWidget* parent = nullptr);
  ~PreviewTextView() override;

  // Shows bytes, which the view keeps, from their first line; the highlights and the selection are
  // dropped.
  void setBytes(std::vector<std::uint8_t> bytes);
  const PreviewText& previewText() const { return preview_; }
  // The whole text (for copying and tests; the view itself never makes it).
  QString text() const;

  // Stretches of the text painted on highlightColor.
  void setHighlights(std::vector<PreviewTextRange> ranges);
  const std::vector<PreviewTextRange>& highlights() const { return highlights_; }
  void setHighlightColor(const QColor& color);
  void setTabStopDistance(qreal distance);

  // The selected stretch of the text, if any.
  std::optional<PreviewTextRange> selection() const;
  QString selectedText() const;
  void selectAll();
  void copy() const;

  void scrollToTop();
  void scrollToEnd();
  // The width of the widest line laid out so far, without the margins.
  qreal contentWidth() const { return contentWidth_; }

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

private:
  // Lays out one line of the text, unwrapped, at the origin.
  void layOutLine(std::size_t lineIndex, QTextLayout& layout) const;
  int lineHeight() const;
  int visibleLineCount() const;
  void updateScrollBars();
  void measureContentWidth();
  void widenTo(qreal width);
  // The text position under a point of the viewport.
  std::size_t textPositionAt(const QPoint& point) const;

  std::vector<std::uint8_t> bytes_;
  PreviewText preview_;
  std::vector<PreviewTextRange> highlights_;
  QColor highlightColor_;
  qreal tabStopDistance_ = 80.0;
  qreal contentWidth_ = 0.0;
  std::size_t selectionAnchor_ = 0;
  std::size_t selectionCursor_ = 0;
  bool selecting_ = false;
};

}  // namespace tessivane

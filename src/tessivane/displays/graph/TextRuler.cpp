/*
 * Shows an editor's paragraph indents and tab stops on a centimetre scale and turns marker drags
 * into indent changes. The ruler keeps no indents of its own: painting and hit testing both read
 * the block format at the editor's cursor, and the editor's signals only ask for a repaint. A
 * press chooses the marker, and moves and the release send the pointer's x to moveMarkerTo, which
 * edits the document. The only state between mouse events is the marker held and whether this drag
 * has already edited, which decides how the undo steps are joined.
 */
#include "tessivane/displays/graph/TextRuler.h"

#include <cmath>

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QTextBlock>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTextEdit>

#include "tessivane/displays/graph/rules/TextRulerScale.h"

namespace tessivane {
namespace {

constexpr double markerHalfWidth = 4.5;
constexpr double markerHeight = 6.0;

// The order of the two heights gives the direction: y grows downwards, so a tipY above baseY in
// value points down.
QPainterPath triangle(double x, double baseY, double tipY) {
  QPainterPath path;
  path.moveTo(x - markerHalfWidth, baseY);
  path.lineTo(x + markerHalfWidth, baseY);
  path.lineTo(x, tipY);
  path.closeSubpath();
  return path;
}

}  // namespace

TextRuler::TextRuler(QTextEdit& editor, QWidget* parent) : QWidget(parent), editor_(editor) {
  setObjectName(QStringLiteral("textRuler"));
  setAutoFillBackground(true);
  const auto repaint = [this] { update(); };
  connect(&editor_, &QTextEdit::cursorPositionChanged, this, repaint);
  // This follows the document the editor has now; one set on the editor later would not be
  // connected.
  connect(editor_.document(), &QTextDocument::contentsChanged, this, repaint);
  connect(editor_.horizontalScrollBar(), &QScrollBar::valueChanged, this, repaint);
}

QSize TextRuler::sizeHint() const { return QSize(200, rulerHeight); }

// Goes through global coordinates because the viewport is not a child of the ruler. With the
// viewport 1 pixel to the right, a document margin of 4 and a scroll of 10, the origin is 1 + 4 -
// 10 = -5, left of the ruler.
double TextRuler::originX() const {
  const int viewportX = editor_.viewport()->mapToGlobal(QPoint(0, 0)).x() - mapToGlobal(QPoint(0, 0)).x();
  return viewportX + editor_.document()->documentMargin() - editor_.horizontalScrollBar()->value();
}

// The text indent is relative to the left margin and may be negative: margin 40 and indent -15 put
// the first line marker 25 past the origin.
double TextRuler::markerX(Marker marker) const {
  const QTextBlockFormat format = editor_.textCursor().blockFormat();
  const double left = format.leftMargin();
  return originX() + (marker == Marker::leftIndent ? left : left + format.textIndent());
}

std::vector<double> TextRuler::tabStopXs() const {
  std::vector<double> xs;
  for (const QTextOption::Tab& tab : editor_.textCursor().blockFormat().tabPositions()) xs.push_back(originX() + tab.position);
  return xs;
}

void TextRuler::moveMarkerTo(Marker marker, double x, bool continuingDrag) {
  const double widest = std::max(editor_.viewport()->width() - 2.0 * editor_.document()->documentMargin(), 0.0);
  const double indent = indentAtRulerX(x, originX(), widest);
  // Joining merges with whatever undo step came last, so continuingDrag may be true only after an
  // earlier call of the same drag; otherwise the indent would be undone together with the user's
  // previous edit.
  QTextCursor cursor = editor_.textCursor();
  if (continuingDrag) cursor.joinPreviousEditBlock();
  else cursor.beginEditBlock();
  // Every paragraph of the selection, each keeping what the other marker stands for.
  QTextBlock block = editor_.document()->findBlock(cursor.selectionStart());
  const QTextBlock last = editor_.document()->findBlock(cursor.selectionEnd());
  while (block.isValid()) {
    QTextBlockFormat format = block.blockFormat();
    // With margin 40 and text indent 20 the first line stands at 60; moving the left indent to 50
    // leaves a text indent of 10, and moving it to 80 gives -20, so the line stays at 60.
    const double firstLine = format.leftMargin() + format.textIndent();
    if (marker == Marker::leftIndent) {
      format.setLeftMargin(indent);
      format.setTextIndent(firstLine - indent);
    } else {
      format.setTextIndent(indent - format.leftMargin());
    }
    QTextCursor blockCursor(block);
    blockCursor.setBlockFormat(format);
    // Tested after the change, so the paragraph holding the selection's end is included, and a
    // bare cursor changes just its own paragraph.
    if (block == last) break;
    block = block.next();
  }
  cursor.endEditBlock();
  update();
}

void TextRuler::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, true);
  const QColor ink = palette().color(QPalette::WindowText);
  painter.setPen(QPen(ink, 1.0));
  const double h = height();
  painter.drawLine(QPointF(0.0, h - 0.5), QPointF(width(), h - 0.5));
  QFont font = painter.font();
  font.setPixelSize(9);
  painter.setFont(font);
  for (const RulerTick& tick : rulerTicks(originX(), width())) {
    const double length = tick.kind == RulerTick::Kind::centimetre ? 8.0 : tick.kind == RulerTick::Kind::half ? 5.0 : 3.0;
    // A one pixel line centred on a half pixel fills one column instead of blurring over two: 37.8
    // becomes 37.5.
    const double x = std::floor(tick.x) + 0.5;
    painter.drawLine(QPointF(x, h - 1.0), QPointF(x, h - 1.0 - length));
    if (tick.number && *tick.number > 0) painter.drawText(QPointF(x + 2.0, h - 8.0), QString::number(*tick.number));
  }
  for (double x : tabStopXs()) {
    painter.drawLine(QPointF(x, h - 2.0), QPointF(x, h - 8.0));
    painter.drawLine(QPointF(x, h - 2.0), QPointF(x + 4.0, h - 2.0));
  }
  painter.setBrush(palette().color(QPalette::Highlight));
  painter.drawPath(triangle(markerX(Marker::firstLineIndent), 1.0, 1.0 + markerHeight));
  painter.drawPath(triangle(markerX(Marker::leftIndent), h - 1.0, h - 1.0 - markerHeight));
}

void TextRuler::mousePressEvent(QMouseEvent* event) {
  const QPointF at = event->position();
  const auto near = [&](Marker marker) { return std::abs(at.x() - markerX(marker)) <= markerReach; };
  // The two markers stand on one another at the start; the half of the ruler pressed chooses.
  const bool upperHalf = at.y() < height() / 2.0;
  dragged_.reset();
  // With both markers at x 50 in a ruler 24 high, a press at (52, 5) takes the first line indent
  // and one at (52, 20) the left indent. Where only one is within reach, the half does not matter.
  if (near(Marker::firstLineIndent) && (upperHalf || !near(Marker::leftIndent))) dragged_ = Marker::firstLineIndent;
  else if (near(Marker::leftIndent)) dragged_ = Marker::leftIndent;
  // Makes the first edit of this drag open an undo step of its own.
  dragMoved_ = false;
  event->accept();
}

void TextRuler::mouseMoveEvent(QMouseEvent* event) {
  if (!dragged_) return;
  moveMarkerTo(*dragged_, event->position().x(), dragMoved_);
  dragMoved_ = true;
}

void TextRuler::mouseReleaseEvent(QMouseEvent* event) {
  // A press released without a move also comes through here, with dragMoved_ still false, and so
  // makes its own undo step.
  if (dragged_) moveMarkerTo(*dragged_, event->position().x(), dragMoved_);
  dragged_.reset();
  dragMoved_ = false;
}

}  // namespace tessivane

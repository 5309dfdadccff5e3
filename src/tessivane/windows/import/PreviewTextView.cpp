// PreviewTextView - a preview painted from the bytes shown, a line at a time.
#include "tessivane/windows/import/PreviewTextView.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QTextLayout>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollBar>

namespace tessivane {
namespace {

// Space around the text, as a plain text editor leaves it.
constexpr int previewTextMargin = 4;
// Wider than any line of a preview (lines are cut after some thousand characters).
constexpr qreal unwrappedLineWidth = 1.0e6;

// The string is allocated without being filled, then written in place as UTF-16 units, which is
// what a QString stores. writeLineCharacters therefore has to write exactly line.length() units;
// fewer would leave undefined characters at the end.
QString previewLineString(const PreviewText& preview, const PreviewLine& line) {
  QString characters(static_cast<qsizetype>(line.length()), Qt::Uninitialized);
  preview.writeLineCharacters(line, reinterpret_cast<char16_t*>(characters.data()));
  return characters;
}

// The part of range that falls on the characters [lineStart, lineStart + length] of a line (its
// terminator included), as a format range of the line.
std::optional<QTextLayout::FormatRange> formatOnLine(const PreviewTextRange& range, std::size_t lineStart,
                                                     std::size_t length, const QTextCharFormat& format) {
  // The overlap is found in positions of the whole text, then made relative to the line. A range
  // at 5 of length 5 and a line at 8 of length 4 give first 8 and last 10, so the format starts at
  // 0 with length 2. Ranges that merely touch the line, or miss it, give nothing.
  const std::size_t first = std::max(range.location, lineStart);
  const std::size_t last = std::min(range.location + range.length, lineStart + length);
  if (first >= last) return std::nullopt;
  QTextLayout::FormatRange onLine;
  onLine.start = static_cast<int>(first - lineStart);
  onLine.length = static_cast<int>(last - first);
  onLine.format = format;
  return onLine;
}

}  // namespace

PreviewTextView::PreviewTextView(QWidget* parent)
    : QAbstractScrollArea(parent), preview_(std::span<const std::uint8_t>{}), highlightColor_(Qt::yellow) {
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setBackgroundRole(QPalette::Base);
  // The viewport fills its own background before a paint, so paintEvent has just the text to draw.
  viewport()->setAutoFillBackground(true);
  horizontalScrollBar()->setSingleStep(20);
  updateScrollBars();
}

PreviewTextView::~PreviewTextView() = default;

void PreviewTextView::setBytes(std::vector<std::uint8_t> bytes) {
  // preview_ is built over a span of bytes_, which owns nothing. Whenever bytes_ is replaced, the
  // index has to be rebuilt before anything reads preview_ again.
  bytes_ = std::move(bytes);
  preview_ = PreviewText(bytes_);
  highlights_.clear();
  selectionAnchor_ = selectionCursor_ = 0;
  // This ends a drag still in progress, which would otherwise go on selecting in the new text from
  // an anchor reset to 0.
  selecting_ = false;
  measureContentWidth();
  scrollToTop();  // new text shows from its beginning
  viewport()->update();
}

void PreviewTextView::measureContentWidth() {
  // The longest line in characters gives the width to start with; lines of wider characters widen
  // the view as they come into sight.
  QTextLayout longest;
  layOutLine(preview_.longestLine(), longest);
  // The width is set outright here, so it can also shrink, for a new text or a smaller font.
  // widenTo, in contrast, can just increase it.
  contentWidth_ = longest.lineCount() > 0 ? longest.lineAt(0).naturalTextWidth() : 0.0;
  updateScrollBars();
}

QString PreviewTextView::text() const {
  QString characters(static_cast<qsizetype>(preview_.length()), Qt::Uninitialized);
  preview_.writeCharacters(reinterpret_cast<char16_t*>(characters.data()));
  return characters;
}

void PreviewTextView::setHighlights(std::vector<PreviewTextRange> ranges) {
  highlights_ = std::move(ranges);
  viewport()->update();
}

void PreviewTextView::setHighlightColor(const QColor& color) {
  highlightColor_ = color;
  viewport()->update();
}

void PreviewTextView::setTabStopDistance(qreal distance) {
  tabStopDistance_ = distance;
  viewport()->update();
}

// ---- Selection --------------------------------------------------------------------------------------

std::optional<PreviewTextRange> PreviewTextView::selection() const {
  // Anchor and cursor are positions between characters, and the cursor may lie before the anchor
  // after a drag to the left or upwards. Anchor 12 and cursor 5 give location 5 and length 7;
  // equal positions mean that nothing is selected.
  if (selectionAnchor_ == selectionCursor_) return std::nullopt;
  const std::size_t first = std::min(selectionAnchor_, selectionCursor_);
  return PreviewTextRange{first, std::max(selectionAnchor_, selectionCursor_) - first};
}

QString PreviewTextView::selectedText() const {
  std::optional<PreviewTextRange> selected = selection();
  if (!selected) return {};
  // Text positions serve directly as string indexes. The whole portion is turned into a string for
  // this, which is acceptable for a copy but too slow for painting.
  return text().mid(static_cast<qsizetype>(selected->location), static_cast<qsizetype>(selected->length));
}

void PreviewTextView::selectAll() {
  selectionAnchor_ = 0;
  selectionCursor_ = preview_.length();
  viewport()->update();
}

void PreviewTextView::copy() const {
  const QString selected = selectedText();
  // Copying without a selection leaves the clipboard's present content alone.
  if (!selected.isEmpty()) QGuiApplication::clipboard()->setText(selected);
}

std::size_t PreviewTextView::textPositionAt(const QPoint& point) const {
  const int row = std::max(0, point.y() - previewTextMargin) / lineHeight();
  const std::size_t lineIndex =
      std::min(static_cast<std::size_t>(verticalScrollBar()->value()) + static_cast<std::size_t>(row),
               preview_.lineCount() - 1);
  QTextLayout layout;
  layOutLine(lineIndex, layout);
  // This undoes the shift that paintEvent applies through left; the two have to change together,
  // or clicks would land beside the characters.
  const qreal x = point.x() - previewTextMargin + horizontalScrollBar()->value();
  const int column = layout.lineAt(0).xToCursor(x);
  return preview_.textPositionOfLine(preview_.line(lineIndex)) + static_cast<std::size_t>(std::max(column, 0));
}

// ---- Scrolling ----------------------------------------------------------------------------------------

int PreviewTextView::lineHeight() const { return std::max(1, static_cast<int>(std::ceil(QFontMetricsF(font()).lineSpacing()))); }

int PreviewTextView::visibleLineCount() const {
  // Just whole lines count: a height of 100 with lines of 16 gives 96 / 16 = 6. The minimum of 1
  // keeps the page step usable in a viewport lower than one line.
  return std::max(1, (viewport()->height() - previewTextMargin) / lineHeight());
}

void PreviewTextView::updateScrollBars() {
  const auto lines = static_cast<qint64>(preview_.lineCount());
  // The scroll bar's value is the index of the top line. 1000 lines with 40 visible give a maximum
  // of 960, so the last page ends with the last line. The signed type matters: with fewer lines
  // than fit, the difference is negative and becomes 0.
  const auto lastFirstLine = std::max<qint64>(0, lines - visibleLineCount());
  verticalScrollBar()->setRange(0, static_cast<int>(std::min<qint64>(lastFirstLine, std::numeric_limits<int>::max())));
  verticalScrollBar()->setPageStep(visibleLineCount());
  verticalScrollBar()->setSingleStep(1);
  const int width = static_cast<int>(std::ceil(contentWidth_)) + 2 * previewTextMargin;
  horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
  horizontalScrollBar()->setPageStep(viewport()->width());
}

void PreviewTextView::widenTo(qreal width) {
  // Growing but not shrinking keeps the horizontal range from jumping as shorter lines scroll into
  // sight.
  if (width <= contentWidth_) return;
  contentWidth_ = width;
  updateScrollBars();
}

void PreviewTextView::scrollToTop() {
  verticalScrollBar()->setValue(0);
  horizontalScrollBar()->setValue(0);
}

// The maximum must already belong to the current text, as it does after setBytes. The horizontal
// position is kept.
void PreviewTextView::scrollToEnd() { verticalScrollBar()->setValue(verticalScrollBar()->maximum()); }

// ---- Painting ------------------------------------------------------------------------------------------

void PreviewTextView::layOutLine(std::size_t lineIndex, QTextLayout& layout) const {
  layout.setText(previewLineString(preview_, preview_.line(lineIndex)));
  layout.setFont(font());
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  option.setTabStopDistance(tabStopDistance_);
  layout.setTextOption(option);
  // Caching keeps the shaped glyphs after endLayout, so that drawing and measuring the line need
  // not shape it again.
  layout.setCacheEnabled(true);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  // A very large width together with NoWrap keeps the text in a single QTextLine, which is why
  // callers read just lineAt(0).
  if (line.isValid()) line.setLineWidth(unwrappedLineWidth);
  layout.endLayout();
}

void PreviewTextView::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  painter.setFont(font());
  painter.setPen(palette().color(QPalette::Text));
  QTextCharFormat highlightFormat;
  // A highlight sets no foreground, so its text keeps the painter's pen, whereas the selection
  // below sets both colours.
  highlightFormat.setBackground(highlightColor_);
  QTextCharFormat selectionFormat;
  selectionFormat.setBackground(palette().brush(QPalette::Highlight));
  selectionFormat.setForeground(palette().brush(QPalette::HighlightedText));
  const std::optional<PreviewTextRange> selected = selection();

  const int height = lineHeight();
  const auto firstLine = static_cast<std::size_t>(verticalScrollBar()->value());
  // Just the rows touched by the exposed rectangle are painted. With a line height of 16, a
  // rectangle from y = 36 to 67 gives rows 32 / 16 = 2 to 63 / 16 = 3.
  const int firstRow = std::max(0, event->rect().top() - previewTextMargin) / height;
  const int lastRow = std::max(0, event->rect().bottom() - previewTextMargin) / height;
  const qreal left = previewTextMargin - horizontalScrollBar()->value();
  qreal widest = 0.0;
  for (int row = firstRow; row <= lastRow; ++row) {
    const std::size_t lineIndex = firstLine + static_cast<std::size_t>(row);
    // The text may end above the bottom of the exposed area; the rest stays background.
    if (lineIndex >= preview_.lineCount()) break;
    const PreviewLine line = preview_.line(lineIndex);
    const std::size_t lineStart = preview_.textPositionOfLine(line);
    QList<QTextLayout::FormatRange> formats;
    for (const PreviewTextRange& range : highlights_) {
      if (auto onLine = formatOnLine(range, lineStart, line.length(), highlightFormat)) formats.append(*onLine);
    }
    // The selection is appended after the highlights, so it is drawn over them where they overlap.
    if (selected) {
      if (auto onLine = formatOnLine(*selected, lineStart, line.length(), selectionFormat)) formats.append(*onLine);
    }
    QTextLayout layout;
    layOutLine(lineIndex, layout);
    layout.draw(&painter, QPointF(left, previewTextMargin + row * height), formats);
    // The natural width covers the whole line, including what is scrolled out of sight sideways,
    // so a line has to be painted just once for its full width to become known.
    widest = std::max(widest, layout.lineAt(0).naturalTextWidth());
  }
  // A wider line than measured so far widens the scroll range once this paint is over: a scroll bar
  // that appears resizes the viewport.
  if (widest > contentWidth_) QMetaObject::invokeMethod(this, [this, widest] { widenTo(widest); }, Qt::QueuedConnection);
}

void PreviewTextView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // A new size changes both the number of lines that fit and the horizontal room, and both scroll
  // ranges are derived from them.
  updateScrollBars();
}

void PreviewTextView::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  // Widths measured in the old font no longer hold, so the measurement starts again from the
  // longest line.
  if (event->type() == QEvent::FontChange) measureContentWidth();
}

// ---- Input ------------------------------------------------------------------------------------------------

void PreviewTextView::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy)) {
    copy();
  } else if (event->matches(QKeySequence::SelectAll)) {
    selectAll();
  } else if (event->matches(QKeySequence::MoveToStartOfDocument)) {
    scrollToTop();
  } else if (event->matches(QKeySequence::MoveToEndOfDocument)) {
    scrollToEnd();
  } else {
    // Keys not handled above, such as the arrow and page keys, get the scroll area's usual
    // behaviour.
    QAbstractScrollArea::keyPressEvent(event);
  }
}

void PreviewTextView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
  const std::size_t position = textPositionAt(event->position().toPoint());
  // With Shift the anchor stays and the selection is stretched to the click: anchor 10 and a click
  // at 25 select 10 to 25. A plain click sets both ends to the same position, which clears the
  // selection.
  if (!(event->modifiers() & Qt::ShiftModifier)) selectionAnchor_ = position;
  selectionCursor_ = position;
  selecting_ = true;
  viewport()->update();
}

void PreviewTextView::mouseMoveEvent(QMouseEvent* event) {
  if (!selecting_) return QAbstractScrollArea::mouseMoveEvent(event);
  selectionCursor_ = textPositionAt(event->position().toPoint());
  viewport()->update();
}

void PreviewTextView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) selecting_ = false;
  QAbstractScrollArea::mouseReleaseEvent(event);
}

void PreviewTextView::mouseDoubleClickEvent(QMouseEvent* event) {
  // A double click selects the line under it.
  if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mouseDoubleClickEvent(event);
  const std::size_t position = textPositionAt(event->position().toPoint());
  // Going through the text position reuses the clamping in textPositionAt, so a double click below
  // the text selects the last line. A line of length 0 leaves anchor and cursor equal, hence no
  // selection.
  const PreviewLine line = preview_.line(preview_.lineOfTextPosition(position));
  selectionAnchor_ = preview_.textPositionOfLine(line);
  selectionCursor_ = selectionAnchor_ + line.length();
  // Moving the mouse before the button is released must not cut the selected line down to a part
  // of it.
  selecting_ = false;
  viewport()->update();
}

void PreviewTextView::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  QAction* copyItem = menu.addAction(QStringLiteral("Copy"), this, [this] { copy(); });
  // The state is read once, when the menu opens; exec then blocks until the menu closes, so the
  // menu can live on the stack.
  copyItem->setEnabled(selection().has_value());
  menu.addAction(QStringLiteral("Select All"), this, [this] { selectAll(); });
  menu.exec(event->globalPos());
}

}  // namespace tessivane

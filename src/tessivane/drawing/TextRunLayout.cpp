// TextRunLayout - measuring and drawing runs of text.
#include "tessivane/drawing/TextRunLayout.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

#include <QtCore/QCoreApplication>
#include <QtCore/QHashFunctions>
#include <QtCore/QStringList>
#include <QtCore/QThread>
#include <QtGui/QFontMetricsF>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>

#include "tessivane/ui/NamedColors.h"

namespace tessivane {
namespace {

std::optional<QColor> runColor(const TextAttributes& attributes) {
  if (!attributes.color) return std::nullopt;
  const TextColor& color = *attributes.color;
  return QColor::fromRgbF(static_cast<float>(color.red), static_cast<float>(color.green),
                          static_cast<float>(color.blue), static_cast<float>(color.alpha));
}

// Colour and baseline offset are left out, so texts that differ only in these share a hash and are
// told apart by the key's equality.
std::size_t hashOf(const QString& text, const TextAttributes& attributes) {
  std::size_t hash = qHash(text);
  const auto mix = [&hash](std::size_t value) { hash ^= value + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2); };
  mix(std::hash<double>{}(attributes.fontSize));
  mix(std::hash<bool>{}(attributes.bold));
  mix(std::hash<std::string>{}(attributes.fontFamily));
  return hash;
}

struct PlainKey {
  QString text;
  TextAttributes attributes;
  bool operator==(const PlainKey&) const = default;
};

struct PlainKeyHash {
  std::size_t operator()(const PlainKey& key) const { return hashOf(key.text, key.attributes); }
};

struct AttributedKeyHash {
  std::size_t operator()(const AttributedText& text) const {
    std::size_t hash = text.runs().size();
    // Multiplying at each step makes the order of the runs count.
    for (const AttributedText::Run& run : text.runs()) hash = hash * 31 + hashOf(QString::fromStdString(run.text), run.attributes);
    return hash;
  }
};

// The shared layouts of this thread, made for the application font they were made with.
struct SharedLayouts {
  // Beyond this many texts the layouts are let go, all at once (drawings keep theirs).
  static constexpr std::size_t mostTexts = 2048;

  std::optional<QFont> applicationFont;
  std::unordered_map<PlainKey, std::shared_ptr<const TextRunLayout>, PlainKeyHash> plain;
  std::unordered_map<AttributedText, std::shared_ptr<const TextRunLayout>, AttributedKeyHash> attributed;
  // True while the clean-up routine is registered. The routine resets it, so a later application
  // on this thread registers again.
  bool letGoWithApplication = false;  // when the application ends, before its fonts

  void clear() {
    plain.clear();
    attributed.clear();
    applicationFont.reset();
  }

  // Lets the layouts go when the application font changed or there are too many.
  void prepare() {
    const QFont font = QGuiApplication::font();
    // Checked before each lookup: once both maps together hold 2048 texts, the next request
    // empties them, even if it asks for a text they hold. Layouts already handed out live on
    // through their shared pointers.
    if (!applicationFont || !(font == *applicationFont) || plain.size() + attributed.size() >= mostTexts) {
      clear();
      // Stored after clear(), which resets the font too.
      applicationFont = font;
    }
  }
};

SharedLayouts& layoutsOfThisThread() {
  // One set per thread, so no lock is needed.
  thread_local SharedLayouts layouts;
  return layouts;
}

void letSharedLayoutsGo() {
  SharedLayouts& layouts = layoutsOfThisThread();
  layouts.clear();
  layouts.letGoWithApplication = false;
}

SharedLayouts& sharedLayouts() {
  SharedLayouts& layouts = layoutsOfThisThread();
  // The application's ending runs its routines on its own thread, whose layouts they let go.
  const QCoreApplication* application = QCoreApplication::instance();
  // Without the flag, every lookup would register the routine once more.
  if (!layouts.letGoWithApplication && application != nullptr && application->thread() == QThread::currentThread()) {
    qAddPostRoutine(letSharedLayoutsGo);
    layouts.letGoWithApplication = true;
  }
  layouts.prepare();
  return layouts;
}

}  // namespace

std::shared_ptr<const TextRunLayout> TextRunLayout::shared(const AttributedText& text) {
  auto& made = sharedLayouts().attributed;
  auto found = made.find(text);
  if (found == made.end()) found = made.emplace(text, std::make_shared<const TextRunLayout>(text)).first;
  return found->second;
}

std::shared_ptr<const TextRunLayout> TextRunLayout::shared(const QString& text, const TextAttributes& attributes) {
  auto& made = sharedLayouts().plain;
  PlainKey key{text, attributes};
  auto found = made.find(key);
  // The layout is built from the parameters and not from key, so it doesn't matter in which order
  // the moved key and the layout are evaluated.
  if (found == made.end()) found = made.emplace(std::move(key), std::make_shared<const TextRunLayout>(text, attributes)).first;
  return found->second;
}

TextRunLayout::TextRunLayout(const AttributedText& text) {
  std::vector<std::pair<QString, TextAttributes>> runs;
  runs.reserve(text.runs().size());
  for (const AttributedText::Run& run : text.runs()) runs.emplace_back(QString::fromStdString(run.text), run.attributes);
  layOut(runs);
}

TextRunLayout::TextRunLayout(const QString& text, const TextAttributes& attributes) {
  layOut({{text, attributes}});
}

// Starts from the application font, which is why the shared layouts are dropped when that font
// changes.
QFont TextRunLayout::fontFor(const TextAttributes& attributes) {
  QFont font = QGuiApplication::font();
  if (!attributes.fontFamily.empty()) font.setFamily(QString::fromStdString(attributes.fontFamily));
  // Zero, negative, infinite and NaN sizes fall back to the default.
  const double size = attributes.fontSize > 0.0 && std::isfinite(attributes.fontSize) ? attributes.fontSize
                                                                                        : defaultFontPixelSize;
  // Rounded to whole pixels from 1 to 4096: 11.4 gives 11, 0.3 gives 1 and 10000 gives 4096. QFont
  // does not accept a pixel size of zero.
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(std::min(size, 4096.0)))));
  font.setBold(attributes.bold);
  return font;
}

// Works in two passes: the first splits the runs into measured pieces by line, the second places
// them. A piece can't be placed before the ascent of its whole line is known.
void TextRunLayout::layOut(const std::vector<std::pair<QString, TextAttributes>>& runs) {
  struct Piece {
    QString text;
    QFont font;
    std::optional<QColor> color;
    double offset;
    double width;
    double ascent;
    double descent;
  };
  // Also true when there are no runs. runs_ then stays empty, which makes draw return at once, and
  // size_ keeps its default.
  const bool noText = std::ranges::all_of(runs, [](const auto& run) { return run.first.isEmpty(); });
  if (noText) return;  // empty text has no size
  std::vector<std::vector<Piece>> lines(1);
  QFont lastFont = fontFor(TextAttributes{});
  for (const auto& [text, attributes] : runs) {
    const QFont font = fontFor(attributes);
    const QFontMetricsF metrics(font);
    const std::optional<QColor> color = runColor(attributes);
    const double offset = std::isfinite(attributes.baselineOffset) ? attributes.baselineOffset : 0.0;
    const QStringList parts = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
      // Only a line break inside a run opens a line; the first part of the next run continues the
      // current one. "a\n" splits into "a" and an empty part, which draws nothing but gives its
      // line the font's height.
      if (i > 0) lines.emplace_back();
      lines.back().push_back(
          Piece{parts[i], font, color, offset, metrics.horizontalAdvance(parts[i]), metrics.ascent(), metrics.descent()});
    }
    lastFont = font;
  }
  double top = 0.0;
  double width = 0.0;
  const QFontMetricsF lastMetrics(lastFont);
  for (const std::vector<Piece>& line : lines) {
    double ascent = line.empty() ? lastMetrics.ascent() : 0.0;
    double descent = line.empty() ? lastMetrics.descent() : 0.0;
    double x = 0.0;
    for (const Piece& piece : line) {
      // A raised run extends the line upwards. With ascent 10 and descent 3, a plain run beside
      // one raised by 4 gives ascent 14, descent 3 and height 17; the raised run is placed at 0
      // and the plain one at 4.
      ascent = std::max(ascent, piece.ascent + piece.offset);
      descent = std::max(descent, piece.descent - piece.offset);
    }
    for (const Piece& piece : line) {
      if (!piece.text.isEmpty()) {
        QStaticText text(piece.text);
        // The default, Qt::AutoText, could take text that looks like markup for rich text.
        text.setTextFormat(Qt::PlainText);
        text.setPerformanceHint(QStaticText::AggressiveCaching);
        std::optional<QPen> pen;
        if (piece.color)
          pen = QPen(*piece.color);
        else
          takesTextColor_ = true;
        // QStaticText is drawn from its top-left corner, not its baseline, hence the piece's own
        // ascent is subtracted.
        runs_.push_back(
            PlacedRun{std::move(text), piece.font, std::move(pen), QPointF(x, top + ascent - piece.offset - piece.ascent)});
      }
      x += piece.width;
    }
    width = std::max(width, x);
    top += ascent + descent;
  }
  // Rounded up to a 64th of a pixel, so the width is never less than measured: 10.01 becomes
  // 10.015625.
  size_ = QSizeF(std::ceil(width * 64.0) / 64.0, top);
}

// Uses the layout's own image, which is mutable and so changes even in this const method.
void TextRunLayout::draw(QPainter& painter, QPointF topLeft) const { draw(painter, topLeft, image_); }

void TextRunLayout::draw(QPainter& painter, QPointF topLeft, TextImageCache& image) const {
  if (runs_.empty()) return;
  // Looked up once per draw, so the image's key and the glyphs use the same colour. When every
  // drawn run names its colour, the invalid QColor keeps the key unchanged across appearance
  // changes.
  const QColor textColor = takesTextColor_ ? NamedColors::color(NamedColor::textColor) : QColor();
  // Capturing by reference is sound because the cache calls the renderer only during this call and
  // doesn't store it.
  const auto drawn = image.draw(painter, topLeft, size_, textColor, [this, &textColor](QPainter& target, QPointF at) {
    drawGlyphs(target, at, textColor);
  });
  if (!drawn) drawGlyphs(painter, topLeft, textColor);
}

// Leaves the font and pen of the last run set on the painter.
void TextRunLayout::drawGlyphs(QPainter& painter, QPointF topLeft, const QColor& textColor) const {
  std::optional<QPen> textPen;  // made only when a run needs it
  for (const PlacedRun& run : runs_) {
    // Setting an equal font still rebuilds the painter's device font: most labels share one.
    if (!(painter.font() == run.font)) painter.setFont(run.font);
    if (run.pen) {
      painter.setPen(*run.pen);
    } else {
      if (!textPen) textPen = QPen(textColor);
      painter.setPen(*textPen);
    }
    painter.drawStaticText(topLeft + run.topLeft, run.text);
  }
}

}  // namespace tessivane
